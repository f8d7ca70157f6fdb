// The progress wheel drawn headless: its ring geometry, what it paints at a
// given position, its colours, the control in a dialog that starts later,
// and the spinning mode.
#include "launcher/helpers/metrcirc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/guikit/testing.h"
#include "platform/runtime/error.h"

// Fontconfig keeps a few bytes of its cache for good when the first font is
// matched; the leak checker of the sanitizer build is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace fs = std::filesystem;
using gui::rgb;

namespace {

// Colours as single numbers, the form the constructor takes; pixels read back are compared with
// them. DONE is built with rgb().
constexpr gui::RGB DISC = 12632256, REMAIN = 255, DONE = rgb(0, 0, 200), TEXT = 16777215;
constexpr double PI = 3.14159265358979323846;

// Dialog options whose bottom and right take the wanted height and width.
gui::TDialog::Options box(int height, int width)
{
    gui::TDialog::Options o;
    o.title = "Copia";
    o.bottom = height;
    o.right = width;
    return o;
}

// Installs a show hook for one scope and puts the previous one back when the scope ends.
struct Hook {
    explicit Hook(gui::ShowHook h) : old(gui::setShowHook(std::move(h))) {}
    ~Hook() { gui::setShowHook(old); }
    gui::ShowHook old;
};

class Wheel : public ::testing::Test {
protected:
    void SetUp() override
    {
        gui::init();
        gui::TWindow::Options o;
        o.caption = "Ventana";
        o.top = 0, o.left = 0, o.bottom = 30, o.right = 60;   // 474 x 453 pixels
        window = gui::TWindow::New(o);
    }

    // A wheel on the (existing, not shown) window, at 10,10.
    ProgressWheelP make(int size = 100, double innerDia = 0.625, bool hide = false, const rt::Value& prompt = {})
    {
        // The true after the size places the wheel in pixels, and the three colours are passed as
        // numbers. innerDia is the ring's hole, as a fraction or in pixels.
        return TProgressWheel::New(10, 10, rt::Value::object(window), 0, size, size, true, false, nullptr, prompt,
                                   hide, rt::Value(double(DISC)), rt::Value(double(REMAIN)),
                                   rt::Value(double(DONE)), TEXT, 0, 0, innerDia);
    }

    // The pixel on the ring's mid-radius at degrees clockwise from twelve o'clock.
    static gui::RGB ringAt(TProgressWheel& w, double degrees)
    {
        // The centre comes from the outer ellipse; the radius is halfway between the outer and
        // inner radii. For the default wheel, cx = 1 + 99/2 = 50.5 and r = (49.5 + 31) / 2 =
        // 40.25, so 90 degrees reads pixel (90, 50).
        const auto o = w.ringOuter(), i = w.ringInner();
        const double cx = o.x + o.w / 2, cy = o.y + o.h / 2, r = (o.w / 2 + i.w / 2) / 2;
        const double rad = degrees * PI / 180;
        return gui::pixelAt(w, int(cx + r * std::sin(rad)), int(cy - r * std::cos(rad)));
    }

    // Pixels of about the colour (antialiased strokes count too).
    static int pixelsOf(TProgressWheel& w, gui::RGB colour, int x0, int y0, int x1, int y1)
    {
        // Each of the three channels may differ by at most 24, so the antialiased edges of strokes
        // still count.
        auto near = [](gui::RGB a, gui::RGB b) {
            for (int shift : {0, 8, 16})
                if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 24) return false;
            return true;
        };
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (near(gui::pixelAt(w, x, y), colour)) ++n;
        return n;
    }

    gui::WindowP window;
};

