// The GUI kit driven headless through its test hook, as a user would drive it.
#include "platform/guikit/testing.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/workarea.h"
#include "platform/guikit/guikit.h"
#include "platform/guikit/printing.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "bmp_file.h"
#include "show_hook.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <cctype>
#include <stdexcept>

// Fontconfig keeps a few bytes of its cache for good when the first font is
// matched; the leak checker of the sanitizer build is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace fs = std::filesystem;
using namespace gui;

namespace {

using guitest::Hook;

// Looks the title up among shownTitles(), the titles of what is on screen now; tests use it to
// tell whether a box is still open after the call that showed it has returned.
bool isShown(const std::string& title)
{
    auto t = shownTitles();
    return std::find(t.begin(), t.end(), title) != t.end();
}

// Fixture for the kit tests: SetUp calls init() before anything else and gives each test a scratch
// folder named after the process id, so separate test processes do not share files; TearDown
// deletes the folder and all it holds.
class GuiKit : public ::testing::Test {
protected:
    void SetUp() override
    {
        init();
        dir = fs::temp_directory_path() / ("guikit_test_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Full path of a name inside the scratch folder; the tests write their BMP, ICO, DBF and PNG
    // files through it.
    std::string file(const std::string& name) const { return (dir / name).string(); }
    fs::path dir;
};

// Appends v as two bytes, low byte first, the little-endian order of ICO and BMP headers; bits
// above 16 are dropped, so put16(s, 0x12345) writes 0x45 then 0x23.
void put16(std::string& s, unsigned v)
{
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}

// Appends v as four little-endian bytes: the low half first through put16, then the high half.
void put32(std::string& s, unsigned v)
{
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

void writeFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete once writeFile returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

using testbmp::writeBmp;

// A 32x32 icon of one colour, 32 bits per pixel, as Windows stores it.
void writeIco(const std::string& path, RGB colour)
{
    // ICO layout: a 6-byte directory header, one 16-byte directory entry, then a BITMAPINFOHEADER
    // and the pixel data; the entry's data offset of 22 is 6 + 16, the first byte after both.
    std::string s;
    // Reserved word, then the type and the image count.
    put16(s, 0);
    put16(s, 1);   // icon
    put16(s, 1);   // one image
    // Directory entry: width 32, height 32, no palette colours, a reserved byte, then 1 plane and
    // 32 bits per pixel.
    s += char(32);
    s += char(32);
    s += char(0);
    s += char(0);
    put16(s, 1);
    put16(s, 32);
    // Size of the image data: the 40-byte info header, 32*32 pixels of 4 bytes each, and the 1-bit
    // AND mask of 32 rows of 32 bits = 4 bytes, so 40 + 4096 + 128 = 4264.
    const unsigned bytes = 40 + 32 * 32 * 4 + 32 * 4;
    put32(s, bytes);
    put32(s, 22);
    // BITMAPINFOHEADER: its own size 40, width 32, and a height that counts the colour rows and
    // the mask rows together.
    put32(s, 40);
    put32(s, 32);
    put32(s, 64);   // colour and mask halves
    // One plane, 32 bits, no compression, the image size without the header, then resolution and
    // palette fields left zero.
    put16(s, 1);
    put16(s, 32);
    put32(s, 0);
    put32(s, 32 * 32 * 4 + 32 * 4);
    put32(s, 0);
    put32(s, 0);
    put32(s, 0);
    put32(s, 0);
    // Each pixel goes out as blue, green, red, alpha; red sits in the low byte of an RGB (the
    // tests read red as p & 0xFF), so colour >> 16 is blue. Alpha 0xFF makes every pixel opaque.
    for (int i = 0; i < 32 * 32; ++i) {
        s += char((colour >> 16) & 0xFF);
        s += char((colour >> 8) & 0xFF);
        s += char(colour & 0xFF);
        s += char(0xFF);
    }
    // The 128 zero bytes fill the mask exactly, so the file ends at 22 + bytes.
    s += std::string(32 * 4, '\0');   // mask: all shown
    writeFile(path, s);
}

// Options for a dialog titled "Caja", the title the tests pass to isShown; the four numbers are
// corners, read as pixels or as text rows and columns according to o.pixels, which keeps its
// default here.
TDialog::Options pixelBox(int top, int left, int bottom, int right)
{
    TDialog::Options o;
    o.title = "Caja";
    o.top = top;
    o.left = left;
    o.bottom = bottom;
    o.right = right;
    return o;
}

}  // namespace

// ---- dialogs ----------------------------------------------------------------------

TEST_F(GuiKit, DialogsAreSizedInPixelsOrInTextRowsAndColumns)
{
    // Each case gives the corners asked for and the width and height the box must get.
    struct Case {
        bool pixels;
        int top, left, bottom, right;
        int width, height;
    };
    // Rows are 15.1 pixels, columns 7.9, each corner rounded down.
    for (auto c : {Case{true, 0, 0, 100, 150, 150, 100}, Case{true, 10, 20, 125, 220, 200, 115},
                   Case{false, 0, 0, 10, 20, 158, 151}, Case{false, 0, 0, 20, 65, 513, 302},
                   Case{false, 1, 5, 20, 70, 514, 287}}) {
        // Worked case: rows and columns 1,5,20,70 give left 5*7.9 = 39.5 → 39 and right 70*7.9 =
        // 553, so width 514; top 15.1 → 15 and bottom 20*15.1 = 302, so height 287. In pixels the
        // corners are used as they are: 10,20,125,220 give 200 by 115.
        auto o = pixelBox(c.top, c.left, c.bottom, c.right);
        o.pixels = c.pixels;
        o.back = rgb(10, 20, 30);
        auto dlg = TDialog::New(o);
        int seenW = 0, seenH = 0;
        // Start values unlike what the box should show, so a hook that never ran fails both checks
        // below.
        RGB inside = 0, outside = 1;
        // The hook runs while Activate shows the box; it reads the size on screen, samples the
        // last pixel inside and the first one past the corner, then closes the box so Activate
        // returns.
        Hook hook([&](Shown& s) {
            ASSERT_EQ(s.kind, Shown::Dialog);
            seenW = s.width;
            seenH = s.height;
            inside = pixelAt(*s.dialog, s.width - 1, s.height - 1);
            outside = pixelAt(*s.dialog, s.width, s.height);
            s.close();
        });
        dlg->Activate();
        EXPECT_EQ(dlg->width(), c.width) << c.bottom << "," << c.right;
        EXPECT_EQ(dlg->height(), c.height) << c.bottom << "," << c.right;
        EXPECT_EQ(seenW, c.width);
        EXPECT_EQ(seenH, c.height);
        // The box on the screen has that size, in its background colour.
        EXPECT_EQ(inside, rgb(10, 20, 30));
        // Past the box's bottom-right corner pixelAt reads 0, so the box ends exactly at width by
        // height.
        EXPECT_EQ(outside, 0u);
    }
}

TEST_F(GuiKit, ModalDialogAnsweredByTheHookReturnsAndIsGone)
{
    auto dlg = TDialog::New(pixelBox(0, 0, 100, 200));
    // The button's action holds only a weak pointer, so it does not keep the dialog alive; lock()
    // yields null once the dialog is gone, and End is then skipped.
    std::weak_ptr<TDialog> weak = dlg;
    bool pressed = false;
    TRBtn::Options b;
    b.row = 20;
    b.col = 10;
    b.w = 55;
    b.h = 13;
    TRBtn::New(dlg, "&Aceptar", [&, weak] {
        pressed = true;
        if (auto d = weak.lock()) d->End();
    }, b);
    bool shownWhileOpen = false;
    Hook hook([&](Shown& s) {
        // Checked from inside the hook: the box is up while the hook runs.
        shownWhileOpen = isShown("Caja");
        s.press("Aceptar");   // matches "&Aceptar"
    });
    dlg->Activate(true, true);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(shownWhileOpen);
    // Once a modal Activate has returned, the box is off the screen.
    EXPECT_FALSE(isShown("Caja"));
}

TEST_F(GuiKit, ValidIsAskedOnEveryCloseRequestAndCanRefuse)
{
    auto dlg = TDialog::New(pixelBox(0, 0, 100, 200));
    int asked = 0;
    // valid refuses the first two requests and allows from the third on; the counter shows that
    // the close box, Escape and End each ask it once.
    dlg->valid = [&] { return ++asked >= 3; };
    Hook hook([&](Shown& s) {
        s.close();                 // the close box: refused
        EXPECT_TRUE(isShown("Caja"));
        s.key(K_ESC);              // Escape: refused
        EXPECT_TRUE(isShown("Caja"));
        s.dialog->End();           // allowed
    });
    dlg->Activate();
    // Three requests, three questions: End is asked like the other two.
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(isShown("Caja"));
}

TEST_F(GuiKit, KeyHandlerSeesEveryKeyWhileAnOffScreenGetHasTheFocus)
{
    auto dlg = TDialog::New(pixelBox(0, 0, 100, 150));
    TGet::Options g;
    // Row and column 10000 become x 20000 in two-pixel control units, far outside a dialog 150
    // pixels wide.
    g.row = 10000;
    g.col = 10000;
    g.w = 10;
    g.h = 10;
    auto get = TGet::New(dlg, "", g);
    std::vector<int> keys;
    // keyDown is the dialog's key handler; it records each key as it arrives, in order.
    dlg->keyDown = [&](int k) { keys.push_back(k); };
    Hook hook([&](Shown& s) {
        // Letters, a digit, an arrow, a function key and Enter, so printable and control keys
        // alike are seen to reach keyDown.
        for (int k : std::vector<int>{int('S'), int('n'), int('7'), K_UP, K_F2, K_ENTER}) s.key(k);
        s.close();
    });
    dlg->Activate();
    EXPECT_EQ(keys, (std::vector<int>{'S', 'n', '7', K_UP, K_F2, K_ENTER}));
    EXPECT_EQ(get->x(), 20000);
    EXPECT_EQ(get->text(), "Sn7");   // far outside the box, it still took the typing
}

TEST_F(GuiKit, AltAndTheUnderlinedLetterPressesAnEnabledButton)
{
    auto dlg = TDialog::New(pixelBox(0, 0, 100, 200));
    std::vector<std::string> pressed;
    TRBtn::Options b;
    // b.row stays at its default and only b.col changes below, so the three buttons sit side by
    // side on one row.
    b.w = 34;
    b.h = 13;
    TRBtn::New(dlg, "&Si", [&] { pressed.push_back("si"); }, b);
    b.col = 40;
    TRBtn::New(dlg, "&No", [&] { pressed.push_back("no"); }, b);
    b.col = 80;
    // Disabled at once: Alt with its letter must not press it.
    TRBtn::New(dlg, "&Borrar", [&] { pressed.push_back("borrar"); }, b)->Disable();
    std::vector<int> keys;
    dlg->keyDown = [&](int k) { keys.push_back(k); };
    Hook hook([&](Shown& s) {
        // 'n' with Alt presses "&No", 'S' presses "&Si", 'b' meets the disabled "&Borrar", 'x'
        // matches no caption, and a plain 'n' without Alt presses nothing.
        for (int k : {K_ALT | 'n', K_ALT | 'S', K_ALT | 'b', K_ALT | 'x', int('n')}) s.key(k);
        s.close();
    });
    dlg->Activate();
    // Two presses in key order, the letter's case ignored; the unmatched Alt keys reach keyDown
    // with their letter upper-cased, the plain 'n' unchanged.
    EXPECT_EQ(pressed, (std::vector<std::string>{"no", "si"}));
    // The keys that pressed nothing reach the key handler.
    EXPECT_EQ(keys, (std::vector<int>{K_ALT | 'B', K_ALT | 'X', 'n'}));
}

TEST_F(GuiKit, GetGivesItsTextBackPaddedToTheVariablesWidth)
{
    auto dlg = TDialog::New(pixelBox(0, 0, 100, 300));
    TGet::Options g;
    g.row = 5;
    g.col = 5;
    g.w = 60;
    g.h = 10;
    // "@!" turns letters to upper case, the starting value included, as the first check shows.
    g.picture = "@!";
    // The variable is eight characters, "ab" and six spaces; that width caps the text.
    auto get = TGet::New(dlg, "ab      ", g);
    EXPECT_EQ(get->text(), "AB      ");
    Hook hook([&](Shown& s) {
        // End goes to the place after "AB"; c to i are seven letters for six places, so "i" is
        // dropped and the text becomes "AB" + "CDEFGH".
        for (int k : std::vector<int>{K_END, int('c'), int('d'), int('e'), int('f'), int('g'), int('h'), int('i')}) s.key(k);
        s.close();
    });
    dlg->Activate();
    // Typed in upper case, and no longer than the eight places of the variable.
    EXPECT_EQ(get->text(), "ABCDEFGH");
}

TEST_F(GuiKit, SayShowsItsTextCentredInItsColours)
{
    // One font of height 13 shared by the three says, so their text is alike.
    auto font = TFont::New("Lucida Console", 0, 13);
    auto o = pixelBox(0, 0, 100, 300);
    // White dialog background, the colour a transparent say must let through.
    o.back = rgb(255, 255, 255);
    auto dlg = TDialog::New(o);
    struct Case {
        bool centred;
        bool transparent;
    };
    std::vector<std::shared_ptr<TSay>> says;
    int row = 5;
    // Three says twelve rows apart: opaque centred, opaque left-aligned, transparent centred.
    for (auto c : {Case{true, false}, Case{false, false}, Case{true, true}}) {
        TSay::Options s;
        s.row = row;
        s.col = 6;
        s.w = 130;
        s.h = 9;
        s.centred = c.centred;
        s.fore = rgb(200, 0, 0);
        s.back = rgb(0, 0, 200);
        s.transparent = c.transparent;
        s.font = font;
        says.push_back(TSay::New(dlg, "Alerta", s));
        row += 12;
    }
    // The dialog lists each say as one control.
    EXPECT_EQ(dlg->controls().size(), 3u);
    const auto& say = *says[0];
    EXPECT_EQ(say.text(), "Alerta");
    EXPECT_EQ(say.fore(), rgb(200, 0, 0));
    EXPECT_EQ(say.back(), rgb(0, 0, 200));
    EXPECT_TRUE(say.centred());
    EXPECT_FALSE(says[1]->centred());
    // Two-pixel control units: col 6, row 5, w 130 and h 9 become x 12, y 10, width 260 and height
    // 18.
    EXPECT_EQ(say.x(), 12);
    EXPECT_EQ(say.y(), 10);
    EXPECT_EQ(say.w(), 260);
    EXPECT_EQ(say.h(), 18);
    // The say keeps the same shared font object it was given.
    EXPECT_EQ(say.font(), font);

    // Where the text lies: the columns of its red pixels inside the say.
    auto inkSpan = [&](const TSay& s) {
        // The columns of the first and the last red pixel; both stay -1 when no ink is found.
        int first = -1, last = -1;
        for (int x = 0; x < s.w(); ++x)
            for (int y = 0; y < s.h(); ++y) {
                // pixelAt reads the dialog in dialog coordinates, so the say's own x and y are
                // added.
                const RGB p = pixelAt(*dlg, s.x() + x, s.y() + y);
                // Ink is a pixel with much red in the low byte and little blue in the third: the
                // text's rgb(200, 0, 0) passes, the say's blue and the dialog's white fail.
                if ((p & 0xFF) > 120 && ((p >> 16) & 0xFF) < 100) {
                    if (first < 0) first = x;
                    last = x;
                    // One red pixel is enough to mark a column; the break goes on to the next x.
                    break;
                }
            }
        return std::pair{first, last};
    };
    auto [cFirst, cLast] = inkSpan(*says[0]);
    ASSERT_GE(cFirst, 0);
    // The ink's midpoint must lie within 4 pixels of the say's middle, 130 of its 260.
    EXPECT_NEAR((cFirst + cLast) / 2.0, says[0]->w() / 2.0, 4.0);
    auto [lFirst, lLast] = inkSpan(*says[1]);
    ASSERT_GE(lFirst, 0);
    // Left-aligned text starts within 4 pixels of the say's left edge.
    EXPECT_LT(lFirst, 4);
    (void)lLast;
    (void)cLast;
    // An opaque say fills its box with its background; a transparent one shows the dialog's.
    EXPECT_EQ(pixelAt(*dlg, says[0]->x() + 1, says[0]->y() + 1), rgb(0, 0, 200));
    EXPECT_EQ(pixelAt(*dlg, says[2]->x() + 1, says[2]->y() + 1), rgb(255, 255, 255));
}

TEST_F(GuiKit, TextsCrossIntoTheScreenAsWindows1252)
{
    // Each high byte stands for one character; the say and the title must give the same bytes
    // back.
    const std::string text = "N\xF3mina \x80 5 \x93" "ok\x94";   // Nómina € 5 “ok”
    auto o = pixelBox(0, 0, 100, 300);
    o.title = "Descripci\xF3n";
    auto dlg = TDialog::New(o);
    TSay::Options s;
    s.w = 100;
    s.h = 9;
    auto say = TSay::New(dlg, text, s);
    std::vector<std::string> titles;
    Hook hook([&](Shown& sh) {
        // The titles are read while the box is up, before close removes it.
        titles = shownTitles();
        sh.close();
    });
    dlg->Activate();
    EXPECT_EQ(say->text(), text);
    // The title on screen equals the given bytes, so it is converted back the same way it was
    // converted in.
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Descripci\xF3n"), titles.end());
}

TEST_F(GuiKit, HookFailureClosesTheDialogAndComesOutOfActivate)
{
    struct Case {
        const char* what;
        std::function<void(Shown&)> hook;
    };
    // Two ways a hook can fail: its own throw, and press() of a caption no button has, which comes
    // out as a std::runtime_error as well.
    for (const auto& c : {Case{"throws", [](Shown&) { throw std::runtime_error("hook"); }},
                          Case{"presses a missing button", [](Shown& s) { s.press("&Nada"); }}}) {
        auto dlg = TDialog::New(pixelBox(0, 0, 100, 150));
        Hook hook(c.hook);
        // Activate passes the failure on, and the next check shows the box is already gone by
        // then.
        EXPECT_THROW(dlg->Activate(), std::runtime_error) << c.what;
        EXPECT_FALSE(isShown("Caja")) << c.what;
    }
}

TEST_F(GuiKit, ButtonActionThatThrowsLeavesThroughActivateAfterTheBoxClosed)
{
    auto dlg = TDialog::New(pixelBox(0, 0, 100, 150));
    TRBtn::Options b;
    b.w = 40;
    b.h = 13;
    auto btn = TRBtn::New(dlg, "&Si", [] { throw std::logic_error("action"); }, b);
    // mouseClick goes through Qt's event handling rather than calling the action, so the action's
    // exception must travel out of an event handler and out of Activate.
    Hook hook([&](Shown&) { mouseClick(*btn); });   // a real click: run from Qt's handler
    EXPECT_THROW(dlg->Activate(), std::logic_error);
    EXPECT_FALSE(isShown("Caja"));
}

TEST_F(GuiKit, InitActionRunsOnceWhenTheDialogIsShown)
{
    auto dlg = TDialog::New(pixelBox(0, 0, 100, 150));
    int inits = 0;
    bool visibleAtInit = false;
    // initAction counts its runs and notes whether the box was up at that moment.
    dlg->initAction = [&] {
        ++inits;
        visibleAtInit = isShown("Caja");
    };
    int initsWhenHooked = -1;
    Hook hook([&](Shown& s) {
        // Read in the hook: initAction has run once already when the hook runs.
        initsWhenHooked = inits;
        s.close();
    });
    dlg->Activate();
    EXPECT_EQ(inits, 1);
    EXPECT_TRUE(visibleAtInit);
    EXPECT_EQ(initsWhenHooked, 1);
}

// ---- ribbon buttons ----------------------------------------------------------------

class RibbonButton : public GuiKit {
protected:
    // Each ribbon test gets a white dialog with one button at row 10, col 10, 55 by 13 units,
    // corner radius 20, whose action counts into the fixture's clicks.
    void SetUp() override
    {
        GuiKit::SetUp();
        auto o = pixelBox(0, 0, 100, 200);
        o.back = rgb(255, 255, 255);
        dlg = TDialog::New(o);
        TRBtn::Options b;
        b.row = 10;
        b.col = 10;
        b.w = 55;
        b.h = 13;
        b.radius = 20;
        btn = TRBtn::New(dlg, "&Si", [this] { ++clicks; }, b);
    }
    // A point of the button's face away from its caption and corners.
    RGB face() { return pixelAt(*dlg, btn->x() + btn->w() / 2, btn->y() + 2); }
    DialogP dlg;
    RBtnP btn;
    int clicks = 0;
};

TEST_F(RibbonButton, PaintsItsColoursAndRoundedCorners)
{
    // Three colours as plain numbers: the resting face, the face under the mouse, and the caption
    // text.
    btn->SetColors(128, 255, 16777215);
    EXPECT_EQ(btn->resting(), 128u);
    EXPECT_EQ(btn->over(), 255u);
    EXPECT_EQ(btn->textColour(), 16777215u);
    EXPECT_EQ(btn->radius(), 20);
    // 55 by 13 units become 110 by 26 pixels.
    EXPECT_EQ(btn->w(), 110);
    EXPECT_EQ(btn->h(), 26);
    // face() paints the button and reads its face, here in the resting colour.
    EXPECT_EQ(face(), 128u);
    // The corner is cut: the dialog shows there.
    EXPECT_EQ(pixelAt(*dlg, btn->x(), btn->y()), rgb(255, 255, 255));
    // mouseEnter marks the button hovered and it repaints in the over colour; mouseLeave brings
    // the resting colour back.
    mouseEnter(*btn);
    EXPECT_TRUE(btn->hovered());
    EXPECT_EQ(face(), 255u);
    mouseLeave(*btn);
    EXPECT_FALSE(btn->hovered());
    EXPECT_EQ(face(), 128u);
}

TEST_F(RibbonButton, CachedBrushKeepsTheOldColoursUntilDeleted)
{
    btn->SetColors(128, 255, 0);
    EXPECT_FALSE(btn->hasBrush());   // built by the first paint
    EXPECT_EQ(face(), 128u);
    EXPECT_TRUE(btn->hasBrush());
    // New colours do not replace the brush the paint above built.
    btn->SetColors(2975797, 1173284, 0);
    EXPECT_EQ(face(), 128u);         // still the cached background
    // Only DeleteBrush drops the cached brush; the next paint builds one from the current colours.
    btn->DeleteBrush();
    EXPECT_FALSE(btn->hasBrush());
    EXPECT_EQ(face(), 2975797u);     // rebuilt from the new colours
    EXPECT_TRUE(btn->hasBrush());
}

TEST_F(RibbonButton, DisabledButtonDoesNothingWhenClicked)
{
    btn->Disable();
    EXPECT_FALSE(btn->enabled());
    // Click() and a mouse click are both ignored while the button is disabled.
    btn->Click();
    mouseClick(*btn);
    EXPECT_EQ(clicks, 0);
    // Not under the mouse either: a disabled button keeps its resting face.
    btn->SetColors(8421504, 255, 12632256);
    mouseEnter(*btn);
    EXPECT_EQ(face(), 8421504u);
    mouseLeave(*btn);
    btn->Enable();
    btn->Click();
    mouseClick(*btn);
    // Enabled again, each of the two ways counts once.
    EXPECT_EQ(clicks, 2);
}

TEST_F(RibbonButton, ShowsItsFontAndCaption)
{
    auto font = TFont::New("Arial Black", 0, 13, true);
    btn->SetFont(font);
    EXPECT_EQ(btn->font(), font);
    EXPECT_EQ(btn->font()->face, "Arial Black");
    // caption() gives the text as it was passed, ampersand included.
    EXPECT_EQ(btn->caption(), "&Si");
    // The caption is drawn in the text colour.
    btn->SetColors(rgb(0, 0, 0), rgb(0, 0, 0), rgb(255, 255, 255));
    // A black face both at rest and under the mouse, so the only light pixels are the caption's
    // white.
    int light = 0;
    for (int x = 0; x < btn->w(); ++x)
        for (int y = 0; y < btn->h(); ++y)
            if ((pixelAt(*btn, x, y) & 0xFF) > 200) ++light;
    // More than ten such pixels: the caption is there, in the text colour.
    EXPECT_GT(light, 10);
}

TEST_F(GuiKit, PaintedControlDrawsThroughItsOwnRoutine)
{
    auto dlg = TDialog::New(pixelBox(0, 0, 100, 200));
    // A bare control from make_shared, given its place and its paint routine by MakePainted.
    auto ctl = std::make_shared<TControl>();
    int pw = 0, ph = 0;
    // Place and size in two-pixel units: 5,5 and 30 by 20 become x 10, y 10 and 60 by 40 pixels,
    // the size the painter reports.
    TControl::MakePainted(ctl, dlg, 5, 5, 30, 20, [&](Painter& p) {
        pw = p.width();
        ph = p.height();
        p.fillRect(0, 0, p.width(), p.height(), rgb(1, 2, 3));
        // The quarter of the ellipse from 0 to 90 degrees, in red over the dark fill.
        p.fillPie(0, 0, p.width(), p.height(), 0, 90, rgb(250, 0, 0));
    });
    // Dialog point 12,38 falls inside the control's area, x 10 to 70 and y 10 to 50, so it shows
    // the fill: the routine ran when the dialog was painted.
    EXPECT_EQ(pixelAt(*dlg, 12, 38), rgb(1, 2, 3));
    EXPECT_EQ(pw, 60);
    EXPECT_EQ(ph, 40);
    // The pie's quarter: up and right of the centre.
    EXPECT_EQ(pixelAt(*ctl, 45, 12), rgb(250, 0, 0));
    EXPECT_EQ(pixelAt(*ctl, 15, 30), rgb(1, 2, 3));
    EXPECT_EQ(dlg->controls().size(), 1u);
}

TEST_F(GuiKit, BitmapShowsAnotherPictureAndKeepsItsOwnWhenTheFileCannotBeRead)
{
    const std::string green = file("VERDE.BMP"), red = file("ROJO.BMP");
    // A 4 by 4 picture of one colour.
    writeBmp(green, 4, 4, rgb(30, 160, 90));
    writeBmp(red, 4, 4, rgb(200, 10, 10));
    auto dlg = TDialog::New(pixelBox(0, 0, 100, 200));
    TBitmap::Options o;
    o.row = 5;
    o.col = 5;
    o.w = 20;
    o.h = 20;
    // A file that does not exist: the control is made anyway, with nothing loaded.
    auto missing = TBitmap::New(dlg, file("NADA.BMP"), o);
    EXPECT_FALSE(missing->loaded());
    o.col = 40;
    auto bitmap = TBitmap::New(dlg, green, o);
    ASSERT_TRUE(bitmap->loaded());
    // The 4 by 4 picture fills the control's 40 by 40 pixels, so the middle point 20,20 shows its
    // colour.
    EXPECT_EQ(pixelAt(*bitmap, 20, 20), rgb(30, 160, 90));
    EXPECT_TRUE(bitmap->LoadBitmap(red));
    EXPECT_EQ(pixelAt(*bitmap, 20, 20), rgb(200, 10, 10));
    // A failed load returns false yet leaves loaded() true and the red picture on screen.
    EXPECT_FALSE(bitmap->LoadBitmap(file("NADA.BMP")));
    EXPECT_TRUE(bitmap->loaded());
    EXPECT_EQ(pixelAt(*bitmap, 20, 20), rgb(200, 10, 10)) << "the picture shown stays";
    // The bitmap that started empty can still take a picture later.
    EXPECT_TRUE(missing->LoadBitmap(green));
    EXPECT_TRUE(missing->loaded());
}

// ---- message and wait boxes -----------------------------------------------------------

// Boxes shown without a title, and the toolkit's own texts, speak Spanish.
TEST_F(GuiKit, UntitledBoxesAndTheToolkitsOwnTextsAreSpanish)
{
    std::vector<std::string> titles;
    Hook hook([&](Shown& s) {
        // Each box's title is recorded as shown, before it is answered.
        titles.push_back(s.title);
        // The yes/no boxes, titled "Seleccione", are answered No and the others Aceptar, so each
        // call returns and the next box comes.
        s.press(s.title == "Seleccione" ? "No" : "Aceptar");
    });
    // Called without a title, each kind of box picks its own: Aviso, Error, Alerta, and Seleccione
    // for both yes/no kinds.
    MsgInfo("uno");
    MsgStop("dos");
    MsgAlert("tres");
    MsgYesNo("cuatro");
    MsgNoYes("cinco");
    EXPECT_EQ(titles, (std::vector<std::string>{"Aviso", "Error", "Alerta", "Seleccione", "Seleccione"}));
    // The menu of a text field and the file dialogs, from Qt's translation.
    struct Case { const char* context; const char* english; const char* spanish; };
    // Each case gives a Qt context and its source text; translate() gives the Spanish one, so a
    // Spanish translation is in effect.
    for (auto c : {Case{"QLineEdit", "&Undo", "&Deshacer"}, Case{"QLineEdit", "&Paste", "&Pegar"},
                   Case{"QFileDialog", "&Open", "&Abrir"}, Case{"QPlatformTheme", "Cancel", "Cancelar"}})
        EXPECT_EQ(QCoreApplication::translate(c.context, c.english).toStdString(), c.spanish) << c.english;
}

TEST_F(GuiKit, MessageBoxesShowTitleTextAndIconAndClose)
{
    struct Case {
        void (*box)(const std::string&, const std::string&);
        const char* icon;
    };
    // Each message function with the icon name the hook should report for it.
    for (auto c : {Case{MsgInfo, "information"}, Case{MsgStop, "stop"}, Case{MsgAlert, "warning"}}) {
        Shown seen;
        bool visible = false;
        Hook hook([&](Shown& s) {
            // The Shown is copied out so its fields can be checked after the box has closed.
            seen = s;
            visible = isShown("Alerta");
            s.press("Aceptar");
        });
        // Text first, title second; the backslash in the text is kept as it is.
        c.box("El directorio \\TARVELON no existe.", "Alerta");
        EXPECT_EQ(seen.kind, Shown::MessageBox);
        EXPECT_EQ(seen.title, "Alerta");
        EXPECT_EQ(seen.text, "El directorio \\TARVELON no existe.");
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_GT(seen.width, 0);
        EXPECT_TRUE(visible);
        EXPECT_FALSE(isShown("Alerta"));
    }
}

TEST_F(GuiKit, YesNoBoxesAnswerByTheirButtonsNoWhenClosedAndEnterTakesTheirDefault)
{
    struct Case {
        const char* what;
        std::function<void(Shown&)> answer;
        bool yesNo, noYes;   // the answers of MsgYesNo and of MsgNoYes
    };
    // Each case answers both boxes the same way; only Enter differs, taking each box's default:
    // yes for MsgYesNo, no for MsgNoYes.
    for (const auto& c : {Case{"yes", [](Shown& s) { s.press("S\xED"); }, true, true},
                          Case{"no", [](Shown& s) { s.press("&No"); }, false, false},
                          Case{"close", [](Shown& s) { s.close(); }, false, false},
                          Case{"escape", [](Shown& s) { s.key(K_ESC); }, false, false},
                          Case{"enter", [](Shown& s) { s.key(K_ENTER); }, true, false}}) {
        std::string icon;
        // The same hook serves both calls of a case.
        Hook hook([&](Shown& s) {
            icon = s.icon;
            c.answer(s);
        });
        // Closing the box or pressing Escape counts as No for both kinds.
        EXPECT_EQ(MsgYesNo("\xBF" "Borrar?", "Seleccione"), c.yesNo) << c.what;
        // At this point icon holds the icon of the MsgYesNo box.
        EXPECT_EQ(icon, "question");
        EXPECT_EQ(MsgNoYes("\xBF" "Importar?", "Seleccione"), c.noYes) << c.what;
    }
}

TEST_F(GuiKit, WaitBoxRunsItsActionWhileShown)
{
    Shown seen;
    // The hook only records; the wait box is not closed by it but goes away by itself once its
    // action returns.
    Hook hook([&](Shown& s) { seen = s; });
    bool ran = false, boxUp = false;
    // Text first, title second, then the action, which runs while the box is up.
    MsgRun("Conectando servidor SQL ", "Espere por favor...", [&] {
        ran = true;
        boxUp = isShown("Espere por favor...");
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(boxUp);
    EXPECT_EQ(seen.kind, Shown::WaitBox);
    EXPECT_EQ(seen.title, "Espere por favor...");
    EXPECT_EQ(seen.text, "Conectando servidor SQL ");
    EXPECT_FALSE(isShown("Espere por favor..."));
}

TEST_F(GuiKit, WaitBoxActionFailureComesOutAfterTheBoxClosed)
{
    // Starts true, so a catch block that never runs cannot pass.
    bool upInCatch = true;
    try {
        MsgRun("Optimizando tabla X", "Espere por favor...", [] { throw std::runtime_error("REPAIR"); });
        // Reached only if MsgRun returned instead of throwing.
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "REPAIR");
        // Looked up inside the catch: the box is already gone while the exception is handled.
        upInCatch = isShown("Espere por favor...");
    }
    EXPECT_FALSE(upInCatch);
}

TEST_F(GuiKit, BoxesNestInsideAWaitBox)
{
    std::vector<std::string> seen;
    Hook hook([&](Shown& s) {
        seen.push_back(s.title);
        // Only the message box needs an answer; the wait box ends with its action.
        if (s.kind == Shown::MessageBox) s.press("Aceptar");
    });
    // A message box opened from inside the wait box's action.
    MsgRun("uno", "Espere", [] { MsgInfo("dos", "Aviso"); });
    // The hook runs for both boxes, the outer one first.
    EXPECT_EQ(seen, (std::vector<std::string>{"Espere", "Aviso"}));
}

// ---- windows and menus --------------------------------------------------------------------

class MainWindow : public GuiKit {
protected:
    // Each main-window test gets a window with a menu bar: two submenus with actions, an empty
    // submenu, a Procesos submenu, and an item on the bar itself that ends the window; each action
    // logs a word.
    void SetUp() override
    {
        GuiKit::SetUp();
        auto bar = TMenu::New();
        auto capturas = TMenu::New();
        capturas->Add("&Empresas", [this] { log.push_back("empresas"); });
        capturas->Add("&Administrador", [this] { log.push_back("admin"); });
        bar->AddSub("&Capturas", capturas);
        auto sistemas = TMenu::New();
        // Sistemas has no items at all.
        bar->AddSub("Sis&temas", sistemas);
        auto procesos = TMenu::New();
        procesos->Add("&Optimizar y reparar la base de datos", [this] { log.push_back("reinmenu"); });
        // switchItem is kept so a test can change its prompt later.
        switchItem = procesos->Add("D&esactivar actualizaciones autom\xE1ticas del sistema de n\xF3mina",
                                   [this] { log.push_back("actidesc"); });
        auto off = procesos->Add("Apagado", [this] { log.push_back("apagado"); });
        // A disabled item: choosing it must not run its action.
        off->enabled = false;
        // An item whose action throws, for the failure test.
        procesos->Add("Falla", [] { throw std::runtime_error("menu"); });
        bar->AddSub("&Procesos", procesos);
        bar->Add("&Salir", [this] {
            log.push_back("salir");
            // End asks for the window to close from inside a menu action.
            window->End();
        });
        TWindow::Options o;
        o.caption = "LAUNCHER Tarvelon";
        o.menu = bar;
        window = TWindow::New(o);
    }
    WindowP window;
    MenuItemP switchItem;
    std::vector<std::string> log;
};

TEST_F(MainWindow, MenuShowsItsCaptionsInOrder)
{
    using V = std::vector<std::string>;
    // An empty path lists the bar; a path of one caption lists that submenu, ampersands included.
    EXPECT_EQ(menuCaptions(*window, {}), (V{"&Capturas", "Sis&temas", "&Procesos", "&Salir"}));
    EXPECT_EQ(menuCaptions(*window, {"&Capturas"}), (V{"&Empresas", "&Administrador"}));
    // The empty Sistemas submenu has no captions to list.
    EXPECT_EQ(menuCaptions(*window, {"Sistemas"}), V{});
    EXPECT_EQ(menuCaptions(*window, {"&Procesos"}).at(1),
              "D&esactivar actualizaciones autom\xE1ticas del sistema de n\xF3mina");
    // SetPrompt changes both the item's prompt field and the caption the menu shows.
    switchItem->SetPrompt("Activar actualizaciones autom\xE1ticas del sistema de n\xF3mina");
    EXPECT_EQ(menuCaptions(*window, {"&Procesos"}).at(1),
              "Activar actualizaciones autom\xE1ticas del sistema de n\xF3mina");
    EXPECT_EQ(switchItem->prompt, "Activar actualizaciones autom\xE1ticas del sistema de n\xF3mina");
}

TEST_F(MainWindow, ChoosingItemsRunsTheirActionsAndSalirEndsTheWindow)
{
    int checks = 0;
    // closeCheck counts how often the window asks whether it may close.
    window->closeCheck = [&] {
        ++checks;
        return true;
    };
    bool chosen[4] = {};
    Hook hook([&](Shown& s) {
        ASSERT_EQ(s.kind, Shown::Window);
        // chooseMenu walks the path of captions and returns whether an item's action was run.
        chosen[0] = chooseMenu(*window, {"&Capturas", "&Administrador"});
        // Captions without their ampersand match too.
        chosen[1] = chooseMenu(*window, {"Procesos", "Optimizar y reparar la base de datos"});
        chosen[2] = chooseMenu(*window, {"&Procesos", "Apagado"});      // disabled
        // A missing item: false, and nothing is logged.
        chosen[3] = chooseMenu(*window, {"&Capturas", "&Nada"});
        EXPECT_TRUE(chooseMenu(*window, {"&Salir"}));                  // an item of the bar itself
        EXPECT_TRUE(window->exists());                                 // the close is posted
    });
    window->Activate("NORMAL");
    EXPECT_TRUE(chosen[0]);
    EXPECT_TRUE(chosen[1]);
    EXPECT_FALSE(chosen[2]);
    EXPECT_FALSE(chosen[3]);
    // Only the three enabled items that exist ran, in order.
    EXPECT_EQ(log, (std::vector<std::string>{"admin", "reinmenu", "salir"}));
    // The close posted by Salir asks closeCheck once.
    EXPECT_EQ(checks, 1);
    EXPECT_FALSE(window->exists());
    EXPECT_FALSE(window->visible());
}

TEST_F(MainWindow, CloseCheckIsAskedOnEveryCloseRequest)
{
    int checks = 0;
    bool allow = false;
    // allow starts false, so every request is refused until the hook changes it.
    window->closeCheck = [&] {
        ++checks;
        return allow;
    };
    Hook hook([&](Shown& s) {
        s.close();                         // the close box, refused
        EXPECT_TRUE(window->exists());
        EXPECT_FALSE(window->End());       // refused too: nothing posted
        // processEvents handles anything queued; the window is still up, so nothing was posted.
        processEvents();
        EXPECT_TRUE(window->exists());
        EXPECT_TRUE(window->visible());
        allow = true;
        // The third request is allowed, and End returns true.
        EXPECT_TRUE(window->End());
    });
    window->Activate("NORMAL");
    // Close box, refused End, allowed End: three questions.
    EXPECT_EQ(checks, 3);
    EXPECT_FALSE(window->exists());
}

TEST_F(MainWindow, MenuActionFailureClosesTheWindowAndLeavesActivate)
{
    // A throwing action chosen from the menu ends Activate with its exception, the window closed.
    Hook hook([&](Shown&) { chooseMenu(*window, {"&Procesos", "Falla"}); });
    EXPECT_THROW(window->Activate("NORMAL"), std::runtime_error);
    EXPECT_FALSE(window->exists());
}

TEST_F(MainWindow, InitActionRunsOnceAfterTheWindowIsShown)
{
    int inits = 0;
    bool visibleAtInit = false;
    window->initAction = [&] {
        ++inits;
        visibleAtInit = window->visible();
        MsgRun("Buscando actualizaciones", "Espere", [] {});   // boxes may open from it
    };
    int initsWhenHooked = -1;
    Hook hook([&](Shown& s) {
        // The wait box opened by initAction reaches the hook too; it is left alone and only the
        // window is closed.
        if (s.kind != Shown::Window) return;
        initsWhenHooked = inits;
        s.close();
    });
    // MAXIMIZED shows the same single run of initAction.
    window->Activate("MAXIMIZED");
    EXPECT_EQ(inits, 1);
    EXPECT_TRUE(visibleAtInit);
    EXPECT_EQ(initsWhenHooked, 1);
}

TEST_F(MainWindow, NormalSizeComesFromRowsAndColumns)
{
    TWindow::Options o;
    o.caption = "Normal";
    // The same corners as the dialog case in text rows and columns, 1,5,20,70, give the same 514
    // by 287, so windows and dialogs are measured alike.
    o.top = 1;
    o.left = 5;
    o.bottom = 20;
    o.right = 70;
    auto w = TWindow::New(o);
    int width = 0, height = 0;
    Hook hook([&](Shown& s) {
        width = s.width;
        height = s.height;
        s.close();
    });
    w->Activate("NORMAL");
    EXPECT_EQ(width, 514);
    EXPECT_EQ(height, 287);
}

TEST_F(MainWindow, PaintActionCoversTheClientAreaAndShowsThroughTheIconGroup)
{
    const std::string bmp = file("TARVELON.BMP");
    writeBmp(bmp, 8, 6, rgb(30, 160, 90));
    // TPicture::Load reads a BMP into a picture of its pixel size; a missing file gives a picture
    // that is not valid rather than a null pointer.
    auto picture = TPicture::Load(bmp);
    ASSERT_TRUE(picture->valid());
    EXPECT_EQ(picture->width(), 8);
    EXPECT_EQ(picture->height(), 6);
    EXPECT_FALSE(TPicture::Load(file("NADA.BMP"))->valid());

    TIconGroup::Options go;
    // An empty icon group set as the window's control, over which the paint shows.
    auto group = TIconGroup::New(window, go);
    window->SetControl(group);
    int pw = 0, ph = 0;
    // Draws the picture stretched over the painter's whole area.
    window->paintAction = [&](Painter& p) {
        pw = p.width();
        ph = p.height();
        p.drawPicture(*picture, 0, 0, p.width(), p.height());
    };
    RGB lowCorner = 0;
    Hook hook([&](Shown& s) {
        // An empty place of the desktop shows the stretched picture.
        lowCorner = pixelAt(*window, window->width() - 20, window->height() - 20);
        // renderToImage writes the window to a PNG file and returns whether it did.
        EXPECT_TRUE(renderToImage(*window, file("window.png")));
        s.close();
    });
    window->Activate("NORMAL");
    // The painter's size equals the client area.
    EXPECT_EQ(pw, window->clientWidth());
    EXPECT_EQ(ph, window->clientHeight());
    // Full width but less height: the menu bar takes some, under 60 pixels.
    EXPECT_EQ(pw, window->width());
    EXPECT_LT(ph, window->height());   // the menu bar is above the client area
    EXPECT_GT(ph, window->height() - 60);
    // The low corner, 20 pixels in from the bottom right, shows the picture's green through the
    // empty group.
    EXPECT_EQ(lowCorner, rgb(30, 160, 90));
    EXPECT_TRUE(fs::file_size(file("window.png")) > 0);
}

// ---- icon group ----------------------------------------------------------------------------

class Desktop : public MainWindow {
protected:
    // Each desktop test adds a red 32x32 icon file and an icon group on the window with three
    // entries sharing that icon; each entry logs its own caption.
    void SetUp() override
    {
        MainWindow::SetUp();
        writeIco(file("CONT.ICO"), rgb(200, 30, 30));
        auto icon = TIcon::Load(file("CONT.ICO"));
        TIconGroup::Options go;
        // Height -8: negative heights are pixels, as the font test below shows.
        go.font = TFont::New("MS Sans Serif", 0, -8, true);
        group = TIconGroup::New(window, go);
        for (const char* name : {"Contabilidad 7.32", "Descargas XML Analitica", "N\xF3mina 6.32.5"}) {
            std::string n = name;
            // n is captured by value, since it goes out of scope at the end of each turn.
            group->Add(icon, n, [this, n] { log.push_back(n); });
        }
        window->SetControl(group);
    }
    std::shared_ptr<TIconGroup> group;
};

TEST_F(Desktop, IconsLoadFromIcoFiles)
{
    auto icon = TIcon::Load(file("CONT.ICO"));
    EXPECT_TRUE(icon->valid());
    // The icon keeps the path it was loaded from.
    EXPECT_EQ(icon->file, file("CONT.ICO"));
    EXPECT_FALSE(TIcon::Load(file("NADA.ICO"))->valid());
    writeFile(file("MALO.ICO"), "not an icon at all");
    // A file that is not an icon gives an icon that is not valid, not an exception.
    EXPECT_FALSE(TIcon::Load(file("MALO.ICO"))->valid());
    // The icons are drawn on the desktop: a line across their middle meets the
    // red of the two entries that are not selected, 32 pixels each.
    int red = 0;
    Hook hook([&](Shown& s) {
        for (int x = 0; x < group->w(); ++x)
            if (pixelAt(*group, x, 20) == rgb(200, 30, 30)) ++red;
        s.close();
    });
    window->Activate("NORMAL");
    EXPECT_EQ(red, 64);
}

TEST_F(Desktop, KeysMoveTheFocusAndEnterRunsTheFocusedEntry)
{
    // Entries are counted and numbered from 1.
    EXPECT_EQ(group->count(), 3);
    EXPECT_EQ(group->caption(3), "N\xF3mina 6.32.5");
    std::vector<int> focus;
    Hook hook([&](Shown& s) {
        // focused() starts at 1, the first entry.
        focus.push_back(group->focused());
        // Right twice to 3, Home to 1, End to 3, Left to 2.
        for (int k : std::vector<int>{K_RIGHT, K_RIGHT, K_HOME, K_END, K_LEFT}) {
            s.key(k);
            focus.push_back(group->focused());
        }
        // Enter runs entry 2, the one focused.
        s.key(K_ENTER);
        s.close();
    });
    window->Activate("NORMAL");
    EXPECT_EQ(focus, (std::vector<int>{1, 2, 3, 1, 3, 2}));
    EXPECT_EQ(log, std::vector<std::string>{"Descargas XML Analitica"});
    // Run(n) runs an entry's action directly, without keys.
    group->Run(1);
    EXPECT_EQ(log.back(), "Contabilidad 7.32");
}

TEST_F(Desktop, F2EditsTheCaptionOnlyWhenEditable)
{
    struct Case {
        bool editable;
        const char* caption;
    };
    for (auto c : {Case{false, "Descargas XML Analitica"}, Case{true, "Xy"}}) {
        log.clear();
        SetUp();   // a fresh window for each case
        // SetEditable decides whether F2 starts editing the caption.
        group->SetEditable(c.editable);
        std::string edited;
        Hook hook([&](Shown& s) {
            // Right to entry 2, F2, then "Xy" and Enter.
            s.key(K_RIGHT);
            s.key(K_F2);
            for (int k : std::vector<int>{int('X'), int('y'), K_ENTER}) s.key(k);
            // processEvents handles the events the keys queued before the caption is read.
            processEvents();
            edited = group->caption(2);
            s.close();
        });
        window->Activate("NORMAL");
        EXPECT_EQ(edited, c.caption) << c.editable;
        // The edited caption still holds after the window has closed.
        EXPECT_EQ(group->caption(2), c.caption) << c.editable;
        // The Enter that ended the editing ran nothing; without editing it ran the entry.
        EXPECT_EQ(log.size(), c.editable ? 0u : 1u);
    }
}

// ---- status bar ----------------------------------------------------------------------------

TEST_F(MainWindow, StatusBarShowsTextClockDateAndKeyboard)
{
    TMsgBar::Options o;
    auto bar = TMsgBar::New(window, "ESCRITORIO DE TARVELON", o);
    std::weak_ptr<TMsgBar> weak = bar;
    // After the local pointer is dropped the weak pointer still locks, so the window holds its
    // bar.
    bar.reset();   // the window keeps its status bar
    bar = weak.lock();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->text(), "ESCRITORIO DE TARVELON");
    // clockText is HH:MM:SS: eight characters, digits at 0, 1, 3, 4, 6 and 7, colons at 2 and 5.
    const std::string clock = bar->clockText();
    ASSERT_EQ(clock.size(), 8u) << clock;
    // Cast to unsigned char first, since isdigit takes only unsigned char values or EOF.
    for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u}) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(clock[i]))) << clock;
    EXPECT_EQ(clock[2], ':');
    EXPECT_EQ(clock[5], ':');
    EXPECT_LT(std::stoi(clock.substr(0, 2)), 24);
    EXPECT_LT(std::stoi(clock.substr(3, 2)), 60);
    // Today's local date as dd/mm/yyyy, the form dateText must give.
    auto today = [] {
        char buf[16];
        std::time_t t = std::time(nullptr);
        std::strftime(buf, sizeof buf, "%d/%m/%Y", std::localtime(&t));
        return std::string(buf);
    };
    const std::string before = today(), shown = bar->dateText(), afterwards = today();
    EXPECT_TRUE(shown == before || shown == afterwards) << shown;   // midnight may pass in between
    // keyboardText shows INS in insert mode.
    EXPECT_NE(bar->keyboardText().find("INS"), std::string::npos);
    std::string typed;
    int barY = 0, barBottom = 0;
    RGB onBar = 0, aboveBar = 0;
    // Green over the whole client area, so any other colour on the bar comes from the bar itself.
    window->paintAction = [](Painter& p) { p.fillRect(0, 0, p.width(), p.height(), rgb(0, 128, 0)); };
    Hook hook([&](Shown& s) {
        s.key(22);   // Insert: overwrite mode
        typed = bar->keyboardText();
        barY = bar->y();
        barBottom = bar->y() + bar->h();
        // The bar is opaque over the window's background.
        onBar = pixelAt(*window, 2, window->height() - 2);
        // Four pixels above the bar the green shows.
        aboveBar = pixelAt(*window, 2, barY - 4);
        s.close();
    });
    window->Activate("NORMAL");
    EXPECT_NE(onBar, rgb(0, 128, 0));
    EXPECT_EQ(aboveBar, rgb(0, 128, 0));
    // In overwrite mode INS is gone from the keyboard text.
    EXPECT_EQ(typed.find("INS"), std::string::npos);
    // The bar sits at the bottom of the window.
    EXPECT_GT(barY, window->height() / 2);
    EXPECT_EQ(barBottom, window->height());
}

