// TProgressWheel: the ring, its colours, its geometry, its painting and the
// spinning mode. Drawn with the GUI kit's GDI+ objects into the control's
// off-screen buffer.
#include "launcher/helpers/metrcirc.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "platform/runtime/error.h"
#include "platform/runtime/files.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"

namespace {

constexpr long WS_CHILD = 1073741824, WS_VISIBLE = 268435456, WS_CLIPSIBLINGS = 67108864, WS_TABSTOP = 65536;
constexpr int kTickMs = 20;

bool lRegistered = false;   // the control's kind is registered once per run
int g_nextId = 100;          // control identifiers handed out by the wheels

double randomAngle()
{
    static std::mt19937 gen{std::random_device{}()};
    std::uniform_real_distribution<double> angle(-180.0, 180.0);   // -180 up to, not including, 180
    return angle(gen);
}

// What a caption action gives, as text.
std::string asText(const rt::Value& v)
{
    if (v.isText()) return v.text();
    if (v.isNumber()) return rt::ntoc(v.number());
    if (v.isLogical()) return v.logical() ? ".T." : ".F.";
    return "";
}

}  // namespace

struct TProgressWheel::Data {
    double nInnerDia = 0.75;
    std::optional<double> nInnerSize;
    rt::Value aClrSrc[2];   // waiting gradient pairs: [0] done part, [1] remaining part
    gui::GdipBrushP oColorInner, oColorRemain, oColorDoneMin;
    std::shared_ptr<MyRegion> oClipArea;
    Ellipse outer, inner;   // the ellipses of the ring region
    bool lIndefinite = false;
    double nAngle1 = 0, nAngle2 = 0;
    gui::TimerP oTimer;
    double nPosition = 0;   // the window datum Default copies the position into

    std::weak_ptr<TProgressWheel> self;
    std::weak_ptr<gui::TWindow> window;
    std::weak_ptr<gui::TDialog> dialog;
    bool hasWindow = false;
    gui::Painter* painter = nullptr;   // set while the kit repaints the control
    std::string drawn;
    int paints = 0;
};

std::shared_ptr<TProgressWheel> TProgressWheel::New(int top, int left, const rt::Value& parent, double position,
                                                    int width, int height, bool pixels, bool design,
                                                    gui::FontP font, const rt::Value& prompt, bool hidePercentage,
                                                    const rt::Value& colorInner, const rt::Value& colorRemain,
                                                    const rt::Value& colorDoneMin, gui::RGB colorText,
                                                    double minimum, double maximum, double innerDia)
{
    ROUTINE(top, left, parent, position, width, height, pixels, design, font, prompt, hidePercentage, colorInner,
            colorRemain, colorDoneMin, colorText, minimum, maximum, innerDia);
    auto w = std::make_shared<TProgressWheel>();
    w->d = std::make_shared<Data>();
    w->d->self = w;
    maximum = std::max(maximum, position);

    // Top and left in pixels, or in text rows and columns; the size always in pixels.
    w->nTop = pixels ? top : top * 14;
    w->nLeft = pixels ? left : left * 8;
    w->nBottom = w->nTop + height;
    w->nRight = w->nLeft + width;
    w->nStyle = WS_CHILD | WS_VISIBLE | (design ? WS_CLIPSIBLINGS | WS_TABSTOP : 0);
    w->nId = g_nextId++;

    w->nPos = position;
    w->nMin = minimum;
    w->nMax = maximum;
    w->d->nInnerDia = innerDia;
    w->SetInner();   // nothing yet: no window
    w->lDrag = design;
    w->lCaptured = false;

    w->nColorInner(colorInner);
    w->nColorRemain(colorRemain);
    w->nColorDoneMin(colorDoneMin);
    w->nColorText = colorText;
    w->lPercentage = !hidePercentage;
    w->cPrompt = prompt.isText() || prompt.isAction() ? prompt : rt::Value();
    w->lTransparent = true;

    if (font) {
        w->oFont = font;   // the caller's
        w->SetFont(font);
    } else {
        w->oFont = gui::TFont::New("Verdana", 0, -10, true);   // the control's own
    }
    lRegistered = true;

    // A window gets the control at once; a dialog when it starts (at once
    // when it has started already).
    if (auto window = parent.as<gui::TWindow>()) {
        w->d->window = window;
        if (window->exists()) w->Initiate();
    } else if (auto dialog = parent.as<gui::TDialog>()) {
        w->d->dialog = dialog;
        std::weak_ptr<TProgressWheel> weak = w;
        dialog->DefControl(w, [weak] {
            if (auto s = weak.lock()) s->Initiate();
        });
    }
    return w;
}

