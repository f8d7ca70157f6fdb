// The preview window over recording devices of fake printers: the window,
// its classic bar, menus and thumbnails as built; paging, two pages, the
// zoom with its factors, scrolling, keys and wheel on one-page, three-page
// and landscape reports (beeps counted); every road out of the window; the
// themed tool bar beside a manifest; damaged page files shown blank.
#include "reports/preview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/guikit/testing.h"
#include "platform/os/os.h"
#include "platform/os/printers.h"
#include "platform/runtime/files.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "mail_program.h"
#include "printer_fixture.h"
#include "platform/guikit/show_hook.h"
#include "screen_lines.h"

namespace fs = std::filesystem;
using printertest::PrintingRoom;

namespace {

// The hook in open() tells the preview window from every other shown window by this exact title,
// three spaces included; the roads-out test also counts it among the titles still shown, which
// must be none.
const std::string kCaption = "TARVELON   PREVISTA DE REPORTES";
// The pixel colours the tests sample. kWhite is what a page or thumbnail shows when its file is
// damaged or missing.
constexpr gui::RGB kRed = gui::rgb(255, 0, 0), kBlack = 0, kWhite = 0xFFFFFF;

// Pages marked in their four corners (red top left, black bottom right, a
// tenth of the page each) with "Pagina n" in the middle.
PrinterP recorded(int pages, const std::string& printer = "", bool modal = true)
{
    // With an empty printer name the device uses the room's default printer, which the drop-down
    // test finds checked as Fake100. The modal flag decides whether RPREVIEW waits for the window.
    auto dev = TPrinter::New("Lista de empresas", false, true, printer, modal);
    // Recording needs a device context; after the preview closes the tests check that the context
    // is gone.
    EXPECT_TRUE(dev->hasDC());
    // w is the page's width and h its height. FillRect takes {top, left, bottom, right} and Say
    // takes the row first. For a page 850 wide and 1100 high, the red block covers rows 0 to 110
    // and columns 0 to 85.
    const double w = dev->nHorzRes(), h = dev->nVertRes();
    for (int n = 1; n <= pages; ++n) {
        dev->StartPage();
        // The red top-left and black bottom-right marks are what the zoom tests look for after
        // Home and End.
        dev->FillRect({0, 0, h / 10, w / 10}, gui::TBrush::New(kRed));
        dev->FillRect({h - h / 10, w - w / 10, h, w}, gui::TBrush::New(kBlack));
        // "Pagina n" is written half way down the page, a third of the way across.
        dev->Say(h / 2, w / 3, "Pagina " + std::to_string(n), gui::TFont::New("Liberation Sans", 0, -20));
        // Each EndPage adds one page file name to aMeta, in page order; the tests match files[n -
        // 1] against page n.
        dev->EndPage();
    }
    // The pages are still on disk here. Closing the preview erases them and ends the device.
    return dev;
}

// oPreview is held through its base type. The cast gives null when no preview is attached, which
// is how the tests see whether one exists.
PreviewP previewOf(const PrinterP& dev) { return std::dynamic_pointer_cast<TPreview>(dev->oPreview); }

// Each test gets a fresh printing room, two extra fake printers and the two public variables the
// preview reads.
class Preview : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Made first, because the fake printers below write their jobs into its jobs folder.
        room = std::make_unique<PrintingRoom>(100);
        // Without margins, so that the pages' corners are the paper's; and a wide one.
        os::installFakePrinter({.name = "Sin margen", .dpi = 100, .paperWidth = 850, .paperHeight = 1100,
                                .offsetX = 0, .offsetY = 0, .printableWidth = 850, .printableHeight = 1100,
                                .folder = room->jobs.string()});
        // Wider than high, with 10-pixel margins; the landscape test records on it.
        os::installFakePrinter({.name = "Apaisada", .dpi = 100, .paperWidth = 1100, .paperHeight = 850,
                                .offsetX = 10, .offsetY = 10, .printableWidth = 1080, .printableHeight = 830,
                                .folder = room->jobs.string()});
        // Set as publics before any preview opens. BTN_OFONT is the font the three wide bar
        // buttons are checked against.
        rt::setPublic("REPO_CNORE", rt::Value("LISTA DE EMPRESAS"));
        rt::setPublic("BTN_OFONT", rt::Value::object(gui::TFont::New("Arial Black", 0, -13, true)));
    }
    // Dropping the room after each test takes its folders and printers with it, so no page file
    // leaks into the next test.
    void TearDown() override { room.reset(); }

    // Opens the preview; while its window is shown the body runs, then the
    // window is closed by its close box unless the body closed it.
    void open(const PrinterP& dev, std::function<void(TPreview&, gui::Shown&)> body, ReportP report = nullptr)
    {
        // The hook sees every window, box and menu shown while RPREVIEW runs. The preview window
        // runs the body; anything else is recorded and then answered or closed.
        guitest::Hook hook([&](gui::Shown& s) {
            // Both kind and title must match, so a message box can never be taken for the preview.
            if (s.kind == gui::Shown::Window && s.title == kCaption) {
                ++windows;
                // The preview is looked up when its window shows, because RPREVIEW has attached it
                // to the device by then.
                auto p = previewOf(dev);
                // A failing assertion here returns from the hook only, so the body is skipped for
                // that window.
                ASSERT_TRUE(p);
                body(*p, s);
                // oWnd is empty once the body has closed the window itself. leaveOpen hands the
                // closing to the preview's own wait instead.
                if (p->oWnd && !leaveOpen) s.close();
                return;
            }
            // Recorded as "title|text", so tests can compare a box with one string such as
            // "Seleccione|".
            boxes.push_back(s.title + "|" + s.text);
            // A test's answer decides what a dialog or message box gets pressed; without one, the
            // box is simply closed.
            if (answer) answer(s);
            else s.close();
        });
        // For a modal device RPREVIEW returns only after the window is gone, so the checks after
        // open() see the closed state.
        RPREVIEW(dev, report);
    }

    // Remade for every test in SetUp.
    std::unique_ptr<PrintingRoom> room;
    // The number of preview windows shown; a test expects exactly one per open().
    int windows = 0;
    // Titles and texts of every box that was not the preview window, in the order shown.
    std::vector<std::string> boxes;
    // Empty by default, which makes the hook close every box unanswered.
    std::function<void(gui::Shown&)> answer;
    bool leaveOpen = false;   // the body leaves the window for the preview's own wait to close
};

// An empty path gives the captions of the top menu bar; otherwise it gives those of the submenu
// reached by following the path's captions.
std::vector<std::string> captions(gui::TWindow& w, const std::vector<std::string>& path)
{
    return gui::menuCaptions(w, path);
}

// A manifest beside the program's file, for the length of a test: the
// themed tool bar and status bar.
struct ManifestBeside {
    // The temporary folder that holds the program file and its manifest; it is removed in the
    // destructor.
    fs::path dir;
    // mkdtemp needs a writable array ending in XXXXXX and fills in the name in place, which is why
    // the template is a local char array.
    ManifestBeside()
    {
        char t[] = "/tmp/tv-manifest-XXXXXX";
        dir = ::mkdtemp(t);
        std::ofstream(dir / "launcher") << "";
        // A manifest file of this name beside the program file is what makes p.themed() answer
        // true in the themed-bar tests.
        std::ofstream(dir / "launcher.Manifest") << "<assembly/>";
        // The program file is pointed at the empty launcher, so the preview looks for its manifest
        // in this folder.
        gui::SetProgramFile((dir / "launcher").string());
    }
    // The program file is reset before the folder goes, so no later test sees a manifest.
    ~ManifestBeside()
    {
        gui::SetProgramFile("");
        fs::remove_all(dir);
    }
    // Copies are deleted so that the folder is removed only once.
    ManifestBeside(const ManifestBeside&) = delete;
    ManifestBeside& operator=(const ManifestBeside&) = delete;
};

}  // namespace