TEST_F(Wheel, RingOfAHundredPixelsWithInnerDiameterFiveEighths)
{
    auto w = make();
    ASSERT_TRUE(w->hasWindow());
    ASSERT_TRUE(w->innerSize());
    // The ring's thickness as a fraction of the size: (1 − 0.625) / 2 = 0.1875.
    EXPECT_DOUBLE_EQ(*w->innerSize(), 0.1875);
    const auto o = w->ringOuter(), i = w->ringInner(), disc = w->innerDisc();
    EXPECT_EQ((std::vector<double>{o.x, o.y, o.w, o.h}), (std::vector<double>{1, 1, 99, 99}));
    EXPECT_EQ((std::vector<double>{i.x, i.y, i.w, i.h}), (std::vector<double>{19, 19, 62, 62}));
    EXPECT_DOUBLE_EQ(disc.x, 17.5625);
    EXPECT_DOUBLE_EQ(disc.y, 17.5625);
    EXPECT_DOUBLE_EQ(disc.w, 63.875);
    EXPECT_DOUBLE_EQ(disc.h, 63.875);
    // The clip region is the ring itself: not the hole, not outside.
    ASSERT_TRUE(w->clipArea());
    // (50, 10) is inside the ring, (50, 50) is in the hole, and (2, 2) is outside the outer
    // ellipse.
    EXPECT_TRUE(w->clipArea()->IsVisible(50, 10));
    EXPECT_FALSE(w->clipArea()->IsVisible(50, 50));
    EXPECT_FALSE(w->clipArea()->IsVisible(2, 2));
}

TEST_F(Wheel, InnerDiameterIsAFractionPixelsOrAThousandTwentyFourth)
{
    struct Case {
        double innerDia, dia, thickness;
    };
    // Fractions give a thickness of (1 − d) / 2, e.g. 0.4 → 0.3, but never below 0.05, as 0.95 and
    // 1 show. 40 and 100 are read as pixels of the 100-pixel wheel. 200 and 2000 stay as given,
    // with thickness d / 1024.
    for (auto c : {Case{0.625, 0.625, 0.1875}, Case{40, 0.4, 0.3}, Case{0.95, 0.95, 0.05}, Case{0.05, 0.05, 0.475},
                   Case{0, 0, 0.5}, Case{100, 1, 0.05}, Case{200, 200, 200.0 / 1024}, Case{2000, 2000, 2000.0 / 1024}}) {
        auto w = make(100, c.innerDia);
        ASSERT_TRUE(w->innerSize()) << c.innerDia;
        EXPECT_DOUBLE_EQ(w->innerDia(), c.dia) << c.innerDia;
        EXPECT_DOUBLE_EQ(*w->innerSize(), c.thickness) << c.innerDia;
    }
    // Called again with a diameter, the ring is derived afresh.
    auto w = make();
    // 50 pixels of 100 is a half, so the thickness is (1 − 0.5) / 2 = 0.25 and the hole is 50 wide
    // at 25, 25.
    w->SetInner(50);
    EXPECT_DOUBLE_EQ(*w->innerSize(), 0.25);
    const auto i = w->ringInner();
    EXPECT_EQ((std::vector<double>{i.x, i.y, i.w, i.h}), (std::vector<double>{25, 25, 50, 50}));
}

TEST_F(Wheel, PlacementInPixelsOrRowsAndColumns)
{
    struct Case {
        int top, left;
        bool pixels;
        int nTop, nLeft;
    };
    // In rows and columns, top 2 becomes 28 pixels and left 3 becomes 24. With pixels set, the
    // numbers stay as given.
    for (auto c : {Case{2, 3, false, 28, 24}, Case{2, 3, true, 2, 3}, Case{0, 0, false, 0, 0}}) {
        auto w = TProgressWheel::New(c.top, c.left, rt::Value::object(window), 0, 60, 40, c.pixels);
        EXPECT_EQ(w->nTop, c.nTop);
        EXPECT_EQ(w->nLeft, c.nLeft);
        // The two sizes are width 60 then height 40, so the bottom adds 40 and the right adds 60.
        EXPECT_EQ(w->nBottom, c.nTop + 40);
        EXPECT_EQ(w->nRight, c.nLeft + 60);
        EXPECT_EQ(w->x(), c.nLeft);
        EXPECT_EQ(w->y(), c.nTop);
        EXPECT_EQ(w->w(), 60);
        EXPECT_EQ(w->h(), 40);
    }
}

