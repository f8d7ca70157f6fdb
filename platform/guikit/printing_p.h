// Internals of the kit's printing shared by its own sources (the device
// contexts, the page files and, later, the preview): Qt comes in here.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPicture>
#include <QPointF>
#include <QPrinter>
#include <QRectF>

#include <memory>
#include <optional>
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
    // The advances of texts measured in that font, in device pixels: a report
    // measures its columns' texts row by row, and many come again.
    std::unordered_map<std::string, double> advances;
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
    std::string jobFile;     // a fake printer's PDF
    int copies = 1;

    // Logical units to device pixels and back.
    QPointF scale() const;
    QPointF map(double x, double y) const;
    QRectF mapRect(double left, double top, double right, double bottom) const;
    const QFont& currentFont();
    const QFontMetricsF& currentMetrics();
    // Gives the painter the text font and colour when they differ from
    // what it has; forget() after anything else set its pen or state.
    void textState(const QFont& font, const QColor& colour);
    void forget() { textStateSet = false; }
    bool ready() { return pageOpen && painter.isActive(); }
};
