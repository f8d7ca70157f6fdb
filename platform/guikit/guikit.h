// The GUI kit: windows, dialogs, controls, menus, fonts, pictures, message
// and wait boxes, over Qt Widgets. Nothing of Qt shows through this header.
// Texts are Windows-1252 bytes; colours are Windows RGB numbers (red in the
// lowest byte); positions of controls in a dialog are in units of two pixels.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/guikit/units.h"
#include "platform/runtime/value.h"

namespace gui {

using RGB = std::uint32_t;
inline constexpr RGB rgb(int r, int g, int b) { return RGB(r) | (RGB(g) << 8) | (RGB(b) << 16); }

// Pixels per text row and column of the kit's character grid, and screen
// pixels per control unit in a dialog (converted in platform/guikit/units.h).
inline constexpr double ROW_PIXELS = units::ROW_PIXELS;
inline constexpr double COL_PIXELS = units::COL_PIXELS;
inline constexpr int CONTROL_UNIT = units::CONTROL_UNIT;

// ---- application ----------------------------------------------------------
// Creates the application object once (QT_QPA_PLATFORM picks the platform).
void init(int argc = 0, char** argv = nullptr);
bool initialised();
void processEvents();        // let pending window messages run
// What the message loop does between two actions of the user: pending
// messages, then the windows and controls released meanwhile are destroyed.
// For tests that act many times from one answer of the test hook.
void idle();
// Whether windows are shown to a person (false on the headless platforms,
// where nobody could answer a box).
bool interactive();
// Runs the message loop until done() answers true: waits for the next
// message, dispatches every pending one, asks again. An idle wait takes no
// processor time. A failure raised by an action while it waits leaves it.
void RunUntil(const std::function<bool()>& done);
// The screen: its size in pixels and its density (dots per inch).
int ScreenWidth();
int ScreenHeight();
int ScreenDpi();
void beep();                 // the system's default beep
int beeps();                 // how many beeps the kit has sounded (for tests)
// The mouse cursor over every window of the program: the wait cursor while
// the program is busy, and back to the arrow.
void CursorWait();
void CursorArrow();

// ---- fonts and pictures ------------------------------------------------------
// Counts the kit's drawing objects alive (fonts, pens, brushes, pictures):
// what a Windows program holds as GDI objects.
class DrawingObject {
public:
    static long alive() { return count_; }

protected:
    DrawingObject() { ++count_; }
    DrawingObject(const DrawingObject&) { ++count_; }
    DrawingObject& operator=(const DrawingObject&) = default;
    ~DrawingObject() { --count_; }

private:
    inline static std::atomic<long> count_{0};
};

class TFont : public rt::Object, private DrawingObject {
public:
    // height < 0: the character height in pixels (the kit's "-8"); > 0: pixels too.
    static std::shared_ptr<TFont> New(const std::string& face, int width, int height, bool bold = false,
                                      bool italic = false, bool underline = false);
    std::string className() const override { return "TFONT"; }
    std::string face;
    int width = 0;
    int height = 0;
    bool bold = false, italic = false, underline = false, strikeOut = false;
    // The rest of the font's description, as the kit keeps it.
    int escapement = 0, orientation = 0;
    int weight = 400;                   // 700 when bold
    int charSet = 0, outPrecision = 0, clipPrecision = 0, quality = 0, pitchFamily = 0;
    bool ended = false;
    void End() { ended = true; }
};
using FontP = std::shared_ptr<TFont>;

class TPicture : public rt::Object, private DrawingObject {
public:
    // A BMP (or any format Qt reads) from a host path; valid() false when missing.
    static std::shared_ptr<TPicture> Load(const std::string& hostPath);
    // A picture from the bytes of a picture file held in memory.
    static std::shared_ptr<TPicture> FromBytes(const std::string& bytes);
    // Begins reading a picture file on a thread of its own and returns at
    // once: a later Load of the same host path takes the picture read (waiting
    // for the reading if need be) as long as the file has not changed since.
    // For a picture the program will load anyway, while it waits for
    // something else.
    static void ReadAhead(const std::string& hostPath);
    std::string className() const override { return "TBITMAP"; }
    bool valid() const;
    int width() const;
    int height() const;
    bool hasAlpha() const;               // the picture has an alpha channel
    void End();
    struct Impl;
    std::shared_ptr<Impl> impl;
};
using PictureP = std::shared_ptr<TPicture>;

class TIcon : public rt::Object {
public:
    // An icon from a .ICO file (host path); valid() false when missing or unreadable.
    static std::shared_ptr<TIcon> Load(const std::string& hostPath);
    // One of the kit's own icons by name ("Print"), without regard to case.
    static std::shared_ptr<TIcon> Resource(const std::string& name);
    std::string className() const override { return "TICON"; }
    bool valid() const;
    std::string file;
    struct Impl;
    std::shared_ptr<Impl> impl;
};
using IconP = std::shared_ptr<TIcon>;

// Drawing surface handed to paint actions.
class Painter {
public:
    virtual ~Painter() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void drawPicture(const TPicture& picture, int x, int y, int w, int h) = 0;
    virtual void fillRect(int x, int y, int w, int h, RGB colour) = 0;
    // Shapes and text for controls drawn by their own code (angles in degrees,
    // counter-clockwise from three o'clock). A surface that cannot draw them ignores them.
    virtual void fillEllipse(int x, int y, int w, int h, RGB colour) {}
    virtual void fillPie(int x, int y, int w, int h, double startDegrees, double spanDegrees, RGB colour) {}
    virtual void drawLine(int x1, int y1, int x2, int y2, RGB colour, int penWidth = 1) {}
    virtual void drawText(int x, int y, int w, int h, const std::string& text, RGB colour, bool centred = true,
                          const std::shared_ptr<TFont>& font = nullptr) {}
};

// A mouse cursor: the kit's own by name ("ARROW", "HAND", "SEARCH" the
// magnifier, "WAIT"); an unknown name gives the arrow.
class TCursor : public rt::Object {
public:
    static std::shared_ptr<TCursor> New(const std::string& name);
    std::string className() const override { return "TCURSOR"; }
    std::string name;
    bool ended = false;
    void End() { ended = true; }
};
using CursorP = std::shared_ptr<TCursor>;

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
        std::string caption;
        MenuP menu;
        IconP icon;
        int top = 1, left = 5, bottom = 20, right = 70;   // normal size, in rows and columns
        std::string varName;                              // the variable name text
        bool popup = false;                               // a pop-up: no caption, no border
        bool vScroll = false, hScroll = false;            // the window's own scroll bars (oVScroll, oHScroll)
        bool coloured = false;                            // fore and back below colour the client area
        RGB fore = 0, back = 0;
        FontP font;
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