TEST_F(Wheel, DefaultsOfTheConstructor)
{
    auto w = TProgressWheel::New(0, 0, rt::Value::object(window), 7);
    EXPECT_DOUBLE_EQ(w->nMax, 100);
    EXPECT_DOUBLE_EQ(w->nMin, 0);
    EXPECT_DOUBLE_EQ(w->GetPos(), 7);
    EXPECT_DOUBLE_EQ(w->nPosition(), 7);
    EXPECT_DOUBLE_EQ(w->innerDia(), 0.75);
    EXPECT_TRUE(w->lPercentage);
    EXPECT_TRUE(w->lTransparent);
    EXPECT_EQ(w->nStyle, 1073741824L + 268435456L);
    ASSERT_TRUE(w->oFont);
    EXPECT_EQ(w->oFont->face, "Verdana");
    EXPECT_EQ(w->oFont->height, -10);
    EXPECT_TRUE(w->oFont->bold);
    auto solid = [](const gui::GdipBrushP& b) { return std::dynamic_pointer_cast<gui::SolidBrush>(b); };
    ASSERT_TRUE(solid(w->brushInner()) && solid(w->brushRemain()) && solid(w->brushDoneMin()));
    EXPECT_EQ(solid(w->brushInner())->Color(), gui::argb(255, 192, 192, 192));
    EXPECT_EQ(solid(w->brushRemain())->Color(), gui::argb(255, 255, 0, 0));
    // The maximum is never below the starting position.
    auto beyond = TProgressWheel::New(0, 0, rt::Value::object(window), 150);
    EXPECT_DOUBLE_EQ(beyond->nMax, 150);
    // Design mode adds the sibling clipping and tab stop styles.
    auto design = TProgressWheel::New(0, 0, rt::Value::object(window), 0, 50, 50, false, true);
    EXPECT_EQ(design->nStyle, 1073741824L + 268435456L + 67108864L + 65536L);
    EXPECT_TRUE(design->lDrag);
}

// ---- painting ------------------------------------------------------------------------

TEST_F(Wheel, DonePartGrowsClockwiseFromTwelveAndTheFigureIsTheRoundedPercentage)
{
    struct Case {
        double pos, max;
        const char* figure;
        gui::RGB at60, at180, at300;
    };
    // At 1/3 the done arc runs from twelve to 120 degrees, so 60 is done and 180 is not. An empty
    // range counts as fraction 0. 1000 per cent is shown as "***". A negative position fills
    // counterclockwise, so 300 degrees is done at −1/3.
    for (auto c : {Case{1, 3, "33", DONE, REMAIN, REMAIN}, Case{2, 3, "67", DONE, DONE, REMAIN},
                   Case{10, 10, "100", DONE, DONE, DONE}, Case{0, 0, "0", REMAIN, REMAIN, REMAIN},
                   Case{5, 0, "0", REMAIN, REMAIN, REMAIN},   // an empty range is fraction 0
                   Case{15, 10, "150", DONE, DONE, DONE}, Case{100, 10, "***", DONE, DONE, DONE},
                   Case{-1, 3, "-33", REMAIN, REMAIN, DONE}}) {
        SCOPED_TRACE(std::string(c.figure) + " at " + std::to_string(c.pos));
        auto w = make();
        w->nMax = c.max;
        w->Set(c.pos);
        EXPECT_EQ(ringAt(*w, 60), c.at60);
        EXPECT_EQ(ringAt(*w, 180), c.at180);
        EXPECT_EQ(ringAt(*w, 300), c.at300);
        EXPECT_EQ(w->drawnText(), c.figure);
        // (50, 24) lies inside the disc but above the figure.
        EXPECT_EQ(gui::pixelAt(*w, 50, 24), DISC);                  // the disc, above the figure
        EXPECT_GT(pixelsOf(*w, TEXT, 35, 40, 66, 61), 5);            // the figure's strokes
        // The wheel sits at 10, 10 and is transparent, so its corner shows the window's pixel
        // there.
        EXPECT_EQ(gui::pixelAt(*w, 0, 0), gui::pixelAt(*window, 10, 10));   // the parent shows at the corner
    }
}