// Opens a three-page report over a main window and checks every part of the classic preview window
// as built, then the state left after closing.
TEST_F(Preview, TheWindowItsClassicBarMenusAndThumbnailsAreBuiltAsTheScreenSays)
{
    // The main window's icon is the preview's, and stays the main window's.
    gui::TWindow::Options mo;
    mo.caption = "LAUNCHER Tarvelon";
    mo.icon = gui::TIcon::Resource("Print");
    auto main = gui::TWindow::New(mo);
    auto dev = recorded(3);
    // A copy is taken before opening, because closing ends the device and erases the files the
    // names point to.
    const auto files = dev->aMeta;
    ASSERT_EQ(room->pageFiles().size(), 3u);
    open(dev, [&](TPreview& p, gui::Shown& s) {
        gui::TWindow& w = *p.oWnd;
        EXPECT_EQ(s.title, "TARVELON   PREVISTA DE REPORTES");
        EXPECT_EQ(w.icon(), mo.icon);
        // The preview takes the window made just above as its main window.
        EXPECT_EQ(p.mainWindow(), main);
        EXPECT_EQ(dev->oPreview.get(), &p);
        // A point 20 pixels in from the right edge, half way down, lies beside the page and not on
        // it.
        EXPECT_EQ(gui::pixelAt(w, w.width() - 20, w.height() / 2), 12632256u) << "grey beside the page";
        EXPECT_EQ(p.oFont->face, "Segoe UI");
        EXPECT_EQ(p.oFont->height, -12);
        // With no manifest beside the program the preview uses the classic bar; bar style 0 is the
        // default when the main window has no 2010 menu.
        EXPECT_FALSE(p.themed());
        EXPECT_EQ(p.barStyle(), 0);

        // Captions keep their ampersand, and an empty path gives the menu bar itself.
        EXPECT_EQ(captions(w, {}), (std::vector<std::string>{"&Archivo", "&Pagina"}));
        EXPECT_EQ(captions(w, {"&Archivo"}), (std::vector<std::string>{"&Imprimir", "&Salir"}));
        EXPECT_EQ(captions(w, {"&Pagina"}),
                  (std::vector<std::string>{"&Primera", "&Anterior", "&Siguiente", "&Ultima", "&Acercamiento",
                                            "&Alejar", "&Factor", "&Dos paginas", "&Una pagina"}));
        EXPECT_EQ(captions(w, {"&Pagina", "&Factor"}),
                  (std::vector<std::string>{"&1", "&2", "&3", "&4", "&5", "&6", "&7", "&8", "&9"}));
        auto pageMenu = w.menu()->Item("&Pagina")->submenu;
        // 4 and 7 are the positions of "&Acercamiento" and "&Dos paginas" in the list above.
        EXPECT_EQ(pageMenu->separators, (std::vector<std::size_t>{4, 7}));
        // The message of "&Imprimir" begins with a tab character.
        EXPECT_EQ(w.menu()->Item("&Archivo")->submenu->Item("&Imprimir")->message, "\tImprimir pagina actual");
        EXPECT_EQ(w.menu()->Item("&Archivo")->submenu->Item("&Salir")->message, "Salir del prevista");
        struct Item { gui::MenuItemP item; const char* message; const char* picture; bool enabled; };
        // The window opens unzoomed on one page, so zooming in and two pages are offered, and
        // their opposites are disabled.
        for (auto i : {Item{p.oMenuZoom, "Acercar pagina", "zoom2", true},
                       Item{p.oMenuUnZoom, "Alejar pagina", "onepage2", false},
                       Item{p.oMenuTwoPages, "Prevista en dos paginas", "TwoPages2", true},
                       Item{p.oMenuOnePage, "Prevista en una pagina", "onepage2", false}}) {
            EXPECT_EQ(i.item->message, i.message);
            EXPECT_EQ(i.item->picture, i.picture);
            EXPECT_EQ(i.item->enabled, i.enabled) << i.message;
        }
        // Each factor item carries its factor as help id, and only factor 1 starts checked.
        ASSERT_EQ(p.aFactor.size(), 9u);
        for (int n = 1; n <= 9; ++n) {
            EXPECT_EQ(p.aFactor[n - 1]->message, "Factor " + std::to_string(n));
            EXPECT_EQ(p.aFactor[n - 1]->helpId, n);
            EXPECT_EQ(p.aFactor[n - 1]->checked, n == 1);
        }

        auto bar = std::dynamic_pointer_cast<gui::TBar>(p.oBar);
        ASSERT_TRUE(bar);
        EXPECT_EQ(w.oBar, bar);
        // The classic size is 26 by 26 unless the user settings give another (see the bar-style
        // test).
        EXPECT_EQ(bar->nBtnWidth(), 26);
        EXPECT_EQ(bar->nBtnHeight(), 26);
        const auto buttons = bar->buttons();
        ASSERT_EQ(buttons.size(), 9u);
        struct Button { const char* message; const char* tip; const char* picture; const char* caption; int width;
                        bool group; };
        // Listed in bar order. group marks a button that starts a new group, which adds a gap:
        // buttons step 27 pixels, but 81 to 114 across the group break.
        const Button want[] = {
            {"Ir a primera primera", "Primera", "top2", "", 26, false},
            {"Ir a la anterior pagina", "Pagina anterior", "previous2", "", 26, false},
            {"Ir a la proxima pagina", "Siguiente", "Next2", "", 26, false},
            {"Ir a la ultima pagina", "Ultima", "Bottom2", "", 26, false},
            {"Acercamiento de pagina", "Acercamiento", "Zoom2", "", 26, true},
            {"Prevista en dos paginas", "Dos paginas", "TwoPages2", "", 26, false},
            {"Imprimir pagina actual", "Imprimir", "Printer", "Imprimir", 150, true},
            {"Exportar a PDF", "Exportar a PDF", "PDF", "Enviar a PDF", 150, false},
            {"Salir de prevista de reportes", "Salir de prevista de reportes", "", "&Salir", 120, false},
        };
        // On a window too narrow for the whole bar (the headless screen is 800
        // pixels wide) the wide buttons give up some of their width.
        const bool roomy = bar->w() >= 1000;
        for (std::size_t i = 0; i < 9; ++i) {
            EXPECT_EQ(buttons[i]->message(), want[i].message);
            EXPECT_EQ(buttons[i]->toolTip(), want[i].tip);
            EXPECT_EQ(buttons[i]->picture(), want[i].picture);
            EXPECT_EQ(buttons[i]->caption(), want[i].caption);
            // The 26-wide buttons keep their width exactly; the wide ones may shrink, but never
            // below 60.
            if (roomy || want[i].width == 26) {
                EXPECT_EQ(buttons[i]->w(), want[i].width) << want[i].tip;
            } else {
                EXPECT_LE(buttons[i]->w(), want[i].width) << want[i].tip;
                EXPECT_GE(buttons[i]->w(), 60) << want[i].tip;
            }
            EXPECT_EQ(buttons[i]->group(), want[i].group) << want[i].tip;
            // Every button shows the preview's hand cursor.
            EXPECT_EQ(buttons[i]->cursor(), p.oHand);
        }
        // The fifth and sixth buttons are kept by the preview, which relabels them as zoom and
        // two-page mode change.
        EXPECT_EQ(p.oZoom, buttons[4]);
        EXPECT_EQ(p.oTwoPages, buttons[5]);
        struct Look { std::size_t button; gui::RGB fore, back, over; };
        // Colours of the Imprimir, PDF and Salir buttons. The pixel near each button's right edge
        // shows its back colour, so the button paints its own background.
        for (auto l : {Look{6, 16777215, 8404992, 16711680}, Look{7, 16777215, 9639167, 16711935},
                       Look{8, 0, 1340927, 2139391}}) {
            EXPECT_EQ(buttons[l.button]->fore(), l.fore);
            EXPECT_EQ(buttons[l.button]->back(), l.back);
            EXPECT_EQ(buttons[l.button]->backOver(), l.over);
            EXPECT_EQ(buttons[l.button]->font(), rt::var("BTN_OFONT").as<gui::TFont>());
            EXPECT_EQ(gui::pixelAt(*buttons[l.button], buttons[l.button]->w() - 20, 3), l.back);
        }
        ASSERT_TRUE(buttons[6]->popup());
        // The print button's drop-down lists one item for each printer AGETPRINTERS returns.
        EXPECT_EQ(buttons[6]->popup()->items.size(), AGETPRINTERS().size());

        // The factor and the page number after the bar's last button.
        const int x = buttons[8]->x() + buttons[8]->w() + 30, y = bar->h() / 2 - 8;
        ASSERT_TRUE(p.oSay && p.oFactor && p.oPage);
        EXPECT_EQ(p.oSay->text(), "Factor:");
        EXPECT_EQ(std::make_pair(p.oSay->x(), p.oSay->y()), std::make_pair(x, y));
        EXPECT_EQ(std::make_pair(p.oSay->w(), p.oSay->h()), std::make_pair(45, 15));
        // With x 561 and y 5 the combo box lands at 601,1, as in the control lines of the next
        // test.
        EXPECT_EQ(std::make_pair(p.oFactor->x(), p.oFactor->y()), std::make_pair(x + 40, y - 4));
        EXPECT_EQ(p.oFactor->w(), 35);
        EXPECT_EQ(p.oFactor->dropHeight(), 200);
        EXPECT_EQ(p.oFactor->items(), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
        EXPECT_EQ(p.oFactor->text(), "1");
        // The label is cPageNum, then the page, " / " and the page count.
        EXPECT_EQ(p.oPage->text(), "Numero de pagina:1 / 3");
        EXPECT_EQ(std::make_pair(p.oPage->x(), p.oPage->y()), std::make_pair(x + 100, y));
        EXPECT_EQ(std::make_pair(p.oPage->w(), p.oPage->h()), std::make_pair(180, 15));
        EXPECT_EQ(p.cPageNum, "Numero de pagina:");

        ASSERT_TRUE(w.oMsgBar);
        EXPECT_EQ(w.oMsgBar->text(), "Prevista");
        ASSERT_TRUE(p.oLvw);
        // One thumbnail for each page, captioned with its number. Portrait pages give 80 by 100
        // pictures; the landscape test gets 100 by 80.
        EXPECT_EQ(p.oLvw->count(), 3);
        for (int n = 1; n <= 3; ++n) {
            EXPECT_EQ(p.oLvw->caption(n), std::to_string(n));
            EXPECT_EQ(p.oLvw->picture(n)->width(), 80);
            EXPECT_EQ(p.oLvw->picture(n)->height(), 100);
        }
        EXPECT_EQ(p.oLvw->y(), 27);
        EXPECT_EQ(p.oLvw->x(), 0);
        EXPECT_EQ(p.oLvw->w(), 125);
        // The list fills the height left between the bar and the message bar.
        EXPECT_EQ(p.oLvw->h(), w.clientHeight() - 2 - (bar->h() - 2) - w.oMsgBar->h());
        // A right click moves the thumbnail list to the window's right side, 30 pixels in from the
        // edge; a second one moves it back to the left.
        p.oLvw->RightClick();
        EXPECT_EQ(p.oLvw->x(), w.clientWidth() - 125 - 30);
        p.oLvw->RightClick();
        EXPECT_EQ(p.oLvw->x(), 0);

        // Unzoomed, the whole page fits, so neither scroll bar shows.
        EXPECT_FALSE(w.oVScroll->visible());
        EXPECT_FALSE(w.oHScroll->visible());
        // aMeta holds drive-style names, and the page control shows the file os::resolve maps them
        // to.
        EXPECT_EQ(p.oMeta1->file(), os::resolve(files[0]));
        EXPECT_TRUE(p.oMeta1->visible());
        EXPECT_FALSE(p.oMeta2->visible());
        // The page control carries the preview's SEARCH cursor and has the focus, so keys and the
        // wheel go to it.
        EXPECT_EQ(p.oMeta1->cursor(), p.oCursor);
        EXPECT_EQ(p.oCursor->name, "SEARCH");
        EXPECT_TRUE(p.oMeta1->hasFocus());
        // The page centred in the area between the bar and the message bar.
        const int top = bar->h() + 4, bottom = w.clientHeight() - w.oMsgBar->h() - 9;
        EXPECT_NEAR(p.oMeta1->y() + p.oMeta1->h() / 2.0, (top + bottom) / 2.0, 1);
        EXPECT_NEAR(p.oMeta1->x() + p.oMeta1->w() / 2.0, w.clientWidth() / 2.0, 1);
        // The page fills the height between the bar and the message bar.
        EXPECT_EQ(p.oMeta1->h(), bottom - top);
        EXPECT_EQ(room->pageFiles().size(), 3u) << "the pages are there while it is open";
    });
    EXPECT_EQ(windows, 1);
    EXPECT_TRUE(room->pageFiles().empty()) << "closing erased them";
    // Closing ended the device: no device context, and no preview attached.
    EXPECT_FALSE(dev->hasDC());
    EXPECT_EQ(dev->oPreview, nullptr);
    // The preview used the main window's icon, and the icon stays set and valid after the preview
    // is freed.
    EXPECT_EQ(main->icon(), mo.icon);
    EXPECT_TRUE(mo.icon->valid());
}

// Every control of the classic bar, in the order it was made: the buttons,
// then the factor and the page number.
TEST_F(Preview, EveryControlOfTheClassicBarStandsWhereTheScreenPutsIt)
{
    // Each line is screentest's picture of one bar control: kind, place, size, font, caption, then
    // details. The wide buttons are 130, 137 and 88 here, narrower than their 150 and 120 on the
    // 800-pixel screen.
    const std::vector<std::string> want = {
        "TBTNBMP 0,0 26x26 [-] \"\" tip \"Primera\" message \"Ir a primera primera\" picture \"top2\" 0/0/0",
        "TBTNBMP 27,0 26x26 [-] \"\" tip \"Pagina anterior\" message \"Ir a la anterior pagina\" picture \"previous2\" 0/0/0",
        "TBTNBMP 54,0 26x26 [-] \"\" tip \"Siguiente\" message \"Ir a la proxima pagina\" picture \"Next2\" 0/0/0",
        "TBTNBMP 81,0 26x26 [-] \"\" tip \"Ultima\" message \"Ir a la ultima pagina\" picture \"Bottom2\" 0/0/0",
        "TBTNBMP 114,0 26x26 [-] \"\" tip \"Acercamiento\" message \"Acercamiento de pagina\" picture \"Zoom2\" group 0/0/0",
        "TBTNBMP 141,0 26x26 [-] \"\" tip \"Dos paginas\" message \"Prevista en dos paginas\" picture \"TwoPages2\" 0/0/0",
        "TBTNBMP 174,0 130x26 [Arial Black -13 bold] \"Imprimir\" tip \"Imprimir\" message \"Imprimir pagina actual\" picture \"Printer\" group 16777215/8404992/16711680 popup",
        "TBTNBMP 305,0 137x26 [Arial Black -13 bold] \"Enviar a PDF\" tip \"Exportar a PDF\" message \"Exportar a PDF\" picture \"PDF\" 16777215/9639167/16711935",
        "TBTNBMP 443,0 88x26 [Arial Black -13 bold] \"&Salir\" tip \"Salir de prevista de reportes\" message \"Salir de prevista de reportes\" picture \"\" 0/1340927/2139391",
        "TSAY 561,5 45x15 [Segoe UI -12] \"Factor:\" 0/16777215",
        "TCOMBOBOX 601,1 35x22 [Segoe UI -12] 1,2,3,4,5,6,7,8,9 #1 drop 200",
        "TSAY 661,5 180x15 [Segoe UI -12] \"Numero de pagina:1 / 3\" 0/16777215",
    };
    auto dev = recorded(3);
    open(dev, [&](TPreview& p, gui::Shown&) {
        const std::vector<std::string> got = screentest::controlLines(p.oBar);
        // asSource shows the lines that were got, so a mismatch can be read against the table.
        EXPECT_EQ(got, want) << screentest::asSource(got);
    });
}

// The label rule, as the table shows it: an operation that beeps leaves the label alone; next,
// previous, Page Down, Page Up and the plain wheel write "pagina:n"; jumps write "pagina: n", with
// a space.
TEST_F(Preview, PagingBeepsWhereItCannotMoveAndLabelsThePageByItsRule)
{
    struct Step { const char* op; int page; const char* label; int beeps; };
    struct Report { int pages; std::vector<Step> steps; };
    // On a one-page report every operation beeps, including asking for two pages, and the label
    // never changes.
    const Report reports[] = {
        {1, {{"next", 1, "Numero de pagina:1 / 1", 1}, {"prev", 1, "Numero de pagina:1 / 1", 1},
             {"top", 1, "Numero de pagina:1 / 1", 1}, {"bottom", 1, "Numero de pagina:1 / 1", 1},
             {"two", 1, "Numero de pagina:1 / 1", 1}, {"go0", 1, "Numero de pagina:1 / 1", 1},
             {"go2", 1, "Numero de pagina:1 / 1", 1}}},
        {3, {{"bottom", 3, "Numero de pagina: 3 / 3", 0}, {"next", 3, "Numero de pagina: 3 / 3", 1},
             {"top", 1, "Numero de pagina: 1 / 3", 0}, {"next", 2, "Numero de pagina:2 / 3", 0},
             {"prev", 1, "Numero de pagina:1 / 3", 0}, {"prev", 1, "Numero de pagina:1 / 3", 1},
             {"top", 1, "Numero de pagina:1 / 3", 1}, {"go4", 1, "Numero de pagina:1 / 3", 1},
             {"go2", 2, "Numero de pagina: 2 / 3", 0}, {"thumb3", 3, "Numero de pagina: 3 / 3", 0},
             {"bottom", 3, "Numero de pagina: 3 / 3", 1}, {"keyHome", 1, "Numero de pagina: 1 / 3", 0},
             {"keyNext", 2, "Numero de pagina:2 / 3", 0}, {"keyEnd", 3, "Numero de pagina: 3 / 3", 0},
             {"keyPrior", 2, "Numero de pagina:2 / 3", 0}, {"wheelUp", 1, "Numero de pagina:1 / 3", 0},
             {"wheelDown", 2, "Numero de pagina:2 / 3", 0}, {"middleDown", 3, "Numero de pagina: 3 / 3", 0},
             {"middleUp", 1, "Numero de pagina: 1 / 3", 0}, {"menuLast", 3, "Numero de pagina: 3 / 3", 0}}},
    };
    for (const Report& r : reports) {
        auto dev = recorded(r.pages);
        const auto files = dev->aMeta;
        open(dev, [&](TPreview& p, gui::Shown&) {
            EXPECT_EQ(p.oPage->text(), "Numero de pagina:1 / " + std::to_string(r.pages));
            for (const Step& s : r.steps) {
                const int before = gui::beeps();
                const std::string op = s.op;
                bool ok = true;   // what the operation answered, where it answers
                // GoPage answers false for a page outside 1 to the page count, so those steps
                // expect false by negating it.
                if (op == "next") p.NextPage();
                else if (op == "prev") p.PrevPage();
                else if (op == "top") p.TopPage();
                else if (op == "bottom") p.BottomPage();
                else if (op == "two") p.TwoPages(true);
                else if (op == "go0") ok = !p.GoPage(0);
                else if (op == "go2" && r.pages == 1) ok = !p.GoPage(2);
                else if (op == "go2") ok = p.GoPage(2);
                else if (op == "go4") ok = !p.GoPage(4);
                else if (op == "thumb3") p.oLvw->Click(3);
                else if (op == "keyHome") p.oMeta1->KeyDown(gui::VK_HOME);
                else if (op == "keyNext") p.oMeta1->KeyDown(gui::VK_NEXT);
                else if (op == "keyEnd") p.oMeta1->KeyDown(gui::VK_END);
                else if (op == "keyPrior") p.oMeta1->KeyDown(gui::VK_PRIOR);
                else if (op == "wheelUp") p.oMeta1->Wheel(gui::WHEEL_DELTA);
                else if (op == "wheelDown") p.oMeta1->Wheel(-gui::WHEEL_DELTA);
                else if (op == "middleDown") p.oMeta1->Wheel(-gui::WHEEL_DELTA, true);
                else if (op == "middleUp") p.oMeta1->Wheel(gui::WHEEL_DELTA, true);
                else if (op == "menuLast") ok = gui::chooseMenu(*p.oWnd, {"&Pagina", "&Ultima"});
                // ok stays true for the operations that answer nothing.
                EXPECT_TRUE(ok) << op;
                // After a beep the page is unchanged, e.g. "next" on page 3 of 3 stays on 3.
                EXPECT_EQ(p.nPage, s.page) << r.pages << " pages, " << op;
                EXPECT_EQ(p.oPage->text(), s.label) << r.pages << " pages, " << op;
                EXPECT_EQ(gui::beeps() - before, s.beeps) << r.pages << " pages, " << op;
                // The page control and currentPageFile follow nPage, which counts from 1.
                EXPECT_EQ(p.oMeta1->file(), os::resolve(files[std::size_t(p.nPage) - 1])) << op;
                EXPECT_EQ(p.currentPageFile(), files[std::size_t(p.nPage) - 1]) << op;
                // No step leaves two-page mode: the only request for it is refused on the one-page
                // report.
                EXPECT_FALSE(p.lTwoPages);
            }
        });
    }
}

// Turns on two pages, pages through them, zooms in by a double click on the second pane, then goes
// back through the menu.
TEST_F(Preview, TwoPagesShowTheNextPageBesideAndADoubleClickOnItZoomsIntoIt)
{
    auto dev = recorded(3);
    const auto files = dev->aMeta;
    open(dev, [&](TPreview& p, gui::Shown&) {
        const int beeps = gui::beeps();
        p.TwoPages(false);
        EXPECT_TRUE(p.lTwoPages);
        EXPECT_TRUE(p.oMeta2->visible());
        EXPECT_EQ(p.oMeta2->file(), os::resolve(files[1]));
        // The thumbnail list hides while two pages are shown, and the sixth button offers one page
        // instead.
        EXPECT_FALSE(p.oLvw->visible());
        EXPECT_EQ(p.oTwoPages->picture(), "OnePage2");
        EXPECT_EQ(p.oTwoPages->message(), "Prevista en una pagina");
        EXPECT_EQ(p.oTwoPages->toolTip(), "Una pagina");
        EXPECT_FALSE(p.oMenuTwoPages->enabled);
        EXPECT_TRUE(p.oMenuOnePage->enabled);
        // Side by side, the gap between them a tenth of the width, each pane 0.4 of it at most.
        const double width = p.oWnd->clientWidth();
        EXPECT_LE(p.oMeta1->w(), width * 0.4 + 1);
        // With an 800-wide client area, each pane is at most 321 wide and the gap between them is
        // about 80.
        EXPECT_NEAR(p.oMeta2->x() - (p.oMeta1->x() + p.oMeta1->w()), width * 0.1, 2);
        EXPECT_EQ(p.oMeta1->y(), p.oMeta2->y());
        // Paging moves by one page; on the last page the second pane is empty.
        p.NextPage();
        EXPECT_EQ(p.oMeta2->file(), os::resolve(files[2]));
        p.BottomPage();
        EXPECT_EQ(p.oMeta1->file(), os::resolve(files[2]));
        // On the last page the second pane has no file.
        EXPECT_EQ(p.oMeta2->file(), "");
        p.oMeta2->DoubleClick(10, 10);   // no page there: nothing
        EXPECT_TRUE(p.lTwoPages);
        EXPECT_FALSE(p.lZoom);
        p.TopPage();
        EXPECT_EQ(p.oMeta2->file(), os::resolve(files[1]));
        // A double click on the second pane makes its page current and zooms into it, leaving
        // two-page mode.
        p.oMeta2->DoubleClick(10, 10);
        EXPECT_EQ(p.nPage, 2);
        EXPECT_EQ(p.oPage->text(), "Numero de pagina:2 / 3");
        EXPECT_TRUE(p.lZoom);
        EXPECT_FALSE(p.lTwoPages);
        EXPECT_FALSE(p.oMeta2->visible());
        EXPECT_EQ(p.oMeta1->file(), os::resolve(files[1]));
        EXPECT_TRUE(p.oMeta1->zoomed());
        EXPECT_FALSE(p.oLvw->visible()) << "hidden while zoomed";
        EXPECT_EQ(p.oTwoPages->picture(), "twopages2");
        EXPECT_EQ(p.oTwoPages->message(), "Prevista en dos paginas");
        EXPECT_EQ(p.oTwoPages->toolTip(), "Dos paginas");
        // Two pages again leave the zoom; the menu's "&Una pagina" goes back to one.
        EXPECT_TRUE(gui::chooseMenu(*p.oWnd, {"&Pagina", "&Dos paginas"}));
        EXPECT_TRUE(p.lTwoPages);
        EXPECT_FALSE(p.lZoom);
        EXPECT_FALSE(p.oLvw->visible());
        EXPECT_TRUE(gui::chooseMenu(*p.oWnd, {"&Pagina", "&Una pagina"}));
        EXPECT_FALSE(p.lTwoPages);
        EXPECT_TRUE(p.oLvw->visible());
        EXPECT_FALSE(p.oMeta2->visible());
        // None of these changes beeped.
        EXPECT_EQ(gui::beeps(), beeps);
    });
}

// Pages wider than high get 100 by 80 thumbnails, and the list widens from 125 to 145 to hold
// them.
TEST_F(Preview, ALandscapeReportRefusesTwoPagesAndHasWideThumbnails)
{
    auto dev = recorded(3, "Apaisada");
    ASSERT_GT(dev->nHorzRes(), dev->nVertRes());
    open(dev, [&](TPreview& p, gui::Shown&) {
        EXPECT_EQ(p.oLvw->picture(1)->width(), 100);
        EXPECT_EQ(p.oLvw->picture(1)->height(), 80);
        EXPECT_EQ(p.oLvw->w(), 145);
        const int beeps = gui::beeps();
        p.TwoPages(false);
        EXPECT_TRUE(gui::chooseMenu(*p.oWnd, {"&Pagina", "&Dos paginas"}));
        // The button and the menu each refuse two pages with one beep, so two beeps in all.
        EXPECT_EQ(gui::beeps() - beeps, 2);
        EXPECT_FALSE(p.lTwoPages);
        EXPECT_FALSE(p.oMeta2->visible());
        EXPECT_TRUE(p.oMenuTwoPages->enabled);
        // Wider than high, the page fills the width.
        EXPECT_GT(p.oMeta1->w(), p.oMeta1->h());
    });
}

// Zooms at each factor in turn through the combo box or the menu, and checks the scroll ranges,
// the zoom values and the two corner marks.
TEST_F(Preview, FactorsOneToNineZoomInWithTheirScrollRangesAndZoomingOutGoesBackToOne)
{
    auto dev = recorded(3, "Sin margen");
    open(dev, [&](TPreview& p, gui::Shown&) {
        auto& v = *p.oWnd->oVScroll;
        auto& h = *p.oWnd->oHScroll;
        for (int f = 1; f <= 9; ++f) {
            // Through the list, the "&Factor" menu or the combo box: each zooms in at the factor.
            if (f % 3 != 0) p.oFactor->Select(f);
            else ASSERT_TRUE(gui::chooseMenu(*p.oWnd, {"&Pagina", "&Factor", "&" + std::to_string(f)}));
            EXPECT_TRUE(p.lZoom) << f;
            EXPECT_EQ(p.nZFactor, f);
            EXPECT_EQ(p.oFactor->text(), std::to_string(f));
            for (int n = 1; n <= 9; ++n) EXPECT_EQ(p.aFactor[n - 1]->checked, n == f) << f;
            // The vertical range runs from 1 to 20 times the factor, e.g. 1 to 60 at factor 3.
            // Across there is nothing to scroll at factor 1, so that bar has range 0 to 0 and
            // stays hidden.
            EXPECT_EQ(std::make_pair(v.nMin(), v.nMax()), std::make_pair(1, 20 * f));
            EXPECT_EQ(std::make_pair(h.nMin(), h.nMax()), f > 1 ? std::make_pair(1, 20 * f) : std::make_pair(0, 0));
            EXPECT_EQ(h.visible(), f > 1);
            EXPECT_EQ(p.oMeta1->nXZoom(), f);
            // The page control's vertical zoom is always twice its horizontal zoom.
            EXPECT_EQ(p.oMeta1->nYZoom(), 2 * f);
            EXPECT_FALSE(p.oMenuZoom->enabled);
            EXPECT_TRUE(p.oMenuUnZoom->enabled);
            // While zoomed, the zoom button offers to zoom out.
            EXPECT_EQ(p.oZoom->picture(), "onepage2");
            EXPECT_EQ(p.oZoom->message(), "Alejar pagina");
            EXPECT_EQ(p.oZoom->toolTip(), "Normal");

            // Home shows the top-left mark, End the bottom-right one, the thumbs at their ends.
            const int right = p.oMeta1->w() - 6, bottom = p.oMeta1->h() - 6;
            // CheckKey and the page control's KeyDown both lead to the same handling: End sends
            // both thumbs to their maximum and the origin to 10, across only when there is a
            // horizontal range.
            p.CheckKey(gui::VK_END);
            EXPECT_EQ(v.GetPos(), v.nMax());
            EXPECT_EQ(h.GetPos(), h.nMax());
            EXPECT_EQ(p.oMeta1->nYorig(), 10) << f;
            EXPECT_EQ(p.oMeta1->nXorig(), f > 1 ? 10 : 0) << f;
            EXPECT_EQ(gui::pixelAt(*p.oMeta1, right, bottom), kBlack) << f;
            // Scrolled to the bottom right, the red top-left mark is out of view.
            EXPECT_NE(gui::pixelAt(*p.oMeta1, 2, 2), kRed) << f;
            p.oMeta1->KeyDown(gui::VK_HOME);
            EXPECT_EQ(v.GetPos(), v.nMin());
            EXPECT_EQ(h.GetPos(), h.nMin());
            EXPECT_EQ(p.oMeta1->nYorig(), 0);
            EXPECT_EQ(gui::pixelAt(*p.oMeta1, 2, 2), kRed) << f;
            EXPECT_NE(gui::pixelAt(*p.oMeta1, right, bottom), kBlack) << f;
            if (f < 9) {
                // Out again, back to one; the next factor zooms in afresh.
                p.Zoom(true);
                EXPECT_FALSE(p.lZoom);
                EXPECT_EQ(p.nZFactor, 1);
                EXPECT_EQ(p.oFactor->text(), "1");
                for (int n = 1; n <= 9; ++n) EXPECT_EQ(p.aFactor[n - 1]->checked, n == 1);
                EXPECT_EQ(std::make_pair(v.nMin(), v.nMax()), std::make_pair(0, 0));
                EXPECT_EQ(std::make_pair(h.nMin(), h.nMax()), std::make_pair(0, 0));
                EXPECT_FALSE(p.oMeta1->zoomed());
                EXPECT_EQ(p.oZoom->picture(), "Zoom2");
                EXPECT_EQ(p.oZoom->message(), "Acercar pagina");
                EXPECT_EQ(p.oZoom->toolTip(), "Acercar");
                EXPECT_TRUE(p.oLvw->visible());
            }
        }
        // A factor chosen while zoomed keeps the zoom.
        p.oFactor->Select(3);
        EXPECT_TRUE(p.lZoom);
        EXPECT_EQ(p.oWnd->oVScroll->nMax(), 60);
        // Double clicks on the page toggle the zoom.
        p.oMeta1->DoubleClick(20, 20);
        EXPECT_FALSE(p.lZoom);
        p.oMeta1->DoubleClick(20, 20);
        EXPECT_TRUE(p.lZoom);
        EXPECT_EQ(p.nZFactor, 1);
        EXPECT_EQ(p.oWnd->oVScroll->nMax(), 20);
    });
}

// On a zoomed one-page report, each key, wheel turn, drop and scroll-bar action moves the thumbs
// by a known amount, and the shown part follows them.
TEST_F(Preview, TheZoomedPageScrollsByLinesPagesDropsKeysAndTheWheel)
{
    auto dev = recorded(1, "Sin margen");
    open(dev, [&](TPreview& p, gui::Shown&) {
        auto& v = *p.oWnd->oVScroll;
        auto& h = *p.oWnd->oHScroll;
        auto origin = [&] { return std::make_pair(p.oMeta1->nXorig(), p.oMeta1->nYorig()); };
        // At factor 1 there is no scrolling across: the Right arrow, End's part and a drop do nothing.
        p.Zoom(false);
        ASSERT_TRUE(p.lZoom);
        p.oMeta1->KeyDown(gui::VK_RIGHT);
        // At factor 1 horizontal drops and scroll calls leave the horizontal position at 0.
        p.HScroll(0, false, 7);
        p.HScroll(2, true);
        EXPECT_EQ(h.GetPos(), 0);
        EXPECT_EQ(origin().first, 0);
        p.oMeta1->KeyDown(gui::VK_END);
        // End still moves the view to the bottom at factor 1, but the horizontal origin stays 0.
        EXPECT_EQ(origin(), std::make_pair(0.0, 10.0));
        p.Zoom(true);
        p.oFactor->Select(3);   // ranges 1 to 60
        struct Step { const char* what; int v, h; };
        // From the table: arrows move by 1, Page Down and Page Up by 6, the plain wheel by 1 and
        // the middle-button wheel by 6. Positions stop at 1 and 60, so a second "left" from 1 and
        // "down" at 60 change nothing, and "barpagedown" from 59 stops at 60.
        const Step steps[] = {
            {"up", 1, 1},        {"down", 2, 1},     {"pagedown", 8, 1}, {"wheeldown", 9, 1},
            {"middledown", 15, 1}, {"pageup", 9, 1}, {"wheelup", 8, 1},  {"middleup", 2, 1},
            {"right", 2, 2},     {"left", 1 + 1, 1}, {"left", 2, 1},     {"dropv", 60, 1},
            {"down", 60, 1},     {"wheeldown", 60, 1}, {"droph", 60, 31}, {"home", 1, 1},
            {"end", 60, 60},     {"barup", 59, 60},  {"barpagedown", 60, 60}, {"bardrop", 20, 60},
        };
        for (const Step& s : steps) {
            const std::string w = s.what;
            if (w == "up") p.oMeta1->KeyDown(gui::VK_UP);
            else if (w == "down") p.oMeta1->KeyDown(gui::VK_DOWN);
            else if (w == "pageup") p.oMeta1->KeyDown(gui::VK_PRIOR);
            else if (w == "pagedown") p.oMeta1->KeyDown(gui::VK_NEXT);
            else if (w == "left") p.oMeta1->KeyDown(gui::VK_LEFT);
            else if (w == "right") p.oMeta1->KeyDown(gui::VK_RIGHT);
            else if (w == "home") p.oMeta1->KeyDown(gui::VK_HOME);
            else if (w == "end") p.oMeta1->KeyDown(gui::VK_END);
            else if (w == "wheelup") p.oMeta1->Wheel(gui::WHEEL_DELTA);
            else if (w == "wheeldown") p.oMeta1->Wheel(-gui::WHEEL_DELTA);
            else if (w == "middleup") p.oMeta1->Wheel(gui::WHEEL_DELTA, true);
            else if (w == "middledown") p.oMeta1->Wheel(-gui::WHEEL_DELTA, true);
            else if (w == "dropv") p.VScroll(0, false, 60);
            else if (w == "droph") p.HScroll(0, false, 31);
            else if (w == "barup") v.GoUp();
            else if (w == "barpagedown") v.PageDown();
            else if (w == "bardrop") v.ThumbPos(20);
            // Each step starts from where the one before left the thumbs.
            EXPECT_EQ(v.GetPos(), s.v) << w;
            EXPECT_EQ(h.GetPos(), s.h) << w;
            // The shown part follows the thumbs: their place in the range as tenths.
            EXPECT_DOUBLE_EQ(origin().second, (s.v - 1) / 59.0 * 10) << w;
            // For example, a horizontal position of 31 puts the origin at 30 / 59 * 10, about
            // 5.08.
            EXPECT_DOUBLE_EQ(origin().first, (s.h - 1) / 59.0 * 10) << w;
        }
        EXPECT_EQ(p.nPage, 1) << "keys and the wheel scroll the zoomed page instead of paging";
    });
}

// Four ways out of the window: the bar's last button, the menu, the close box, and ending the main
// window. Each must end the device and free the preview.
TEST_F(Preview, EveryRoadOutClosesTheWindowEndsTheDeviceAndLetsTheCallerGoOn)
{
    gui::TWindow::Options mo;
    mo.caption = "Principal";
    mo.icon = gui::TIcon::Resource("Print");
    auto main = gui::TWindow::New(mo);
    for (const std::string road : {"leave button", "menu", "close box", "main window"}) {
        auto dev = recorded(2);
        // Only a weak pointer is kept, so the expiry check after closing proves that nothing still
        // holds the preview.
        std::weak_ptr<TPreview> seen;
        open(dev, [&](TPreview& p, gui::Shown& s) {
            seen = std::dynamic_pointer_cast<TPreview>(dev->oPreview);
            EXPECT_EQ(room->pageFiles().size(), 2u) << road;
            if (road == "leave button") std::dynamic_pointer_cast<gui::TBar>(p.oBar)->buttons().back()->Click();
            else if (road == "menu") EXPECT_TRUE(gui::chooseMenu(*p.oWnd, {"&Archivo", "&Salir"}));
            else if (road == "close box") s.close();
            else {
                // When the main window ends, the preview's own wait closes it, so open() must not
                // close it again.
                leaveOpen = true;
                main->End();
            }
            // Lets the close run before the body returns to the hook.
            gui::processEvents();
        });
        EXPECT_TRUE(room->pageFiles().empty()) << road;
        EXPECT_FALSE(dev->hasDC()) << road;
        EXPECT_EQ(dev->oPreview, nullptr) << road;
        EXPECT_TRUE(seen.expired()) << road << ": nothing keeps the preview";
        EXPECT_EQ(main->icon(), mo.icon) << road;
        EXPECT_TRUE(mo.icon->valid());
        // No window with the preview's title may remain shown after any road out.
        const auto titles = gui::shownTitles();
        EXPECT_EQ(std::count(titles.begin(), titles.end(), kCaption), 0) << road;
    }
}

// RPREVIEW on a device that is not modal returns before the window's show runs. Pumping events
// until the device loses its preview shows that closing still ends it and erases its pages.
TEST_F(Preview, ADeviceThatIsNotModalReturnsAtOnceAndStillClosesAndEnds)
{
    auto dev = recorded(2, "", false);
    bool returned = false;
    guitest::Hook hook([&](gui::Shown& s) {
        // The flag is set just after RPREVIEW, so it is true here only if RPREVIEW returned first.
        EXPECT_TRUE(returned) << "RPREVIEW came back before the window's turn";
        s.close();
    });
    RPREVIEW(dev);
    returned = true;
    ASSERT_TRUE(previewOf(dev));
    gui::RunUntil([&] { return !dev->oPreview; });
    EXPECT_TRUE(room->pageFiles().empty());
}

TEST_F(Preview, WithoutADeviceItPrintsOnePageOfItsOwnAndWithoutPagesItShowsNothing)
{
    // Made without a device, the preview builds its own with one page, not modal, and opens its
    // window at once.
    auto p = TPreview::New();
    ASSERT_TRUE(p->oDevice);
    EXPECT_EQ(p->oDevice->aMeta.size(), 1u);
    EXPECT_TRUE(p->oWnd);
    EXPECT_FALSE(p->oDevice->lPrvModal);
    p->oDevice->End();
    // A device with no page recorded. The hook fails the test if RPREVIEW shows anything at all.
    auto empty = TPrinter::New("Vacio", false, true, "", true);
    guitest::Hook hook([&](gui::Shown& s) {
        ADD_FAILURE() << "shown: " << s.title;
        s.close();
    });
    RPREVIEW(empty);
    EXPECT_EQ(empty->oPreview, nullptr);
    empty->End();
}

// With the second page file damaged and the third removed, only page 1 shows its marks, in the
// thumbnails and on the page.
TEST_F(Preview, DamagedPageFilesGiveBlankThumbnailsAndABlankPage)
{
    auto dev = recorded(3, "Sin margen");
    // The second page file damaged, the third gone.
    const std::string second = os::resolve(dev->aMeta[1]);
    std::string bytes;
    ASSERT_TRUE(rt::readWholeFile(second, bytes));
    // From a third of the way in, every 97th byte is inverted, so the file keeps its length and
    // its start.
    for (std::size_t i = bytes.size() / 3; i < bytes.size(); i += 97) bytes[i] = char(~bytes[i]);
    // The old file is removed and the damaged bytes are written under the same name.
    fs::remove(second);
    ASSERT_TRUE(rt::writeWholeFile(second, bytes));
    fs::remove(os::resolve(dev->aMeta[2]));
    open(dev, [&](TPreview& p, gui::Shown&) {
        ASSERT_EQ(p.oLvw->count(), 3);
        // A scratch window paints the nth thumbnail at 80 by 100 so its pixels can be sampled. n
        // is captured by reference, so each Refresh paints the current one.
        auto w = gui::TWindow::New({});
        int n = 0;
        w->paintAction = [&](gui::Painter& painter) { painter.drawPicture(*p.oLvw->picture(n), 0, 0, 80, 100); };
        for (n = 1; n <= 3; ++n) {
            w->Refresh();
            // Only the first thumbnail shows red; the damaged and the missing one are white, and
            // every one keeps its black border at column 0.
            EXPECT_EQ(gui::pixelAt(*w, 4, 4), n == 1 ? kRed : kWhite) << n;
            EXPECT_EQ(gui::pixelAt(*w, 0, 50), kBlack) << n << ": the border";
        }
        for (int page : {2, 3}) {
            // Going to the damaged or the missing page shows a blank page; showsPage is false for
            // both.
            p.GoPage(page);
            EXPECT_EQ(gui::pixelAt(*p.oMeta1, 3, 3), kWhite) << page;
            EXPECT_FALSE(p.oMeta1->showsPage());
        }
        p.GoPage(1);
        EXPECT_EQ(gui::pixelAt(*p.oMeta1, 3, 3), kRed);
    });
}

TEST_F(Preview, PrintButtonAndMenuAskForTheRangeOrPrintOnePageAtOnceAndPdfGoesToTheRoot)
{
    std::vector<std::string> dialogs;
    // Dialogs are cancelled and message boxes are answered "No"; anything else is closed.
    answer = [&](gui::Shown& s) {
        if (s.kind == gui::Shown::Dialog) s.press("&Cancelar");
        else if (s.kind == gui::Shown::MessageBox) s.press("No");
        else s.close();
    };
    auto one = recorded(1, "Sin margen");
    open(one, [&](TPreview& p, gui::Shown&) {
        // A one-page report prints at once from the button and from the menu, with no dialog: two
        // jobs, and no box.
        std::dynamic_pointer_cast<gui::TBar>(p.oBar)->buttons()[6]->Click();
        EXPECT_TRUE(gui::chooseMenu(*p.oWnd, {"&Archivo", "&Imprimir"}));
    });
    ASSERT_EQ(os::fakeJobs().size(), 2u) << "one page prints at once";
    EXPECT_EQ(os::fakeJobs()[0].printer, "Sin margen");
    EXPECT_EQ(os::fakeJobs()[0].document, "Lista de empresas");
    EXPECT_TRUE(boxes.empty());

    auto three = recorded(3);
    // The PDF export writes under the current folder, which maps to the room's TARVELON folder.
    os::setCurrentFolder("\\TARVELON");
    open(three, [&](TPreview& p, gui::Shown&) {
        auto buttons = std::dynamic_pointer_cast<gui::TBar>(p.oBar)->buttons();
        // With three pages, the print button asks for the range in a "Seleccione" dialog, which
        // the answer cancels.
        buttons[6]->Click();
        buttons[7]->Click();
    });
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "Seleccione|");
    // Still the two jobs from the one-page report.
    EXPECT_EQ(os::fakeJobs().size(), 2u) << "cancelled: nothing printed";
    EXPECT_TRUE(fs::exists(room->root / "TARVELON" / "LISTA_DE_EMPRESAS.pdf"));
}

