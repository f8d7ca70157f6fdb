// The page pane over real page files: read only when shown, drawn on white
// with a shadow, enlarged by its zoom factors at its origin, a damaged file
// shown blank; its keys, wheel and double clicks; the page thumbnails and
// the list that holds them.
#include "fake_printers.h"
#include "platform/guikit/metafile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/guikit/devicecontext.h"
#include "platform/guikit/listview.h"
#include "platform/guikit/pagefile.h"
#include "platform/guikit/testing.h"
#include "platform/os/printers.h"
#include "platform/runtime/files.h"
#include "show_hook.h"

namespace fs = std::filesystem;

namespace {

// The page is expected to appear as plain white, the shadow as grey 64 and the window as grey 192,
// so none of these can be mistaken for a corner mark.
constexpr gui::RGB kRed = gui::rgb(255, 0, 0), kGreen = gui::rgb(0, 255, 0), kBlue = gui::rgb(0, 0, 255),
                   kBlack = 0, kWhite = 0xFFFFFF;

// A 100-dpi letter printer without margins, so that the page's corners are
// the paper's; pages marked in their four corners (red top left, green top
// right, blue bottom left, black bottom right), each mark a tenth of the page.
struct Pages {
    // This holds a fresh directory from mkdtemp that serves as the fake printer's folder and holds
    // every page file the tests write; it is deleted in the destructor.
    fs::path dir;
    Pages()
    {
        gui::init();
        // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array and not a
        // string literal.
        char t[] = "/tmp/tv-pane-XXXXXX";
        dir = ::mkdtemp(t);
        ::setenv("CUPS_SERVER", (dir / "none.sock").c_str(), 1);
        // 850 by 1100 at 100 dpi is 8.5 by 11 inches, and with zero offsets and the printable area
        // equal to the paper, page coordinates are paper coordinates.
        os::installFakePrinter({.name = "Sin margen", .dpi = 100, .paperWidth = 850, .paperHeight = 1100, .offsetX = 0,
                                .offsetY = 0, .printableWidth = 850, .printableHeight = 1100,
                                .folder = dir.string()});
    }
    // The fake printers are removed before their folder is deleted.
    ~Pages()
    {
        os::removeFakePrinters();
        fs::remove_all(dir);
    }
    std::string marked(const std::string& name)
    {
        auto printer = gui::PrinterDC::ForPrinter("Sin margen");
        EXPECT_TRUE(printer);
        auto rec = gui::PageRecorder::New(printer);
        // Rectangles read as top, left, bottom, right: green covers rows 0 to 110 and columns 765
        // to 850, which is a tenth of 1100 high and a tenth of 850 wide.
        rec->FillRect({0, 0, 110, 85}, kRed);
        rec->FillRect({0, 765, 110, 850}, kGreen);
        rec->FillRect({990, 0, 1100, 85}, kBlue);
        rec->FillRect({990, 765, 1100, 850}, kBlack);
        gui::PageFile page;
        page.body = rec->Finish();
        // 21590 by 27940 is letter size, 215.9 by 279.4 mm, in hundredths of a millimetre; it sits
        // beside the 100 dpi, the 850 by 1100 pixels and the recorder's own dpi.
        page.header = {21590, 27940, 100, 100, 850, 1100, 0, 0, int(rec->recordingDpiX()), int(rec->recordingDpiY()),
                       "Marcas"};
        const std::string file = (dir / name).string();
        EXPECT_TRUE(gui::writePageFile(file, page));
        return file;
    }
    std::string damaged(const std::string& name)
    {
        const std::string file = marked(name);
        std::string bytes;
        rt::readWholeFile(file, bytes);
        // Flipping bits in the middle byte keeps the file's length but spoils its content; the old
        // file is removed and then written again.
        bytes[bytes.size() / 2] ^= 0x55;
        fs::remove(file);
        rt::writeWholeFile(file, bytes);
        return file;
    }
};

// The window is grey 192 so that its colour, the white page and the grey 64 shadow can all be told
// apart by pixel.
gui::WindowP window()
{
    gui::TWindow::Options o;
    o.caption = "Pagina";
    o.right = 120;
    o.bottom = 50;
    o.coloured = true;
    o.back = gui::rgb(192, 192, 192);
    return gui::TWindow::New(o);
}

}  // namespace