TEST_F(Wheel, CaptionUnderTheFigureOrAloneAndAFailingActionGivesNone)
{
    double seen = -1;
    // A caption action receives the fraction, here 1/3, and its result becomes the caption.
    rt::Value show = rt::Value::action([&](rt::Args& a) -> rt::Value {
        seen = a.empty() ? -1 : a[0].number();
        return rt::Value("Copiando");
    });
    rt::Value fails = rt::Value::action([](rt::Args&) -> rt::Value {
        rt::ErrorObject e;
        e.GENCODE = rt::EG_ZERODIV;
        e.DESCRIPTION = "Zero divisor";
        rt::raise(e);
        return rt::Value("never");
    });
    rt::Value number = rt::Value::action([](rt::Args&) -> rt::Value { return rt::Value(12); });
    struct Case {
        rt::Value prompt;
        bool hide;
        std::string text;
    };
    // A text prompt loses its trailing blanks but keeps its leading one. With hide, the caption
    // stands alone. A failing action gives no caption, a number result is shown as text, and a
    // plain number gives none.
    for (const auto& c : {Case{rt::Value(" Tablas  "), false, "33\r\n Tablas"}, Case{rt::Value("Tablas"), true, "Tablas"},
                          Case{show, false, "33\r\nCopiando"}, Case{fails, false, "33"}, Case{fails, true, ""},
                          Case{number, false, "33\r\n12"}, Case{rt::Value(5.0), false, "33"}}) {
        auto w = make(100, 0.625, c.hide, c.prompt);
        w->nMax = 3;
        w->Set(1);
        // Reading a pixel makes the wheel paint, so drawnText reflects the current state.
        gui::pixelAt(*w, 0, 0);
        EXPECT_EQ(w->drawnText(), c.text);
    }
    EXPECT_DOUBLE_EQ(seen, 1.0 / 3);
}

TEST_F(Wheel, WithoutTheFigureTheCentreIsTheDisc)
{
    auto w = make(100, 0.625, true);
    w->nMax = 3;
    w->Set(1);
    EXPECT_EQ(gui::pixelAt(*w, 50, 50), DISC);
    EXPECT_EQ(w->drawnText(), "");
}

TEST_F(Wheel, MovingTheWheelRepaintsItWhenMessagesRunNotBefore)
{
    auto dlg = gui::TDialog::New(box(200, 200));
    auto w = TProgressWheel::New(10, 10, rt::Value::object(dlg), 0, 100, 100, true);
    // Lets messages run until the wheel has painted more than n times (a deadline, not a measurement).
    auto paintedPast = [&](int n) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (w->paints() <= n && std::chrono::steady_clock::now() < deadline) gui::processEvents();
        return w->paints() > n;
    };
    // Not modal, so processEvents in this test runs the dialog's messages.
    dlg->Activate(true, false);   // not modal: the messages run here
    ASSERT_TRUE(paintedPast(0));
    const int shown = w->paints();
    w->SetRange(0, 3);
    w->nMax = 3;
    w->Set(1);
    // Set only marks the wheel for repainting; the last painted figure stays "0" until messages
    // run.
    EXPECT_EQ(w->paints(), shown);   // nothing painted on the spot
    EXPECT_EQ(w->drawnText(), "0");
    ASSERT_TRUE(paintedPast(shown));
    EXPECT_EQ(w->drawnText(), "33");
    dlg->End();
}

// ---- colours ------------------------------------------------------------------------

