// The shared helpers that reach the company database: the program-wide
// connection and the table flush. Apart from the rest of utileria.cpp, so
// that a program that never opens the database (the report engine alone, the
// installer) does not link and load the server library for the folder map.
#include "launcher/helpers/utileria.h"

#include <exception>

#include "platform/runtime/vars.h"

namespace {

// A transaction for the life of the guard: begun at once, committed when the
// block ends normally. A refused statement that leaves the block (through
// the error action) leaves it uncommitted, to the server.
class Transaction {
public:
    explicit Transaction(db::TDbServer& server) : server_(server) { server_.BeginTransaction(); }
    ~Transaction() noexcept(false)
    {
        if (std::uncaught_exceptions() == unwinding_) server_.CommitTransaction();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    db::TDbServer& server_;
    int unwinding_ = std::uncaught_exceptions();
};

}  // namespace

std::shared_ptr<db::TDbServer> MENU_OSERVER() { return utileria::MENU_OSERVER.get(); }

void UTILERIA_ACTUALIZAR_DB(const std::shared_ptr<db::TDbServer>& server)
{
    ROUTINE(server);
    if (!server) return;
    Transaction flush(*server);
    server->Execute("FLUSH TABLES WITH READ LOCK");
    server->Execute("UNLOCK TABLES");
}