TEST_F(GuiKit, PushButtonsClickByCaptionMouseAndAltKeyOnceEach)
{
    auto dlg = TDialog::New(pixelBox(0, 0, 350, 450));
    std::vector<std::string> pressed;
    TGroup::Options g;
    g.top = 20;
    g.left = 5;
    g.bottom = 80;
    g.right = 220;
    // TGroup takes corners, not a size: 20,5,80,220 give x 10, y 40, width (220-5)*2 = 430 and
    // height (80-20)*2 = 120.
    auto frame = TGroup::New(dlg, "", g);
    TButton::Options b;
    b.row = 130;
    b.col = 5;
    b.w = 80;
    b.h = 11;
    // Buttons take row, col, w and h in units: 130, 5, 80, 11 become y 260, x 10 and 160 by 22.
    auto salir = TButton::New(dlg, "&Salir y no enviar", [&] { pressed.push_back("salir"); }, b);
    b.row = 90;
    b.col = 174;
    b.w = 46;
    b.h = 10;
    auto ver = TButton::New(dlg, "&Ver informe", [&] { pressed.push_back("ver"); }, b);
    Hook hook([&](Shown& s) {
        // Four presses: by caption, with Alt+v, with a mouse click, then Alt+s for the other
        // button.
        s.press("&Ver informe");
        s.key(K_ALT | 'v');
        mouseClick(*ver);
        s.key(K_ALT | 's');
        s.close();
    });
    dlg->Activate();
    // Each way presses its button once, in order.
    EXPECT_EQ(pressed, (std::vector<std::string>{"ver", "ver", "ver", "salir"}));
    // Placed in control units of two pixels.
    EXPECT_EQ(salir->x(), 10);
    EXPECT_EQ(salir->y(), 260);
    EXPECT_EQ(salir->w(), 160);
    EXPECT_EQ(salir->h(), 22);
    EXPECT_EQ(frame->x(), 10);
    EXPECT_EQ(frame->y(), 40);
    EXPECT_EQ(frame->w(), 430);
    EXPECT_EQ(frame->h(), 120);
    EXPECT_EQ(frame->label(), "");
    EXPECT_EQ(ver->caption(), "&Ver informe");
}

