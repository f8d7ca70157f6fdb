// GDI+ drawing objects on QPainter, and the double-buffered drawn control.
#include "platform/guikit/gdiplus.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

#include "platform/guikit/guikit_p.h"

namespace gui {

using namespace detail;

namespace {

// GDI+ angles run clockwise from three o'clock, Qt's counter-clockwise: the
// one place where one becomes the other.
double qtDegrees(double gdiDegrees) { return -gdiDegrees; }

// The number goes straight to Qt as 0xAARRGGBB, with alpha in the top byte and no reordering of
// channels.
QColor qargb(ARGB c) { return QColor::fromRgba(QRgb(c)); }

// Each of the four 8-bit channels moves linearly from one colour toward the other, and share is
// clamped to 0..1 first. For example, a channel of 0x00 going to 0xFF at share 0.5 gives 127.5,
// which lround makes 128 (0x80).
ARGB mix(ARGB from, ARGB to, double share)
{
    share = std::clamp(share, 0.0, 1.0);
    auto channel = [&](int shift) {
        const double a = double((from >> shift) & 0xFF), b = double((to >> shift) & 0xFF);
        return ARGB(std::lround(a + (b - a) * share)) << shift;
    };
    return channel(24) | channel(16) | channel(8) | channel(0);
}

// The painter a drawn control hands to its paint routine: the kit's painter
// with its QPainter reachable by the GDI+ objects.
class GdiPainter : public QtPainter {
public:
    GdiPainter(QPainter& p, int w, int h) : QtPainter(p, w, h), qp(p) {}
    QPainter& qp;
};

}  // namespace

// NaN, infinite and negative numbers become 0, which is opaque black. A number up to 0xFFFFFF is a
// Windows RGB value with red in the low byte, so it is reordered and given full alpha: 255 becomes
// argb(255, 255, 0, 0). A larger number is taken as an ARGB value already, capped at 0xFFFFFFFF,
// and any fraction is dropped.
ARGB argbOf(double colour)
{
    if (!std::isfinite(colour) || colour < 0) colour = 0;
    if (colour <= 16777215) {
        const auto c = RGB(colour);
        return argb(255, int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    }
    return ARGB(std::min(colour, 4294967295.0));
}

// ---- bitmaps and paths ------------------------------------------------------------

struct GDIBmp::Impl {
    QImage image;
};

// The format is judged from the file's content, not its extension. A missing or unreadable file
// leaves a null image, so valid() is false and width and height report 0.
std::shared_ptr<GDIBmp> GDIBmp::New(const std::string& hostPath)
{
    ensureApp();
    auto b = std::make_shared<GDIBmp>();
    Kit::impl(*b) = std::make_shared<Impl>();
    QImageReader reader(pathQ(hostPath));
    reader.setDecideFormatFromContent(true);
    Kit::impl(*b)->image = reader.read();
    return b;
}

bool GDIBmp::valid() const { return impl && !impl->image.isNull(); }
int GDIBmp::width() const { return valid() ? impl->image.width() : 0; }
int GDIBmp::height() const { return valid() ? impl->image.height() : 0; }

struct Path::Impl {
    QPainterPath path;
};

std::shared_ptr<Path> Path::New()
{
    auto p = std::make_shared<Path>();
    Kit::impl(*p) = std::make_shared<Impl>();
    return p;
}

void Path::AddEllipse(int x, int y, int w, int h) { impl->path.addEllipse(QRectF(x, y, w, h)); }

// ---- brushes ------------------------------------------------------------------------

struct Brush::Impl {
    // brush is what the fills use. solid is kept only so Color() can report it, and texture is
    // true only when a valid bitmap was given.
    QBrush brush;
    ARGB solid = 0;
    bool texture = false;
    // Path gradient.
    QRectF ellipse;
    // centre and surround start as opaque white. surroundColours keeps the whole list handed in,
    // but only its first entry, copied into surround, is drawn.
    ARGB centre = argb(255, 255, 255, 255), surround = argb(255, 255, 255, 255);
    std::vector<ARGB> surroundColours{argb(255, 255, 255, 255)};
    // The two lists are paired index by index, and SetBlend keeps them the same length.
    std::vector<double> factors, positions;

    // A radial gradient over the unit circle, stretched onto the ellipse. Qt's
    // stops run from the centre (0) to the edge (1), the blend's positions
    // from the edge (0) to the centre (1).
    void buildGradient()
    {
        // With no blend there are two stops: centre at 0 and surround at 1. Otherwise a factor at
        // blend position p becomes a stop at 1 - p, mixed from surround toward centre. The stops
        // are then sorted by place, and the stable sort keeps stops with equal places in the order
        // given.
        QGradientStops stops;
        if (factors.empty()) {
            stops = {{0.0, qargb(centre)}, {1.0, qargb(surround)}};
        } else {
            for (std::size_t i = 0; i < factors.size(); ++i)
                stops.append({std::clamp(1.0 - positions[i], 0.0, 1.0), qargb(mix(surround, centre, factors[i]))});
            std::stable_sort(stops.begin(), stops.end(),
                             [](const QGradientStop& a, const QGradientStop& b) { return a.first < b.first; });
        }
        // An ellipse at (0,0) sized 100x50 gives a translation to (50,25) and a scale of (50,25),
        // so the unit circle's point (1,0) lands at (100,25). The 1e-6 floor keeps a zero-size box
        // from collapsing the scale to zero.
        QRadialGradient g(QPointF(0, 0), 1.0);
        g.setStops(stops);
        brush = QBrush(g);
        QTransform t;
        t.translate(ellipse.center().x(), ellipse.center().y());
        t.scale(std::max(ellipse.width() / 2, 1e-6), std::max(ellipse.height() / 2, 1e-6));
        brush.setTransform(t);
    }
};

// Every brush gets its Impl here, so the New functions below can write through Kit::impl at once.
// A default QBrush fills nothing.
Brush::Brush() : impl(std::make_shared<Impl>()) {}
Brush::~Brush() = default;

std::shared_ptr<SolidBrush> SolidBrush::New(ARGB colour)
{
    auto b = std::make_shared<SolidBrush>();
    Kit::impl(*b)->solid = colour;
    Kit::impl(*b)->brush = QBrush(qargb(colour));
    return b;
}

ARGB SolidBrush::Color() const { return inner()->solid; }

// An invalid bitmap leaves the empty brush in place, so fills with it draw nothing and valid()
// reports false.
std::shared_ptr<TextureBrush> TextureBrush::New(const GDIBmp& bitmap)
{
    auto b = std::make_shared<TextureBrush>();
    if (bitmap.valid()) {
        Kit::impl(*b)->brush = QBrush(Kit::impl(bitmap)->image);   // a texture brush tiles
        Kit::impl(*b)->texture = true;
    }
    return b;
}

bool TextureBrush::valid() const { return inner()->texture; }

// Only the path's bounding box is used, so the gradient is always elliptical over that box,
// whatever the path's shape.
std::shared_ptr<PathGradientBrush> PathGradientBrush::New(const Path& path)
{
    auto b = std::make_shared<PathGradientBrush>();
    Kit::impl(*b)->ellipse = Kit::impl(path)->path.boundingRect();
    Kit::impl(*b)->buildGradient();
    return b;
}

ARGB PathGradientBrush::CenterColor() const { return inner()->centre; }

// Each setter rebuilds the Qt brush, so a change shows in the next fill.
void PathGradientBrush::SetCenterColor(ARGB colour)
{
    inner()->centre = colour;
    inner()->buildGradient();
}

std::vector<ARGB> PathGradientBrush::SurroundColors() const { return inner()->surroundColours; }

// An empty list is ignored, and the previous colours stay.
void PathGradientBrush::SetSurroundColors(const std::vector<ARGB>& colours)
{
    if (colours.empty()) return;
    inner()->surroundColours = colours;
    inner()->surround = colours.front();
    inner()->buildGradient();
}

// Lists of different lengths are ignored, and the old blend stays. Two empty lists clear the
// blend, going back to two stops.
void PathGradientBrush::SetBlend(const std::vector<double>& factors, const std::vector<double>& positions)
{
    if (factors.size() != positions.size()) return;
    inner()->factors = factors;
    inner()->positions = positions;
    inner()->buildGradient();
}

std::vector<double> PathGradientBrush::BlendFactors() const { return inner()->factors; }
std::vector<double> PathGradientBrush::BlendPositions() const { return inner()->positions; }

// ---- regions ------------------------------------------------------------------------

struct Region::Impl {
    QPainterPath path;
};

// The region takes its own copy of the path's shape, so later additions to the path do not reach
// it.
std::shared_ptr<Region> Region::NewFromPath(const Path& path)
{
    auto r = std::make_shared<Region>();
    Kit::impl(*r) = std::make_shared<Impl>();
    Kit::impl(*r)->path = Kit::impl(path)->path;
    return r;
}

void Region::Exclude(const Path& path) { impl->path = impl->path.subtracted(Kit::impl(path)->path); }

bool Region::IsVisible(double x, double y) const { return impl->path.contains(QPointF(x, y)); }

// ---- graphics -----------------------------------------------------------------------

struct Graphics::Impl {
    QPainter* p = nullptr;
};

// Only the painter a drawn control hands out carries a QPainter. With any other Painter, p stays
// null, valid() is false and every call does nothing. The save() here is undone by the
// destructor's restore(), so the render hints, pen and clip set through this object do not outlast
// it.
Graphics::Graphics(Painter& painter) : impl(std::make_unique<Impl>())
{
    auto* gp = dynamic_cast<GdiPainter*>(&painter);
    if (!gp) return;
    impl->p = &gp->qp;
    impl->p->save();
    impl->p->setRenderHint(QPainter::Antialiasing);
    impl->p->setRenderHint(QPainter::SmoothPixmapTransform);
    // No pen means fills have no outline.
    impl->p->setPen(Qt::NoPen);
}

Graphics::~Graphics()
{
    if (impl->p) impl->p->restore();
}

bool Graphics::valid() const { return impl->p != nullptr; }

void Graphics::SetClip(const Region& region)
{
    if (impl->p) impl->p->setClipPath(Kit::impl(region)->path, Qt::ReplaceClip);
}

void Graphics::ResetClip()
{
    if (impl->p) impl->p->setClipping(false);
}

// An empty box or a zero sweep draws nothing, and a sweep of a full turn or more fills the whole
// ellipse. Otherwise the wedge runs from the centre along the arc and closes back. A GDI+ start of
// 0 with a sweep of 90 becomes Qt's 0 and -90: from three o'clock round to six o'clock.
void Graphics::FillPie(const Brush& brush, double x, double y, double w, double h, double startAngle,
                       double sweepAngle)
{
    if (!impl->p || w <= 0 || h <= 0 || sweepAngle == 0) return;
    const QRectF r(x, y, w, h);
    QPainterPath pie;
    if (std::fabs(sweepAngle) >= 360) {
        pie.addEllipse(r);
    } else {
        pie.moveTo(r.center());
        pie.arcTo(r, qtDegrees(startAngle), qtDegrees(sweepAngle));
        pie.closeSubpath();
    }
    impl->p->fillPath(pie, Kit::impl(brush)->brush);
}

void Graphics::FillEllipse(const Brush& brush, double x, double y, double w, double h)
{
    if (!impl->p || w <= 0 || h <= 0) return;
    QPainterPath e;
    e.addEllipse(QRectF(x, y, w, h));
    impl->p->fillPath(e, Kit::impl(brush)->brush);
}

void Graphics::SayText(const std::string& text, int x, int y, int w, int h, const FontP& font, RGB colour)
{
    if (!impl->p) return;
    QString t = toQ(text);
    // CRLF must be replaced before a lone CR; in the other order, each CRLF would turn into two
    // line breaks.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    impl->p->save();
    if (font) impl->p->setFont(qfont(*font));
    // The colour is read as a Windows RGB value or an ARGB value, as argbOf decides. The save and
    // restore around this keep the font, pen and brush from staying on the painter.
    impl->p->setPen(qargb(argbOf(colour)));
    impl->p->setBrush(Qt::NoBrush);
    impl->p->drawText(QRect(x, y, w, h), Qt::AlignCenter, t);
    impl->p->restore();
}

// ---- the drawn control ---------------------------------------------------------------

namespace {

class DrawnWidget : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void(Painter&)> paint;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // When no paint routine is set or the widget has no size, nothing is drawn.
        if (!paint || width() <= 0 || height() <= 0) return;
        // The buffer is sized in device pixels: 101 logical pixels at a ratio of 1.5 need
        // ceil(151.5) = 152. The ratio is set on the image so the routine still paints in logical
        // coordinates.
        const qreal dpr = devicePixelRatioF();
        QImage buffer(QSize(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr))),
                      QImage::Format_ARGB32_Premultiplied);
        buffer.setDevicePixelRatio(dpr);
        // The image starts uninitialised, so it is cleared to transparent before the routine
        // paints on it.
        buffer.fill(Qt::transparent);
        {
            // bp must end, through this scope, before the finished buffer is copied onto the
            // widget.
            QPainter bp(&buffer);
            bp.setFont(font());
            GdiPainter painter(bp, width(), height());
            // Calling a copy keeps the routine alive even if the widget's paint is replaced while
            // it runs.
            auto fn = paint;
            guarded([&] { fn(painter); });
        }
        QPainter p(this);
        p.drawImage(0, 0, buffer);
    }
};

// Negative sizes are clamped to zero. The widget takes the control's own font.
void place(const ControlP& self, QWidget* parent, int x, int y, int w, int h, std::function<void(Painter&)> paint)
{
    auto* dw = new DrawnWidget(parent);
    dw->paint = std::move(paint);
    dw->setGeometry(x, y, std::max(0, w), std::max(0, h));
    attachControl(*self, dw, self->font());
}

}  // namespace

// keepOnWindow ties the control to the window. The dialog variant below instead hands the control
// to dialogParent.
void MakeDrawn(const ControlP& self, const WindowP& window, int x, int y, int w, int h,
               std::function<void(Painter&)> paint)
{
    ensureApp();
    place(self, windowClient(window), x, y, w, h, std::move(paint));
    keepOnWindow(window, self);
}

void MakeDrawn(const ControlP& self, const DialogP& dialog, int x, int y, int w, int h,
               std::function<void(Painter&)> paint)
{
    ensureApp();
    place(self, dialogParent(dialog, self), x, y, w, h, std::move(paint));
}

}  // namespace gui