    struct Impl;
    std::unique_ptr<Impl> impl;
};
using WindowP = std::shared_ptr<TWindow>;

// The program's main window: the first window made while no other exists
// (nullptr once it has closed and none took its place).
WindowP WndMain();

// ---- controls -----------------------------------------------------------------
class TDialog;
class TControl : public rt::Object {
public:
    TControl();
    ~TControl() override;
    std::string className() const override { return "TCONTROL"; }
    // Geometry in screen pixels inside the parent.
    int x() const;
    int y() const;
    int w() const;
    int h() const;
    void Enable();
    void Disable();
    bool enabled() const;
    void SetFocus();
    bool hasFocus() const;                // the keyboard's focus of its window is here
    void Refresh();                       // repaint
    void SetFont(FontP font);
    FontP font() const;
    void Hide();
    void Show();
    bool visible() const;                 // shown (its window may be hidden)
    void Move(int top, int left, int width, int height);   // pixels inside the parent
    // The control's centre in its top-level window's pixels (where a click
    // on the screen lands on it); false when it has no window.
    bool windowCentre(int& x, int& y) const;
    void SetCursor(CursorP cursor);       // the mouse cursor over the control
    CursorP cursor() const;
    // The controls placed on this one (a bar's buttons, says and lists), in order.
    std::vector<std::shared_ptr<TControl>> controls() const;
    // The dialog the control was placed in (null for a control of a window,
    // or once that dialog is gone).
    std::shared_ptr<TDialog> dialog() const;

    // For controls drawn by their own code (a progress wheel, ...): makes self a
    // plain surface in the dialog, placed in control units, that paint draws on
    // every repaint (Refresh asks for one).
    static void MakePainted(const std::shared_ptr<TControl>& self, const std::shared_ptr<TDialog>& dialog, int row,
                            int col, int w, int h, std::function<void(Painter&)> paint);