// Encrypt keeps the length and Decrypt with the same key restores each input, empty, repeated and
// control bytes included.
TEST(KeyedScrambler, GivesTheTextBackOnlyWithItsKey)
{
    const std::string key = "#Tarvelon25";
    // The fourth text is seven bytes given by count, so its embedded zero byte is kept.
    for (const std::string& text : {std::string(), std::string("Clave-2026"), std::string("aaaaaaaaaaaaaaaaaaaaaaaa"),
                                   std::string("\x00\xff\x1a\r\n \xf1", 7)}) {
        const std::string scrambled = Encrypt(text, key);
        EXPECT_EQ(scrambled.size(), text.size());
        EXPECT_EQ(Decrypt(scrambled, key), text);
        // Texts of three bytes or fewer are only checked to come back.
        if (text.size() > 3) {
            EXPECT_NE(scrambled, text);
            // A key that differs in its last character does not give the text back.
            EXPECT_NE(Decrypt(scrambled, "#Tarvelon26"), text) << "another key gives another text";
        }
    }
    // Equal letters do not give equal bytes.
    const std::string same = Encrypt("aaaaaaaaaaaaaaaaaaaaaaaa", key);
    // The key is eleven characters, so the two substrings lie one key length apart: a scrambling
    // that only repeated the key over the text would make them equal.
    EXPECT_NE(same.substr(0, 11), same.substr(11, 11));
}