TEST_F(Preview, ThePrintButtonsDropDownSwitchesThePrinterForTheNextPrints)
{
    auto dev = recorded(1);
    open(dev, [&](TPreview& p, gui::Shown&) {
        auto print = std::dynamic_pointer_cast<gui::TBar>(p.oBar)->buttons()[6];
        // This hook answers the drop-down menu. The current printer, Fake100, is checked in it,
        // and "Sin margen" is pressed.
        guitest::Hook menuHook([&](gui::Shown& s) {
            ASSERT_EQ(s.kind, gui::Shown::Menu);
            EXPECT_TRUE(s.menu->Item("Fake100")->checked);
            EXPECT_FALSE(s.menu->Item("Sin margen")->checked);
            s.press("Sin margen");
        });
        print->DropDown();
        // Choosing in the drop-down changes the device's printer model and moves the check mark.
        EXPECT_EQ(dev->cModel, "Sin margen");
        EXPECT_TRUE(print->popup()->Item("Sin margen")->checked);
        EXPECT_FALSE(print->popup()->Item("Fake100")->checked);
        // The click prints the one page at once, on the printer just chosen.
        print->Click();
    });
    ASSERT_EQ(os::fakeJobs().size(), 1u);
    EXPECT_EQ(os::fakeJobs()[0].printer, "Sin margen");
}