    struct Impl;
    std::unique_ptr<Impl> impl;
};
using ControlP = std::shared_ptr<TControl>;

// A window's scroll bar. Clicks do not move the thumb by themselves: they
// call the bar's actions, which set its position (SetPos), as a window's
// scroll messages do. A range of 0 to 0 hides the bar.
class TScrollBar : public TControl {
public:
    std::string className() const override { return "TSCROLLBAR"; }
    void SetRange(int min, int max);
    int nMin() const { return min_; }
    int nMax() const { return max_; }
    void SetPos(int pos);                  // kept within the range
    int GetPos() const { return pos_; }
    bool vertical() const { return vertical_; }
    // Line and page moves towards the top (left) and the bottom (right), and
    // the thumb dropped at a position.
    std::function<void()> bGoUp, bGoDown, bPageUp, bPageDown;
    std::function<void(int pos)> bThumbPos;
    // As the user: the arrows, the page areas, the thumb dragged and dropped.
    void GoUp();
    void GoDown();
    void PageUp();
    void PageDown();
    void ThumbPos(int pos);

    // Made by the window (its options ask for it).
    static std::shared_ptr<TScrollBar> Make(bool vertical);
    void showRange();

private:
    bool vertical_ = true;
    int min_ = 0, max_ = 0, pos_ = 0;
};
using ScrollBarP = std::shared_ptr<TScrollBar>;

class TIconGroup : public TControl {
public:
    struct Options {
        int x = 0, y = 0, w = 800, h = 1000;   // pixels
        FontP font;
        bool border = true, vscroll = true, hscroll = false, draggable = false;
    };
    static std::shared_ptr<TIconGroup> New(const std::shared_ptr<TWindow>& owner, const Options& options);
    std::string className() const override { return "TICONGROUP"; }
    void Add(const IconP& icon, const std::string& caption, std::function<void()> action);
    void SetEditable(bool on);            // captions edited in place (F2, click on the focused caption)
    int count() const;
    std::string caption(int oneBased) const;
    int focused() const;                   // 1-based, 0 for none
    void Run(int oneBased);                // runs an entry's action, as Enter does
};

class TSay : public TControl {
public:
    struct Options {
        int row = 0, col = 0, w = 0, h = 0;   // control units; no size: as large as the text
        bool centred = false, right = false;
        RGB fore = 0, back = 0xFFFFFF;
        bool transparent = false;
        bool shaded = false;                  // a sunken frame around the text
        FontP font;
    };
    static std::shared_ptr<TSay> New(const std::shared_ptr<TDialog>& dialog, const std::string& text, const Options& o);
    // A say on a window's client area: row, col, w and h are pixels there.
    static std::shared_ptr<TSay> New(const std::shared_ptr<TWindow>& window, const std::string& text, const Options& o);
    // A say on another control (a bar): row, col, w and h are pixels there.
    static std::shared_ptr<TSay> New(const std::shared_ptr<TControl>& parent, const std::string& text,
                                     const Options& o);
    std::string className() const override { return "TSAY"; }
    void SetText(const std::string& text);
    std::string text() const;
    RGB fore() const;
    RGB back() const;
    bool centred() const;
    bool right() const;
    bool shaded() const;
    void SetColor(RGB fore, RGB back);    // shown at once
    // The text's colour while the mouse is over the say (the text colour
    // until one is set).
    void SetHoverColor(RGB colour);
    RGB hoverColor() const;
    // A click of the left button on the say.
    std::function<void()> click;
};
using SayP = std::shared_ptr<TSay>;

class TGet : public TControl {
public:
    struct Options {
        int row = 0, col = 0, w = 0, h = 0;   // control units
        FontP font;
        // "@!" upper case; "99999" digits only; "####" digits, right-aligned;
        // functions before a blank: "@K 99999" (the first key typed replaces the value)
        std::string picture;
        bool password = false;                // masked
        bool readOnly = false;
        bool centred = false;
        bool coloured = false;                // fore and back below instead of the system's colours
        RGB fore = 0, back = 0xFFFFFF;
    };
    // The variable's value is edited as a text of its width.
    static std::shared_ptr<TGet> New(const std::shared_ptr<TDialog>& dialog, std::string initial, const Options& o);
    std::string className() const override { return "TGET"; }
    std::string text() const;             // the edit text, padded to the width
    double value() const;                 // the edit text as a number
    void SetText(const std::string& text);
    // The edited variable given a new value, as the get reads it again: a
    // text's width becomes the value's, so a longer value shows whole.
    void VarPut(std::string value);
    void SelectAll();
    std::string selectedText() const;
    bool masked() const;                  // the text shown as bullets (a password)
    // Every key pressed in the get, before it has its effect there.
    std::function<void(int key)> keyDown;
    // When the get takes the keyboard's focus and when it loses it (real focus changes).
    std::function<void()> gotFocus, lostFocus;
    // Asked when the focus leaves the get for another control of its window
    // (after lostFocus): false refuses the value and the focus stays in the get.
    std::function<bool()> valid;
};
using GetP = std::shared_ptr<TGet>;