// NetErr(bool) sets a flag that NetErr() reads back.
TEST(KitHelpers, NetErrFlagAndTimeFromStart)
{
    NetErr(true);
    EXPECT_TRUE(NetErr());
    NetErr(false);
    EXPECT_FALSE(NetErr());
    const std::string t = TimeFromStart();
    int h = -1, m = -1, s = -1;
    char tail[8] = {};
    // %1s would take any non-space character after "secs" and make the count 4; 3 means only white
    // space follows.
    EXPECT_EQ(std::sscanf(t.c_str(), "%d hours %d mins %d secs%1s", &h, &m, &s, tail), 3) << t;
    // The text ends in a space.
    EXPECT_EQ(t.back(), ' ');
    // The test process started moments ago, so no whole hour has passed.
    EXPECT_EQ(h, 0);
}

TEST_F(GuiKit, DrawingObjectsAndWindowsTakeTheirOwnShareOfTheResources)
{
    // Each kind out of a quota of 10,000 objects: 100 more take one percent.
    struct Case { const char* what; int kind; std::function<std::shared_ptr<void>()> make; };
    // Kind 1 counts drawing objects and kind 2 windows; 3 - kind picks the other of the two.
    const Case cases[] = {
        {"fonts", 1, [] { return TFont::New("Arial", 0, -12); }},
        {"pens", 1, [] { return TPen::New(0, 1, 0); }},
        {"brushes", 1, [] { return TBrush::New(255); }},
        {"pictures", 1, [] { return TPicture::FromBytes(""); }},
        {"dialogs", 2, [] { return TDialog::New(pixelBox(0, 0, 100, 100)); }},
    };
    for (const Case& c : cases) {
        const int before = GetFreeSystemResources(c.kind);
        const int otherBefore = GetFreeSystemResources(3 - c.kind);
        std::vector<std::shared_ptr<void>> held;
        // The objects are held so none is freed before the count is read.
        for (int i = 0; i < 100; ++i) held.push_back(c.make());
        const int during = GetFreeSystemResources(c.kind);
        if (c.kind == 1) {
            // 100 out of 10,000 is one percent.
            EXPECT_EQ(before - during, 1) << c.what;
        } else {
            // A dialog may take more than one window, so only a drop of at least one is required.
            EXPECT_GE(before - during, 1) << c.what << ": a dialog is one window or more";
        }
        EXPECT_EQ(GetFreeSystemResources(3 - c.kind), otherBefore) << c.what << ": the other kind untouched";
        // Clearing the vector frees them; for drawing objects the share comes back in full.
        held.clear();
        if (c.kind == 1) {
            EXPECT_EQ(GetFreeSystemResources(c.kind), before) << c.what << ": given back";
        }
    }
    // Kind 0 gives a percentage from 0 to 100.
    EXPECT_GE(GetFreeSystemResources(0), 0);
    EXPECT_LE(GetFreeSystemResources(0), 100);
}

