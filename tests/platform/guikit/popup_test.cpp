// Pop-up windows, says placed on a window in pixels, moving a control.
#include <gtest/gtest.h>

#include "platform/guikit/guikit.h"
#include "platform/guikit/testing.h"

TEST(Popup, APopupCoversTheScreenAndItsSaysSitInPixelsAndMove)
{
    gui::init();
    EXPECT_FALSE(gui::interactive());   // the tests run headless
    gui::TWindow::Options o;
    o.popup = true;
    auto w = gui::TWindow::New(o);
    gui::TWindow::Options plain;
    auto normal = gui::TWindow::New(plain);
    EXPECT_GT(w->width(), normal->width());
    EXPECT_GT(w->height(), normal->height());

    gui::TSay::Options s;
    s.row = 600;
    s.col = 10;
    s.w = 30;
    s.h = 100;
    s.centred = true;
    s.fore = gui::rgb(0, 0, 128);
    auto say = gui::TSay::New(w, "Instalando", s);
    EXPECT_EQ(say->x(), 10);
    EXPECT_EQ(say->y(), 600);
    EXPECT_EQ(say->w(), 30);
    EXPECT_EQ(say->h(), 100);
    EXPECT_EQ(say->text(), "Instalando");
    EXPECT_TRUE(say->centred());
    say->Move(640, 10, w->width(), 100);
    EXPECT_EQ(say->y(), 640);
    EXPECT_EQ(say->w(), w->width());
    say->Move(1, 2, -5, 3);   // no negative sizes
    EXPECT_EQ(say->w(), 0);

    // The say lives as long as its window, and shows on it.
    bool seen = false;
    gui::setShowHook([&](gui::Shown& shown) {
        seen = true;
        EXPECT_EQ(shown.width, w->width());
        EXPECT_EQ(gui::pixelAt(*w, 5, 5), 16777215u);   // the paint action's white, no caption bar above it
        shown.close();
    });
    w->paintAction = [](gui::Painter& p) { p.fillRect(0, 0, p.width(), p.height(), 16777215); };
    w->Activate("MAXIMIZED");
    gui::setShowHook(nullptr);
    EXPECT_TRUE(seen);
}
