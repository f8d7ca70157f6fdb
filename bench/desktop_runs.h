// The launcher run for an in-process benchmark: its desktop shown headless,
// then one run at each tick of a timer, each from the desktop's message loop
// as a menu choice starts, so that what the screens released is gone before
// the next run, as between two choices of a user.
#pragma once

#include <functional>
#include <memory>

#include "launcher/errores.h"
#include "launcher/menu.h"
#include "platform/guikit/guikit.h"
#include "platform/guikit/testing.h"
#include "platform/guikit/timer.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"

namespace bench {

// Calls tick at every timer tick until it answers false, then closes the desktop.
inline void tickOnDesktop(gui::Shown& desktop, std::function<bool()> tick)
{
    auto timer = std::make_shared<gui::TimerP>();
    auto close = desktop.close;
    *timer = gui::TTimer::New(1, [timer, tick, close] {
        (*timer)->DeActivate();
        if (tick()) {
            (*timer)->Activate();
        } else {
            (*timer)->End();
            close();
        }
    });
    (*timer)->Activate();
}

// Starts the launcher as its main does, with the show hook; true when the
// runs ended (done answered true) before the launcher did.
inline bool runLauncher(int argc, char** argv, gui::ShowHook hook, const std::function<bool()>& done)
{
    os::init();
    menu::startServerEarly();
    gui::init(argc, argv);
    ERRORSYS();
    gui::setShowHook(std::move(hook));
    MAIN();
    return done();
}

}  // namespace bench