TEST_F(GuiKit, NegativeFontHeightsArePixelsAndSaysWithoutASizeFitTheirText)
{
    auto dlg = TDialog::New(pixelBox(0, 0, 260, 700));
    // A say with no w or h, sized by its font; the height is passed to TFont as given.
    auto sized = [&](const std::string& face, int height) {
        TSay::Options o;
        o.row = 10;
        o.col = 10;
        o.font = TFont::New(face, 0, height);
        return TSay::New(dlg, "Realizando copia de ", o);
    };
    auto big = sized("Lucida Console", -30);
    auto small = sized("Lucida Console", -15);
    // -30 gives text at least 30 and at most 45 pixels high, so the value counts pixels.
    EXPECT_GE(big->h(), 30);
    EXPECT_LE(big->h(), 45) << "30 pixels, not 30 points";
    // The width follows the text instead of a set size.
    EXPECT_LT(big->w(), 700 - 270) << "fits the backup window beside its wheel";
    EXPECT_LT(small->h(), big->h());
    // col and row 10 become 20 in two-pixel units.
    EXPECT_EQ(big->x(), 20);
    EXPECT_EQ(big->y(), 20);
    // The raster face's smallest size stands for smaller requests.
    EXPECT_EQ(sized("MS Sans Serif", -8)->h(), sized("MS Sans Serif", -11)->h());
}