// With a manifest beside the program, the preview uses a tool bar inside a rebar, a status bar,
// and an image list of 16-pixel images.
TEST_F(Preview, BesideAManifestTheThemedToolBarAndStatusBarAreShown)
{
    const ManifestBeside manifest;
    auto dev = recorded(3);
    open(dev, [&](TPreview& p, gui::Shown&) {
        EXPECT_TRUE(p.themed());
        auto tools = std::dynamic_pointer_cast<gui::TToolBar>(p.oBar);
        ASSERT_TRUE(tools);
        // The themed window has no classic bar; the tool bar sits in the rebar, 2 pixels lower
        // than it.
        EXPECT_EQ(p.oWnd->oBar, nullptr);
        ASSERT_TRUE(std::dynamic_pointer_cast<gui::TReBar>(p.oWnd->oTop));
        EXPECT_EQ(tools->h(), p.oWnd->oTop->h() - 2);
        ASSERT_TRUE(p.oImageList);
        EXPECT_EQ(p.oImageList->width(), 16);
        // Twelve buttons. Image 10 is kept for the alternate state of the zoom and two-page
        // buttons, and images 12 and 13 serve Word and Excel.
        ASSERT_EQ(tools->buttonCount(), 12);
        struct Button { const char* tip; const char* message; int image; bool separator; };
        const Button want[] = {
            {"Primera", "Ir a la primera pagina", 0, false},   {"Anterior", "Pagina anterior", 1, false},
            {"Siguiente", "Pagina siguiente", 2, false},       {"Ultima", "Ir a la ultima pagina", 3, false},
            {"Acercar", "Acercar pagina", 4, true},            {"Dos paginas", "Prevista en dos paginas", 5, false},
            {"Imprimir", "Imprimir pagina actual", 6, true},   {"Guardar como", "Guardar como DOC/PDF", 7, false},
            {"Exporta a PDF", "Exporta a PDF", 8, false},      {"Exporta a MS Word", "Exporta a MS Word", 12, false},
            {"Exporta a Excel", "Exporta a Excel", 13, false}, {"Salir", "Salir de prevista", 9, true},
        };
        for (int b = 1; b <= 12; ++b) {
            EXPECT_EQ(tools->toolTip(b), want[b - 1].tip);
            EXPECT_EQ(tools->message(b), want[b - 1].message);
            EXPECT_EQ(tools->image(b), want[b - 1].image) << want[b - 1].tip;
            EXPECT_EQ(tools->separatorBefore(b), want[b - 1].separator) << want[b - 1].tip;
        }
        // Without a report the Excel button, the eleventh, is disabled.
        EXPECT_FALSE(tools->buttonEnabled(11)) << "no report: no spreadsheet";
        auto status = std::dynamic_pointer_cast<gui::TStatusBar>(p.oWnd->oBottom);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->text(), "  Prevista");
        EXPECT_EQ(p.oWnd->oMsgBar, nullptr);
        // The thumbnail list starts at 33 here, against 27 under the classic bar.
        EXPECT_EQ(p.oLvw->y(), 33);
        EXPECT_EQ(p.oPage->text(), "Numero de pagina:1 / 3");
        // Twelve buttons 27 wide plus 30, so 354.
        EXPECT_EQ(p.oSay->x(), 12 * 27 + 30);
        // Zooming gives button 5 its alternate image and labels. Two pages then leave the zoom,
        // which puts button 5 back to image 4.
        tools->Click(5);
        EXPECT_EQ(tools->image(5), 10);
        EXPECT_EQ(tools->toolTip(5), "Normal");
        EXPECT_EQ(tools->message(5), "Alejar pagina");
        tools->Click(6);
        EXPECT_EQ(tools->image(6), 10);
        EXPECT_EQ(tools->toolTip(6), "Una pagina");
        EXPECT_EQ(tools->image(5), 4);
        EXPECT_EQ(tools->toolTip(5), "Acercar");
        // Button 3 goes to the next page, and button 12 leaves the preview, which erases the page
        // files.
        tools->Click(3);
        EXPECT_EQ(p.nPage, 2);
        tools->Click(12);
    });
    EXPECT_TRUE(room->pageFiles().empty());
}