void TProgressWheel::Initiate()
{
    if (!d->hasWindow) {
        std::weak_ptr<TProgressWheel> weak = d->self;
        auto paint = [weak](gui::Painter& p) {
            if (auto s = weak.lock()) s->Display(p);
        };
        const auto self = d->self.lock();
        if (auto dialog = d->dialog.lock())
            gui::MakeDrawn(self, dialog, nLeft, nTop, nRight - nLeft, nBottom - nTop, paint);
        else if (auto window = d->window.lock())
            gui::MakeDrawn(self, window, nLeft, nTop, nRight - nLeft, nBottom - nTop, paint);
        else
            return;
        d->hasWindow = true;
    }
    Default();
}

void TProgressWheel::Default()
{
    d->nPosition = nPos;
    if (!d->nInnerSize) SetInner();
}

// ---- colours ---------------------------------------------------------------------

namespace {

// GradientBrush: over the ellipse inscribed in the client rectangle, the
// centre colour at the middle of the ring's thickness and the surround colour
// at its two edges (positions run from the ellipse's edge to its centre).
gui::GdipBrushP gradientBrush(int W, int H, double s, double centre, double surround)
{
    auto path = gui::Path::New();
    path->AddEllipse(0, 0, W, H);
    auto b = gui::PathGradientBrush::New(*path);
    b->SetCenterColor(gui::argbOf(centre));
    b->SetSurroundColors({gui::argbOf(surround)});
    b->SetBlend({0, 1, 0, 0}, {0, s, 2 * s, 1});
    return b;
}

}  // namespace

void TProgressWheel::nColorInner(const rt::Value& colour)
{
    ROUTINE(colour);
    if (colour.isNumber()) d->oColorInner = gui::SolidBrush::New(gui::argbOf(colour.number()));
}

namespace {

// The two colours of a gradient list: the array's first two elements, or the
// second and third of its first band ({{factor, colour, colour}, ...}).
bool gradientPair(const rt::Value& list, double& c1, double& c2)
{
    if (!list.isArray() || list.len() == 0) return false;
    const rt::Value& first = list.at(1);
    const rt::Value& src = first.isArray() ? first : list;
    const std::size_t a = first.isArray() ? 2 : 1;
    if (src.len() < a + 1 || !src.at(a).isNumber() || !src.at(a + 1).isNumber()) return false;
    c1 = src.at(a).number();
    c2 = src.at(a + 1).number();
    return true;
}

// nColorRemain and nColorDoneMin alike; waiting is the part's aClrSrc element.
void setPartColour(TProgressWheel& w, TProgressWheel::Data& d, const rt::Value& colour, gui::GdipBrushP& brush,
                   rt::Value& waiting)
{
    double c1 = 0, c2 = 0;
    if (colour.isNil()) {
        // Without a colour: a waiting pair is built now that the ring is known.
        if (d.nInnerSize && gradientPair(waiting, c1, c2)) {
            brush = gradientBrush(w.w(), w.h(), *d.nInnerSize, c1, c2);
            waiting = rt::Value();
        }
    } else if (colour.isNumber()) {
        brush = gui::SolidBrush::New(gui::argbOf(colour.number()));
    } else if (colour.isText()) {
        brush = ImageBrush::New(colour);
    } else if (gradientPair(colour, c1, c2)) {
        if (!d.hasWindow) {
            waiting = rt::Value::array({rt::Value(c1), rt::Value(c2)});   // applied by SetInner
        } else {
            brush = gradientBrush(w.w(), w.h(), d.nInnerSize.value_or(0), c1, c2);
            waiting = rt::Value();
        }
    } else if (auto b = colour.as<gui::Brush>()) {
        brush = b;
    } else if (colour.as<gui::GDIBmp>()) {
        brush = ImageBrush::New(colour);
    }
}

}  // namespace

