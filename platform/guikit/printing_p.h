// Internals of the kit's printing shared by its own sources (the device
// contexts, the page files and, later, the preview): Qt comes in here.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPicture>
#include <QPointF>
#include <QPrinter>
#include <QRect>
#include <QRectF>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/guikit/devicecontext.h"
#include "platform/guikit/pagefile.h"

namespace gui::detail {

// Plays a page on a painter, its whole paper stretched over target (in the
// painter's coordinates). Qt plays a picture scaled by the target's
// resolution over the picture's own; that scaling is undone here, so the
// page's pixels land where they were drawn. False when the body is no picture.
bool playPage(QPainter& painter, const QRectF& target, const PageFile& page);

// The print dialogs' error, as CommDlgExtendedError reports it.
void setDialogError(int error);

// What texts measure in the fonts of one reference device, kept by a
// printer's context and shared with its recordings: a report measures a
// text on the printer and then draws it on the page being recorded.
struct TextMeasures {
    struct Glyph {
        bool known = false, ink = false;
        double advance = 0;   // device pixels
        QRectF box;           // the ink, from the pen's point on the baseline
    };
    struct Font {
        QFont font;
        // Advances of whole texts, in device pixels as measured: a report
        // measures its columns' texts row by row, and many come again.
        std::unordered_map<std::string, double> advances;
        // The characters below kGlyphs, measured when first asked for.
        std::vector<Glyph> glyphs;
    };
    static constexpr char16_t kGlyphs = 0x250;   // Latin-1 and the Latin extensions A and B
    // The font's measures; a few fonts are kept, the least recently asked for given up.
    std::shared_ptr<Font> of(const QFont& font);
    std::vector<std::shared_ptr<Font>> fonts;
};

}  // namespace gui::detail

struct gui::DeviceContext::Impl {
    // What is drawn on: the printer or a picture.
    std::unique_ptr<QPrinter> printer;
    std::unique_ptr<QPicture> picture;
    QPointF recordingDpi;
    QPainter painter;
    bool pageOpen = false;
    QPaintDevice* reference = nullptr;   // fonts are measured on the printer
    std::shared_ptr<const void> keep;    // what reference belongs to
    units::PageMetrics metrics;

    // The drawing state (SaveDC keeps a copy).
    struct State {
        FontP font;
        PenP pen;
        BrushP brush;
        RGB textColour = 0;
        RGB bkColour = 0xFFFFFF;
        int bkMode = OPAQUE;
        QPointF position;
        int mapMode = MM_TEXT;
        QPointF windowExt{1, 1}, viewportExt{1, 1}, viewportOrg{0, 0};
    };
    State state;
    std::vector<State> saved;

    // A font converted once for as long as it stays selected: the font is
    // held (so that no other font takes its place in memory) with the
    // description it was converted from.
    FontP fontKey;
    TFont fontSeen;
    QFont qfont;
    std::optional<QFontMetricsF> qmetrics;   // of qfont, on the reference device
    double fontScale = 0;
    std::shared_ptr<detail::TextMeasures> measures = std::make_shared<detail::TextMeasures>();
    std::shared_ptr<detail::TextMeasures::Font> measured;   // qfont's
    // What the painter was last given for text, so that a page's recording
    // holds a font or colour only where it changes.
    bool textStateSet = false;
    QFont textFont;
    QColor textColour;

    // The printer a printer's context or a recording is for ("" for other
    // contexts); the document formats its queue takes, asked for once; EPS
    // printing switched on.
    std::string printerName;
    std::optional<std::vector<std::string>> formats;
    bool epsPrinting = false;

    // Printers only.
    int orientation = 1;
    bool docStarted = false;
    int pages = 0;
    std::string document;
    std::string jobFile;     // a printer into files: its PDF
    int copies = 1;

    // Logical units to device pixels and back.
    QPointF scale() const;
    QPointF map(double x, double y) const;
    QRectF mapRect(double left, double top, double right, double bottom) const;
    const QFont& currentFont();
    const QFontMetricsF& currentMetrics();
    // The text's advance in the current font, in device pixels: measured
    // once; knownAdvance gives it only when it was measured already.
    double advance(const std::string& text);
    const double* knownAdvance(const std::string& text);
    // The current font's measures of a character; nullptr beyond the table.
    const detail::TextMeasures::Glyph* glyph(char16_t c);
    // The ink of s (text, UTF-16) drawn from origin (its baseline, whole
    // device pixels) in the current font lies inside clip: a clip there
    // would cut nothing. False whenever that cannot be told from what was
    // measured.
    bool inkInside(const std::string& text, const QString& s, const QPointF& origin, const QRect& clip);
    // Gives the painter the text font and colour when they differ from
    // what it has; forget() after anything else set its pen or state.
    void textState(const QFont& font, const QColor& colour);
    void forget() { textStateSet = false; }
    bool ready() { return pageOpen && painter.isActive(); }
};