TEST_F(Wheel, ColourNumbersAboveTwentyFourBitsAreAlphaRedGreenBlue)
{
    struct Case {
        double number;
        gui::ARGB argb;
    };
    // Up to 24 bits the low byte is red and alpha is 255: 255 is red and 8388608 is blue 128.
    // Above that the top byte is alpha: 16777216 is alpha 1 with no colour.
    for (auto c : {Case{255, gui::argb(255, 255, 0, 0)}, Case{8388608, gui::argb(255, 0, 0, 128)},
                   Case{14861467, gui::argb(255, 155, 196, 226)}, Case{16777215, gui::argb(255, 255, 255, 255)},
                   Case{16777216, gui::argb(1, 0, 0, 0)}, Case{4278255360.0, gui::argb(255, 0, 255, 0)},
                   Case{2164195328.0, gui::argb(128, 255, 0, 0)}}) {
        EXPECT_EQ(gui::argbOf(c.number), c.argb) << c.number;
        auto w = make();
        w->nColorDoneMin(rt::Value(c.number));
        auto b = std::dynamic_pointer_cast<gui::SolidBrush>(w->brushDoneMin());
        ASSERT_TRUE(b);
        EXPECT_EQ(b->Color(), c.argb) << c.number;
    }
    // An opaque green given as alpha-red-green-blue is drawn green.
    auto w = make();
    w->nColorDoneMin(rt::Value(4278255360.0));
    w->nMax = 1;
    w->Set(1);
    // The full done arc reaches 90 degrees, drawn in the given opaque green.
    EXPECT_EQ(ringAt(*w, 90), rgb(0, 255, 0));
}

TEST_F(Wheel, ColourSettersTakeNumbersPicturesAndGradientPairsAndIgnoreTheRest)
{
    // A 2 x 2 picture of one colour: a 24-bit BMP, rows bottom up, padded to 4 bytes.
    const fs::path bmp = fs::path(::testing::TempDir()) / "metrcirc_tile.bmp";
    {
        std::string b = "BM";
        auto le = [&](unsigned v, int bytes) {
            for (int i = 0; i < bytes; ++i) b += char((v >> (8 * i)) & 0xFF);
        };
        // The file is 70 bytes: a 54-byte header, where the pixel data starts, plus two 8-byte
        // rows. The info header is 40 bytes and describes 2 × 2 pixels, 1 plane, 24 bits, no
        // compression and 16 bytes of data.
        le(70, 4), le(0, 4), le(54, 4);                                    // file header
        le(40, 4), le(2, 4), le(2, 4), le(1, 2), le(24, 2), le(0, 4), le(16, 4), le(0, 4), le(0, 4), le(0, 4), le(0, 4);
        // Each row is two 3-byte pixels and 2 padding bytes.
        for (int row = 0; row < 2; ++row) b += std::string("\x1e\x8c\x14\x1e\x8c\x14\0\0", 8);   // blue, green, red
        std::ofstream(bmp, std::ios::binary) << b;
    }
    auto w = make();
    w->ImageRemain(bmp.string());
    EXPECT_TRUE(std::dynamic_pointer_cast<gui::TextureBrush>(w->brushRemain()));
    EXPECT_EQ(ringAt(*w, 180), rgb(20, 140, 30));

    const gui::GdipBrushP before = w->brushDoneMin();
    // Logical, NIL, array and date values leave the brush as it was, so the same pointer comes
    // back.
    for (const rt::Value& v : {rt::Value(true), rt::Value(), rt::Value::array(0), rt::Value::date(2450000)}) {
        w->nColorDoneMin(v);
        EXPECT_EQ(w->brushDoneMin(), before) << v.typeLetter();
    }
    const gui::GdipBrushP inner = w->brushInner();
    // A picture name given to the inner colour, and a pair of numbers, both leave its brush
    // unchanged.
    w->nColorInner(rt::Value("disco.bmp"));
    w->nColorInner(rt::Value::array({rt::Value(1.0), rt::Value(2.0)}));
    EXPECT_EQ(w->brushInner(), inner);

    struct Case {
        rt::Value list;
        gui::RGB c1, c2;
    };
    const auto n = [](double x) { return rt::Value(x); };
    // Two numbers give the centre and the surround colours. With two lists, they are the second
    // and third items of the first list.
    for (const auto& c : {Case{rt::Value::array({n(255), n(65280)}), 255, 65280},
                          Case{rt::Value::array({rt::Value::array({n(0.5), n(16711680), n(65535)}),
                                                 rt::Value::array({n(0.5), n(1), n(2)})}),
                               16711680, 65535}}) {
        w->nColorRemain(c.list);
        auto g = std::dynamic_pointer_cast<gui::PathGradientBrush>(w->brushRemain());
        ASSERT_TRUE(g);
        EXPECT_EQ(g->CenterColor(), gui::argbOf(c.c1));
        EXPECT_EQ(g->SurroundColors(), std::vector<gui::ARGB>{gui::argbOf(c.c2)});
        EXPECT_TRUE(w->waiting(2).isNil());
    }
}