TEST_F(GuiKit, ABrowseShowsWhatItsColumnActionGivesForEachRowPassesKeysFirstAndGoesHomeAndToItsEnd)
{
    std::vector<std::pair<std::string, std::string>> rows = {{"0001", "UNA"}, {"0002", "DOS"}, {"0003", "TRES"}};
    auto dlg = TDialog::New(pixelBox(0, 0, 550, 890));
    TBrowse::Options o;
    o.row = 5;
    o.col = 5;
    o.w = 340;
    o.h = 265;
    // Two columns, each a header and a width.
    o.columns = {{"N\xFAmero", 58}, {"Nombre", 100}};
    std::shared_ptr<TBrowse> browse;
    // The column action picks its row through browse->nAt(), so cellText can give the right text
    // only if nAt() reports that row while the action runs; rows count from 1, hence the -1.
    browse = TBrowse::New(
        dlg, o,
        [&](int column) {
            const auto& r = rows[std::size_t(browse->nAt() - 1)];
            return column == 1 ? r.first : r.second;
        },
        int(rows.size()));
    std::vector<std::string> keys;
    // keyDown records each key with the row current when it arrives.
    browse->keyDown = [&](int k) { keys.push_back(std::to_string(k) + "@" + std::to_string(browse->nAt())); };
    EXPECT_EQ(browse->headers(), (std::vector<std::string>{"N\xFAmero", "Nombre"}));
    // cellText takes the row, then the column, both from 1.
    EXPECT_EQ(browse->cellText(2, 2), "DOS");
    EXPECT_EQ(browse->cellText(3, 1), "0003");
    EXPECT_EQ(browse->nAt(), 1) << "on its first row";
    EXPECT_EQ(browse->x(), 10);
    // Two-pixel units: col 5 and w 340 give x 10 and width 680.
    EXPECT_EQ(browse->w(), 680);
    Hook hook([&](Shown& s) {
        browse->SetFocus();
        s.key(K_DOWN);      // the key reaches the handler first, then moves the list
        s.key(K_ENTER);
        // Select moves to row 3 from the program, not by a key.
        browse->Select(3);
        s.key(K_ENTER);
        s.key(K_HOME);      // Home and End: the first and the last row
        s.key(K_END);
        s.key(K_ENTER);
        s.close();
    });
    dlg->Activate();
    // Each key is logged before it moves the list: Down at row 1, Enter (13) at 2, Enter at 3,
    // Home at 3, End at 1, Enter at 3.
    EXPECT_EQ(keys, (std::vector<std::string>{std::to_string(K_DOWN) + "@1", "13@2", "13@3",
                                              std::to_string(K_HOME) + "@3", std::to_string(K_END) + "@1", "13@3"}));
    // New rows: read again, on the first row.
    rows = {{"0009", "NUEVA"}};
    // SetRows takes a new count and goes back to the first row.
    browse->SetRows(1);
    EXPECT_EQ(browse->rows(), 1);
    EXPECT_EQ(browse->nAt(), 1);
    EXPECT_EQ(browse->cellText(1, 2), "NUEVA");
    rows.clear();
    // With no rows nAt() is 0 and every cell is empty.
    browse->SetRows(0);
    EXPECT_EQ(browse->nAt(), 0);
    EXPECT_EQ(browse->cellText(1, 1), "");
}