// A picture placed in a dialog, stretched over its place, with or without a
// one-pixel border around it.
class TBitmap : public TControl {
public:
    struct Options {
        int row = 0, col = 0, w = 0, h = 0;   // control units
        bool border = false;
    };
    // hostPath: the picture file; a missing one draws nothing.
    static std::shared_ptr<TBitmap> New(const std::shared_ptr<TDialog>& dialog, const std::string& hostPath,
                                        const Options& o);
    std::string className() const override { return "TBITMAP"; }
    bool loaded() const;
    // Shows another picture file; one that cannot be read keeps the picture
    // shown. True when the file was read.
    bool LoadBitmap(const std::string& hostPath);

private:
    bool loaded_ = false;
    std::shared_ptr<std::shared_ptr<TPicture>> picture_;
};

class TRBtn : public TControl {
public:
    struct Options {
        int row = 0, col = 0, w = 0, h = 0;   // control units
        int radius = 0;
        bool centred = true;
        FontP font;
        std::string picture;                  // host path of a picture fitted to the button
    };
    static std::shared_ptr<TRBtn> New(const std::shared_ptr<TDialog>& dialog, const std::string& caption,
                                      std::function<void()> action, const Options& o);
    std::string className() const override { return "TRBTN"; }
    std::string caption() const;
    void SetText(const std::string& caption);   // a new caption, shown at once
    void Click();                          // as a user's click (nothing when disabled)
    // Colours: resting, under the mouse, text.
    void SetColors(RGB resting, RGB over, RGB text);
    RGB resting() const;
    RGB over() const;
    RGB textColour() const;
    int radius() const;
    bool hasBrush() const;                 // a cached background brush
    void DeleteBrush();
    bool hovered() const;
    bool hasPicture() const;
};
using RBtnP = std::shared_ptr<TRBtn>;

// A push button of the system's look; its caption's "&" marks the Alt key.
class TButton : public TControl {
public:
    struct Options {
        int row = 0, col = 0, w = 0, h = 0;   // control units
        FontP font;
        // The dialog's default button: Enter pressed in the dialog presses it,
        // unless the control with the focus takes the key (a list does).
        bool isDefault = false;
    };
    static std::shared_ptr<TButton> New(const std::shared_ptr<TDialog>& dialog, const std::string& caption,
                                        std::function<void()> action, const Options& o);
    std::string className() const override { return "TBUTTON"; }
    std::string caption() const;
    bool isDefault() const;
    void Click();                          // as a user's click (nothing when disabled)
};
using ButtonP = std::shared_ptr<TButton>;

// A check box: a caption beside a mark that is on or off.
class TCheckBox : public TControl {
public:
    struct Options {
        int row = 0, col = 0, w = 0, h = 0;   // control units
        FontP font;
    };
    static std::shared_ptr<TCheckBox> New(const std::shared_ptr<TDialog>& dialog, const std::string& caption,
                                          bool checked, const Options& o);
    std::string className() const override { return "TCHECKBOX"; }
    std::string caption() const;
    bool checked() const;
    void SetCheck(bool on);                // as the program sets it (no change action)
    void Click();                          // as a user's click: the mark turns over (nothing when disabled)
    std::function<void()> change;          // after the user turned the mark over
    // When the box takes the keyboard's focus and when it loses it.
    std::function<void()> gotFocus, lostFocus;
};
using CheckBoxP = std::shared_ptr<TCheckBox>;

