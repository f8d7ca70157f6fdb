// The launcher's process: the platform layers are set up, the error action is
// installed, and MAIN runs; the process ends when it returns.
#include "launcher/menu.h"
#include "launcher/errores.h"
#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"

int main(int argc, char** argv)
{
    os::takeMailSecret();   // before anything can start a program
    os::init();
    menu::startServerEarly();   // the server starts while the GUI kit and MAIN set up their windows
    gui::init(argc, argv);
    ERRORSYS();
    MAIN();
    rt::quit(0);
}