TEST(PagePane, ReadsItsPageOnlyToShowItAndShowsADamagedOneBlank)
{
    Pages pages;
    const std::string good = pages.marked("uno.pag"), bad = pages.damaged("dos.pag");
    auto w = window();
    auto pane = gui::TMetaFile::New(w, {.top = 10, .left = 10, .width = 170, .height = 220, .file = good});
    // loads() counts how many times the file has been read, so zero shows that creating the pane
    // reads nothing.
    EXPECT_EQ(pane->loads(), 0) << "not read before it is shown";
    EXPECT_EQ(pane->file(), good);
    guitest::Hook hook([&](gui::Shown& s) {
        // The page's corner marks fill its rectangle's corners; its shadow lies right of it and below.
        EXPECT_EQ(gui::pixelAt(*pane, 2, 2), kRed);
        EXPECT_EQ(gui::pixelAt(*pane, 163, 2), kGreen);
        EXPECT_EQ(gui::pixelAt(*pane, 2, 213), kBlue);
        EXPECT_EQ(gui::pixelAt(*pane, 163, 213), kBlack);
        EXPECT_EQ(gui::pixelAt(*pane, 83, 108), kWhite);
        // At x 168 the page has ended and the shadow begins; at row 1 the shadow has not started
        // yet, so the window shows through.
        EXPECT_EQ(gui::pixelAt(*pane, 168, 100), gui::rgb(64, 64, 64));
        EXPECT_EQ(gui::pixelAt(*pane, 168, 1), gui::rgb(192, 192, 192)) << "the window's colour above the shadow";
        EXPECT_TRUE(pane->showsPage());
        const int once = pane->loads();
        EXPECT_GE(once, 1);
        gui::pixelAt(*pane, 1, 1);
        EXPECT_EQ(pane->loads(), once) << "a page shown again is not read again";
        // Setting a file makes the next paint read it again, which is why loads rises by one here.
        pane->SetFile(bad);
        EXPECT_EQ(gui::pixelAt(*pane, 2, 2), kWhite) << "a damaged page file is a blank page";
        EXPECT_FALSE(pane->showsPage());
        EXPECT_EQ(pane->loads(), once + 1);
        pane->SetFile((pages.dir / "ninguno.pag").string());
        EXPECT_EQ(gui::pixelAt(*pane, 163, 213), kWhite);
        pane->SetFile("");
        EXPECT_EQ(gui::pixelAt(*pane, 2, 2), kWhite);
        // The missing file counted as one read and the empty name as none, which gives once plus
        // two in all.
        EXPECT_EQ(pane->loads(), once + 2) << "no file, nothing read";
        s.close();
    });
    w->Activate("NORMAL");
}