// The themed tool bar's buttons with a report that goes to a spreadsheet:
// every one enabled, and its own tooltip, message, picture and separator.
TEST_F(Preview, EveryButtonOfTheThemedToolBarStandsWhereTheScreenPutsIt)
{
    const ManifestBeside manifest;
    auto report = TReport::New();
    // A report with an action in bInit enables every tool-bar button, Excel included; the action
    // itself returns nothing.
    report->bInit = rt::Value::action([](rt::Args&) { return rt::Value(); });
    auto dev = recorded(3);
    std::vector<std::string> got;
    open(dev, [&](TPreview& p, gui::Shown&) {
        auto tools = std::dynamic_pointer_cast<gui::TToolBar>(p.oBar);
        ASSERT_TRUE(tools);
        for (int b = 1; b <= tools->buttonCount(); ++b)
            got.push_back(tools->toolTip(b) + "|" + tools->message(b) + "|" + std::to_string(tools->image(b)) +
                          (tools->separatorBefore(b) ? "|after a separator" : "") +
                          (tools->buttonEnabled(b) ? "" : "|disabled"));
    }, report);
    EXPECT_EQ(got, (std::vector<std::string>{
                       "Primera|Ir a la primera pagina|0", "Anterior|Pagina anterior|1", "Siguiente|Pagina siguiente|2",
                       "Ultima|Ir a la ultima pagina|3", "Acercar|Acercar pagina|4|after a separator",
                       "Dos paginas|Prevista en dos paginas|5", "Imprimir|Imprimir pagina actual|6|after a separator",
                       "Guardar como|Guardar como DOC/PDF|7", "Exporta a PDF|Exporta a PDF|8",
                       "Exporta a MS Word|Exporta a MS Word|12", "Exporta a Excel|Exporta a Excel|13",
                       "Salir|Salir de prevista|9|after a separator"}));
}

