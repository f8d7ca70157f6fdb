// The launcher's close, alone: connects to the drive's company database as
// the launcher does, prints "listo", runs the weekday backup and prints
// "hecho". The tests cut it with kill -9 at any moment of the backup.
// Usage: backup_runner <drive root>   (TARVELON_CLOCK sets the day)
#include <cstdio>
#include <cstdlib>

#include "launcher/copisegu.h"
#include "launcher/menu.h"
#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    setenv("TARVELON_DRIVE", argv[1], 1);
    os::setDriveRoot(argv[1]);
    os::init();
    gui::init();
    rt::setErrorAction([](rt::ErrorObject& e) -> rt::Value {
        std::printf("error %s %d %s\n", e.SUBSYSTEM.c_str(), e.SUBCODE, e.DESCRIPTION.c_str());
        std::fflush(stdout);
        std::exit(1);
    });
    CONECTAR();
    std::printf("listo\n");
    std::fflush(stdout);
    COPISEGU();
    std::printf("hecho\n");
    std::fflush(stdout);
    return 0;
}
