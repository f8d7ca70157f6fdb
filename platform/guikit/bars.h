// Button bars and tool bars at the top of a window, the status bar, image
// lists, the kit's built-in pictures, the system font's face and whether the
// program runs themed. Nothing of Qt shows through this header.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/guikit/controls.h"
#include "platform/guikit/dialog.h"
#include "platform/guikit/window.h"

namespace gui {

// ---- the kit's pictures ------------------------------------------------------------
// A built-in picture by name, without regard to case ("top2", "previous2",
// "next2", "bottom2", "zoom2", "twopages2", "onepage2", "printer", "pdf",
// "word2", "excel2", "exit2"): 16 × 16 on its mask colour (grey 192,192,192
// or magenta 255,0,255). An unknown name gives an invalid picture.
PictureP KitBitmap(const std::string& name);
std::vector<std::string> KitBitmapNames();
// The colour that stands for "no mask" in an image list.
inline constexpr RGB CLR_NONE = 0xFFFFFFFF;

// The face of the system's font as the kit reports it (GetSysFont).
std::string GetSysFont();
// Whether the program runs themed: visual styles are on here, so it is
// whether a manifest lies beside the program, a file named like the
// program followed by ".Manifest" (any case).
bool IsAppThemed();
// The program file whose manifest IsAppThemed looks for (the running
// program's); tests set another one ("" for the running program's again).
std::string ProgramFile();
void SetProgramFile(const std::string& hostPath);

// ---- image lists ----------------------------------------------------------------------
class TImageList : public rt::Object {
public:
    static std::shared_ptr<TImageList> New(int width, int height);
    std::string className() const override { return "TIMAGELIST"; }
    // Adds a picture fitted to the list's size, its mask colour transparent
    // (CLR_NONE: none); returns its 0-based index.
    int Add(const PictureP& picture, RGB mask = CLR_NONE);
    int count() const { return int(pictures_.size()); }
    PictureP at(int index) const;
    int width() const { return width_; }
    int height() const { return height_; }
    void End();
    bool ended() const { return ended_; }

private:
    int width_ = 16, height_ = 16;
    bool ended_ = false;
    std::vector<PictureP> pictures_;
};
using ImageListP = std::shared_ptr<TImageList>;

// ---- the classic button bar ---------------------------------------------------------------
class TBtnBmp;

// A bar along the window's top edge holding bitmap buttons, left to right;
// it becomes the window's oBar and oTop.
class TBar : public TControl {
public:
    struct Options {
        int btnWidth = 26, btnHeight = 26;
        bool l97 = false, l2007 = false, l2010 = false;   // the looks
    };
    static std::shared_ptr<TBar> New(const std::shared_ptr<TWindow>& window, const Options& o);
    std::string className() const override { return "TBAR"; }
    int nBtnWidth() const { return o_.btnWidth; }
    int nBtnHeight() const { return o_.btnHeight; }
    bool l97() const { return o_.l97; }
    bool l2007() const { return o_.l2007; }
    bool l2010() const { return o_.l2010; }
    std::vector<std::shared_ptr<TBtnBmp>> buttons() const;
    // The right edge of the last control placed on the bar (0 with none).
    int lastRight() const;
    std::function<void(int x, int y)> bRClicked;   // a right click on the bar
    std::function<void(Painter&)> bPainted;        // after the bar's own painting, every time
    void RightClick();                             // as the user
    std::weak_ptr<TWindow> window;

