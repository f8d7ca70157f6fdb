// A list of pictures with their captions (the page thumbnails of a preview),
// placed on a window in pixels. Nothing of Qt shows through this header.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/guikit/bars.h"
#include "platform/guikit/controls.h"
#include "platform/guikit/window.h"

namespace gui {

class TListView : public TControl {
public:
    struct Options {
        int top = 0, left = 0, width = 0, height = 0;   // pixels of the window's client area
        ImageListP images{};                            // the items' pictures, at the list's size
        FontP font{};
    };
    static std::shared_ptr<TListView> New(const std::shared_ptr<TWindow>& window, const Options& o);
    std::string className() const override { return "TLISTVIEW"; }
    // An item: its caption and the index of its picture in the image list.
    void Add(const std::string& caption, int image);
    int count() const;
    std::string caption(int item) const;   // 1-based
    PictureP picture(int item) const;      // the item's picture (null for none)
    int current() const;                   // the item last clicked (0: none)
    std::function<void(int item)> bClick;            // a click on an item (1-based)
    std::function<void(int x, int y)> bRClicked;     // a right click on the list
    void Click(int item);                  // as the user
    void RightClick();
};
using ListViewP = std::shared_ptr<TListView>;

}  // namespace gui
