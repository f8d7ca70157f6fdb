// Button bars and their bitmap buttons, the themed tool bar, the status bar,
// image lists, the kit's pictures and cursors, and the themed check.
#include "platform/guikit/bars.h"
#include "platform/guikit/testing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "show_hook.h"

namespace fs = std::filesystem;

namespace {

// Builds the 120 by 40 window that each bar test hangs its bars on. It calls gui::init itself, so
// a test that starts here needs no init of its own.
gui::WindowP window()
{
    gui::init();
    gui::TWindow::Options o;
    o.caption = "Barras";
    o.right = 120;
    o.bottom = 40;
    return gui::TWindow::New(o);
}

// These are the two mask colours the kit's pictures use. A case whose mask is 0 is skipped by the
// transparency check below.
constexpr gui::RGB kGrey = gui::rgb(192, 192, 192), kMagenta = gui::rgb(255, 0, 255);

}  // namespace

TEST(KitPictures, EveryNamedPictureIsThereWhateverTheCaseOnItsMaskColour)
{
    gui::init();
    struct Case { const char* name; int size; gui::RGB mask; };
    // The names are written in mixed case, such as "NEXT2" and "excel2", so each lookup also
    // checks that case does not matter. The two 32-pixel pictures carry mask 0 and are only
    // checked for size.
    for (auto c : {Case{"top2", 16, kGrey}, Case{"Previous2", 16, kGrey}, Case{"NEXT2", 16, kGrey},
                   Case{"Bottom2", 16, kGrey}, Case{"Zoom2", 16, kMagenta}, Case{"TwoPages2", 16, kGrey},
                   Case{"OnePage2", 16, kGrey}, Case{"Printer", 16, kMagenta}, Case{"PDF", 16, kMagenta},
                   Case{"Word2", 16, kMagenta}, Case{"excel2", 16, kMagenta}, Case{"Exit2", 16, kGrey},
                   Case{"print", 32, 0}, Case{"search", 32, 0}}) {
        auto p = gui::KitBitmap(c.name);
        ASSERT_TRUE(p->valid()) << c.name;
        EXPECT_EQ(p->width(), c.size) << c.name;
        EXPECT_EQ(p->height(), c.size) << c.name;
        if (c.mask) {
            // The corner is the mask colour, and the list makes it transparent.
            auto list = gui::TImageList::New(16, 16);
            // Adding the picture with its mask colour should turn that colour transparent, so the
            // list's copy of the picture must have an alpha channel.
            list->Add(p, c.mask);
            EXPECT_TRUE(list->at(0)->hasAlpha()) << c.name;
        }
    }
    // 14 is the number of cases in the table above, so the table covers every name the kit lists.
    EXPECT_EQ(gui::KitBitmapNames().size(), 14u);
    // An unknown name still gives a picture object, which is invalid, and not a null pointer; the
    // call through -> relies on that.
    EXPECT_FALSE(gui::KitBitmap("nothing")->valid());
    EXPECT_TRUE(gui::TIcon::Resource("Print")->valid());
    EXPECT_FALSE(gui::TIcon::Resource("Nada")->valid());
}

TEST(ImageList, FitsItsPicturesAndMakesTheirMaskColourTransparent)
{
    gui::init();
    auto list = gui::TImageList::New(16, 16);
    EXPECT_EQ(list->Add(gui::KitBitmap("zoom2"), kMagenta), 0);
    // CLR_NONE adds the picture with no mask colour. The 32 by 32 picture is scaled to the list's
    // 16, which at(1)->width() confirms.
    EXPECT_EQ(list->Add(gui::KitBitmap("print"), gui::CLR_NONE), 1);   // 32 × 32, fitted
    EXPECT_EQ(list->Add(gui::KitBitmap("nothing")), 2);                // an empty place keeps the numbering
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->at(1)->width(), 16);
    EXPECT_FALSE(list->at(2)->valid());
    // An index past the count gives nullptr, unlike the empty place at 2, which gives an invalid
    // picture.
    EXPECT_EQ(list->at(3), nullptr);
    // Drawn over white, the masked corner shows the white.
    auto w = window();
    // Paints white first, then the list's zoom2 at x 0 and the kit's own zoom2 at x 20. Only the
    // list's copy lets the white show through at its corner; the raw picture keeps its magenta.
    w->paintAction = [&](gui::Painter& p) {
        p.fillRect(0, 0, p.width(), p.height(), 0xFFFFFF);
        p.drawPicture(*list->at(0), 0, 0, 16, 16);
        p.drawPicture(*gui::KitBitmap("zoom2"), 20, 0, 16, 16);
    };
    // The hook runs once the window is shown. Closing it from inside the hook is what lets
    // Activate return.
    guitest::Hook hook([&](gui::Shown& s) {
        EXPECT_EQ(gui::pixelAt(*w, 0, 0), 0xFFFFFFu);
        EXPECT_EQ(gui::pixelAt(*w, 20, 0), kMagenta);
        s.close();
    });
    w->Activate("NORMAL");
    // End releases the list's pictures. at(0) still returns an object afterwards, but that object
    // is no longer valid.
    list->End();
    EXPECT_TRUE(list->ended());
    EXPECT_FALSE(list->at(0)->valid());
}

