// The GUI kit's controls: the base of them all and the controls placed in a
// dialog, on a window or on another control. Positions of controls in a
// dialog are in units of two pixels.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/guikit/drawing.h"

namespace gui {

class TWindow;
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

private:
    friend struct detail::Kit;
    struct Impl;
    std::unique_ptr<Impl> impl;

protected:
    Impl* inner() const { return impl.get(); }   // for the classes made on this one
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
        FontP font{};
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
        FontP font{};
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
        FontP font{};
        // "@!" upper case; "99999" digits only; "####" digits, right-aligned;
        // functions before a blank: "@K 99999" (the first key typed replaces the value)
        std::string picture{};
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
        FontP font{};
        std::string picture{};                // host path of a picture fitted to the button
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
        FontP font{};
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
        FontP font{};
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
        std::string header{};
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
        FontP font{};
        std::vector<Column> columns{};
        bool editable = false;
        std::vector<std::pair<std::string, PictureP>> pictures{};  // by name, for picture columns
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
        FontP font{};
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
        FontP font{};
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
        FontP font{};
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
        FontP font{};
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
        FontP font{};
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

}  // namespace gui