TEST_F(GuiKit, AnAreaBrowseShowsTheVisibleRecordsInOrderAndMovesWithTheArea)
{
    const std::string table = file("CLIE.DBF");
    // Four fields: a key of 4 characters, a number of 8 with 2 decimals, a date and a logical.
    ASSERT_TRUE(rt::dbCreate(table, {{"CLAVE", 'C', 4, 0}, {"SALDO", 'N', 8, 2}, {"ALTA", 'D', 8, 0}, {"ACTIVO", 'L', 1, 0}}));
    // An empty index file is written first, then opened with the table keyed on CLAVE.
    writeFile(file("CLIE.IND"), "");
    ASSERT_TRUE(rt::dbUseArea(true, table, "CLIE", false, {{file("CLIE.IND"), "CLAVE"}}));
    const int area = rt::dbSelect();
    // Appended out of order: records 1 to 4 hold 0030, 0010, 0020, 0040, while the index orders
    // them 0010, 0020, 0030, 0040.
    for (const char* key : {"0030", "0010", "0020", "0040"}) {
        ASSERT_TRUE(rt::dbAppend());
        rt::dbReplace("CLAVE", rt::Value(std::string(key)));
        rt::dbReplace("SALDO", rt::Value(12.5));
        rt::dbReplace("ALTA", rt::Value::date(rt::jdnFromYmd(2026, 12, 15)));
        // Only 0010 has '1' as its third character, so it alone is active.
        rt::dbReplace("ACTIVO", rt::Value(key[2] == '1'));
    }
    // The setting is saved here and put back at the end of the test.
    const bool hidden = rt::runSettings().deletedHidden;
    rt::runSettings().deletedHidden = true;
    rt::dbGoto(4);   // "0040" deleted: hidden
    rt::dbDelete();
    // Seeking 0020 leaves the area on record 3, second in key order.
    rt::dbSeek(rt::Value(std::string("0020")));
    rt::dbSelectArea(0);   // another area current: the browse keeps to its own

    auto dlg = TDialog::New(pixelBox(0, 0, 300, 500));
    TBrowse::Options o;
    o.w = 300;
    o.h = 100;
    o.columns = {{"Clave", 120}};
    auto browse = TBrowse::NewOnArea(dlg, o, area);
    // The first header is the one given; the other fields follow under their own names.
    EXPECT_EQ(browse->headers(), (std::vector<std::string>{"Clave", "SALDO", "ALTA", "ACTIVO"}));
    // Three rows: the deleted record is hidden.
    ASSERT_EQ(browse->rows(), 3);
    EXPECT_EQ(browse->cellText(1, 1), "0010");
    EXPECT_EQ(browse->cellText(3, 1), "0030");
    // SALDO is formatted to its width of 8 with 2 decimals.
    EXPECT_EQ(browse->cellText(1, 2), "   12.50");
    EXPECT_EQ(browse->cellText(1, 3), rt::DTOC(rt::jdnFromYmd(2026, 12, 15)));
    EXPECT_EQ(browse->cellText(1, 4), ".T.");
    EXPECT_EQ(browse->cellText(2, 4), ".F.");
    EXPECT_EQ(browse->nAt(), 2) << "on the area's record";
    EXPECT_NE(rt::dbSelect(), area);

    // Row 3 is 0030, record 1.
    browse->Select(3);   // the list moves the area
    rt::dbSelectArea(area);
    EXPECT_EQ(rt::dbRecNo(), 1);
    // GoTop goes to 0010, record 2; Refresh brings the list to row 1.
    rt::dbGoTop();       // and the area moves the list
    browse->Refresh();
    EXPECT_EQ(browse->nAt(), 1);
    EXPECT_EQ(rt::dbRecNo(), 2) << "reading the cells leaves the record where it was";
    rt::dbGoBottom();
    // Skipping past the last record reaches the end of the file.
    rt::dbSkip(1);
    browse->Refresh();
    EXPECT_TRUE(rt::dbEof()) << "at the end nothing is highlighted and the area stays there";
    rt::dbCloseArea();
    rt::runSettings().deletedHidden = hidden;
}

