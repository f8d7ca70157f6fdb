// What the benchmarks of work done once the desktop is up share: the GUI
// kit has shown its windows by then. A box with a text stands in for them,
// shown and closed before the clock starts.
#pragma once

#include "platform/guikit/guikit.h"

namespace bench {

inline void showWarmWindow()
{
    gui::TDialog::Options o;
    o.right = 100;
    o.bottom = 50;
    auto warm = gui::TDialog::New(o);
    gui::TSay::New(warm, "Tarvelon", {});
    warm->Activate(true, false);
    gui::processEvents();
    warm->End();
    gui::processEvents();
}

}  // namespace bench
