// A window's own scroll bars, its colours, icon and size changes, the main
// window, showing a window under the caller's loop, the wait loop, pop-up
// menus with check marks, and says and drop-down lists placed on a bar.
#include <gtest/gtest.h>

#include "platform/guikit/bars.h"
#include "platform/guikit/guikit.h"
#include "platform/guikit/testing.h"
#include "show_hook.h"

namespace {

// Calls gui::init and then builds a 100 by 40 coloured window with a fixed background. The scrolls
// flag asks for both scroll bars at once.
gui::WindowP window(bool scrolls = false)
{
    gui::init();
    gui::TWindow::Options o;
    o.caption = "Partes";
    o.right = 100;
    o.bottom = 40;
    o.vScroll = o.hScroll = scrolls;
    o.coloured = true;
    o.back = 12632256;
    return gui::TWindow::New(o);
}

}  // namespace

TEST(ScrollBars, ClicksCallTheActionsAndTheThumbStaysWhereTheyPutIt)
{
    auto w = window(true);
    ASSERT_TRUE(w->oVScroll);
    ASSERT_TRUE(w->oHScroll);
    EXPECT_TRUE(w->oVScroll->vertical());
    EXPECT_FALSE(w->oHScroll->vertical());
    std::vector<std::string> calls;
    auto& v = *w->oVScroll;
    v.bGoUp = [&] { calls.push_back("up"); };
    v.bGoDown = [&] {
        calls.push_back("down");
        v.SetPos(v.GetPos() + 3);
    };
    v.bPageUp = [&] { calls.push_back("pageup"); };
    v.bPageDown = [&] { calls.push_back("pagedown"); };
    v.bThumbPos = [&](int pos) {
        calls.push_back("drop " + std::to_string(pos));
        v.SetPos(pos);
    };
    // The hook runs while Activate has the window shown. The action calls are checked once
    // Activate has returned after s.close().
    guitest::Hook hook([&](gui::Shown& s) {
        const int width = w->clientWidth(), height = w->clientHeight();
        EXPECT_FALSE(v.visible()) << "a range of 0 to 0 hides it";
        // Setting a non-empty range shows the bar and shrinks the client area. The width and
        // height were saved before this, so the end of the hook can check that they come back.
        v.SetRange(1, 60);
        w->oHScroll->SetRange(1, 60);
        EXPECT_TRUE(v.visible());
        EXPECT_LT(w->clientWidth(), width) << "the client area lies inside the scroll bars";
        EXPECT_LT(w->clientHeight(), height);
        // The range now starts at 1, so the earlier position of 0 is raised to 1.
        EXPECT_EQ(v.GetPos(), 1) << "kept within the range";
        // GoUp only runs bGoUp. The position moves only when an action moves it, as bGoDown does
        // by adding 3, turning 1 into 4.
        v.GoUp();
        EXPECT_EQ(v.GetPos(), 1) << "no action moved it";
        v.GoDown();
        EXPECT_EQ(v.GetPos(), 4);
        // PageDown and PageUp run only their recording actions, so the position stays at 4.
        v.PageDown();
        v.PageUp();
        EXPECT_EQ(v.GetPos(), 4);
        v.ThumbPos(30);
        EXPECT_EQ(v.GetPos(), 30);
        // A position above the range is held at its top, 60.
        v.SetPos(99);
        EXPECT_EQ(v.GetPos(), 60);
        // Emptying the range hides the bar and resets the position to 0. Emptying the horizontal
        // range as well restores the client size saved at the start.
        v.SetRange(0, 0);
        EXPECT_FALSE(v.visible());
        EXPECT_EQ(v.GetPos(), 0);
        w->oHScroll->SetRange(0, 0);
        EXPECT_EQ(w->clientWidth(), width);
        EXPECT_EQ(w->clientHeight(), height);
        s.close();
    });
    w->Activate("NORMAL");
    // Each action ran once, in the order the hook called them.
    EXPECT_EQ(calls, (std::vector<std::string>{"up", "down", "pagedown", "pageup", "drop 30"}));
}

TEST(Windows, ColoursIconSizeChangesAndTheMainWindow)
{
    gui::init();
    // Straight after gui::init there is no main window. The first window created takes that place,
    // and later windows leave it there.
    EXPECT_EQ(gui::WndMain(), nullptr);
    auto main = window();
    EXPECT_EQ(gui::WndMain(), main) << "the first window";
    auto icon = gui::TIcon::Resource("Print");
    auto other = window();
    EXPECT_EQ(gui::WndMain(), main);
    other->SetIcon(icon);
    EXPECT_EQ(other->icon(), icon);
    other->SetIcon(nullptr);
    EXPECT_EQ(other->icon(), nullptr);
    EXPECT_TRUE(icon->valid()) << "given up, not released";
    int resized = 0;
    // Maximize followed by processEvents has to call resized at least once before the window
    // closes.
    main->resized = [&] { ++resized; };
    guitest::Hook hook([&](gui::Shown& s) {
        // The pixel inside the client area must hold the background colour that window() set.
        EXPECT_EQ(gui::pixelAt(*main, 20, 20), 12632256u);
        EXPECT_FALSE(main->minimized());
        main->Maximize();
        gui::processEvents();
        s.close();
    });
    main->Activate("NORMAL");
    EXPECT_GT(resized, 0);
    // After idle, the closed window no longer counts as main, and the next window created takes
    // its place.
    gui::idle();
    EXPECT_EQ(gui::WndMain(), nullptr) << "closed, it is no longer the main window";
    auto next = window();
    EXPECT_EQ(gui::WndMain(), next);
}