void TProgressWheel::nColorRemain(const rt::Value& colour)
{
    ROUTINE(colour);
    setPartColour(*this, *d, colour, d->oColorRemain, d->aClrSrc[1]);
}

void TProgressWheel::nColorDoneMin(const rt::Value& colour)
{
    ROUTINE(colour);
    setPartColour(*this, *d, colour, d->oColorDoneMin, d->aClrSrc[0]);
}

void TProgressWheel::GradientDoneMin(gui::RGB c1, gui::RGB c2)
{
    ROUTINE(c1, c2);
    nColorDoneMin(rt::Value::array({rt::Value(double(c1)), rt::Value(double(c2))}));
}

void TProgressWheel::GradientRemain(gui::RGB c1, gui::RGB c2)
{
    ROUTINE(c1, c2);
    nColorRemain(rt::Value::array({rt::Value(double(c1)), rt::Value(double(c2))}));
}

void TProgressWheel::ImageRemain(const std::string& image)
{
    ROUTINE(image);
    nColorRemain(rt::Value(image));
}
void TProgressWheel::ImageDoneMin(const std::string& image)
{
    ROUTINE(image);
    nColorDoneMin(rt::Value(image));
}

void TProgressWheel::SetRange(double minimum, double maximum)
{
    ROUTINE(minimum, maximum);
    nMin = minimum;
    nMax = maximum;
}

// ---- ring geometry ------------------------------------------------------------------

void TProgressWheel::SetInner(std::optional<double> innerDia)
{
    ROUTINE(innerDia);
    if (innerDia) d->nInnerDia = *innerDia;
    if (!d->hasWindow) return;
    const int W = w(), H = h();
    const double m = std::min(W, H);
    if (d->nInnerDia > m) {
        d->nInnerSize = d->nInnerDia / 1024;   // no further limit
    } else {
        if (d->nInnerDia > 1) d->nInnerDia /= m;   // pixels: a fraction from now on
        d->nInnerSize = std::clamp((1 - d->nInnerDia) / 2, 0.05, 0.95);
    }
    const double s = *d->nInnerSize;
    const double dx = (W - 2) * s, dy = (H - 2) * s;

    d->outer = {1, 1, double(W - 1), double(H - 1)};
    auto outer = gui::Path::New();
    outer->AddEllipse(1, 1, W - 1, H - 1);
    d->oClipArea = MyRegion::NewFromPath(*outer);
    // Path ellipses take whole pixels: the fractions are dropped.
    const int ix = int(1 + dx), iy = int(1 + dy), iw = int((W - 1) - 2 * dx), ih = int((H - 1) - 2 * dy);
    d->inner = {double(ix), double(iy), double(iw), double(ih)};
    auto inner = gui::Path::New();
    inner->AddEllipse(ix, iy, iw, ih);
    d->oClipArea->Exclude(*inner);

    auto reblend = [&](rt::Value& waiting, const gui::GdipBrushP& brush, void (TProgressWheel::*setter)(const rt::Value&)) {
        if (waiting.isArray()) {
            const rt::Value pair = waiting;
            (this->*setter)(pair);
        } else if (auto g = std::dynamic_pointer_cast<gui::PathGradientBrush>(brush)) {
            g->SetBlend({0, 1, 0, 0}, {0, s, 2 * s, 1});
        }
    };
    reblend(d->aClrSrc[0], d->oColorDoneMin, &TProgressWheel::nColorDoneMin);
    reblend(d->aClrSrc[1], d->oColorRemain, &TProgressWheel::nColorRemain);
}