TEST_F(Wheel, GradientShowsTheCentreColourMidRingAndTheSurroundAtTheEdges)
{
    auto w = make();
    w->nMax = 1;
    w->Set(1);
    w->GradientDoneMin(rgb(0, 200, 0), rgb(200, 0, 0));
    auto g = std::dynamic_pointer_cast<gui::PathGradientBrush>(w->brushDoneMin());
    ASSERT_TRUE(g);
    // The blend goes from the surround at the edge up to the centre colour at the ring's
    // thickness, 0.1875, and back to the surround at twice that, 0.375.
    EXPECT_EQ(g->BlendFactors(), (std::vector<double>{0, 1, 0, 0}));
    EXPECT_EQ(g->BlendPositions(), (std::vector<double>{0, 0.1875, 0.375, 1}));
    // The blend's peak lies at 0.1875 of the gradient ellipse's radius (50) in from its edge.
    const gui::RGB mid = gui::pixelAt(*w, 50, 50 - 41);
    EXPECT_GT((mid >> 8) & 0xFF, 185u);
    EXPECT_LT(mid & 0xFF, 20u);
    for (int y : {2, 16}) {   // at the outer edge of the ring and beside the disc
        const gui::RGB edge = gui::pixelAt(*w, 50, y);
        // At the outer edge and next to the disc the surround dominates, so red exceeds green.
        EXPECT_GT(edge & 0xFF, (edge >> 8) & 0xFF) << y;
    }
    // A ring derived again keeps the gradient's blend in step with it.
    w->SetInner(0.25);
    // Inner 0.25 gives a thickness of (1 − 0.25) / 2 = 0.375, and the blend positions move to
    // 0.375 and 0.75.
    EXPECT_EQ(g->BlendPositions(), (std::vector<double>{0, 0.375, 0.75, 1}));
}

// ---- a wheel in a dialog that starts later ----------------------------------------------

TEST_F(Wheel, InADialogTheWheelGetsItsWindowAndWaitingGradientWhenTheDialogStarts)
{
    gui::TDialog::Options o = box(200, 220);
    o.back = rgb(10, 60, 80);
    auto dlg = gui::TDialog::New(o);
    auto w = TProgressWheel::New(10, 20, rt::Value::object(dlg), 0, 100, 100, true, false, nullptr, {}, false,
                                 rt::Value(5258255.0), rt::Value(8877668.0), rt::Value(16777041.0), TEXT, 0, 0,
                                 0.625);
    w->GradientDoneMin(rgb(0, 200, 0), rgb(200, 0, 0));
    w->nMax = 3;
    w->Set(1);
    // Before the dialog starts the wheel has no window and no ring size. The gradient waits as an
    // array, while the brush is still the solid colour given.
    EXPECT_FALSE(w->hasWindow());
    EXPECT_FALSE(w->innerSize());
    ASSERT_TRUE(w->waiting(1).isArray());
    EXPECT_TRUE(std::dynamic_pointer_cast<gui::SolidBrush>(w->brushDoneMin()));
    EXPECT_EQ(dlg->controls().size(), 1u);

    bool ran = false;
    gui::RGB mid = 0, corner = 0;
    ProgressWheelP late;
    Hook hook([&](gui::Shown& s) {
        ran = true;
        EXPECT_TRUE(w->hasWindow());
        ASSERT_TRUE(w->innerSize());
        EXPECT_DOUBLE_EQ(*w->innerSize(), 0.1875);
        EXPECT_TRUE(w->waiting(1).isNil());
        auto g = std::dynamic_pointer_cast<gui::PathGradientBrush>(w->brushDoneMin());
        ASSERT_TRUE(g);
        EXPECT_EQ(g->CenterColor(), gui::argb(255, 0, 200, 0));
        EXPECT_EQ(g->SurroundColors(), std::vector<gui::ARGB>{gui::argb(255, 200, 0, 0)});
        EXPECT_EQ(g->BlendPositions(), (std::vector<double>{0, 0.1875, 0.375, 1}));
        // Mid-ring at 60 degrees, on the dialog itself; and the dialog's back at the corner.
        mid = gui::pixelAt(*s.dialog, 20 + 50 + int(41 * std::sin(PI / 3)), 10 + 50 - int(41 * std::cos(PI / 3)));
        // Just inside the wheel's corner, the transparent wheel shows the dialog's own back
        // colour.
        corner = gui::pixelAt(*s.dialog, 21, 11);
        // Placed in a dialog that runs already, a wheel gets its window at once.
        late = TProgressWheel::New(10, 120, rt::Value::object(s.dialog), 0, 60, 60, true);
        s.close();
    });
    // Activated modally here, so the hook runs while the dialog is up and its close ends Activate.
    dlg->Activate();
    EXPECT_TRUE(ran);
    EXPECT_GT((mid >> 8) & 0xFF, 170u);
    EXPECT_LT(mid & 0xFF, 40u);
    EXPECT_EQ(corner, rgb(10, 60, 80));
    ASSERT_TRUE(late);
    EXPECT_TRUE(late->hasWindow());
    EXPECT_TRUE(late->innerSize());
}