TEST(ButtonBar, ButtonsSitLeftToRightInGroupsWithTheirLooksMessagesAndMenus)
{
    auto w = window();
    gui::TMsgBar::Options mo;
    // "Prevista" is the bar's resting text. A button's message replaces it while the mouse is over
    // that button, and it comes back on leaving.
    auto msg = gui::TMsgBar::New(w, "Prevista", mo);
    // The bar's height is the button height plus one, 26 to 27. The window records the bar both as
    // its button bar and as its top control.
    auto bar = gui::TBar::New(w, {.btnWidth = 26, .btnHeight = 26, .l2007 = true});
    EXPECT_EQ(w->oBar, bar);
    EXPECT_EQ(w->oTop, bar);
    EXPECT_EQ(bar->h(), 27);
    EXPECT_TRUE(bar->l2007());
    EXPECT_EQ(bar->lastRight(), 0);
    int ran = 0, chosen = 0;
    auto menu = gui::TMenu::New();
    // The item is created checked; the hook asserts items[0] is checked when the menu appears.
    menu->Add("Laser", [&] { ++chosen; })->checked = true;
    menu->Add("Otra", nullptr);
    // first's action adds 1 and wide's adds 10, so ran ends at 11 after one click on each. The
    // click on the disabled first adds nothing.
    auto first = gui::TBtnBmp::New(bar, [&] { ++ran; }, {.picture = "top2", .message = "Ir a primera primera",
                                                          .toolTip = "Primera"});
    auto second = gui::TBtnBmp::New(bar, nullptr, {.picture = "Next2"});
    auto wide = gui::TBtnBmp::New(bar, [&] { ran += 10; },
                                  {.picture = "Printer", .caption = "Imprimir", .width = 150, .group = true,
                                   .message = "Imprimir pagina actual", .font = gui::TFont::New("Arial Black", 0, -13, true),
                                   .coloured = true, .fore = 16777215, .back = 8404992, .backOver = 16711680,
                                   .popup = menu});
    auto leave = gui::TBtnBmp::New(bar, nullptr, {.caption = "&Salir", .width = 120, .coloured = true,
                                                  .back = 1340927, .backOver = 2139391});
    ASSERT_EQ(bar->buttons().size(), 4u);
    EXPECT_EQ(first->x(), 0);
    EXPECT_EQ(first->w(), 26);
    EXPECT_EQ(first->h(), 26);
    EXPECT_GT(second->x(), first->x() + first->w() - 1);
    // first sits at 0 with width 26, and second follows it. Because wide starts a group, it must
    // begin at least 6 pixels after second ends.
    EXPECT_GE(wide->x(), second->x() + second->w() + 6) << "a group starts after a gap";
    EXPECT_EQ(wide->w(), 150);
    EXPECT_EQ(leave->w(), 120);
    // lastRight is the right edge of the last button placed: leave's x plus its 120 width.
    EXPECT_EQ(bar->lastRight(), leave->x() + 120);
    EXPECT_EQ(first->picture(), "top2");
    EXPECT_EQ(first->toolTip(), "Primera");
    EXPECT_EQ(wide->caption(), "Imprimir");
    EXPECT_TRUE(wide->group());
    EXPECT_EQ(wide->popup(), menu);
    first->SetPicture("OnePage2");
    EXPECT_EQ(first->picture(), "OnePage2");
    first->SetMessage("Prevista en una pagina");
    first->SetToolTip("Una pagina");
    EXPECT_EQ(first->message(), "Prevista en una pagina");
    EXPECT_EQ(first->toolTip(), "Una pagina");

    auto hand = gui::TCursor::New("hand");
    // controls() reaches every control on the bar, so the last button also gets the hand cursor.
    for (const auto& c : bar->controls()) c->SetCursor(hand);
    EXPECT_EQ(leave->cursor(), hand);

    std::vector<gui::Shown::Kind> kinds;
    // The hook is entered again for the menu that DropDown shows, while the window's call is still
    // running. kinds therefore records Window then Menu. The menu call presses "Laser" and returns
    // without closing anything, and the window's call then goes on to Disable and Click.
    guitest::Hook hook([&](gui::Shown& s) {
        kinds.push_back(s.kind);
        if (s.kind == gui::Shown::Menu) {
            ASSERT_TRUE(s.menu);
            EXPECT_TRUE(s.menu->items[0]->checked);
            s.press("Laser");
            return;
        }
        // At rest and under the mouse, in their colours; the message shows meanwhile.
        EXPECT_EQ(gui::pixelAt(*wide, 140, 3), 8404992u);
        EXPECT_EQ(gui::pixelAt(*leave, 3, 3), 1340927u);
        gui::mouseEnter(*wide);
        EXPECT_EQ(gui::pixelAt(*wide, 140, 3), 16711680u);
        EXPECT_EQ(msg->text(), "Imprimir pagina actual");
        gui::mouseLeave(*wide);
        EXPECT_EQ(msg->text(), "Prevista");
        gui::mouseClick(*first);
        wide->Click();
        wide->DropDown();
        first->Disable();
        first->Click();
        s.close();
    });
    w->Activate("NORMAL");
    EXPECT_EQ(ran, 11);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(kinds, (std::vector<gui::Shown::Kind>{gui::Shown::Window, gui::Shown::Menu}));
}