// The suite's programs send the report by mail through the preview's method:
// the PDF of every page, saved beside the page files under the report's name,
// goes to the user's mail program with the report's name as the subject and
// nothing else filled in. The name comes from report data and reaches the mail
// program as it is, never through a shell.
TEST_F(Preview, SendEmailHandsThePdfOfEveryPageToTheUsersMailProgram)
{
    // The mail program records each argument list it is started with.
    mailtest::MailProgram mail(mailtest::MailProgram::Kind::Records);
    // The name carries quotes, an ampersand, a percent sign, a non-ASCII letter and shell command
    // substitutions, none of which may be run or changed on the way to the mail program.
    const std::string name = "Compañía \"A&B\" $(touch pwned); `touch pwned2` 50%";
    auto report = std::make_shared<TReport>();
    report->cName = rt::W(name.c_str());
    auto dev = recorded(3);
    bool focused = false;
    open(dev, [&](TPreview& p, gui::Shown&) {
        p.SendEmail();
        // After sending, the focus is back on the page.
        focused = p.oMeta1->hasFocus();
    }, report);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(focused);
    const auto args = mail.arguments();
    ASSERT_EQ(args.size(), 1u);
    // The single argument is a mailto with no address before the question mark.
    EXPECT_EQ(args[0].rfind("mailto:?", 0), 0u) << "no recipient";
    const auto fields = mailtest::mailtoFields(args[0]);
    std::vector<std::string> keys;
    for (const auto& [key, value] : fields) keys.push_back(key);
    // Only the attachment and the subject are filled in.
    EXPECT_EQ(keys, (std::vector<std::string>{"attach", "subject"})) << "no text, no recipient";
    EXPECT_EQ(fields.find("subject")->second, name);
    const fs::path pdf = fields.find("attach")->second;
    // The PDF is saved in the room's tempewf folder.
    EXPECT_EQ(pdf.parent_path(), room->tempewf());
    // The file name is the report's name unchanged, then 14 digits, then ".pdf".
    EXPECT_TRUE(std::regex_match(pdf.filename().string(),
                                 std::regex("Compañía \"A&B\" \\$\\(touch pwned\\); `touch pwned2` 50%[0-9]{14}\\.pdf")))
        << pdf;
    // The PDF holds all three recorded pages.
    EXPECT_EQ(printertest::pdfInfo(pdf.string(), "Pages"), "3");
    // None of the files the command substitutions would create exists in any folder a shell could
    // have run in.
    for (const fs::path& folder : {room->root / "TARVELON", room->tempewf(), fs::current_path(), mail.top})
        for (const char* f : {"pwned", "pwned2"}) EXPECT_FALSE(fs::exists(folder / f)) << folder / f;
}