// ---- spinning --------------------------------------------------------------------------

TEST_F(Wheel, TickTurnsAndStretchesTheArcSwapsPastATurnAndWrapsPastHalfATurn)
{
    struct Case {
        double a1, a2, next1, next2;
    };
    // Tick adds 10 to angle1 and 13 to angle2. If they are then more than 360 apart it swaps them,
    // and if either is above 180 it takes 360 from both. For example, 100, 170 becomes 110, 183,
    // which wraps to −250, −177. And −180, 178 becomes −170, 191, 361 apart, which swaps to 191,
    // −170 and wraps to −169, −530.
    for (auto c : {Case{0, 0, 10, 13}, Case{100, 170, -250, -177}, Case{0, 350, -350, 3},
                   Case{-180, 178, -169, -530},   // stretched past a turn: swapped, then wrapped
                   Case{100, -264, -251, 110},    // past a turn the other way: swapped
                   Case{100, -262, 110, -249}, Case{170, -185, 180, -172}}) {
        auto w = make();
        w->SetAngles(c.a1, c.a2);
        w->Tick();
        EXPECT_DOUBLE_EQ(w->angle1(), c.next1) << c.a1 << " " << c.a2;
        EXPECT_DOUBLE_EQ(w->angle2(), c.next2) << c.a1 << " " << c.a2;
    }
}

TEST_F(Wheel, SpinningFromARandomStartKeepsTheArcWithinOneTurn)
{
    auto w = make();
    w->Indefinite(true);
    const double s1 = w->angle1(), s2 = w->angle2();
    EXPECT_GE(s1, -180);
    EXPECT_LT(s1, 180);
    EXPECT_GE(s2, -180);
    EXPECT_LT(s2, 180);
    int swaps = 0;
    // Each pass applies the same rule as Tick to the previous angles and checks that the wheel
    // agrees.
    for (int i = 0; i < 600; ++i) {
        double a1 = w->angle1() + 10, a2 = w->angle2() + 13;
        if (std::fabs(a2 - a1) > 360) {
            std::swap(a1, a2);
            ++swaps;
        }
        if (a1 > 180 || a2 > 180) a1 -= 360, a2 -= 360;
        w->Tick();
        ASSERT_DOUBLE_EQ(w->angle1(), a1) << i;
        ASSERT_DOUBLE_EQ(w->angle2(), a2) << i;
        ASSERT_LE(std::max(a1, a2), 180) << i;
        ASSERT_LE(std::fabs(a2 - a1), 363) << i;   // at most one stretch past a turn
    }
    EXPECT_GT(swaps, 0);
    w->Indefinite(false);
}

