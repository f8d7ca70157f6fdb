// Device contexts over QPainter: a printer (Qt's print support; a printer
// into files writes Qt's PDF output) or a page recording (a QPicture
// measured on the printer). GDI's drawing model is kept here: logical units
// mapped by the mapping mode, the selected objects, text cells from their top.
#include "platform/guikit/guikit_p.h"
#include "platform/guikit/printing_p.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "platform/os/printers.h"

namespace gui {

using namespace detail;

namespace {

int g_dialogError = 0;
bool g_clipEveryText = false;

Qt::PenStyle penStyle(int style)
{
    switch (style) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

QPainter::CompositionMode rasterMode(long rop)
{
    switch (rop) {
    case SRCAND: return QPainter::RasterOp_SourceAndDestination;
    case SRCPAINT: return QPainter::RasterOp_SourceOrDestination;
    case SRCINVERT: return QPainter::RasterOp_SourceXorDestination;
    case NOTSRCCOPY: return QPainter::RasterOp_NotSource;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

// The metrics a Qt printer reports, as GetDeviceCaps would.
units::PageMetrics printerMetrics(QPrinter& p)
{
    units::PageMetrics m;
    const QRectF page = p.pageRect(QPrinter::DevicePixel), paper = p.paperRect(QPrinter::DevicePixel);
    m.logPixelsX = p.logicalDpiX();
    m.logPixelsY = p.logicalDpiY();
    m.horzRes = std::round(page.width());
    m.vertRes = std::round(page.height());
    m.horzSize = units::pixelsToWholeMm(m.horzRes, m.logPixelsX);
    m.vertSize = units::pixelsToWholeMm(m.vertRes, m.logPixelsY);
    m.offsetX = std::round(page.x() - paper.x());
    m.offsetY = std::round(page.y() - paper.y());
    m.physicalWidth = std::round(paper.width());
    m.physicalHeight = std::round(paper.height());
    return m;
}

// A printer into files: its page, known to the pixel; landscape turns it.
units::PageMetrics filePrinterMetrics(const os::FilePrinter& f, bool landscape)
{
    units::PageMetrics m;
    m.logPixelsX = m.logPixelsY = f.dpi;
    m.physicalWidth = landscape ? f.paperHeight : f.paperWidth;
    m.physicalHeight = landscape ? f.paperWidth : f.paperHeight;
    m.offsetX = landscape ? f.offsetY : f.offsetX;
    m.offsetY = landscape ? f.offsetX : f.offsetY;
    m.horzRes = landscape ? f.printableHeight : f.printableWidth;
    m.vertRes = landscape ? f.printableWidth : f.printableHeight;
    m.horzSize = units::pixelsToWholeMm(m.horzRes, f.dpi);
    m.vertSize = units::pixelsToWholeMm(m.vertRes, f.dpi);
    return m;
}

void applyFileLayout(QPrinter& p, const units::PageMetrics& m, bool landscape)
{
    const double dpi = m.logPixelsX;
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setResolution(int(dpi));
    auto in = [dpi](double px) { return units::pixelsToInch(px, dpi); };
    // The paper in portrait; the margins of the page as it lies.
    const double w = landscape ? m.physicalHeight : m.physicalWidth;
    const double h = landscape ? m.physicalWidth : m.physicalHeight;
    const QPageSize size(QSizeF(in(w), in(h)), QPageSize::Inch, QString(), QPageSize::ExactMatch);
    const QMarginsF margins(in(m.offsetX), in(m.offsetY), in(m.physicalWidth - m.offsetX - m.horzRes),
                            in(m.physicalHeight - m.offsetY - m.vertRes));
    p.setPageLayout(QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, margins,
                                QPageLayout::Inch, QMarginsF()));
    p.setFullPage(false);
}

// The Windows paper sources and the printer's.
QPrinter::PaperSource paperSource(int bin)
{
    switch (bin) {
    case 1: return QPrinter::Upper;
    case 2: return QPrinter::Lower;
    case 3: return QPrinter::Middle;
    case 4: return QPrinter::Manual;
    case 5: return QPrinter::Envelope;
    case 6: return QPrinter::EnvelopeManual;
    case 8: return QPrinter::Tractor;
    case 9: return QPrinter::SmallFormat;
    case 10: return QPrinter::LargeFormat;
    case 11: return QPrinter::LargeCapacity;
    case 14: return QPrinter::Cassette;
    case 15: return QPrinter::FormSource;
    default: return QPrinter::Auto;
    }
}

void applySetup(QPrinter& p, const os::PrintSetup& s)
{
    if (s.paperWidth > 0 && s.paperLength > 0)
        p.setPageSize(QPageSize(QSizeF(units::tenthsMmToMm(s.paperWidth), units::tenthsMmToMm(s.paperLength)),
                                QPageSize::Millimeter));
    else if (s.paper > 0 && QPageSize::id(s.paper) != QPageSize::Custom)
        p.setPageSize(QPageSize(QPageSize::id(s.paper)));
    p.setPageOrientation(s.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    p.setCopyCount(std::max(1, s.copies));
    if (s.bin > 0) p.setPaperSource(paperSource(s.bin));
    if (s.quality == os::DMRES_DRAFT) {
        QList<int> r = p.supportedResolutions();
        if (!r.isEmpty()) p.setResolution(*std::min_element(r.begin(), r.end()));
    }
}

}  // namespace

// ---- mapping -------------------------------------------------------------------------

QPointF DeviceContext::Impl::scale() const
{
    const State& s = state;
    if (s.mapMode == MM_TEXT) return {1, 1};
    if (s.mapMode == MM_ISOTROPIC || s.mapMode == MM_ANISOTROPIC) {
        double sx = s.windowExt.x() ? s.viewportExt.x() / s.windowExt.x() : 1;
        double sy = s.windowExt.y() ? s.viewportExt.y() / s.windowExt.y() : 1;
        if (s.mapMode == MM_ISOTROPIC) {
            const double k = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(k, sx);
            sy = std::copysign(k, sy);
        }
        return {sx, sy};
    }
    const double upi = units::mapModeUnitsPerInch(s.mapMode);
    return {metrics.logPixelsX / upi, -metrics.logPixelsY / upi};   // y grows upwards
}

QPointF DeviceContext::Impl::map(double x, double y) const
{
    const QPointF k = scale();
    return {x * k.x() + state.viewportOrg.x(), y * k.y() + state.viewportOrg.y()};
}

QRectF DeviceContext::Impl::mapRect(double left, double top, double right, double bottom) const
{
    return QRectF(map(left, top), map(right, bottom)).normalized();
}

const QFont& DeviceContext::Impl::currentFont()
{
    const TFont* f = state.font.get();
    const double k = std::abs(scale().y());
    auto same = [](const TFont& a, const TFont& b) {
        return a.face == b.face && a.height == b.height && a.bold == b.bold && a.italic == b.italic &&
               a.underline == b.underline && a.strikeOut == b.strikeOut;
    };
    if (state.font != fontKey || k != fontScale || (f && !same(*f, fontSeen)) || (!f && fontScale == 0)) {
        qfont = f ? detail::qfont(*f) : QFont();
        if (f && f->height != 0) qfont.setPixelSize(std::max(1, int(std::lround(std::abs(f->height) * k))));
        // Laid out by the font's design: the same on the printer, in a
        // recording and wherever the recording is played.
        qfont.setHintingPreference(QFont::PreferNoHinting);
        fontKey = state.font;
        if (f) fontSeen = *f;
        fontScale = k;
        qmetrics.emplace(qfont, reference);
        measured = measures->of(qfont);
    }
    return qfont;
}

std::shared_ptr<detail::TextMeasures::Font> detail::TextMeasures::of(const QFont& font)
{
    auto it = std::find_if(fonts.begin(), fonts.end(), [&](const auto& f) { return f->font == font; });
    std::shared_ptr<Font> f;
    if (it != fonts.end()) {
        f = *it;
        fonts.erase(it);
    } else {
        if (fonts.size() >= 8) fonts.erase(fonts.begin());
        f = std::make_shared<Font>();
        f->font = font;
    }
    fonts.push_back(f);
    return f;
}

double DeviceContext::Impl::advance(const std::string& text)
{
    if (const double* known = knownAdvance(text)) return *known;
    auto& advances = measured->advances;
    if (advances.size() >= 1024) advances.clear();   // a long report's texts need not all stay
    return advances.emplace(text, qmetrics->horizontalAdvance(toQ(text))).first->second;
}

const double* DeviceContext::Impl::knownAdvance(const std::string& text)
{
    currentFont();
    auto it = measured->advances.find(text);
    return it == measured->advances.end() ? nullptr : &it->second;
}

const detail::TextMeasures::Glyph* DeviceContext::Impl::glyph(char16_t c)
{
    if (c >= detail::TextMeasures::kGlyphs) return nullptr;
    auto& glyphs = measured->glyphs;
    if (glyphs.empty()) glyphs.resize(detail::TextMeasures::kGlyphs);
    detail::TextMeasures::Glyph& g = glyphs[c];
    if (!g.known) {
        g.known = true;
        g.advance = qmetrics->horizontalAdvance(QChar(c));
        g.box = qmetrics->boundingRect(QChar(c));
        g.ink = !g.box.isEmpty();
    }
    return &g;
}

bool DeviceContext::Impl::inkInside(const std::string& text, const QString& s, const QPointF& origin, const QRect& clip)
{
    const QFont& f = currentFont();
    if (f.underline() || f.strikeOut() || f.overline()) return false;   // their lines run the whole advance
    const double* shaped = knownAdvance(text);
    if (!shaped) return false;
    // Each glyph's ink where the characters' own advances put it; and, when
    // the text was laid out otherwise (kerning), bounds that hold wherever
    // its glyphs went: each one's point lies between the first one's and
    // the last one's, the text's advance less the last character's. The
    // text starts at a whole pixel; a glyph placed at a fraction of one is
    // drawn from the whole pixel at its left, up to a pixel before its
    // point and never after it.
    constexpr double none = std::numeric_limits<double>::infinity();
    double pen = 0, last = 0;
    double left = none, right = -none, top = none, bottom = -none, leftmost = none, rightmost = -none;
    for (const QChar ch : s) {
        const detail::TextMeasures::Glyph* g = glyph(ch.unicode());
        if (!g || g->advance <= 0) return false;
        if (g->ink) {
            const QRectF& b = g->box;
            left = std::min(left, pen + b.left() - (pen == std::floor(pen) ? 0 : 1));
            right = std::max(right, pen + b.right());
            top = std::min(top, b.top());
            bottom = std::max(bottom, b.bottom());
            leftmost = std::min(leftmost, b.left());
            rightmost = std::max(rightmost, b.right());
        }
        pen += g->advance;
        last = g->advance;
    }
    const bool ink = left != none;
    if (!ink) return true;
    if (std::abs(pen - *shaped) > 1.0 / 64) {
        left = leftmost - 1;
        right = *shaped - last + rightmost;
    }
    // The pixels the ink touches, inside the clip's.
    return std::floor(origin.x() + left) >= clip.left() && std::ceil(origin.x() + right) <= clip.right() + 1 &&
           std::floor(origin.y() + top) >= clip.top() && std::ceil(origin.y() + bottom) <= clip.bottom() + 1;
}

const QFontMetricsF& DeviceContext::Impl::currentMetrics()
{
    currentFont();
    return *qmetrics;
}

void DeviceContext::Impl::textState(const QFont& font, const QColor& colour)
{
    if (!textStateSet || font != textFont) painter.setFont(font);
    if (!textStateSet || colour != textColour) painter.setPen(colour);
    textStateSet = true;
    textFont = font;
    textColour = colour;
}

// ---- the context ------------------------------------------------------------------------

DeviceContext::DeviceContext() : impl(std::make_unique<Impl>()) {}
DeviceContext::~DeviceContext()
{
    if (impl->painter.isActive()) impl->painter.end();
}

bool DeviceContext::drawing() const { return impl->pageOpen && impl->painter.isActive(); }
const units::PageMetrics& DeviceContext::metrics() const { return impl->metrics; }

FontP DeviceContext::SelectFont(const FontP& font)
{
    FontP old = impl->state.font;
    impl->state.font = font;
    return old;
}
PenP DeviceContext::SelectPen(const PenP& pen)
{
    PenP old = impl->state.pen;
    impl->state.pen = pen;
    return old;
}
BrushP DeviceContext::SelectBrush(const BrushP& brush)
{
    BrushP old = impl->state.brush;
    impl->state.brush = brush;
    return old;
}
FontP DeviceContext::font() const { return impl->state.font; }
void DeviceContext::SetTextColor(RGB colour) { impl->state.textColour = colour; }
RGB DeviceContext::textColor() const { return impl->state.textColour; }
int DeviceContext::SetBkMode(int mode)
{
    const int old = impl->state.bkMode;
    if (mode == TRANSPARENT || mode == OPAQUE) impl->state.bkMode = mode;
    return old;
}
void DeviceContext::SetBkColor(RGB colour) { impl->state.bkColour = colour; }

double DeviceContext::TextWidth(const std::string& text) const
{
    const double w = std::round(impl->advance(text));
    const double k = std::abs(impl->scale().x());
    return w / (k ? k : 1);
}

double DeviceContext::TextHeight() const
{
    if (impl->state.font && impl->state.font->height != 0) return std::abs(impl->state.font->height);
    const QFontMetricsF& fm = impl->currentMetrics();
    return std::round(fm.height());
}

namespace {

QPen qpen(const PenP& pen)
{
    if (!pen) {
        QPen p(Qt::black, 1);
        p.setCosmetic(true);
        return p;
    }
    QPen p(qcolor(pen->colour), std::max(1.0, pen->width), penStyle(pen->style));
    p.setCosmetic(pen->width <= 1);
    return p;
}

// GDI's pen of n pixels covers whole pixels from the line's own one; a Qt
// line is centred on its coordinates: an odd width moves half a pixel so that
// both cover the same pixels on any device.
double penCentre(const QPen& pen)
{
    const int w = pen.isCosmetic() ? 1 : int(std::lround(pen.widthF()));
    return w % 2 ? 0.5 : 0;
}

// The outline of a GDI figure's box: its left and top edges are inside, its
// right and bottom ones outside.
QRectF outline(const QRectF& box, const QPen& pen)
{
    const double c = penCentre(pen);
    return box.adjusted(c, c, c - 1, c - 1);
}

QBrush qbrush(const BrushP& brush) { return QBrush(brush ? qcolor(brush->colour) : QColor(Qt::white)); }

// Parametric angle (degrees, counter-clockwise as seen) of a radial point
// of an ellipse's box, as Qt's arcs take it.
double radialAngle(const QRectF& box, const QPointF& p)
{
    const double rx = box.width() / 2, ry = box.height() / 2;
    const QPointF c = box.center();
    if (rx <= 0 || ry <= 0) return 0;
    return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180 / M_PI;
}

}  // namespace

void DeviceContext::TextOut(double x, double y, const std::string& text, int align, const DeviceRect* clip)
{
    Impl& d = *impl;
    if (!d.ready() || text.empty()) return;
    const QFont& f = d.currentFont();
    const QFontMetricsF& fm = d.currentMetrics();
    const QString s = toQ(text);
    const double w = (align & (TA_CENTER | TA_RIGHT)) || d.state.bkMode == OPAQUE ? d.advance(text) : 0;
    QPointF at = d.map(x, y);
    if ((align & TA_CENTER) == TA_CENTER) at.rx() -= w / 2;
    else if (align & TA_RIGHT) at.rx() -= w;
    double top = at.y();
    if ((align & TA_BASELINE) == TA_BASELINE) top -= fm.ascent();
    else if (align & TA_BOTTOM) top -= fm.height();
    QPainter& p = d.painter;
    // The text's font and colour are given before a clip's save, so that
    // its restore keeps them.
    d.textState(f, qcolor(d.state.textColour));
    // GDI places text at whole pixels.
    const QPointF origin(std::round(at.x()), std::round(top + fm.ascent()));
    bool clipped = false;
    if (clip) {
        // The whole pixels inside the rectangle, as GDI's rectangles hold
        // whole pixels: a picture keeps such a clip in a few bytes (a
        // fractional one as a path). Within any clip the page is played under.
        QRectF r = d.mapRect(clip->left, clip->top, clip->right, clip->bottom);
        // Above and below, the clip leaves room for the accents of capitals
        // and for descenders: a page played smaller rounds the glyphs to its
        // pixels, and "Ñ" or "Í" then reached past a clip of the line's box
        // exactly and lost their marks. The clip is there for the width.
        const double room = fm.height() / 4;
        r.adjust(0, -room, 0, room);
        const QRect pixels(QPoint(int(std::ceil(r.left())), int(std::ceil(r.top()))),
                           QPoint(int(std::floor(r.right())) - 1, int(std::floor(r.bottom())) - 1));
        // A text that lies inside draws the same pixels without it, and its
        // page holds no save, clip and restore for it: most of a report's
        // cells fit their columns.
        clipped = g_clipEveryText || d.state.bkMode == OPAQUE || !d.inkInside(text, s, origin, pixels);
        if (clipped) {
            p.save();
            p.setClipRect(pixels, Qt::IntersectClip);
        }
    }
    if (d.state.bkMode == OPAQUE) p.fillRect(QRectF(at.x(), top, w, fm.height()), qcolor(d.state.bkColour));
    p.drawText(origin, s);
    if (clipped) p.restore();
}

double DeviceContext::DrawText(const std::string& text, DeviceRect& rect, int format)
{
    Impl& d = *impl;
    const QFont& f = d.currentFont();
    int flags = 0;
    flags |= (format & DT_RIGHT) ? Qt::AlignRight : (format & DT_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft;
    if (format & DT_SINGLELINE)
        flags |= (format & DT_BOTTOM) ? Qt::AlignBottom : (format & DT_VCENTER) ? Qt::AlignVCenter : Qt::AlignTop;
    else
        flags |= Qt::AlignTop;
    if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
    if (format & DT_SINGLELINE) flags |= Qt::TextSingleLine;
    if (format & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
    if (format & DT_NOCLIP) flags |= Qt::TextDontClip;
    if (!(format & DT_NOPREFIX)) flags |= Qt::TextShowMnemonic;
    const QString s = toQ(text);
    const QRectF box = d.mapRect(rect.left, rect.top, rect.right, rect.bottom);
    const QFontMetricsF fm(f, d.reference);
    const QRectF used = fm.boundingRect(box, flags, s);
    const QPointF k = d.scale();
    const double height = std::round(used.height()) / std::abs(k.y() ? k.y() : 1);
    if (format & DT_CALCRECT) {
        rect.right = rect.left + std::round(used.width()) / std::abs(k.x() ? k.x() : 1);
        rect.bottom = rect.top + height;
        return height;
    }
    if (!d.ready()) return height;
    QPainter& p = d.painter;
    p.save();
    if (d.state.bkMode == OPAQUE) p.fillRect(used & box, qcolor(d.state.bkColour));
    p.setFont(f);
    p.setPen(qcolor(d.state.textColour));
    p.drawText(box, flags, s);
    p.restore();
    d.forget();
    return height;
}

void DeviceContext::MoveTo(double x, double y) { impl->state.position = QPointF(x, y); }

void DeviceContext::LineTo(double x, double y)
{
    Impl& d = *impl;
    const QPointF from = d.map(d.state.position.x(), d.state.position.y()), to = d.map(x, y);
    d.state.position = QPointF(x, y);
    if (!d.ready()) return;
    const QPen pen = qpen(d.state.pen);
    const double c = penCentre(pen);
    d.painter.setPen(pen);
    d.forget();
    d.painter.drawLine(from + QPointF(c, c), to + QPointF(c, c));
}

namespace {
// A filled figure's pen and brush set on the painter; the pen, for its outline.
QPen penAndBrush(Kit::Impl<DeviceContext>& d)
{
    const QPen pen = qpen(d.state.pen);
    d.painter.setPen(pen);
    d.forget();
    d.painter.setBrush(qbrush(d.state.brush));
    return pen;
}
}  // namespace

void DeviceContext::Rectangle(double left, double top, double right, double bottom)
{
    Impl& d = *impl;
    if (!d.ready()) return;
    const QPen pen = penAndBrush(d);
    d.painter.drawRect(outline(d.mapRect(left, top, right, bottom), pen));
}

void DeviceContext::RoundRect(double left, double top, double right, double bottom, double width, double height)
{
    Impl& d = *impl;
    if (!d.ready()) return;
    const QPen pen = penAndBrush(d);
    const QPointF k = d.scale();
    d.painter.drawRoundedRect(outline(d.mapRect(left, top, right, bottom), pen), std::abs(width * k.x()) / 2, std::abs(height * k.y()) / 2);
}

void DeviceContext::Ellipse(double left, double top, double right, double bottom)
{
    Impl& d = *impl;
    if (!d.ready()) return;
    const QPen pen = penAndBrush(d);
    d.painter.drawEllipse(outline(d.mapRect(left, top, right, bottom), pen));
}

namespace {

enum class Figure { Arc, Chord, Pie };

void radialFigure(Kit::Impl<DeviceContext>& d, Figure fig, double l, double t, double r, double b, double xs, double ys,
                  double xe, double ye)
{
    if (!d.ready()) return;
    const QPen pen = qpen(d.state.pen);
    const QRectF box = outline(d.mapRect(l, t, r, b), pen);
    const double a0 = radialAngle(box, d.map(xs, ys)), a1 = radialAngle(box, d.map(xe, ye));
    double span = a1 - a0;
    while (span <= 0) span += 360;   // counter-clockwise; equal points give the whole ellipse
    const int start = int(std::lround(a0 * 16)), sweep = int(std::lround(span * 16));
    d.painter.setPen(pen);
    d.forget();
    d.painter.setBrush(qbrush(d.state.brush));
    switch (fig) {
    case Figure::Arc: d.painter.drawArc(box, start, sweep); break;
    case Figure::Chord: d.painter.drawChord(box, start, sweep); break;
    case Figure::Pie: d.painter.drawPie(box, start, sweep); break;
    }
}

}  // namespace

void DeviceContext::Arc(double l, double t, double r, double b, double xs, double ys, double xe, double ye)
{
    radialFigure(*impl, Figure::Arc, l, t, r, b, xs, ys, xe, ye);
}
void DeviceContext::Chord(double l, double t, double r, double b, double xs, double ys, double xe, double ye)
{
    radialFigure(*impl, Figure::Chord, l, t, r, b, xs, ys, xe, ye);
}
void DeviceContext::Pie(double l, double t, double r, double b, double xs, double ys, double xe, double ye)
{
    radialFigure(*impl, Figure::Pie, l, t, r, b, xs, ys, xe, ye);
}

void DeviceContext::FillRect(const DeviceRect& rect, RGB colour)
{
    Impl& d = *impl;
    if (!d.ready()) return;
    d.painter.fillRect(d.mapRect(rect.left, rect.top, rect.right, rect.bottom), qcolor(colour));
}

// A printer's pixels, and a recording's, cannot be read back.
RGB DeviceContext::GetPixel(double, double) const { return CLR_INVALID; }

void DeviceContext::SetPixel(double x, double y, RGB colour)
{
    Impl& d = *impl;
    if (!d.ready()) return;
    const QPointF p = d.map(x, y);
    d.painter.fillRect(QRectF(std::floor(p.x()), std::floor(p.y()), 1, 1), qcolor(colour));
}

void DeviceContext::DrawPicture(const TPicture& picture, double x, double y, double w, double h, long raster)
{
    Impl& d = *impl;
    if (!d.ready() || !picture.valid()) return;
    QPainter& p = d.painter;
    p.save();
    p.setCompositionMode(rasterMode(raster));
    p.drawImage(d.mapRect(x, y, x + w, y + h), Kit::impl(picture)->image);
    p.restore();
    d.forget();
}

void DeviceContext::AlphaBlend(const TPicture& picture, double x, double y, double w, double h, int alpha)
{
    Impl& d = *impl;
    if (!d.ready() || !picture.valid()) return;
    QPainter& p = d.painter;
    p.save();
    p.setOpacity(std::clamp(alpha, 0, 255) / 255.0);
    const QRectF r = d.mapRect(x, y, x + w, y + h);
    p.drawImage(r, Kit::impl(picture)->image.scaled(int(std::lround(r.width())), int(std::lround(r.height())),
                                              Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    p.restore();
    d.forget();
}

void DeviceContext::PlayPage(const PageFile& page, const DeviceRect& rect)
{
    Impl& d = *impl;
    if (!d.ready()) return;
    playPage(d.painter, d.mapRect(rect.left, rect.top, rect.right, rect.bottom), page);
    d.forget();
}

int DeviceContext::SetMapMode(int mode)
{
    const int old = impl->state.mapMode;
    if (mode >= MM_TEXT && mode <= MM_ANISOTROPIC) impl->state.mapMode = mode;
    return old;
}
int DeviceContext::mapMode() const { return impl->state.mapMode; }

// The extents count only in the scalable modes.
void DeviceContext::SetWindowExt(double x, double y)
{
    if (impl->state.mapMode >= MM_ISOTROPIC && x != 0 && y != 0) impl->state.windowExt = QPointF(x, y);
}
void DeviceContext::SetViewportExt(double x, double y)
{
    if (impl->state.mapMode >= MM_ISOTROPIC && x != 0 && y != 0) impl->state.viewportExt = QPointF(x, y);
}
void DeviceContext::SetViewportOrg(double x, double y) { impl->state.viewportOrg = QPointF(x, y); }

void DeviceContext::Reset()
{
    impl->state = Impl::State{};
    impl->saved.clear();
}

int DeviceContext::Escape(int escape, int input)
{
    Impl& d = *impl;
    auto takes = [&d](int asked) {
        const char* format = asked == PASSTHROUGH   ? os::FORMAT_RAW
                             : asked == EPSPRINTING ? os::FORMAT_POSTSCRIPT
                                                    : nullptr;
        if (!format || d.printerName.empty()) return false;
        if (!d.formats) d.formats = os::printerFormats(d.printerName);
        return std::find(d.formats->begin(), d.formats->end(), format) != d.formats->end();
    };
    switch (escape) {
    case QUERYESCSUPPORT: return takes(input) ? 1 : 0;
    case EPSPRINTING:
        if (!takes(EPSPRINTING)) return 0;
        d.epsPrinting = input != 0;
        return 1;
    default: return 0;
    }
}

bool DeviceContext::epsPrinting() const { return impl->epsPrinting; }

void setClipEveryText(bool on) { g_clipEveryText = on; }

bool ImportRaw(DeviceContext& dc)
{
    if (dc.Escape(QUERYESCSUPPORT, PASSTHROUGH) && dc.Escape(QUERYESCSUPPORT, EPSPRINTING)) dc.Escape(EPSPRINTING, 1);
    return dc.epsPrinting();
}

void DeviceContext::SaveDC() { impl->saved.push_back(impl->state); }
void DeviceContext::RestoreDC()
{
    if (impl->saved.empty()) return;
    impl->state = impl->saved.back();
    impl->saved.pop_back();
}

// ---- printers ---------------------------------------------------------------------------

PrinterDC::PrinterDC() = default;

PrinterDC::~PrinterDC()
{
    // A context deleted inside a document abandons the job.
    if (inner()->painter.isActive()) {
        inner()->printer->abort();
        inner()->painter.end();
    }
}

std::shared_ptr<PrinterDC> PrinterDC::ForSetup()
{
    ensureApp();
    const os::PrintSetup& s = os::printSetup();
    if (s.printer.empty()) {
        g_dialogError = PDERR_NODEFAULTPRN;
        return nullptr;
    }
    g_dialogError = 0;
    return ForPrinter(s.printer);
}

std::shared_ptr<PrinterDC> PrinterDC::ForPrinter(const std::string& name)
{
    ensureApp();
    const auto names = os::printerNames();
    if (name.empty() || std::find(names.begin(), names.end(), name) == names.end()) return nullptr;
    std::shared_ptr<PrinterDC> dc(new PrinterDC);
    auto& d = *Kit::impl(*dc);
    const os::PrintSetup& s = os::printSetup();
    d.printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    d.printerName = name;
    d.orientation = s.orientation == 2 ? 2 : 1;
    d.copies = std::max(1, s.copies);
    if (auto file = os::filePrinter(name)) {
        d.metrics = filePrinterMetrics(*file, d.orientation == 2);
        applyFileLayout(*d.printer, d.metrics, d.orientation == 2);
        d.printer->setCopyCount(d.copies);
    } else {
        d.printer->setPrinterName(QString::fromStdString(name));
        if (!d.printer->isValid()) return nullptr;
        applySetup(*d.printer, s);
        d.metrics = printerMetrics(*d.printer);
    }
    d.reference = d.printer.get();
    return dc;
}

std::string PrinterDC::printerName() const { return inner()->printerName; }
int PrinterDC::orientation() const { return inner()->orientation; }
bool PrinterDC::started() const { return inner()->docStarted; }

bool PrinterDC::StartDoc(const std::string& document)
{
    auto& d = *inner();
    if (d.docStarted) return false;
    d.document = document;
    d.printer->setDocName(toQ(document));
    if (auto file = os::filePrinter(d.printerName)) {
        d.jobFile = os::filePrinterJob(*file);
        d.printer->setOutputFileName(pathQ(d.jobFile));
    }
    d.docStarted = true;
    d.pages = 0;
    return true;
}

bool PrinterDC::StartPage()
{
    auto& d = *inner();
    if (!d.docStarted || d.pageOpen) return false;
    // Qt opens the first page when painting begins and each further one on request.
    if (!d.painter.isActive()) {
        if (!d.painter.begin(d.printer.get())) return false;
        d.forget();
    } else if (!d.printer->newPage()) {
        return false;
    }
    d.pageOpen = true;
    ++d.pages;
    return true;
}

bool PrinterDC::EndPage()
{
    if (!inner()->pageOpen) return false;
    inner()->pageOpen = false;
    return true;
}

bool PrinterDC::EndDoc()
{
    auto& d = *inner();
    if (!d.docStarted) return false;
    d.pageOpen = false;
    d.docStarted = false;
    bool ok = true;
    if (d.painter.isActive()) ok = d.painter.end();
    if (ok && d.pages > 0 && !d.jobFile.empty())
        os::filePrinted({d.printerName, d.document, d.jobFile, d.pages, d.copies, d.orientation});
    d.jobFile.clear();
    return ok;
}

// ---- page recordings ------------------------------------------------------------------------

namespace {

// The picture of the page recorded last, kept for the next page: a
// recording starts its picture afresh, but in the room the page before took
// instead of growing from nothing, a page after another. Gone with the
// application.
std::unique_ptr<QPicture>& sparePicture()
{
    static std::unique_ptr<QPicture> spare;
    static std::once_flag once;
    std::call_once(once, [] { qAddPostRoutine([] { sparePicture().reset(); }); });
    return spare;
}

}  // namespace

PageRecorder::PageRecorder() = default;
PageRecorder::~PageRecorder()
{
    auto& d = *inner();
    if (d.painter.isActive()) d.painter.end();
    if (d.picture && !sparePicture()) sparePicture() = std::move(d.picture);
}

std::shared_ptr<PageRecorder> PageRecorder::New(const std::shared_ptr<PrinterDC>& printer)
{
    ensureApp();
    std::shared_ptr<PageRecorder> r(new PageRecorder);
    auto& d = *Kit::impl(*r);
    d.metrics = printer->metrics();
    d.printerName = Kit::impl(*printer)->printerName;
    d.reference = Kit::impl(*printer)->reference;
    d.measures = Kit::impl(*printer)->measures;   // a text measured on the printer is known to its pages
    d.keep = printer;   // the printer its fonts are measured on outlives the recording
    // Read on an empty picture: a picture works its metrics out from all it holds.
    const QPicture empty;
    d.recordingDpi = QPointF(empty.logicalDpiX(), empty.logicalDpiY());
    d.picture = sparePicture() ? std::move(sparePicture()) : std::make_unique<QPicture>();
    d.pageOpen = d.painter.begin(d.picture.get());
    return r;
}

std::string PageRecorder::Finish()
{
    std::string body;
    Finish(body);
    return body;
}

void PageRecorder::Finish(std::string& body)
{
    auto& d = *inner();
    body.clear();
    if (!d.pageOpen) return;
    d.pageOpen = false;
    d.painter.end();
    body.assign(d.picture->data(), d.picture->size());
}

double PageRecorder::recordingDpiX() const { return inner()->recordingDpi.x(); }
double PageRecorder::recordingDpiY() const { return inner()->recordingDpi.y(); }

// ---- dialogs' error ----------------------------------------------------------------------------

int CommDlgExtendedError() { return g_dialogError; }

namespace detail {
void setDialogError(int error) { g_dialogError = error; }
}  // namespace detail

}  // namespace gui