TEST_F(GuiKit, APasswordGetShowsBulletsAndGivesTheTextTyped)
{
    auto dlg = TDialog::New(pixelBox(0, 0, 200, 400));
    TGet::Options g;
    g.w = 40;
    g.h = 10;
    // Five spaces: a get of five places.
    auto plain = TGet::New(dlg, "     ", g);
    g.row = 20;
    // g keeps its w and h; only row and password change for the second get.
    g.password = true;
    auto secret = TGet::New(dlg, "     ", g);
    Hook hook([&](Shown& s) {
        secret->SetFocus();
        // Keys sent as chars; the space is typed like any letter, and the fifth place keeps its
        // space.
        for (char c : std::string("a B1")) s.key(c);
        s.close();
    });
    dlg->Activate();
    EXPECT_FALSE(plain->masked());
    EXPECT_TRUE(secret->masked());
    EXPECT_EQ(secret->text(), "a B1 ");
}

TEST_F(GuiKit, RadioMenusFolderChangesAndAGetsValidRule)
{
    auto dlg = TDialog::New(pixelBox(0, 0, 400, 600));
    TRadMenu::Options ro;
    ro.row = 5;
    ro.col = 5;
    ro.w = 100;
    ro.h = 30;
    // Three options with the second marked at first; nOption counts from 1.
    auto radio = TRadMenu::New(dlg, {"Todas", "Especificar", "Ninguna"}, 2, ro);
    std::vector<int> clicks;
    // change runs after a user's choice and records the option then marked.
    radio->change = [&] { clicks.push_back(radio->nOption()); };
    TFolder::Options fo;
    fo.row = 40;
    fo.col = 5;
    fo.w = 200;
    fo.h = 100;
    // A folder of three pages; change records the page reached.
    auto folder = TFolder::New(dlg, {"Uno", "Dos", "Tres"}, fo);
    std::vector<int> pages;
    folder->change = [&] { pages.push_back(folder->nOption()); };
    TGet::Options g;
    g.row = 150;
    g.col = 5;
    g.w = 40;
    g.h = 10;
    // A digits-only picture of six places.
    g.picture = "999999";
    auto from = TGet::New(dlg, "1", g);
    g.row = 165;
    auto to = TGet::New(dlg, "9", g);
    // Each refuses a range whose start lies above its end; the focus stays.
    int judged = 0;
    // One rule for both gets: from must not exceed to; judged counts each time it is asked.
    auto rule = [&] { ++judged; return from->value() <= to->value(); };
    from->valid = rule;
    to->valid = rule;
    std::vector<std::string> steps;
    Hook hook([&](Shown& s) {
        EXPECT_EQ(radio->nOption(), 2);
        EXPECT_EQ(radio->items(), (std::vector<std::string>{"Todas", "Especificar", "Ninguna"}));
        radio->SetOption(3);            // the program marks: no change action
        radio->Select(1);               // the user clicks
        radio->Disable();
        radio->Select(2);               // disabled: nothing
        radio->Enable();
        // SetOption(0) leaves no option marked.
        radio->SetOption(0);            // none marked
        steps.push_back("radio " + std::to_string(radio->nOption()));
        folder->SetOption(3);           // the program or a tab: the change action both times
        folder->SetOption(3);           // the page shown already: no change
        folder->SetOption(1);

        from->SetFocus();
        s.key('5');                     // "15" above "9": refused on the way out
        // Tab asks from's valid; it refuses, so from keeps the focus.
        s.key(K_TAB);
        steps.push_back(std::string("from keeps it ") + (from->hasFocus() ? "yes" : "no"));
        // SetText puts 5 in from; the next Tab is allowed and to gets the focus.
        from->SetText("5");
        s.key(K_TAB);
        steps.push_back(std::string("to has it ") + (to->hasFocus() ? "yes" : "no"));
        s.close();
    });
    dlg->Activate();
    // Only the user's Select(1) ran change.
    EXPECT_EQ(clicks, (std::vector<int>{1}));
    EXPECT_EQ(pages, (std::vector<int>{3, 1}));
    EXPECT_EQ(steps, (std::vector<std::string>{"radio 0", "from keeps it yes", "to has it yes"}));
    EXPECT_EQ(judged, 2) << "the get handed the focus back is not judged itself";
}

TEST_F(GuiKit, FoldersListsDigitGetsFocusReportsAndTheFileChooser)
{
    auto dlg = TDialog::New(pixelBox(0, 0, 400, 600));
    TFolder::Options fo;
    fo.row = 5;
    fo.col = 5;
    fo.w = 280;
    fo.h = 180;
    auto folder = TFolder::New(dlg, {"&Datos", "&Fiscales"}, fo);
    // aDialogs holds one page per prompt; controls are placed on a page, not on the folder.
    ASSERT_EQ(folder->aDialogs.size(), 2u);
    TGet::Options g;
    g.row = 5;
    g.col = 5;
    g.w = 40;
    g.h = 10;
    g.picture = "####";
    // Picture "####" takes digits only, and "7" starts the text.
    auto number = TGet::New(folder->aDialogs[0], "7", g);
    g.picture.clear();
    g.row = 20;
    auto name = TGet::New(folder->aDialogs[0], std::string(10, ' '), g);
    g.row = 35;
    // readOnly on the third get: its text does not change.
    g.readOnly = true;
    auto fixed = TGet::New(folder->aDialogs[0], "FIJO", g);
    std::vector<std::string> focus;
    number->gotFocus = [&] { focus.push_back("in:number"); };
    number->lostFocus = [&] { focus.push_back("out:number"); };
    name->gotFocus = [&] { focus.push_back("in:name"); };
    TComboBox::Options co;
    co.row = 5;
    co.col = 5;
    co.w = 100;
    co.h = 60;
    // Position 9 lies outside the three entries.
    auto risk = TComboBox::New(folder->aDialogs[1], {"Clase I", "Clase II", "Clase III"}, 9, co);
    int changes = 0;
    risk->change = [&] { ++changes; };
    EXPECT_EQ(risk->position(), 0) << "a position outside the entries shows none";
    EXPECT_EQ(risk->text(), "");
    Hook hook([&](Shown& s) {
        number->SetFocus();
        s.key('1');
        s.key(K_TAB);   // real focus changes: out of the number, into the name
        // Page 2 holds the combo box.
        folder->SetOption(2);
        // Select picks the second entry and runs change once.
        risk->Select(2);
        s.close();
    });
    dlg->Activate();
    EXPECT_EQ(number->text(), "71") << "digits only, typed at the end";
    EXPECT_EQ(number->value(), 71);
    EXPECT_EQ(fixed->text(), "FIJO");
    // The focus events in the order they happened.
    EXPECT_EQ(focus, (std::vector<std::string>{"in:number", "out:number", "in:name"}));
    EXPECT_EQ(folder->nOption(), 2);
    EXPECT_EQ(folder->prompts(), (std::vector<std::string>{"&Datos", "&Fiscales"}));
    EXPECT_EQ(risk->position(), 2);
    EXPECT_EQ(risk->text(), "Clase II");
    EXPECT_EQ(changes, 1);

    // A FileChooser that records what it was asked and always answers one path, so no file dialog
    // opens.
    struct Fake : FileChooser {
        std::string asked;
        std::string open(const std::string& mask, const std::string& title, const std::string& folder) override
        {
            asked = mask + "|" + title + "|" + folder;
            return "/tmp/elegido.cer";
        }
    };
    auto fake = std::make_shared<Fake>();
    // setFileChooser returns the chooser in use before, which is put back at the end.
    auto old = setFileChooser(fake);
    // cGetFile passes mask, title and folder to the chooser as given and returns its answer.
    EXPECT_EQ(cGetFile("Certificados (*.cer)|*.cer", "Seleccione", "/tmp"), "/tmp/elegido.cer");
    EXPECT_EQ(fake->asked, "Certificados (*.cer)|*.cer|Seleccione|/tmp");
    setFileChooser(old);
}
