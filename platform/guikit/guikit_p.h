// Internals of the GUI kit shared by its own sources. Only the kit's .cpp files
// include this header (it brings Qt in); the kit's public headers stay free of Qt.
#pragma once

#include <QColor>
#include <QCursor>
#include <QEventLoop>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform/guikit/application.h"
#include "platform/guikit/boxes.h"
#include "platform/guikit/controls.h"
#include "platform/guikit/dialog.h"
#include "platform/guikit/drawing.h"
#include "platform/guikit/testing.h"
#include "platform/guikit/window.h"

class QPainter;
class QKeyEvent;

namespace gui::detail {

// The kit's own code reaches the insides of its objects through here; the
// objects keep them private.
struct Kit {
    template <class T>
    static auto& impl(T& object)
    {
        return object.impl;
    }
    template <class T>
    using Impl = typename T::Impl;
};

void ensureApp();   // init() with no arguments when nobody called it yet

// Texts: the program's Windows-1252 bytes to and from Qt.
QString toQ(const std::string& cp1252);
std::string fromQ(const QString& s);
// Host paths (UTF-8 file names) to and from Qt.
QString pathQ(const std::string& hostPath);

// Colours and fonts, converted in one place each.
QColor qcolor(RGB c);
RGB fromQColor(const QColor& c);
QFont qfont(const TFont& f);

// "&Salir" shown as "Salir"; a caption asked for matches with or without "&".
std::string stripAmp(const std::string& caption);
bool captionMatches(const std::string& shown, const std::string& asked);
// The accelerator letter of a caption ("&Si" -> 's'), 0 for none.
char accelerator(const std::string& caption);

// ---- windows over windows -----------------------------------------------------
// The window in front: the modal screen on top, else the active window; a
// hidden one (perhaps waiting for its deletion) is none.
QWidget* topWindow();
// A top-level window about to be shown stands over the window in front: it
// becomes that window's transient (the window manager keeps it above and
// gives it the focus), and so it takes input while a modal screen runs,
// which would otherwise block every other window. Its owner as a widget, and
// so its lifetime, do not change.
void standOverTopWindow(QWidget* window);

// ---- loops and errors -------------------------------------------------------
// Code run from a Qt event handler goes through guarded(): an exception is kept
// (the first one), the innermost loop of the kit is asked to quit, and the code
// that started that loop rethrows it once the loop has returned.
void guarded(const std::function<void()>& f);
void rethrowPending();
bool pending();

class KitLoop {
public:
    KitLoop();
    ~KitLoop();
    KitLoop(const KitLoop&) = delete;
    KitLoop& operator=(const KitLoop&) = delete;
    void exec();   // returns at once when an exception is already pending
    void quit();
private:
    QEventLoop loop_;
};

// ---- the test hook -------------------------------------------------------------
ShowHook currentHook();
// Queues a call of the hook right after the current event, with ctx as the
// receiver (dropped when ctx is gone). make builds the description then.
void queueHook(QObject* ctx, std::function<Shown()> make);

// ---- keys ------------------------------------------------------------------------
int kitKeyOf(const QKeyEvent& e);          // 0 for keys the kit does not report
void sendKey(QWidget* top, int key);       // a key typed into a top-level widget

// ---- painting --------------------------------------------------------------------
class QtPainter : public Painter {
public:
    QtPainter(QPainter& p, int w, int h) : p_(p), w_(w), h_(h) {}
    int width() const override { return w_; }
    int height() const override { return h_; }
    void drawPicture(const TPicture& picture, int x, int y, int w, int h) override;
    void fillRect(int x, int y, int w, int h, RGB colour) override;
    void fillEllipse(int x, int y, int w, int h, RGB colour) override;
    void fillPie(int x, int y, int w, int h, double startDegrees, double spanDegrees, RGB colour) override;
    void drawLine(int x1, int y1, int x2, int y2, RGB colour, int penWidth) override;
    void drawText(int x, int y, int w, int h, const std::string& text, RGB colour, bool centred,
                  const FontP& font) override;
private:
    QPainter& p_;
    int w_, h_;
};

// A control's widget, as every control keeps it.
QWidget* widgetOf(const TControl& c);
void attachControl(TControl& c, QWidget* w, FontP font);
// The dialog's widget, to parent controls on it; registers the control too.
QWidget* dialogParent(const std::shared_ptr<TDialog>& dialog, const ControlP& control);
// The window's client widget (children of the window sit there) and keeping a
// control of the window alive as long as the window.
QWidget* windowClient(const std::shared_ptr<TWindow>& window);
void keepOnWindow(const std::shared_ptr<TWindow>& window, const ControlP& control);
// A control placed on another one (a bar): kept alive as long as it, listed by its controls().
void keepOnControl(const ControlP& parent, const ControlP& control);
// The widget controls are placed on inside a control.
QWidget* controlClient(const ControlP& parent);
// The message bar's or status bar's passing message, for the window's controls.
void showMessage(const TWindow* window, const std::string& message);
// The Qt cursor of a kit cursor.
QCursor qcursor(const TCursor& cursor);
// A kit picture (a built-in one) as an image; null for an unknown name.
QImage kitImage(const std::string& name);
// The same with the colour of its top-left pixel (its mask colour) transparent.
QImage kitPicture(const std::string& name);
QWidget* windowWidget(const TWindow& window);
// Grabs a top-level or child widget as it would be painted now.
QImage grabWidget(QWidget* w);

// The top-left corner for a box of the size centred over the area, moved so
// that the box stays on the screen (a box wider than the screen starts at
// its left edge).
QPoint centredOnScreen(const QRect& area, const QSize& size);

// The options a dialog was made with.
TDialog::Options dialogOptions(const TDialog& dialog);
// A dialog standing for a page of a folder: its controls are placed on the page.
std::shared_ptr<TDialog> pageDialog(QWidget* page, const TDialog::Options& options);

// Control units (two pixels) to a pixel rectangle.
QRect unitRect(int row, int col, int w, int h);

// Reads a picture file (any format Qt reads, told by its content).
QImage readPicture(const std::string& hostPath);
// The picture TPicture::ReadAhead read from the file, when the file is still
// the one it read (waits for a reading under way); false when there is none.
bool takeReadAhead(const std::string& hostPath, QImage& image);

}  // namespace gui::detail

struct gui::TPicture::Impl {
    QImage image;
};

struct gui::TIcon::Impl {
    QIcon icon;
    QImage image;
};

struct gui::TControl::Impl {
    QPointer<QWidget> widget;
    FontP font;
    CursorP cursor;
    std::vector<ControlP> children;   // controls placed on this one, kept alive with it
    std::weak_ptr<TDialog> dialog;    // the dialog it was placed in
};

namespace gui {
using detail::Kit;
}