TEST_F(Preview, TheSpreadsheetExportNeedsAReportWithAnAction)
{
    std::vector<std::string> infos;
    answer = [&](gui::Shown& s) { s.close(); };
    auto dev = recorded(1);
    open(dev, [&](TPreview& p, gui::Shown&) {
        // Word export is always offered; Excel export needs a report.
        EXPECT_FALSE(p.CanExportToExcel());
        EXPECT_TRUE(p.CanExportToWord());
        // Without a report, Excel export only shows an information box, which the answer closes.
        p.ExportToMSExcel();
    });
    ASSERT_EQ(boxes.size(), 1u);
    // The box text holds a carriage return and a line feed between its two lines.
    EXPECT_EQ(boxes[0], "Informacion|Exportar a Excel solo si esta disponible\r\nPara Reportes con ::bInit definido");
    auto report = std::make_shared<TReport>();
    report->bInit = rt::Value::action([](rt::Args&) { return rt::Value(); });
    auto again = recorded(1);
    open(again, [&](TPreview& p, gui::Shown&) { EXPECT_TRUE(p.CanExportToExcel()); }, report);
}

TEST_F(Preview, TheBarStyleComesOnceFromTheMainWindowAndTheUserSettingsReplaceTheClassicSize)
{
    gui::TWindow::Options mo;
    mo.caption = "Principal";
    // A main window whose menu has l2010 set gives the preview bar style 2010.
    mo.menu = gui::TMenu::New();
    mo.menu->l2010 = true;
    auto main = gui::TWindow::New(mo);
    // With no arguments RPREVUSERBTNS answers nil.
    EXPECT_TRUE(RPREVUSERBTNS({}).isNil());
    int userButtons = 0;
    // The user action is counted and must be called with the bar as its first argument.
    const rt::Value action = rt::Value::action([&](rt::Args& a) {
        ++userButtons;
        EXPECT_TRUE(a.at(1).as<gui::TBar>());
        return rt::Value();
    });
    // Sets the action and the button size 30 by 28, which replaces the classic 26 by 26.
    EXPECT_TRUE(RPREVUSERBTNS({action, rt::Value(), rt::Value::array(rt::Array{rt::Value(30), rt::Value(28)})}).isNil());
    auto dev = recorded(2);
    open(dev, [&](TPreview& p, gui::Shown&) {
        EXPECT_EQ(p.barStyle(), 2010);
        EXPECT_TRUE(p.oWnd->menu()->l2010);
        auto bar = std::dynamic_pointer_cast<gui::TBar>(p.oBar);
        ASSERT_TRUE(bar);
        EXPECT_TRUE(bar->l2010());
        EXPECT_EQ(bar->nBtnWidth(), 30);
        EXPECT_EQ(bar->nBtnHeight(), 28);
        EXPECT_TRUE(p.oWnd->oMsgBar->l2010());
        // The bar paints the labels itself: there are none.
        EXPECT_EQ(p.oSay, nullptr);
        EXPECT_EQ(p.oPage, nullptr);
        ASSERT_TRUE(p.oFactor);
        EXPECT_TRUE(bar->bPainted);
    });
    // The action ran once, for the one preview opened so far.
    EXPECT_EQ(userButtons, 1);
    // The style stays for the run; a style given replaces it.
    EXPECT_TRUE(RPREVUSERBTNS({rt::Value(), rt::Value(97)}).isAction());
    auto dev97 = recorded(1);
    open(dev97, [&](TPreview& p, gui::Shown&) {
        EXPECT_EQ(p.barStyle(), 97);
        // Style 97 puts the page-number label back, unlike style 2010.
        EXPECT_TRUE(std::dynamic_pointer_cast<gui::TBar>(p.oBar)->l97());
        ASSERT_TRUE(p.oPage);
    });
}
