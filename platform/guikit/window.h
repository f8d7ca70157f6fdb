// The GUI kit's menus and windows (the program's main window among them).
// Positions of a window are in rows and columns of the kit's character grid.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/guikit/drawing.h"

namespace gui {

// ---- menus ------------------------------------------------------------------
class TMenu;
class TControl;
class TMenuItem : public rt::Object {
public:
    std::string className() const override { return "TMENUITEM"; }
    std::string prompt;                      // with "&" accelerators
    std::function<void()> action;            // empty for a sub-menu holder
    std::shared_ptr<TMenu> submenu;          // set for an item that opens a sub-menu
    bool enabled = true;
    bool checked = false;                    // shows a check mark beside the prompt
    std::string message;                     // the status-line message while it is highlighted
    std::string picture;                     // a kit picture shown beside the prompt ("" none)
    int helpId = 0;                          // its help number
    void SetPrompt(const std::string& p);    // relabels a shown menu too
    void SetCheck(bool on);                  // puts or takes off the check mark, on a shown menu too
    void Enable();                           // on a shown menu too
    void Disable();

private:
    friend struct detail::Kit;
    struct Impl;
    std::shared_ptr<Impl> impl;
};
using MenuItemP = std::shared_ptr<TMenuItem>;

class TMenu : public rt::Object {
public:
    static std::shared_ptr<TMenu> New();
    std::string className() const override { return "TMENU"; }
    MenuItemP Add(const std::string& prompt, std::function<void()> action);
    MenuItemP AddSub(const std::string& prompt, std::shared_ptr<TMenu> sub);
    // A line between two groups of items.
    void AddSeparator();
    // Items by prompt ("&" optional), nullptr for none; separators are not items.
    MenuItemP Item(const std::string& prompt) const;
    std::vector<MenuItemP> items;
    std::vector<std::size_t> separators;   // a separator stands before items[n] for each n here
    bool l2007 = false, l2010 = false;     // the menu's looks
    // Opens the menu as a pop-up below a control (at the mouse without one)
    // and returns once an item was chosen (its action has run) or the menu
    // was closed.
    void Popup(const TControl* below = nullptr);
};
using MenuP = std::shared_ptr<TMenu>;

// ---- windows ------------------------------------------------------------------
class TScrollBar;
class TMsgBar;
class TWindow : public rt::Object {
public:
    struct Options {
        std::string caption{};
        MenuP menu{};
        IconP icon{};
        int top = 1, left = 5, bottom = 20, right = 70;   // normal size, in rows and columns
        std::string varName{};                            // the variable name text
        bool popup = false;                               // a pop-up: no caption, no border
        bool vScroll = false, hScroll = false;            // the window's own scroll bars (oVScroll, oHScroll)
        bool coloured = false;                            // fore and back below colour the client area
        RGB fore = 0, back = 0;
        FontP font{};
    };
    static std::shared_ptr<TWindow> New(const Options& options);
    ~TWindow() override;
    std::string className() const override { return "TWINDOW"; }

    void SetControl(std::shared_ptr<TControl> control);  // the client control fills the client area
    void Maximize();
    void Resize();
    void SetFocus();

    std::function<void(Painter&)> paintAction;
    std::function<void()> initAction;     // once, after the first showing, before the loop
    std::function<bool()> closeCheck;     // asked on every close request; true allows it
    std::function<void()> resized;        // after every change of the window's size

    // The window's scroll bars (when its options asked for them), its button
    // bar, its top and bottom controls and its message bar, as the controls
    // placed there make them.
    std::shared_ptr<TScrollBar> oVScroll, oHScroll;
    std::shared_ptr<TControl> oBar, oTop, oBottom;
    std::shared_ptr<TMsgBar> oMsgBar;

    // Shows the window ("NORMAL" or "MAXIMIZED") and runs the message loop
    // until it has closed.
    void Activate(const std::string& show);
    // Shows the window as Activate does and returns: the caller's loop serves it.
    void Show(const std::string& show);
    void SetIcon(IconP icon);             // nullptr: the window gives its icon up
    IconP icon() const;
    bool minimized() const;
    void Refresh();                       // repaints the window and its controls
    // Asks the window to end: the close check runs first; when it allows it
    // the close is posted and handled by the message loop. Returns whether allowed.
    bool End();
    bool exists() const;                  // created and not yet closed
    bool visible() const;
    std::string caption() const;
    MenuP menu() const;
    int width() const;                    // pixels of the window (menu bar and status bar included)
    int height() const;
    // The client area: under the menu bar, inside the window's scroll bars
    // (the bars and the message bar lie in it). The paint action covers it.
    int clientWidth() const;
    int clientHeight() const;

private:
    friend struct detail::Kit;
    struct Impl;
    std::unique_ptr<Impl> impl;
};
using WindowP = std::shared_ptr<TWindow>;

// The program's main window: the first window made while no other exists
// (nullptr once it has closed and none took its place).
WindowP WndMain();

}  // namespace gui
