// The launcher's process: the platform layers are set up, the error action is
// installed, and MAIN runs; the process ends when it returns.
#include "launcher/menu.h"
#include "launcher/errores.h"
#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"

int main(int argc, char** argv)
{
    os::init();
    gui::init(argc, argv);
    // The server starts and the desktop's picture is read while MAIN sets up
    // its windows (after the GUI kit's start: its failure ends the process
    // with a message that must reach the console).
    MENU_ADELANTAR();
    INSTALL_ERRORSYS();
    MAIN();
    rt::quit(0);
}