TEST(ButtonBar, ItsPaintActionAndRightClickAreItsOwn)
{
    auto w = window();
    auto bar = gui::TBar::New(w, {.btnWidth = 30, .btnHeight = 30});
    // Same height rule as above: buttons 30 high give a bar 31 high.
    EXPECT_EQ(bar->h(), 31);
    int painted = 0, right = 0;
    // The 10 by 10 square filled at 200,5 covers pixel 205,8, which the hook checks. This proves
    // the bar's own paint action is drawn.
    bar->bPainted = [&](gui::Painter& p) {
        ++painted;
        p.fillRect(200, 5, 10, 10, 255);
    };
    // RightClick in the hook calls this once, so right ends at 1.
    bar->bRClicked = [&](int, int) { ++right; };
    guitest::Hook hook([&](gui::Shown& s) {
        EXPECT_EQ(gui::pixelAt(*bar, 205, 8), 255u);
        bar->RightClick();
        s.close();
    });
    w->Activate("NORMAL");
    EXPECT_GT(painted, 0);
    EXPECT_EQ(right, 1);
}

TEST(ToolBar, ButtonsAreNumberedWithTheirPicturesTipsMessagesAndArrows)
{
    auto w = window();
    // The status bar becomes the window's bottom control. Its first text is the resting one that
    // SetMsg("") brings back.
    auto status = gui::TStatusBar::New(w, "  Prevista");
    EXPECT_EQ(w->oBottom, status);
    EXPECT_EQ(status->text(), "  Prevista");
    auto images = gui::TImageList::New(16, 16);
    for (const char* name : {"top2", "zoom2", "onepage2"}) images->Add(gui::KitBitmap(name), kGrey);
    // A rebar takes the top place but, unlike TBar, leaves oBar null.
    auto rebar = gui::TReBar::New(w);
    EXPECT_EQ(w->oTop, rebar);
    EXPECT_EQ(w->oBar, nullptr);
    auto tools = gui::TToolBar::New(rebar, {.btnWidth = 25, .btnHeight = 25, .images = images});
    EXPECT_EQ(tools->h(), rebar->h() - 2);
    std::vector<int> ran;
    // Buttons are numbered from 1. The separator takes no number, so the next button is 2 and
    // separatorBefore(2) is true. The arguments are action, tip, message, image index, drop-down
    // action and enabled flag.
    EXPECT_EQ(tools->AddButton([&] { ran.push_back(1); }, "Primera", "Ir a la primera pagina", 0), 1);
    tools->AddSeparator();
    EXPECT_EQ(tools->AddButton([&] { ran.push_back(2); }, "Acercar", "Acercar pagina", 1, [&] { ran.push_back(20); }),
              2);
    EXPECT_EQ(tools->AddButton([&] { ran.push_back(3); }, "Exporta a Excel", "Exporta a Excel", 2, nullptr, false), 3);
    EXPECT_EQ(tools->buttonCount(), 3);
    EXPECT_FALSE(tools->separatorBefore(1));
    EXPECT_TRUE(tools->separatorBefore(2));
    EXPECT_FALSE(tools->buttonEnabled(3));
    EXPECT_EQ(tools->toolTip(2), "Acercar");
    EXPECT_EQ(tools->message(2), "Acercar pagina");
    tools->SetImage(2, 2);
    tools->SetToolTip(2, "Normal");
    tools->SetMessage(2, "Alejar pagina");
    EXPECT_EQ(tools->image(2), 2);
    EXPECT_EQ(tools->toolTip(2), "Normal");
    EXPECT_EQ(tools->message(2), "Alejar pagina");
    // Click(1) runs action 1. DropDown(2) runs button 2's drop action (20), not its own action.
    // Click(3) does nothing while 3 is disabled and adds 3 once it is enabled. Click(9) names no
    // button and does nothing. The result is {1, 20, 3}.
    tools->Click(1);
    tools->DropDown(2);
    tools->Click(3);   // disabled
    tools->EnableButton(3, true);
    tools->Click(3);
    tools->Click(9);   // none
    EXPECT_EQ(ran, (std::vector<int>{1, 20, 3}));
    status->SetMsg("Salir de prevista");
    EXPECT_EQ(status->text(), "Salir de prevista");
    status->SetMsg("");
    EXPECT_EQ(status->text(), "  Prevista");
}