    // Places the next button: its left edge (a group starts after a gap).
    int placeButton(int width, bool group);

private:
    Options o_;
    int nextX_ = 0;
};
using BarP = std::shared_ptr<TBar>;

// A bitmap button of a bar: a picture, a caption beside it, colours, a
// message for the window's message bar while the mouse is over it, a tooltip
// and a drop-down menu opened from its arrow.
class TBtnBmp : public TControl {
public:
    struct Options {
        std::string picture{};            // a kit picture's name; none
        std::string caption{};
        int width = 0;                    // 0: the bar's button width
        bool group = false;               // starts a new group
        std::string message{}, toolTip{};
        FontP font{};
        bool coloured = false;            // the colours below instead of the bar's look
        RGB fore = 0, back = 0, backOver = 0;
        MenuP popup{};                    // the drop-down menu
    };
    static std::shared_ptr<TBtnBmp> New(const BarP& bar, std::function<void()> action, const Options& o);
    // A bitmap button in a dialog: placed in control units, a picture file
    // (host path; one that cannot be read shows none) centred on it and
    // made smaller when it does not fit, and its tooltip; bordered, it shows
    // its raised frame at rest too.
    struct DialogOptions {
        int row = 0, col = 0, w = 0, h = 0;
        std::string file{};
        std::string toolTip{};
        bool border = false;
    };
    static std::shared_ptr<TBtnBmp> New(const std::shared_ptr<TDialog>& dialog, std::function<void()> action,
                                        const DialogOptions& o);
    std::string className() const override { return "TBTNBMP"; }
    bool hasPicture() const;
    bool bordered() const;
    void SetPicture(const std::string& name);
    std::string picture() const;
    void SetMessage(const std::string& message);
    std::string message() const;
    void SetToolTip(const std::string& toolTip);
    std::string toolTip() const;
    std::string caption() const;
    bool group() const;
    RGB fore() const;
    RGB back() const;
    RGB backOver() const;
    MenuP popup() const;
    void Click();                         // as a user's click (nothing when disabled)
    void DropDown();                      // as a click on its arrow: opens its menu
};
using BtnBmpP = std::shared_ptr<TBtnBmp>;

// ---- the themed tool bar ------------------------------------------------------------------
// A band along the window's top edge holding a tool bar; it becomes the
// window's oTop.
class TReBar : public TControl {
public:
    static std::shared_ptr<TReBar> New(const std::shared_ptr<TWindow>& window);
    std::string className() const override { return "TREBAR"; }
    std::weak_ptr<TWindow> window;
};
using ReBarP = std::shared_ptr<TReBar>;

// Buttons over an image list, with separators, tooltips, status-line
// messages and drop-down arrows; numbered from 1 in the order added.
class TToolBar : public TControl {
public:
    struct Options {
        int btnWidth = 25, btnHeight = 25;
        ImageListP images{};
    };
    static std::shared_ptr<TToolBar> New(const ReBarP& rebar, const Options& o);
    std::string className() const override { return "TTOOLBAR"; }
    // image: an index into the image list; dropDown: what its arrow opens (none: no arrow).
    int AddButton(std::function<void()> action, const std::string& toolTip, const std::string& message, int image,
                  std::function<void()> dropDown = nullptr, bool enabled = true);
    void AddSeparator();
    int buttonCount() const;
    void SetImage(int button, int image);
    int image(int button) const;
    void SetToolTip(int button, const std::string& toolTip);
    std::string toolTip(int button) const;
    void SetMessage(int button, const std::string& message);
    std::string message(int button) const;
    void EnableButton(int button, bool on);
    bool buttonEnabled(int button) const;
    bool separatorBefore(int button) const;
    void Click(int button);               // as a user's click (nothing when disabled)
    void DropDown(int button);            // as a click on its arrow
    ImageListP images() const;
    std::weak_ptr<TWindow> window;
};
using ToolBarP = std::shared_ptr<TToolBar>;

// ---- the status bar --------------------------------------------------------------------
// A plain status line along the window's bottom edge; it becomes the window's oBottom.
class TStatusBar : public TControl {
public:
    static std::shared_ptr<TStatusBar> New(const std::shared_ptr<TWindow>& window, const std::string& text);
    std::string className() const override { return "TSTATUSBAR"; }
    std::string text() const;
    void SetMsg(const std::string& message);   // "" brings its own text back
};

}  // namespace gui