TEST(PagePane, ZoomedItShowsThePartItsOriginGivesAtEveryFactor)
{
    Pages pages;
    auto w = window();
    auto pane = gui::TMetaFile::New(w, {.top = 0, .left = 0, .width = 204, .height = 264,
                                        .file = pages.marked("uno.pag")});
    // The pane is 204 by 264, and the last 5 pixels on the right and at the bottom are left for
    // the shadow.
    const int right = 199, bottom = 259;   // the page's last pixels inside its shadow
    guitest::Hook hook([&](gui::Shown& s) {
        for (int factor = 1; factor <= 9; ++factor) {
            // The vertical factor is twice the horizontal one, so each axis is checked on its own;
            // factor 3, for example, gives 3 across and 6 down.
            pane->SetZoomFactor(factor, 2 * factor);
            pane->ZoomIn();
            EXPECT_TRUE(pane->zoomed());
            EXPECT_EQ(pane->nXZoom(), factor);
            EXPECT_EQ(pane->nYZoom(), 2 * factor);
            // The origin at the top-left shows the top-left mark, at 10, 10 the bottom-right one.
            pane->SetOrg(0, 0);
            EXPECT_EQ(gui::pixelAt(*pane, 1, 1), kRed) << "factor " << factor;
            EXPECT_NE(gui::pixelAt(*pane, right - 1, bottom - 1), kBlack) << "factor " << factor;
            // Origin 10, 10 brings the bottom-right mark into view at every factor, and the
            // top-left one leaves it.
            pane->SetOrg(10, 10);
            EXPECT_EQ(gui::pixelAt(*pane, right - 1, bottom - 1), kBlack) << "factor " << factor;
            EXPECT_NE(gui::pixelAt(*pane, 1, 1), kRed) << "factor " << factor;
            // Half way down at factor 2 and more: neither corner.
            pane->SetOrg(5, 5);
            // The mid-page origin is only checked from factor 2 upwards; factor 1 is left out.
            if (factor > 1) {
                EXPECT_EQ(gui::pixelAt(*pane, 1, 1), kWhite) << "factor " << factor;
                EXPECT_EQ(gui::pixelAt(*pane, right - 1, bottom - 1), kWhite) << "factor " << factor;
            }
        }
        // The origin is clamped to 0 through 10, so 12 becomes 10 and -3 becomes 0.
        pane->SetOrg(12, -3);
        EXPECT_EQ(pane->nXorig(), 10);
        EXPECT_EQ(pane->nYorig(), 0);
        // Zooming out also sets the origin back to 0, 0.
        pane->ZoomOut();
        EXPECT_FALSE(pane->zoomed());
        EXPECT_EQ(pane->nXorig(), 0);
        EXPECT_EQ(pane->nYorig(), 0);
        EXPECT_EQ(gui::pixelAt(*pane, right - 1, bottom - 1), kBlack) << "the whole page again";
        s.close();
    });
    w->Activate("NORMAL");
}

TEST(PagePane, KeysWheelAndDoubleClicksReachItsActions)
{
    Pages pages;
    auto w = window();
    auto pane = gui::TMetaFile::New(w, {.width = 100, .height = 130, .file = pages.marked("uno.pag")});
    pane->SetCursor(gui::TCursor::New("SEARCH"));
    std::vector<int> keys;
    std::vector<std::pair<int, int>> wheel, clicks;
    pane->bKeyDown = [&](int k, int) { keys.push_back(k); };
    pane->bMouseWheel = [&](int state, int delta, int, int) { wheel.emplace_back(state, delta); };
    pane->bLDblClick = [&](int x, int y) { clicks.emplace_back(x, y); };
    // Each key reaches bKeyDown as its virtual-key code, for example 36 for VK_HOME and 39 for
    // VK_RIGHT, in the order they were pressed; a plain letter passes through unchanged.
    for (int k : {gui::VK_HOME, gui::VK_END, gui::VK_PRIOR, gui::VK_NEXT, gui::VK_UP, gui::VK_DOWN, gui::VK_LEFT,
                  gui::VK_RIGHT, int('A')})
        pane->KeyDown(k);
    pane->Wheel(gui::WHEEL_DELTA);
    // The second argument makes the reported state MK_MBUTTON, where the first call reports 0; the
    // delta passes through as plus or minus 120.
    pane->Wheel(-gui::WHEEL_DELTA, true);
    pane->DoubleClick(30, 40);
    EXPECT_EQ(keys, (std::vector<int>{36, 35, 33, 34, 38, 40, 37, 39, 'A'}));
    EXPECT_EQ(wheel, (std::vector<std::pair<int, int>>{{0, 120}, {gui::MK_MBUTTON, -120}}));
    EXPECT_EQ(clicks, (std::vector<std::pair<int, int>>{{30, 40}}));
    EXPECT_EQ(pane->cursor()->name, "SEARCH");
}

