// What tests and benchmarks take from the GUI kit: the hook called when a
// box, dialog, window or menu is shown (to read it and answer as a user
// would), a fake file chooser, the beeps counted, screen renderings, the
// mouse played on controls and the device contexts' clip switch. The program itself includes none of this.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/guikit/boxes.h"
#include "platform/guikit/controls.h"
#include "platform/guikit/dialog.h"
#include "platform/guikit/drawing.h"
#include "platform/guikit/window.h"

namespace gui {

// How many beeps the kit has sounded.
int beeps();

// A file chooser in place of the kit's own (nullptr: the kit's own again);
// returns the previous one.
std::shared_ptr<FileChooser> setFileChooser(std::shared_ptr<FileChooser> chooser);

// Called when a dialog, a message box, a wait box or a window is shown (from
// inside its loop, so a test can read it and answer as a user would).
struct Shown {
    enum Kind { Dialog, MessageBox, WaitBox, Window, Menu };
    Kind kind = Dialog;
    std::string title;
    std::string text;                // message and wait boxes
    std::string icon;                // message boxes: "information", "stop", "warning", "question"
    DialogP dialog;                  // Dialog
    TWindow* window = nullptr;       // Window
    TMenu* menu = nullptr;           // Menu: a pop-up menu; press chooses an item by its prompt
    // Pixel size of the box or window as the kit sized it.
    int width = 0, height = 0;
    // Answers. press clicks a button by its caption (message boxes: "Aceptar",
    // "S\xED", "No"; dialogs: their ribbon buttons and buttons); a caption that is not there
    // throws std::runtime_error, which closes the box and comes out of its call.
    std::function<void(const std::string& buttonCaption)> press;
    std::function<void(int key)> key;  // a key as typed (letters as their code, Enter 13, ...)
    std::function<void()> close;       // the close box / Escape
};
using ShowHook = std::function<void(Shown&)>;
ShowHook setShowHook(ShowHook hook);   // returns the previous one

// The window's menu as shown (captions by path) and choosing an item.
bool chooseMenu(TWindow& window, const std::vector<std::string>& path);
std::vector<std::string> menuCaptions(TWindow& window, const std::vector<std::string>& path);

// A window, dialog or control rendered as it would be painted now, to a PNG
// file or as the colour of one of its pixels.
bool renderToImage(TWindow& window, const std::string& pngPath);
bool renderToImage(TDialog& dialog, const std::string& pngPath);
RGB pixelAt(TWindow& window, int x, int y);
RGB pixelAt(TDialog& dialog, int x, int y);
RGB pixelAt(TControl& control, int x, int y);
// The mouse entering, leaving and clicking a control (real mouse events).
void mouseEnter(TControl& control);
void mouseLeave(TControl& control);
void mouseClick(TControl& control);
// The titles of the top-level windows and boxes visible now.
std::vector<std::string> shownTitles();

// A text given a clip on a device context (TextOut) records that clip only
// when some of its ink would fall outside it, where the clip cuts something.
// On, every such text records its clip, as pages were recorded before: for
// comparing the two.
void setClipEveryText(bool on);

}  // namespace gui