// A browse: a list of rows in columns, each cell's text given by the
// screen's column action, evaluated for the row being shown (nAt()). It holds
// no item per row: it asks for what it shows.
class TBrowse : public TControl {
public:
    struct Column {
        std::string header;
        int width = 0;                        // pixels
        // A picture column: the cell's text names one of Options::pictures,
        // drawn centred in the cell instead of the text (a name that is not
        // there draws nothing).
        bool picture = false;
        enum Align { Left, Centre, Right };
        Align align = Left;                   // of the cells' texts
    };
    struct Options {
        int row = 0, col = 0, w = 0, h = 0;   // control units
        FontP font;
        std::vector<Column> columns;
        bool editable = false;
        std::vector<std::pair<std::string, PictureP>> pictures;   // by name, for picture columns
        int frozen = 0;                       // leading columns that stay in place when the list scrolls sideways
    };
    // cell(column) gives the text of that column (1-based) in the row nAt().
    static std::shared_ptr<TBrowse> New(const std::shared_ptr<TDialog>& dialog, const Options& o,
                                        std::function<std::string(int column)> cell, int rows);
    // A browse over a work area (0: the current one): one row per visible
    // record in the area's order, a column per field (headers from Options
    // first, then the field names). The list's row follows the area's record
    // and moving in the list moves the area's record.
    static std::shared_ptr<TBrowse> NewOnArea(const std::shared_ptr<TDialog>& dialog, const Options& o, int area = 0);
    // A browse over a work area whose cells the screen gives, one column per
    // entry of Options::columns: cell(column) is asked with the area current
    // and on the row's record; afterwards the area that was current is current
    // again and the browse's area is back on its record.
    static std::shared_ptr<TBrowse> NewOnArea(const std::shared_ptr<TDialog>& dialog, const Options& o,
                                              std::function<std::string(int column)> cell, int area = 0);
    void Refresh();                       // reads the area again; the row of its record highlighted
    long recordAt(int row) const;         // record number shown in a row (0 out of range)
    int area() const { return area_; }
    std::string className() const override { return "TBROWSE"; }
    void SetRows(int rows);               // new rows: the list is read again, on its first row
    int rows() const;
    int nAt() const;                      // the row being shown, else the selected one (1-based; 0 with no row)
    void GoTop();
    void Select(int row);                 // as a click on the row
    std::string cellText(int row, int column) const;   // what the list shows there (a picture's name)
    PictureP cellPicture(int row, int column) const;   // the picture drawn there (null for none)
    std::vector<std::string> headers() const;
    Column column(int oneBased) const;    // as made (an empty one out of range)
    int frozen() const;                   // the leading columns kept in place
    // Every key pressed in the list, before it has its usual effect there.
    std::function<void(int key)> keyDown;
    // A double click on a row, once the row is the current one.
    std::function<void()> dblClick;
    void DoubleClick(int row);            // as a user's double click on the row (real mouse events)

    struct Model;

private:
    int area_ = 0;                        // 0: not over a work area
    std::vector<long> recnos_;            // the area's visible records in its order
    void followArea();
};
using BrowseP = std::shared_ptr<TBrowse>;

// A folder of tabbed pages; each page is a dialog of its own for the
// controls placed on it (positions inside the page).
class TFolder : public TControl {
public:
    struct Options {
        int row = 0, col = 0, w = 0, h = 0;   // control units
        FontP font;
    };
    static std::shared_ptr<TFolder> New(const std::shared_ptr<TDialog>& dialog, const std::vector<std::string>& prompts,
                                        const Options& o);
    std::string className() const override { return "TFOLDER"; }
    std::vector<std::shared_ptr<TDialog>> aDialogs;   // the pages, in order
    void SetOption(int page);             // shows a page (1-based)
    int nOption() const;                  // the page shown
    std::vector<std::string> prompts() const;
    // A tab's centre in the top-level window's pixels (page 1-based).
    bool tabCentre(int page, int& x, int& y) const;
    // After the page shown changed: a tab chosen by the user, or SetOption.
    std::function<void()> change;
};