TEST(Themed, AManifestBesideTheProgramInAnyCaseMakesItThemed)
{
    gui::init();
    // mkdtemp makes a new directory, so no manifest left over from another run can sit beside the
    // program.
    char t[] = "/tmp/tv-theme-XXXXXX";
    const fs::path dir = ::mkdtemp(t);
    const fs::path program = dir / "launcher";
    std::ofstream(program) << "program";
    gui::SetProgramFile(program.string());
    EXPECT_EQ(gui::ProgramFile(), program.string());
    struct Case { const char* file; bool themed; };
    // Only a file named after the program with a .manifest extension, in any case, makes the
    // program themed. A different extension or another base name does not.
    for (auto c : {Case{"", false}, Case{"launcher.txt", false}, Case{"launcher.Manifest", true},
                   Case{"LAUNCHER.MANIFEST", true}, Case{"otro.Manifest", false}}) {
        // Every file except the program is removed before each case, so only that case's manifest
        // is present.
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path() != program) fs::remove(e.path());
        // An empty name writes nothing and leaves the program alone in the directory.
        if (*c.file) std::ofstream(dir / c.file) << "<assembly/>";
        EXPECT_EQ(gui::IsAppThemed(), c.themed) << c.file;
    }
    gui::SetProgramFile("");
    EXPECT_NE(gui::ProgramFile(), program.string());
    fs::remove_all(dir);
    EXPECT_EQ(gui::GetSysFont(), "Segoe UI");
}

TEST(Cursors, NamedCursorsAndTheArrowForAnyOther)
{
    struct Case { const char* asked; const char* name; };
    // Known names come back upper-cased. "lupa" is not a known cursor and falls back to ARROW.
    for (auto c : {Case{"HAND", "HAND"}, Case{"search", "SEARCH"}, Case{"Wait", "WAIT"}, Case{"lupa", "ARROW"}}) {
        auto cursor = gui::TCursor::New(c.asked);
        EXPECT_EQ(cursor->name, c.name) << c.asked;
        EXPECT_FALSE(cursor->ended);
        cursor->End();
        EXPECT_TRUE(cursor->ended);
    }
}