TEST(PageThumbnail, ThePagePlayedInsideABlackBorderOrTheBorderAloneForADamagedFile)
{
    Pages pages;
    struct Case { std::string file; bool page; };
    // There are three cases: a good page, a damaged file and a file that does not exist; only the
    // first is expected to draw its marks.
    for (const auto& c : {Case{pages.marked("uno.pag"), true}, Case{pages.damaged("dos.pag"), false},
                          Case{(pages.dir / "no.pag").string(), false}}) {
        auto thumb = gui::PageBitmap(c.file, 80, 100);
        ASSERT_TRUE(thumb->valid());
        EXPECT_EQ(thumb->width(), 80);
        EXPECT_EQ(thumb->height(), 100);
        gui::TWindow::Options o;
        o.caption = "Miniatura";
        auto w = gui::TWindow::New(o);
        w->paintAction = [&](gui::Painter& p) { p.drawPicture(*thumb, 0, 0, 80, 100); };
        guitest::Hook hook([&](gui::Shown& s) {
            // The centre is white in every case; for the two failed cases only the border at the
            // edges is expected to be black.
            EXPECT_EQ(gui::pixelAt(*w, 40, 50), kWhite);
            EXPECT_EQ(gui::pixelAt(*w, 5, 5), c.page ? kRed : kWhite) << c.file;
            EXPECT_EQ(gui::pixelAt(*w, 75, 95), c.page ? kBlack : kWhite) << c.file;
            if (!c.page) {
                EXPECT_EQ(gui::pixelAt(*w, 0, 50), kBlack) << "its border";
                EXPECT_EQ(gui::pixelAt(*w, 79, 99), kBlack) << "its border";
            }
            s.close();
        });
        w->Activate("NORMAL");
    }
    // A zero width still returns an object, but not a valid one.
    EXPECT_FALSE(gui::PageBitmap(pages.marked("tres.pag"), 0, 100)->valid());
}

TEST(ListView, OneThumbnailPerItemAtTheListsSizeClicksAndRightClicks)
{
    Pages pages;
    auto w = window();
    // The list's image size, 100 by 80, matches the thumbnails, which keep that size when read
    // back through picture().
    auto images = gui::TImageList::New(100, 80);
    auto list = gui::TListView::New(w, {.top = 27, .left = 0, .width = 145, .height = 300, .images = images});
    for (int n = 1; n <= 3; ++n)
        list->Add(std::to_string(n), images->Add(gui::PageBitmap(pages.marked(std::to_string(n)), 100, 80)));
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->caption(2), "2");
    // Items are counted from 1, and an index past the last one gives an empty caption.
    EXPECT_EQ(list->caption(4), "");
    ASSERT_TRUE(list->picture(3));
    EXPECT_EQ(list->picture(3)->width(), 100);
    EXPECT_EQ(list->picture(3)->height(), 80);
    EXPECT_EQ(list->x(), 0);
    EXPECT_EQ(list->y(), 27);
    EXPECT_EQ(list->w(), 145);
    std::vector<int> clicked;
    int right = 0;
    list->bClick = [&](int item) { clicked.push_back(item); };
    list->bRClicked = [&](int, int) { ++right; };
    list->Click(2);
    // Item 5 is beyond the three items, so it neither reaches bClick nor changes current().
    list->Click(5);
    list->RightClick();
    EXPECT_EQ(clicked, std::vector<int>{2});
    EXPECT_EQ(list->current(), 2);
    EXPECT_EQ(right, 1);
    // The arguments read as top, left, width and height: x becomes 500 and the height becomes 200.
    list->Move(27, 500, 145, 200);
    EXPECT_EQ(list->x(), 500);
    EXPECT_EQ(list->h(), 200);
}
