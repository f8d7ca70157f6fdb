// The launcher's start-up as a user sees it, ending as soon as the main
// window is shown: the process runs exactly what the launcher runs, and its
// show hook ends the process the moment the desktop appears (closing it would
// run the weekday backup, which is not part of the start).
#include "launcher/errores.h"
#include "launcher/menu.h"
#include "platform/guikit/guikit.h"
#include "platform/guikit/testing.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    os::init();
    menu::startServerEarly();   // the server starts while the GUI kit and MAIN set up their windows
    gui::init(argc, argv);
    ERRORSYS();
    gui::setShowHook([](gui::Shown& s) {
        if (s.kind == gui::Shown::Window) {
            std::fflush(nullptr);
            std::_Exit(0);
        }
    });
    MAIN();
    rt::quit(1);   // the desktop never came up
}
