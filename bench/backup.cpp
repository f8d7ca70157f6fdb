// The weekday backup of a database of table files, timed from inside: the
// server starts first, then the close check runs alone.
//   bench_backup make <drive root> <megabytes>   lays down the tables
//   bench_backup run <drive root>                prints the backup's microseconds
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "launcher/copisegu.h"
#include "launcher/errores.h"
#include "launcher/helpers/utileria.h"
#include "launcher/menu.h"
#include "platform/dbkit/dbkit.h"
#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/runtime/vars.h"
#include "warm_window.h"

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    os::setDriveRoot(argv[2]);
    os::init();
    gui::init(argc, argv);
    ERRORSYS();
    CONECTAR();
    auto server = MENU_OSERVER();
    if (!server) return 1;
    if (mode == "make") {
        // One table of about 20 MB, doubled by copying its rows, then its
        // files copied under other names: tables of the same shape.
        const long megabytes = argc > 3 ? std::atol(argv[3]) : 200;
        server->SqlQuery("CREATE TABLE IF NOT EXISTS base (N INT NOT NULL, TEXTO CHAR(200), UNIQUE (N)) ENGINE=MyISAM");
        server->SqlQuery("INSERT INTO base VALUES (1, REPEAT('x', 200))");
        for (int i = 0; i < 17; ++i) server->SqlQuery("INSERT INTO base SELECT N + (SELECT MAX(N) FROM base), TEXTO FROM base");
        UTILERIA_ACTUALIZAR_DB(server);
        const fs::path db = os::resolve("\\TARVELON\\empresas");
        const auto tableSize = fs::file_size(db / "base.MYD") + fs::file_size(db / "base.MYI");
        const long copies = std::max<long>(1, long(megabytes * 1048576 / tableSize) - 1);
        for (long c = 1; c <= copies; ++c)
            for (const char* ext : {".frm", ".MYD", ".MYI"})
                fs::copy_file(db / (std::string("base") + ext), db / ("base" + std::to_string(c) + ext),
                              fs::copy_options::overwrite_existing);
        return 0;
    }
    // The backup runs when the desktop closes.
    bench::showWarmWindow();
    const auto start = std::chrono::steady_clock::now();
    COPISEGU();
    const auto end = std::chrono::steady_clock::now();
    std::printf("%lld\n", (long long)std::chrono::duration_cast<std::chrono::microseconds>(end - start).count());
    return 0;
}