// ---- painting --------------------------------------------------------------------------

int TProgressWheel::Display(gui::Painter& painter)
{
    ROUTINE(painter);
    struct Scope {
        Data& d;
        ~Scope() { d.painter = nullptr; }
    } scope{*d};
    d->painter = &painter;
    Paint();
    return 0;
}

int TProgressWheel::Paint()
{
    if (!d->painter) return 0;   // only the kit's repaint draws
    ++d->paints;
    const double f = nMax == nMin ? 0 : (nPos - nMin) / (nMax - nMin);
    const double a = nMax == nMin ? 0 : (nPos - nMin) * 360 / (nMax - nMin);
    const int W = d->painter->width(), H = d->painter->height();
    // The buffer starts transparent: the parent's background continues under
    // the control (lTransparent, as the control is always made).
    {
        gui::Graphics g(*d->painter);
        if (d->oClipArea && d->oClipArea->hRegion) g.SetClip(*d->oClipArea->hRegion);
        if (!d->lIndefinite) {
            if (d->oColorRemain) g.FillPie(*d->oColorRemain, 1, 1, W - 1, H - 1, nStartAngle, a - 360);
            if (d->oColorDoneMin) g.FillPie(*d->oColorDoneMin, 1, 1, W - 1, H - 1, nStartAngle, a);
        } else {
            const double span = d->nAngle2 - d->nAngle1;
            if (d->oColorRemain)
                g.FillPie(*d->oColorRemain, 1, 1, W - 1, H - 1, d->nAngle2, span < 0 ? -360 - span : 360 - span);
            if (d->oColorDoneMin) g.FillPie(*d->oColorDoneMin, 1, 1, W - 1, H - 1, d->nAngle1, span);
        }
        g.ResetClip();
        // The disc is a little larger than the ring's hole and covers its inner edge.
        const Ellipse disc = innerDisc();
        if (d->oColorInner) g.FillEllipse(*d->oColorInner, disc.x, disc.y, disc.w, disc.h);

        std::string t;
        if (!d->lIndefinite) {
            if (cPrompt.isAction()) {
                // A caption action that fails gives no caption.
                rt::protect([&] { t = asText(cPrompt.call({rt::Value(f)})); }, [&](const rt::ErrorObject&) { t.clear(); });
            } else if (cPrompt.isText()) {
                t = cPrompt.text();
            }
            if (lPercentage) {
                const std::string figure = rt::alltrim(rt::str(f * 100, 3, 0));   // "###": "***" when it does not fit
                t = t.empty() ? figure : figure + "\r\n" + t;
            }
        }
        t = rt::alltrim(t);
        d->drawn = t;
        if (!t.empty()) g.SayText(t, 1, 1, W - 2, H - 2, oFont, nColorText);
    }
    return 0;
}

void TProgressWheel::Set(double position)
{
    ROUTINE(position);
    nPos = position;
    Refresh();
}

void TProgressWheel::SetPos(double position)
{
    ROUTINE(position);
    Set(position);
}

double TProgressWheel::GetPos() const { return nPos; }

// ---- spinning mode -----------------------------------------------------------------------

