// The launcher's start-up as a user sees it, ending as soon as the main
// window is shown: the process runs exactly what the launcher runs, and its
// show hook closes the desktop the moment it appears.
#include "launcher/errores.h"
#include "launcher/menu.h"
#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"

int main(int argc, char** argv)
{
    os::init();
    MENU_ADELANTAR();   // the server starts while the GUI kit and MAIN set up their windows
    gui::init(argc, argv);
    ERRORSYS();
    bool shown = false;
    gui::setShowHook([&](gui::Shown& s) {
        if (s.kind == gui::Shown::Window) {
            shown = true;
            s.close();
        }
    });
    MAIN();
    rt::quit(shown ? 0 : 1);
}