TEST_F(Wheel, SpinningDrawsTheArcWithoutTheFigureAndStoppingDrawsThePositionAgain)
{
    // Other timers may already run, so counts are taken relative to this base.
    const int base = gui::TTimer::running();
    auto w = make();
    w->nMax = 3;
    w->Set(1);
    EXPECT_TRUE(w->Indefinite(true));
    EXPECT_TRUE(w->Indefinite());
    auto t = w->timer();
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->active());
    EXPECT_EQ(t->interval(), 20);
    EXPECT_EQ(gui::TTimer::running(), base + 1);
    // Switched on again: the one timer goes on, no second one.
    EXPECT_TRUE(w->Indefinite(true));
    EXPECT_EQ(w->timer(), t);
    EXPECT_EQ(gui::TTimer::running(), base + 1);

    w->SetAngles(-90, 0);   // the done arc from twelve to three o'clock
    EXPECT_EQ(ringAt(*w, 45), DONE);
    EXPECT_EQ(ringAt(*w, 120), REMAIN);
    EXPECT_EQ(ringAt(*w, 300), REMAIN);
    EXPECT_EQ(w->drawnText(), "");
    // While spinning no figure is drawn: no text-coloured pixel appears in the centre.
    EXPECT_EQ(pixelsOf(*w, TEXT, 35, 40, 66, 61), 0);
    w->SetAngles(0, -90);   // the other way round: the arc from three back to twelve
    EXPECT_EQ(ringAt(*w, 45), DONE);
    EXPECT_EQ(ringAt(*w, 120), REMAIN);

    // Turning spinning off returns false, removes the timer and goes back to drawing the 1/3
    // position and its figure.
    EXPECT_FALSE(w->Indefinite(false));
    EXPECT_FALSE(w->timer());
    EXPECT_EQ(gui::TTimer::running(), base);
    EXPECT_EQ(ringAt(*w, 60), DONE);
    EXPECT_EQ(ringAt(*w, 180), REMAIN);
    EXPECT_EQ(w->drawnText(), "33");
}

TEST_F(Wheel, TheTimerTicksWhileMessagesRun)
{
    auto w = make();
    w->Indefinite(true);
    const double start = w->angle1();
    // Waits for the first tick (a deadline, not a measurement).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (w->angle1() == start && std::chrono::steady_clock::now() < deadline) gui::processEvents();
    EXPECT_NE(w->angle1(), start);
    w->Indefinite(false);
}

// ---- the installer's wheel ----------------------------------------------------------------

TEST_F(Wheel, InstallerWheelAtThreeOfTen)
{
    auto font = gui::TFont::New("Lucida Console", 0, -38, true);
    auto w = TProgressWheel::New(0, 0, rt::Value::object(window), 0, 400, 400, true, false, font, {}, false,
                                 rt::Value(16777215.0), rt::Value(14861467.0), rt::Value(8388608.0), 16777215, 0, 0,
                                 0.625);
    w->nMax = 10;
    w->SetPos(3);
    // 3 of 10 fills up to 108 degrees, so 90 is done and 120 is not.
    EXPECT_EQ(ringAt(*w, 90), rgb(0, 0, 128));
    EXPECT_EQ(ringAt(*w, 120), rgb(155, 196, 226));
    // The figure and the disc are both white, so the centre is white either way.
    EXPECT_EQ(gui::pixelAt(*w, 200, 200), rgb(255, 255, 255));   // white figure on the white disc
    EXPECT_EQ(w->drawnText(), "30");
    // TARVELON_WHEEL_PNG names a file to look at the wheel in.
    if (const char* png = std::getenv("TARVELON_WHEEL_PNG")) {
        // The figure is given a colour that shows on the white disc before the image is written.
        w->nColorText = rgb(0, 0, 128);   // the installer's end colours make the figure visible
        EXPECT_TRUE(gui::renderToImage(*window, png));
    }
}

}  // namespace
