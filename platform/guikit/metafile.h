// The page pane: one recorded page (a page file) drawn scaled to the pane on
// white with a shadow, or enlarged by its zoom factors with the part its
// origin gives; and a page's thumbnail picture. A page file is read only when
// the pane shows it; one that cannot be read shows a blank page. Nothing of
// Qt shows through this header.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/guikit/controls.h"
#include "platform/guikit/window.h"

namespace gui {

// Windows' virtual-key codes, as the page pane reports its keys.
inline constexpr int VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36, VK_LEFT = 37, VK_UP = 38,
                     VK_RIGHT = 39, VK_DOWN = 40;
// The mouse keys held during a wheel turn.
inline constexpr int MK_LBUTTON = 1, MK_RBUTTON = 2, MK_SHIFT = 4, MK_CONTROL = 8, MK_MBUTTON = 16;
// One notch of the mouse wheel.
inline constexpr int WHEEL_DELTA = 120;

class TMetaFile : public TControl {
public:
    struct Options {
        int top = 0, left = 0, width = 0, height = 0;   // pixels of the window's client area
        std::string file{};                             // the page file (host path); "" none
        RGB fore = 0, back = 0xFFFFFF;
        double pageWidth = 0, pageHeight = 0;           // the printable size the page was recorded on
    };
    static std::shared_ptr<TMetaFile> New(const std::shared_ptr<TWindow>& window, const Options& o);
    std::string className() const override { return "TMETAFILE"; }

    void SetFile(const std::string& hostPath);   // "" shows no page; read when shown
    std::string file() const;
    // The zoomed view shows the page enlarged xZoom times across and yZoom
    // times down, the part at its origin.
    void SetZoomFactor(double xZoom, double yZoom);
    double nXZoom() const;
    double nYZoom() const;
    // The origin in tenths of the way the enlarged page can travel: 0 shows
    // its top (left) edge, 10 its bottom (right) end.
    void SetOrg(double x, double y);
    double nXorig() const;
    double nYorig() const;
    void ZoomIn();
    void ZoomOut();                      // back to the whole page, the origin at the top-left
    bool zoomed() const;
    // How many times a page file was read for showing.
    int loads() const;
    // Whether the page shown now is a page (false: none, or a file that cannot be read).
    bool showsPage() const;

    std::function<void(int x, int y)> bLDblClick;                  // a double click at a point of the pane
    std::function<void(int key, int flags)> bKeyDown;             // virtual-key codes (VK_...)
    std::function<void(int keys, int delta, int x, int y)> bMouseWheel;   // MK_... keys, WHEEL_DELTA notches

    // As the user (real events).
    void DoubleClick(int x, int y);
    void KeyDown(int virtualKey);
    void Wheel(int delta, bool middleButton = false);
};
using MetaFileP = std::shared_ptr<TMetaFile>;

// The thumbnail of a page file: a width × height picture with a white
// rectangle and a black one-pixel border over it, the page played stretched
// into it. A page file that cannot be read leaves the rectangle blank.
PictureP PageBitmap(const std::string& hostPath, int width, int height);

}  // namespace gui
