// The GUI kit's dialogs and the keys as the kit reports them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/guikit/controls.h"
#include "platform/guikit/drawing.h"

namespace gui {

class TWindow;
class TDialog : public rt::Object {
public:
    struct Options {
        std::string title{};
        // Either pixels or text rows and columns.
        bool pixels = true;
        int top = 0, left = 0, bottom = 0, right = 0;
        bool titleBar = true, sizingBorder = false, systemMenu = true, closeBox = true;
        RGB fore = 0, back = rgb(240, 240, 240);
        FontP font{};
        std::shared_ptr<TWindow> owner{};
        std::shared_ptr<TDialog> ownerDialog{};  // owned by another dialog instead of a window
    };
    static std::shared_ptr<TDialog> New(const Options& options);
    bool ownedBy(const TDialog& other) const;
    ~TDialog() override;
    std::string className() const override { return "TDIALOG"; }

    std::function<void(int key)> keyDown;   // a key pressed anywhere in the dialog
    std::function<bool()> valid;            // asked on close requests; true allows it
    std::function<void()> initAction;       // when shown, before its loop runs
    // Once shown, from its loop: after the window system (and a test's hook)
    // had their turn with the visible dialog.
    std::function<void()> shownAction;

    // Shows the dialog; modal dialogs run a nested loop until closed.
    void Activate(bool centred = true, bool modal = true);
    void End();                              // closes (the valid check runs)
    int width() const;                       // pixels of the whole box
    int height() const;
    std::string title() const;
    std::vector<ControlP> controls() const;
    FontP font() const;
    // A control handed over before the dialog starts: kept with the dialog's
    // controls; initiate runs when the dialog starts (before its init action)
    // and gives the control its window.
    void DefControl(ControlP control, std::function<void()> initiate);
    bool started() const;                    // Activate has run

private:
    friend struct detail::Kit;
    struct Impl;
    std::unique_ptr<Impl> impl;
};
using DialogP = std::shared_ptr<TDialog>;

// Keys as the kit reports them.
enum Key { K_ENTER = 13, K_ESC = 27, K_TAB = 9, K_F2 = -1, K_UP = 5, K_DOWN = 24, K_LEFT = 19, K_RIGHT = 4, K_HOME = 1, K_END = 6 };
// Added to a letter: the letter typed with Alt held ("K_ALT | 'S'"); a dialog's
// key handler gets Alt+letter as K_ALT plus the upper-case letter, unless the
// letter is the accelerator of one of its enabled buttons, which it presses.
inline constexpr int K_ALT = 0x10000;

}  // namespace gui