// A drop-down list; its value is the 1-based position of the entry chosen
// (0: none, also for a position outside the entries).
class TComboBox : public TControl {
public:
    struct Options {
        int row = 0, col = 0, w = 0, h = 0;   // control units
        FontP font;
        int listHeight = 0;                   // control units the open list may take (0: the style's)
    };
    static std::shared_ptr<TComboBox> New(const std::shared_ptr<TDialog>& dialog, const std::vector<std::string>& items,
                                          int position, const Options& o);
    // A list on another control (a bar): row, col and w are pixels there, h
    // is the height of the open list.
    static std::shared_ptr<TComboBox> New(const std::shared_ptr<TControl>& parent,
                                          const std::vector<std::string>& items, int position, const Options& o);
    std::string className() const override { return "TCOMBOBOX"; }
    int position() const;
    void Select(int position);            // as a user's choice
    void SetPosition(int position);       // as the program sets it (no change action)
    int dropHeight() const;               // pixels of the open list
    std::vector<std::string> items() const;
    std::string text() const;             // the entry shown ("" for none)
    std::function<void()> change;         // after the user chose another entry
    std::function<void(int key)> keyDown;
};

// A radio menu: a column of choices of which one is marked; its value is the
// 1-based position of the marked one (0: none). Disabled, none can be chosen.
class TRadMenu : public TControl {
public:
    struct Options {
        int row = 0, col = 0, w = 0, h = 0;   // control units, the whole column
        FontP font;
        RGB fore = 0, back = 0xFFFFFF;
    };
    static std::shared_ptr<TRadMenu> New(const std::shared_ptr<TDialog>& dialog, const std::vector<std::string>& items,
                                         int position, const Options& o);
    std::string className() const override { return "TRADMENU"; }
    int nOption() const;
    void SetOption(int position);         // marks a choice, as the program does (no change action)
    void Select(int position);            // as a user's click (nothing when disabled)
    std::vector<std::string> items() const;
    std::function<void()> change;         // after the user clicked a choice
};
using RadMenuP = std::shared_ptr<TRadMenu>;

// A frame drawn around a group of controls, with an optional label.
class TGroup : public TControl {
public:
    struct Options {
        int top = 0, left = 0, bottom = 0, right = 0;   // control units
        FontP font;
        RGB fore = 0, back = 0xFFFFFF;                   // the label's colours
    };
    static std::shared_ptr<TGroup> New(const std::shared_ptr<TDialog>& dialog, const std::string& label,
                                       const Options& o);
    std::string className() const override { return "TGROUP"; }
    std::string label() const;
    RGB fore() const;
};

// A progress meter with its percentage.
class TMeter : public TControl {
public:
    struct Options {
        int row = 0, col = 0, w = 0, h = 0;   // control units
        double total = 100;
        bool percentage = true;
        FontP font;
    };
    static std::shared_ptr<TMeter> New(const std::shared_ptr<TDialog>& dialog, const Options& o);
    std::string className() const override { return "TMETER"; }
    void SetTotal(double total);
    // Shown at once: repainted when the bar or the percentage it shows
    // changes, and only then.
    void Set(double position);
    double total() const;
    double position() const;
    int repaints() const;                  // how many times Set repainted it (for tests)
    std::string text() const;              // the percentage as shown ("50%")
};
using MeterP = std::shared_ptr<TMeter>;

// The extended meter: a bar with rounded corners and two frame colours,
// lying or standing, filled to its value.
class TMeterEx : public TControl {
public:
    struct Options {
        int row = 0, col = 0, w = 0, h = 0;   // control units
        bool vertical = false;
        int radius = 0;
        RGB frame1 = 0, frame2 = 0;
        double value = 0, total = 100;
    };
    static std::shared_ptr<TMeterEx> New(const std::shared_ptr<TDialog>& dialog, const Options& o);
    std::string className() const override { return "TMETEREX"; }
    void Set(double value);
    double value() const;
    Options options() const;
};

class TMsgBar : public TControl {
public:
    struct Options {
        bool centred = true, clock = true, date = true, keyboard = true, inset = false;
        bool l2007 = false, l2010 = false;   // the bar's looks
    };
    static std::shared_ptr<TMsgBar> New(const std::shared_ptr<TWindow>& owner, const std::string& text, const Options& o);
    std::string className() const override { return "TMSGBAR"; }
    std::string text() const;             // what it shows now
    // A passing message (a control's, while the mouse is over it) in place of
    // its own text; an empty one brings its own text back.
    void SetMsg(const std::string& message);
    bool l2007() const;
    bool l2010() const;
    std::string clockText() const;   // "hh:mm:ss"
    std::string dateText() const;    // "dd/mm/yyyy"
    std::string keyboardText() const;
};

