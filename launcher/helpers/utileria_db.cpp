// The shared helpers that reach the company database: the program-wide
// connection and the table flush. Apart from the rest of utileria.cpp, so
// that a program that never opens the database (the report engine alone, the
// installer) does not link and load the server library for the folder map.
#include "launcher/helpers/utileria.h"

#include "platform/runtime/vars.h"

std::shared_ptr<db::TDbServer> MENU_OSERVER()
{
    const rt::Value* v = rt::findVar("MENU_OSERVER");
    return v ? v->as<db::TDbServer>() : nullptr;
}

void UTILERIA_ACTUALIZAR_DB(const std::shared_ptr<db::TDbServer>& server)
{
    ROUTINE(server);
    if (!server) return;
    server->BeginTransaction();
    server->Execute("FLUSH TABLES WITH READ LOCK");
    server->Execute("UNLOCK TABLES");
    server->CommitTransaction();
}