TEST(Windows, AWindowShownUnderTheCallersLoopWaitsUntilItCloses)
{
    auto w = window();
    std::vector<std::string> seen;
    guitest::Hook hook([&](gui::Shown& s) {
        seen.push_back(s.title);
        EXPECT_TRUE(w->visible());
        s.close();
    });
    // Unlike Activate, Show returns with the window still open. RunUntil then drives the events
    // until the hook has closed it.
    w->Show("NORMAL");
    EXPECT_TRUE(w->exists()) << "Show returns at once";
    gui::RunUntil([&] { return !w->exists(); });
    EXPECT_EQ(seen, std::vector<std::string>{"Partes"});
    EXPECT_FALSE(w->exists());

    // A failure raised while it waits comes out of the wait.
    auto again = window();
    // This hook throws from inside the event loop while the window is shown.
    guitest::Hook failing([&](gui::Shown&) { throw std::runtime_error("fallo"); });
    again->Show("NORMAL");
    // The predicate never holds, so only the thrown exception ends the wait, and it must come out
    // of RunUntil.
    EXPECT_THROW(gui::RunUntil([] { return false; }), std::runtime_error);
}

TEST(PopupMenus, CheckMarksShowAndTheChosenItemRunsOnceTheMenuHasClosed)
{
    auto w = window();
    int laser = 0, otra = 0;
    auto menu = gui::TMenu::New();
    menu->l2007 = true;
    auto a = menu->Add("Laser", [&] { ++laser; });
    a->checked = true;
    menu->AddSeparator();
    auto b = menu->Add("Otra", [&] { ++otra; });
    b->Disable();
    EXPECT_EQ(menu->Item("Laser"), a);
    EXPECT_EQ(menu->Item("Nada"), nullptr);
    // The one separator, added after the first item, is recorded as 1.
    EXPECT_EQ(menu->separators, std::vector<std::size_t>{1});
    // Each Popup uses one answer in turn: it presses Laser, presses the disabled Otra, closes the
    // menu, and then presses Nada, which names no item and makes the fourth Popup throw.
    std::vector<std::string> answers = {"Laser", "Otra", "", "Nada"};
    std::vector<bool> checks;
    guitest::Hook hook([&](gui::Shown& s) {
        ASSERT_EQ(s.kind, gui::Shown::Menu);
        ASSERT_EQ(s.menu, menu.get());
        // Records the first item's check mark as each popup sees it, so the SetCheck(false) made
        // before the third popup reads false from then on.
        checks.push_back(s.menu->items[0]->checked);
        const std::string answer = answers.front();
        answers.erase(answers.begin());
        if (answer.empty()) s.close();
        else s.press(answer);
    });
    menu->Popup();
    EXPECT_EQ(laser, 1);
    menu->Popup();   // a disabled item does nothing
    a->SetCheck(false);
    menu->Popup();   // closed: nothing
    EXPECT_THROW(menu->Popup(), std::runtime_error);
    EXPECT_EQ(laser, 1);
    EXPECT_EQ(otra, 0);
    EXPECT_EQ(checks, (std::vector<bool>{true, true, false, false}));
    b->Enable();
    EXPECT_TRUE(b->enabled);
}

TEST(BarControls, SaysAndDropDownListsSitOnTheBarInPixels)
{
    auto w = window();
    auto bar = gui::TBar::New(w, {});
    gui::TSay::Options s;
    s.row = 5;
    s.col = 300;
    s.w = 45;
    s.h = 15;
    s.transparent = true;
    auto say = gui::TSay::New(bar, "Factor:", s);
    gui::TComboBox::Options c;
    c.row = 1;
    c.col = 340;
    c.w = 35;
    c.h = 200;
    auto combo = gui::TComboBox::New(bar, {"1", "2", "3"}, 1, c);
    EXPECT_EQ(say->x(), 300);
    EXPECT_EQ(say->y(), 5);
    EXPECT_EQ(say->text(), "Factor:");
    EXPECT_EQ(combo->x(), 340);
    EXPECT_EQ(combo->w(), 35);
    EXPECT_EQ(combo->dropHeight(), 200);
    EXPECT_EQ(bar->controls().size(), 2u);
    // Controls keep the pixel places they were given, and lastRight is the right edge of the
    // combo: 340 + 35 = 375.
    EXPECT_EQ(bar->lastRight(), 375);
    int changes = 0;
    combo->change = [&] { ++changes; };
    // SetPosition counts from 1, so 3 selects the third item's text without calling change. Select
    // does call change, once.
    combo->SetPosition(3);
    EXPECT_EQ(combo->text(), "3");
    EXPECT_EQ(changes, 0) << "the program's choice is no change";
    combo->Select(2);
    EXPECT_EQ(combo->position(), 2);
    EXPECT_EQ(changes, 1);
}