bool TProgressWheel::Indefinite(std::optional<bool> on)
{
    ROUTINE(on);
    if (!on) return d->lIndefinite;
    if (*on) {
        d->lIndefinite = true;
        if (d->oTimer) {
            // Already spinning: the one timer starts over. A second timer would
            // tick alongside the first (twice the speed) and the first would
            // never be stopped, as only one is kept.
            d->oTimer->Activate();
        } else {
            std::weak_ptr<TProgressWheel> weak = d->self;
            d->oTimer = gui::TTimer::New(
                kTickMs,
                [weak] {
                    if (auto s = weak.lock()) s->Tick();
                },
                d->self.lock());
            d->oTimer->Activate();
            d->nAngle1 = randomAngle();
            d->nAngle2 = randomAngle();
        }
        // No repaint here: the first tick repaints.
    } else {
        d->lIndefinite = false;
        if (d->oTimer) {
            d->oTimer->End();
            d->oTimer = nullptr;
        }
        Refresh();
    }
    return d->lIndefinite;
}

void TProgressWheel::Tick()
{
    // The arc turns clockwise and stretches by 3 degrees a tick; past a whole
    // turn the ends swap and it shrinks back.
    d->nAngle1 += 10;
    d->nAngle2 += 13;
    const double span = d->nAngle2 - d->nAngle1;
    if (span > 360 || span < -360) std::swap(d->nAngle1, d->nAngle2);
    if (d->nAngle1 > 180 || d->nAngle2 > 180) {
        d->nAngle1 -= 360;
        d->nAngle2 -= 360;
    }
    Refresh();
}

// ---- read-only views ------------------------------------------------------------------------

bool TProgressWheel::hasWindow() const { return d->hasWindow; }
double TProgressWheel::innerDia() const { return d->nInnerDia; }
std::optional<double> TProgressWheel::innerSize() const { return d->nInnerSize; }
TProgressWheel::Ellipse TProgressWheel::ringOuter() const { return d->outer; }
TProgressWheel::Ellipse TProgressWheel::ringInner() const { return d->inner; }

TProgressWheel::Ellipse TProgressWheel::innerDisc() const
{
    const double s = d->nInnerSize.value_or(0);
    const int W = w(), H = h();
    const double ry = (H - 1) * s, rx = (W - 1) * s;
    return {1 + rx - 2, 1 + ry - 2, (W - 1) - 2 * rx + 2, (H - 1) - 2 * ry + 2};
}

gui::RegionP TProgressWheel::clipArea() const { return d->oClipArea ? d->oClipArea->hRegion : nullptr; }
gui::GdipBrushP TProgressWheel::brushInner() const { return d->oColorInner; }
gui::GdipBrushP TProgressWheel::brushRemain() const { return d->oColorRemain; }
gui::GdipBrushP TProgressWheel::brushDoneMin() const { return d->oColorDoneMin; }

rt::Value TProgressWheel::waiting(int element) const
{
    return element == 1 || element == 2 ? d->aClrSrc[element - 1] : rt::Value();
}

double TProgressWheel::angle1() const { return d->nAngle1; }
double TProgressWheel::angle2() const { return d->nAngle2; }

void TProgressWheel::SetAngles(double angle1, double angle2)
{
    ROUTINE(angle1, angle2);
    d->nAngle1 = angle1;
    d->nAngle2 = angle2;
}

gui::TimerP TProgressWheel::timer() const { return d->oTimer; }
std::string TProgressWheel::drawnText() const { return d->drawn; }
int TProgressWheel::paints() const { return d->paints; }

gui::GdipBrushP ImageBrush::New(const rt::Value& image)
{
    gui::GDIBmpP bmp = image.as<gui::GDIBmp>();
    if (!bmp) bmp = gui::GDIBmp::New(rt::hostPath(image.isText() ? image.text() : std::string()));
    return gui::TextureBrush::New(*bmp);
}

std::shared_ptr<MyRegion> MyRegion::NewFromPath(const gui::Path& path)
{
    auto r = std::make_shared<MyRegion>();
    r->hRegion = gui::Region::NewFromPath(path);
    return r;
}

void MyRegion::Exclude(const gui::Path& path)
{
    if (hRegion) hRegion->Exclude(path);
}

void MyRegion::Destroy() { hRegion = nullptr; }
