// The launcher's process: the platform layers are set up, the error action is
// installed, and MAIN runs; the process ends when it returns.
#include "launcher/errores.h"
#include "launcher/menu.h"
#include "platform/dbkit/dbkit.h"
#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"

int main(int argc, char** argv)
{
    os::init();
    gui::init(argc, argv);
    // The embedded server starts on its own thread while the windows are set
    // up; CONECTAR's wait box then waits for it. (After the GUI kit's start,
    // whose failure ends the process with a message that must reach the console.)
    db::TDbServer::StartEmbedded(MENU_SERVER_ARGS(), MENU_SERVER_GROUPS());
    INSTALL_ERRORSYS();
    MAIN();
    rt::quit(0);
}
