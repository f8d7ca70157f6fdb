// A second program on the same drive: opens the database with the
// launcher's server arguments and inserts rows "<prefix>1" ... "<prefix>n"
// into the table PRUEBA (created when missing), one statement each.
// Usage: dbkit_inserter <drive root> <prefix> <rows>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dbkit/dbkit.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"

int main(int argc, char** argv)
{
    if (argc != 4) return 2;
    os::setDriveRoot(argv[1]);
    rt::setErrorAction([](rt::ErrorObject& e) -> rt::Value {
        std::fprintf(stderr, "%s %d %s\n", e.SUBSYSTEM.c_str(), e.SUBCODE, e.DESCRIPTION.c_str());
        std::exit(1);
    });
    const std::vector<std::string> args = {"Servidor_tarvelon_menu", "--datadir=/tarvelon",
                                           "--language=/tarvelon/sysdir/spanish/", "--skip-innodb",
                                           "--key-buffer-size=64MB", "--console"};
    auto server = db::TDbServer::Embedded("empresas", args, {"Servidor_tarvelon_menu"});
    if (!server) return 1;
    server->SqlQuery("CREATE TABLE IF NOT EXISTS PRUEBA (CLAVE CHAR(20) NOT NULL, UNIQUE (CLAVE)) ENGINE=MyISAM");
    const int rows = std::atoi(argv[3]);
    for (int i = 1; i <= rows; ++i)
        server->SqlQuery("INSERT INTO PRUEBA (CLAVE) VALUES (" + db::quote(std::string(argv[2]) + std::to_string(i)) + ")");
    // Closed on the disk, as the launcher leaves its tables after each change.
    server->SqlQuery("FLUSH TABLES");
    return 0;
}
