// The page pane and the page thumbnails.
#include "platform/guikit/metafile.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <optional>

#include "platform/guikit/guikit_p.h"
#include "platform/guikit/pagefile.h"
#include "platform/guikit/printing_p.h"

namespace gui {

using namespace detail;

namespace {

constexpr int kShadow = 4;   // pixels of the shadow right of and below the page

struct KeyCode {
    int qt, vk;
};
// Used in both directions: virtualKey maps Qt keys to codes, and KeyDown maps codes back; every
// code in the table appears once.
constexpr KeyCode kKeys[] = {{Qt::Key_PageUp, VK_PRIOR}, {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_End, VK_END},
                             {Qt::Key_Home, VK_HOME},    {Qt::Key_Left, VK_LEFT},     {Qt::Key_Up, VK_UP},
                             {Qt::Key_Right, VK_RIGHT},  {Qt::Key_Down, VK_DOWN},     {Qt::Key_Return, 13},
                             {Qt::Key_Escape, 27},       {Qt::Key_Tab, 9},            {Qt::Key_Space, 32}};

// Keys missing from the table map letters to their uppercase character and digits to theirs (Key_C
// gives 'C'); anything else gives 0, which keyPressEvent passes on.
int virtualKey(const QKeyEvent& e)
{
    for (const auto& k : kKeys)
        if (k.qt == e.key()) return k.vk;
    if (e.key() >= Qt::Key_A && e.key() <= Qt::Key_Z) return 'A' + (e.key() - Qt::Key_A);
    if (e.key() >= Qt::Key_0 && e.key() <= Qt::Key_9) return '0' + (e.key() - Qt::Key_0);
    return 0;
}

// The setters of TMetaFile only store values here and call update(); paintEvent does all reading
// of the page file and all drawing.
class PaneWidget : public QWidget {
public:
    explicit PaneWidget(QWidget* parent) : QWidget(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        // paintEvent fills every pixel itself, so Qt need not clear the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    std::weak_ptr<TMetaFile> owner;
    std::string file;
    std::string loadedFile;             // the file the page below was read from
    // Empty when the file could not be read, which keeps showsPage() false.
    std::optional<PageFile> page;
    int loads = 0;
    RGB fore = 0, back = 0xFFFFFF;
    double xZoom = 1, yZoom = 1, xOrig = 0, yOrig = 0;
    bool zoomed = false;

    // True only when the current file is the one last read and that read succeeded.
    bool showsPage() const { return !file.empty() && loadedFile == file && page.has_value(); }

    // The page's rectangle inside the pane, its shadow beside it.
    QRect pageRect() const { return QRect(0, 0, std::max(0, width() - kShadow), std::max(0, height() - kShadow)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The area around the page takes the parent's window colour, grey when there is no parent.
        const QColor around = parentWidget() ? parentWidget()->palette().color(QPalette::Window) : QColor(192, 192, 192);
        p.fillRect(rect(), around);
        const QRect r = pageRect();
        p.fillRect(r.translated(kShadow, kShadow), QColor(64, 64, 64));
        p.fillRect(r, qcolor(back));
        if (!file.empty() && loadedFile != file) {
            // Read when shown, once for each file shown.
            loadedFile = file;
            // Because the read happens while painting, a new file is read at the next paint, and
            // setting the same file again reads nothing.
            page = readPageFile(file);
            ++loads;
        }
        if (showsPage() && r.width() > 0 && r.height() > 0) {
            QRectF target(r);
            if (zoomed) {
                const double w = r.width() * xZoom, h = r.height() * yZoom;
                // The origin picks tenths of the overhang: a 400-pixel page at xZoom 2 is 800
                // wide, overhanging 400; xOrig 5 shifts it 200 left, showing the middle. At zoom 1
                // there is no overhang and the origin has no effect.
                const double ox = std::clamp(xOrig, 0.0, 10.0) / 10 * std::max(0.0, w - r.width());
                const double oy = std::clamp(yOrig, 0.0, 10.0) / 10 * std::max(0.0, h - r.height());
                target = QRectF(r.left() - ox, r.top() - oy, w, h);
            }
            p.save();
            // The clip keeps an enlarged page inside the page rectangle, off the shadow and the
            // border area.
            p.setClipRect(r);
            p.setPen(qcolor(fore));
            playPage(p, target, *page);
            p.restore();
        }
        p.setPen(QColor(0, 0, 0));
        p.setBrush(Qt::NoBrush);
        // Drawn last, over the page, and one pixel in so the right and bottom edges fall inside r.
        if (r.width() > 0 && r.height() > 0) p.drawRect(r.adjusted(0, 0, -1, -1));
    }

    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        auto pane = owner.lock();
        if (!pane || !pane->bLDblClick || e->button() != Qt::LeftButton) return;
        auto fn = pane->bLDblClick;
        const QPoint at = e->position().toPoint();
        guarded([&] { fn(at.x(), at.y()); });
    }

    void keyPressEvent(QKeyEvent* e) override
    {
        auto pane = owner.lock();
        const int vk = virtualKey(*e);
        // Unmapped keys, or no handler, go to QWidget's own handling; the handler's flags are
        // always 0.
        if (!pane || !pane->bKeyDown || vk == 0) return QWidget::keyPressEvent(e);
        auto fn = pane->bKeyDown;
        guarded([&] { fn(vk, 0); });
    }

    void wheelEvent(QWheelEvent* e) override
    {
        auto pane = owner.lock();
        if (!pane || !pane->bMouseWheel) return;
        int keys = 0;
        if (e->buttons() & Qt::LeftButton) keys |= MK_LBUTTON;
        if (e->buttons() & Qt::RightButton) keys |= MK_RBUTTON;
        if (e->buttons() & Qt::MiddleButton) keys |= MK_MBUTTON;
        if (e->modifiers() & Qt::ShiftModifier) keys |= MK_SHIFT;
        if (e->modifiers() & Qt::ControlModifier) keys |= MK_CONTROL;
        // The vertical angle delta, in which one usual wheel notch is 120, the header's
        // WHEEL_DELTA.
        const int delta = e->angleDelta().y();
        const QPoint at = e->position().toPoint();
        auto fn = pane->bMouseWheel;
        guarded([&] { fn(keys, delta, at.x(), at.y()); });
        // Accepted once the handler has run, so the wheel turn does not reach the parent.
        e->accept();
    }
};

PaneWidget* paneOf(const TMetaFile& m) { return dynamic_cast<PaneWidget*>(widgetOf(m)); }

}  // namespace

std::shared_ptr<TMetaFile> TMetaFile::New(const std::shared_ptr<TWindow>& window, const Options& o)
{
    ensureApp();
    auto pane = std::make_shared<TMetaFile>();
    auto* w = new PaneWidget(windowClient(window));
    w->owner = pane;
    w->file = o.file;
    w->fore = o.fore;
    w->back = o.back;
    // The file is only stored here; it is read when the pane is first painted.
    w->setGeometry(o.left, o.top, o.width, o.height);
    attachControl(*pane, w, nullptr);
    keepOnWindow(window, pane);
    return pane;
}

void TMetaFile::SetFile(const std::string& hostPath)
{
    if (auto* w = paneOf(*this)) {
        w->file = hostPath;
        w->update();
    }
}

std::string TMetaFile::file() const { return paneOf(*this) ? paneOf(*this)->file : ""; }

void TMetaFile::SetZoomFactor(double xZoom, double yZoom)
{
    if (auto* w = paneOf(*this)) {
        // Factors below 1 become 1, so the zoomed page is never smaller than the pane.
        w->xZoom = std::max(1.0, xZoom);
        w->yZoom = std::max(1.0, yZoom);
        w->update();
    }
}

double TMetaFile::nXZoom() const { return paneOf(*this) ? paneOf(*this)->xZoom : 1; }
double TMetaFile::nYZoom() const { return paneOf(*this) ? paneOf(*this)->yZoom : 1; }

void TMetaFile::SetOrg(double x, double y)
{
    if (auto* w = paneOf(*this)) {
        // Clamped to 0..10 here, and paintEvent clamps again.
        w->xOrig = std::clamp(x, 0.0, 10.0);
        w->yOrig = std::clamp(y, 0.0, 10.0);
        w->update();
    }
}

double TMetaFile::nXorig() const { return paneOf(*this) ? paneOf(*this)->xOrig : 0; }
double TMetaFile::nYorig() const { return paneOf(*this) ? paneOf(*this)->yOrig : 0; }

void TMetaFile::ZoomIn()
{
    if (auto* w = paneOf(*this)) {
        // Only the flag changes; the factors and origin already set take effect.
        w->zoomed = true;
        w->update();
    }
}

void TMetaFile::ZoomOut()
{
    if (auto* w = paneOf(*this)) {
        w->zoomed = false;
        // The origin is reset but the zoom factors are kept, so the next ZoomIn uses them from the
        // top-left.
        w->xOrig = w->yOrig = 0;
        w->update();
    }
}

bool TMetaFile::zoomed() const { return paneOf(*this) && paneOf(*this)->zoomed; }
int TMetaFile::loads() const { return paneOf(*this) ? paneOf(*this)->loads : 0; }
bool TMetaFile::showsPage() const { return paneOf(*this) && paneOf(*this)->showsPage(); }

void TMetaFile::DoubleClick(int x, int y)
{
    // A QPointer because a handler may destroy the pane; it is checked after each event, and later
    // events are skipped once it is null.
    QPointer<QWidget> w = paneOf(*this);
    if (!w) return;
    const QPointF p(x, y);
    // Press, double click, release: the order of events Qt delivers for the second click of a real
    // double click.
    QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    if (!w) return rethrowPending();
    QMouseEvent dbl(QEvent::MouseButtonDblClick, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(w, &dbl);
    if (w) {
        QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(w, &release);
    }
    rethrowPending();
}

void TMetaFile::KeyDown(int virtualKeyCode)
{
    QPointer<QWidget> w = paneOf(*this);
    if (!w) return;
    int qk = 0;
    // A code in the table becomes its Qt key; a code with no mapping is sent as the Qt key number
    // itself.
    for (const auto& k : kKeys)
        if (k.vk == virtualKeyCode) qk = k.qt;
    if (!qk && virtualKeyCode >= 'A' && virtualKeyCode <= 'Z') qk = Qt::Key_A + (virtualKeyCode - 'A');
    if (!qk && virtualKeyCode >= '0' && virtualKeyCode <= '9') qk = Qt::Key_0 + (virtualKeyCode - '0');
    QKeyEvent press(QEvent::KeyPress, qk ? qk : virtualKeyCode, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    if (w) {
        QKeyEvent release(QEvent::KeyRelease, qk ? qk : virtualKeyCode, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &release);
    }
    rethrowPending();
}

void TMetaFile::Wheel(int delta, bool middleButton)
{
    QPointer<QWidget> w = paneOf(*this);
    if (!w) return;
    // At the pane's centre, with the delta as angleDelta's y so wheelEvent reads it back
    // unchanged; middleButton makes the handler see MK_MBUTTON.
    const QPointF p(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(p, w->mapToGlobal(p), QPoint(), QPoint(0, delta), middleButton ? Qt::MiddleButton : Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &e);
    rethrowPending();
}

PictureP PageBitmap(const std::string& hostPath, int width, int height)
{
    ensureApp();
    auto picture = std::make_shared<TPicture>();
    Kit::impl(*picture) = std::make_shared<Kit::Impl<TPicture>>();
    // A size that is not positive gives a picture holding a null image, not nullptr.
    if (width <= 0 || height <= 0) return picture;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setPen(QColor(0, 0, 0));
        p.setBrush(Qt::white);
        p.drawRect(0, 0, width - 1, height - 1);
        // The page is played over the whole rectangle, border included; a file that cannot be read
        // leaves only the white rectangle and its border.
        if (auto page = readPageFile(hostPath)) playPage(p, QRectF(0, 0, width, height), *page);
    }
    Kit::impl(*picture)->image = image;
    return picture;
}

}  // namespace gui