// ---- dialogs ------------------------------------------------------------------
class TDialog : public rt::Object {
public:
    struct Options {
        std::string title;
        // Either pixels or text rows and columns.
        bool pixels = true;
        int top = 0, left = 0, bottom = 0, right = 0;
        bool titleBar = true, sizingBorder = false, systemMenu = true, closeBox = true;
        RGB fore = 0, back = rgb(240, 240, 240);
        FontP font;
        std::shared_ptr<TWindow> owner;
        std::shared_ptr<TDialog> ownerDialog;   // owned by another dialog instead of a window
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

// ---- boxes ----------------------------------------------------------------------
// A box shown without a title gets the program's own word for its kind.
void MsgInfo(const std::string& text, const std::string& title = "Aviso");
void MsgStop(const std::string& text, const std::string& title = "Error");
void MsgAlert(const std::string& text, const std::string& title = "Alerta");
bool MsgYesNo(const std::string& text, const std::string& title = "Seleccione");
// The same question with "No" as the default button (Enter answers no).
bool MsgNoYes(const std::string& text, const std::string& title = "Seleccione");
// A wait box: shows the text under the title and runs the action inside it;
// closes when the action returns.
void MsgRun(const std::string& text, const std::string& title, const std::function<void()>& action);

// ---- file choosers ----------------------------------------------------------------
// Asks for a file to open: mask ("Certificados (*.cer)|*.cer"), title, start
// folder (host path); a name typed that does not exist yet is taken as well.
// "" when the user chose none. Tests install a fake.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    virtual std::string open(const std::string& mask, const std::string& title, const std::string& folder) = 0;
    // Asks for a file to write, proposing name (a host path or a bare name;
    // may be empty); a file that exists is no reason to ask anything.
    virtual std::string save(const std::string& mask, const std::string& title, const std::string& folder,
                             const std::string& name)
    {
        return open(mask, title, folder);
    }
};
std::shared_ptr<FileChooser> setFileChooser(std::shared_ptr<FileChooser> chooser);   // nullptr: the kit's own
// save: the save-style dialog, proposing name.
std::string cGetFile(const std::string& mask, const std::string& title, const std::string& folder = "",
                     bool save = false, const std::string& name = "");

// ---- the kit's helpers -------------------------------------------------------------
// The keyed scrambler: Encrypt turns a text into bytes that only Decrypt with
// the same key turns back. It hides a text from a casual look; it is no cipher.
std::string Encrypt(const std::string& text, const std::string& key);
std::string Decrypt(const std::string& scrambled, const std::string& key);

// Makes the fonts of a font file (host path) available to the program, as
// Windows' AddFontResource; false when the file holds no font.
bool AddFontResource(const std::string& hostPath);

// The network-error flag that a failing shared open or append sets for its
// caller (the table layer's flag, rt::netErr).
bool NetErr();
void NetErr(bool on);

// The time since the program started: hours, minutes and seconds, each
// followed by "hours", "mins" or "secs" and a blank.
std::string TimeFromStart();

// The titles of the top-level windows of the program that are shown now.
std::vector<std::string> GetTasks();

// The free share, in percent, of the program's resources of a kind, as
// Windows' GetFreeSystemResources gives them: 0 the system's (free physical
// memory), 1 GDI (the kit's drawing objects alive), 2 User (the program's
// windows, controls and menus); the last two out of Windows' quota of 10,000
// objects of each kind per process.
int GetFreeSystemResources(int kind);

// ---- test hook ---------------------------------------------------------------------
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

// For tests: the window's menu as shown (captions by path) and choosing an item.
bool chooseMenu(TWindow& window, const std::vector<std::string>& path);
std::vector<std::string> menuCaptions(TWindow& window, const std::vector<std::string>& path);

// For tests and screenshots: a window, dialog or control rendered as it would be
// painted now, to a PNG file or as the colour of one of its pixels.
bool renderToImage(TWindow& window, const std::string& pngPath);
bool renderToImage(TDialog& dialog, const std::string& pngPath);
RGB pixelAt(TWindow& window, int x, int y);
RGB pixelAt(TDialog& dialog, int x, int y);
RGB pixelAt(TControl& control, int x, int y);
// For tests: the mouse entering, leaving and clicking a control (real mouse events).
void mouseEnter(TControl& control);
void mouseLeave(TControl& control);
void mouseClick(TControl& control);
// For tests: the titles of the top-level windows and boxes visible now.
std::vector<std::string> shownTitles();

}  // namespace gui
