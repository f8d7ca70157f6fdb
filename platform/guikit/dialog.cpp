// Dialogs and the controls placed in them: says, gets, ribbon buttons and
// controls drawn by their own code.
#include "platform/guikit/guikit_p.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace gui {

using namespace detail;

// ---- controls ------------------------------------------------------------------

TControl::TControl() = default;

// Hides the widget at once but deletes it later through the event loop, so a control dropped while
// one of its own widget's event handlers is running does not delete that widget under the handler.
TControl::~TControl()
{
    if (impl && impl->widget) {
        impl->widget->hide();
        impl->widget->deleteLater();
    }
}

namespace {
// The widget is held by a QPointer, so this gives nullptr once Qt has deleted it; every accessor
// below then falls back to a default value (0, false or nothing done).
QWidget* wid(const TControl& c) { return Kit::impl(c) ? Kit::impl(c)->widget.data() : nullptr; }
}  // namespace

// Geometry in pixels relative to the parent widget; 0 when the control has no widget.
int TControl::x() const { return wid(*this) ? wid(*this)->x() : 0; }
int TControl::y() const { return wid(*this) ? wid(*this)->y() : 0; }
int TControl::w() const { return wid(*this) ? wid(*this)->width() : 0; }
int TControl::h() const { return wid(*this) ? wid(*this)->height() : 0; }

void TControl::Enable()
{
    if (QWidget* q = wid(*this)) q->setEnabled(true);
}

void TControl::Disable()
{
    if (QWidget* q = wid(*this)) q->setEnabled(false);
}

bool TControl::enabled() const { return wid(*this) && wid(*this)->isEnabled(); }

void TControl::SetFocus()
{
    if (QWidget* q = wid(*this)) q->setFocus();
}

bool TControl::hasFocus() const
{
    // The window's focus, whether or not the window system has made it active.
    QWidget* w = wid(*this);
    if (!w) return false;
    // A control whose keyboard part is another widget (a folder's tabs) has it there.
    QWidget* f = w->window()->focusWidget();
    // Compares against the window's focus widget, not the application's focus, so a dialog that
    // the window system has not yet activated still reports its control as focused.
    return f && (f == w || f == w->focusProxy());
}

void TControl::Refresh()
{
    if (QWidget* q = wid(*this)) q->update();
}

// The font is kept in impl so that font() reports it even before a widget exists; a null font
// leaves the widget's current Qt font unchanged while font() gives nullptr.
void TControl::SetFont(FontP font)
{
    // A control styled before it is attached gets its Impl here; attachControl later fills in the
    // widget.
    if (!impl) impl = std::make_unique<Impl>();   // a control without its window yet
    impl->font = font;
    if (QWidget* q = wid(*this)) {
        if (font) q->setFont(qfont(*font));
        q->update();
    }
}

FontP TControl::font() const { return impl ? impl->font : nullptr; }

void TControl::Hide()
{
    if (QWidget* q = wid(*this)) q->hide();
}

void TControl::Show()
{
    if (QWidget* q = wid(*this)) q->show();
}

// The arguments come as top, left but setGeometry takes left, top; negative sizes clamp to 0. For
// example, Move(10, 20, -5, 30) gives x 20, y 10, width 0, height 30.
void TControl::Move(int top, int left, int width, int height)
{
    if (QWidget* q = wid(*this)) q->setGeometry(left, top, std::max(0, width), std::max(0, height));
}

// Maps the centre of the widget's own rectangle into its top-level window's coordinates; when
// there is no widget, x and y are left untouched and false is returned.
bool TControl::windowCentre(int& x, int& y) const
{
    QWidget* w = wid(*this);
    if (!w) return false;
    const QPoint p = w->mapTo(w->window(), w->rect().center());
    x = p.x();
    y = p.y();
    return true;
}

// isHidden is true only for a widget hidden itself, so a control that was shown still counts as
// visible while its dialog is hidden.
bool TControl::visible() const { return wid(*this) && !wid(*this)->isHidden(); }

void TControl::SetCursor(CursorP cursor)
{
    if (!impl) impl = std::make_unique<Impl>();
    impl->cursor = cursor;
    if (QWidget* q = wid(*this)) {
        // A null cursor returns the widget to its parent's cursor.
        if (cursor) q->setCursor(qcursor(*cursor));
        else q->unsetCursor();
    }
}

CursorP TControl::cursor() const { return impl ? impl->cursor : nullptr; }

// A copy of the children kept by keepOnControl, so a caller cannot change the list.
std::vector<ControlP> TControl::controls() const { return impl ? impl->children : std::vector<ControlP>{}; }

// The weak link set by dialogParent; nullptr for a control never put in a dialog, or once the
// dialog is gone.
std::shared_ptr<TDialog> TControl::dialog() const { return impl ? impl->dialog.lock() : nullptr; }

namespace detail {

QWidget* widgetOf(const TControl& c) { return wid(c); }

// The parent holds shared ownership of each child, so children live as long as their parent
// control; with no parent, nothing is kept.
void keepOnControl(const ControlP& parent, const ControlP& control)
{
    if (!parent) return;
    if (!Kit::impl(*parent)) Kit::impl(*parent) = std::make_unique<Kit::Impl<TControl>>();
    Kit::impl(*parent)->children.push_back(control);
}

// nullptr when there is no parent, which makes the new widget a top-level window in Qt.
QWidget* controlClient(const ControlP& parent) { return parent ? wid(*parent) : nullptr; }

// Overwrites any font stored earlier by SetFont with the one given here, a null one included, then
// shows the widget.
void attachControl(TControl& c, QWidget* widget, FontP font)
{
    if (!Kit::impl(c)) Kit::impl(c) = std::make_unique<Kit::Impl<TControl>>();
    Kit::impl(c)->widget = widget;
    Kit::impl(c)->font = font;
    if (font) widget->setFont(qfont(*font));
    widget->show();
}

}  // namespace detail

namespace detail {

// Takes row, col but QRect takes x first, so col becomes x and row becomes y; each value is
// converted separately from control units to pixels.
QRect unitRect(int row, int col, int w, int h)
{
    return QRect(units::controlUnitsToPixels(col), units::controlUnitsToPixels(row), units::controlUnitsToPixels(w),
                 units::controlUnitsToPixels(h));
}

}  // namespace detail

// ---- dialogs -------------------------------------------------------------------

class DialogWidget;
class DialogKeys;

// Shared between the TDialog, its DialogWidget and its DialogKeys filter; the two Qt objects hold
// raw pointers to it, which ~TDialog clears through detach.
struct TDialog::Impl {
    TDialog* self = nullptr;
    std::weak_ptr<TDialog> weak;
    Options options;
    // Position and size in pixels, worked out in New or taken from the folder page in pageDialog.
    int x = 0, y = 0, w = 0, h = 0;
    QPointer<DialogWidget> widget;
    QPointer<DialogKeys> keys;
    std::vector<ControlP> controls;
    bool closed = true;       // not shown, or closed
    bool started = false;     // Activate has run
    // Filled by DefControl before the first Activate and emptied when that Activate runs them.
    std::vector<std::function<void()>> initiates;   // controls waiting for the start
    // Set only inside forceClose, so closeEvent skips the valid rule and the close cannot be
    // refused.
    bool forcing = false;     // closing without asking valid
    // Points at the local loop only while a modal Activate is running it; closeEvent quits it.
    KitLoop* loop = nullptr;

    void forceClose();
    void accelerate(char letter, bool& handled);
    bool pressDefault();
};

class DialogWidget : public QWidget {
public:
    // d_ is a raw pointer back to the dialog's Impl; because the widget is deleted later than its
    // TDialog, ~TDialog nulls it through detach.
    DialogWidget(Kit::Impl<TDialog>* d, QWidget* parent, Qt::WindowFlags f) : QWidget(parent, f), d_(d) {}
    void detach() { d_ = nullptr; }

protected:
    void closeEvent(QCloseEvent* e) override
    {
        // A detached or already closed dialog closes without asking the valid rule.
        if (!d_ || d_->closed) return e->accept();
        bool ok = true;
        if (!d_->forcing && d_->self->valid) {
            // Copied so that the rule may replace self->valid while it runs.
            auto valid = d_->self->valid;
            guarded([&] { ok = valid(); });
            // The valid rule may have destroyed the dialog, which detaches this widget; d_ must
            // not be touched after that.
            if (!d_) return e->accept();
            // When pending() reports true after the rule, the close goes ahead whatever the rule
            // answered.
            if (pending()) ok = true;
        }
        // Ignoring the event keeps the window open and the modal loop running.
        if (!ok) return e->ignore();
        d_->closed = true;
        e->accept();
        // Ends the modal loop so that Activate can return.
        if (d_->loop) d_->loop->quit();
    }

    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Escape) {
            // Escape goes through close(), so it is judged by closeEvent and the valid rule like
            // any other close.
            close();
            return e->accept();
        }
        // Enter that the control with the focus left alone: the default button.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && d_ && d_->pressDefault()) return e->accept();
        QWidget::keyPressEvent(e);
    }

private:
    Kit::Impl<TDialog>* d_;
};

// Every key typed into the dialog passes its window first: the key handler
// sees it whichever control has the focus, and Alt+letter presses a button.
class DialogKeys : public QObject {
public:
    // Installed on the dialog's QWindow in Activate, so it sees every key press before the widget
    // that has the focus.
    explicit DialogKeys(Kit::Impl<TDialog>* d, QObject* parent) : QObject(parent), d_(d) {}
    void detach() { d_ = nullptr; }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (!d_ || e->type() != QEvent::KeyPress) return false;
        auto* ke = static_cast<QKeyEvent*>(e);
        // Alt with A to Z is mapped to a lower-case letter; for example, Alt+C gives 'c'. The key
        // is consumed only when a button took it.
        if ((ke->modifiers() & Qt::AltModifier) && ke->key() >= Qt::Key_A && ke->key() <= Qt::Key_Z) {
            bool handled = false;
            d_->accelerate(char('a' + (ke->key() - Qt::Key_A)), handled);
            if (handled) return true;
        }
        // A kit key of 0 is not passed on; the key handler only watches, and returning false lets
        // the focused control still get the key.
        const int k = kitKeyOf(*ke);
        if (k != 0 && d_->self->keyDown) {
            auto fn = d_->self->keyDown;
            guarded([&] { fn(k); });
        }
        return false;
    }

private:
    Kit::Impl<TDialog>* d_;
};

// When there is no widget or the dialog is already closed, it is only marked closed. Otherwise
// forcing makes closeEvent accept the close without the valid rule, which also quits a modal loop.
void TDialog::Impl::forceClose()
{
    if (closed || !widget) {
        closed = true;
        return;
    }
    forcing = true;
    widget->close();
    forcing = false;
    closed = true;
    // Hides even when closeEvent did not run, since a detached widget accepts the close without
    // marking anything.
    widget->hide();
}

std::shared_ptr<TDialog> TDialog::New(const Options& o)
{
    ensureApp();
    auto dlg = std::make_shared<TDialog>();
    Kit::impl(*dlg) = std::make_unique<Impl>();
    Impl* d = Kit::impl(*dlg).get();
    d->self = dlg.get();
    d->weak = dlg;
    d->options = o;
    // With pixels the options are a pixel rectangle; otherwise left/right are grid columns and
    // top/bottom grid rows. Width and height are the differences of the converted edges.
    if (o.pixels) {
        d->x = o.left;
        d->y = o.top;
        d->w = o.right - o.left;
        d->h = o.bottom - o.top;
    } else {
        d->x = units::gridColToPixels(o.left);
        d->y = units::gridRowToPixels(o.top);
        d->w = units::gridColToPixels(o.right) - d->x;
        d->h = units::gridRowToPixels(o.bottom) - d->y;
    }
    // Never smaller than 1×1; for example, pixels left 10 and right 10 give width 0, which becomes
    // 1.
    d->w = std::max(d->w, 1);
    d->h = std::max(d->h, 1);

    Qt::WindowFlags f = Qt::Dialog | Qt::CustomizeWindowHint;
    f |= o.titleBar ? Qt::WindowTitleHint : Qt::FramelessWindowHint;
    if (o.systemMenu) f |= Qt::WindowSystemMenuHint;
    if (o.closeBox) f |= Qt::WindowCloseButtonHint;
    // An owner dialog's widget takes precedence over an owner window; the owner becomes the Qt
    // parent, so the dialog stays over it and ownedBy can find it.
    QWidget* owner = nullptr;
    if (o.ownerDialog && Kit::impl(*o.ownerDialog) && Kit::impl(*o.ownerDialog)->widget) owner = Kit::impl(*o.ownerDialog)->widget;
    else if (o.owner) owner = windowWidget(*o.owner);
    auto* w = new DialogWidget(d, owner, f);
    d->widget = w;
    w->setWindowTitle(toQ(o.title));
    // Only a dialog with a sizing border can be resized by the user; others are fixed at their
    // computed size.
    if (o.sizingBorder) w->resize(d->w, d->h);
    else w->setFixedSize(d->w, d->h);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, qcolor(o.back));
    pal.setColor(QPalette::WindowText, qcolor(o.fore));
    pal.setColor(QPalette::Text, qcolor(o.fore));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
    if (o.font) w->setFont(qfont(*o.font));
    return dlg;
}

// True only when both dialogs have widgets and this one's widget was created with the other's
// widget as its parent.
bool TDialog::ownedBy(const TDialog& other) const
{
    return impl && impl->widget && Kit::impl(other) && Kit::impl(other)->widget &&
           impl->widget->parentWidget() == Kit::impl(other)->widget.data();
}

TDialog::~TDialog()
{
    if (!impl) return;
    // The filter and the widget are detached before the widget's deferred deletion, so events
    // still queued for them find null d_ and do nothing.
    if (impl->keys) impl->keys->detach();
    // Releases the dialog's shared ownership of its controls; each control's own destructor hides
    // and deletes its widget.
    impl->controls.clear();
    if (impl->widget) {
        impl->widget->detach();
        impl->widget->hide();
        impl->widget->deleteLater();
    }
}

// Searches controls in definition order; for each control a ribbon button is tried before a plain
// button, and the first enabled one whose caption's accelerator equals the letter is clicked and
// ends the search.
void TDialog::Impl::accelerate(char letter, bool& handled)
{
    for (const auto& c : controls) {
        if (auto* b = dynamic_cast<TRBtn*>(c.get()); b && b->enabled() && accelerator(b->caption()) == letter) {
            handled = true;
            guarded([b] { b->Click(); });
            return;
        }
        if (auto* b = dynamic_cast<TButton*>(c.get()); b && b->enabled() && accelerator(b->caption()) == letter) {
            handled = true;
            guarded([b] { b->Click(); });
            return;
        }
    }
}

// Enter presses the first enabled button marked default, in definition order; false when there is
// none, so the key goes on to QWidget.
bool TDialog::Impl::pressDefault()
{
    for (const auto& c : controls)
        if (auto* b = dynamic_cast<TButton*>(c.get()); b && b->isDefault() && b->enabled()) {
            // Holds the button alive while its action runs, even if the action drops the dialog
            // and so clears its controls.
            auto keep = c;
            guarded([b] { b->Click(); });
            return true;
        }
    return false;
}

namespace {

// What the test hook is shown of a dialog, and its answers: a button pressed
// by its caption, a key typed, the close box.
Shown dialogShown(const std::weak_ptr<TDialog>& weak)
{
    Shown s;
    s.kind = Shown::Dialog;
    auto dlg = weak.lock();
    if (!dlg) return s;
    s.dialog = dlg;
    s.title = dlg->title();
    s.width = dlg->width();
    s.height = dlg->height();
    // Finds the first button whose caption matches; throws when none matches or when the dialog no
    // longer exists.
    s.press = [weak](const std::string& caption) {
        auto d = weak.lock();
        if (d)
            for (const auto& c : d->controls()) {
                if (auto* b = dynamic_cast<TRBtn*>(c.get()); b && captionMatches(b->caption(), caption)) {
                    b->Click();
                    return;
                }
                if (auto* b = dynamic_cast<TButton*>(c.get()); b && captionMatches(b->caption(), caption)) {
                    b->Click();
                    return;
                }
            }
        throw std::runtime_error("no button \"" + caption + "\" in the dialog");
    };
    s.key = [weak](int k) {
        if (auto d = weak.lock()) sendKey(Kit::impl(*d)->widget, k);
    };
    // Closes through closeEvent, so the valid rule applies as it does for the user's close box.
    s.close = [weak] {
        if (auto d = weak.lock(); d && Kit::impl(*d)->widget) Kit::impl(*d)->widget->close();
    };
    return s;
}

}  // namespace

// Does nothing without a widget. The order matters: the queued initiates run first, then the
// placement, the showing, the key filter, the first focus and initAction, and, for a modal dialog,
// a local event loop until closeEvent quits it.
void TDialog::Activate(bool centred, bool modal)
{
    DialogWidget* w = impl->widget;
    if (!w) return;
    impl->closed = false;
    // Initiates run only on the first Activate; started is set first, so a DefControl called from
    // an initiate runs its own initiate at once instead of queuing it.
    if (!impl->started) {
        impl->started = true;
        auto initiates = std::move(impl->initiates);
        impl->initiates.clear();
        try {
            for (auto& initiate : initiates)
                if (initiate) initiate();
        } catch (...) {
            // A throwing initiate closes the dialog without the valid rule and passes the
            // exception on.
            impl->forceClose();
            throw;
        }
    }
    if (centred) {
        QRect area;
        // Centred over a visible parent window's frame, otherwise over the primary screen's
        // available area, using the computed size rather than the widget's.
        if (QWidget* p = w->parentWidget(); p && p->isVisible()) area = p->frameGeometry();
        else if (QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
        w->move(centredOnScreen(area, QSize(impl->w, impl->h)));
    } else {
        w->move(impl->x, impl->y);
    }
    w->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    standOverTopWindow(w);
    w->show();
    w->raise();
    w->activateWindow();
    // The shown dialog is the active window at once (the window system's
    // answer may come later, or never on the headless platforms), so that its
    // controls get their focus reports from the first key on.
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    QApplication::setActiveWindow(w);
#endif
    // The filter is installed once; it needs the QWindow, which exists only after show().
    if (!impl->keys && w->windowHandle()) {
        impl->keys = new DialogKeys(impl.get(), w);
        w->windowHandle()->installEventFilter(impl->keys);
    }
    // The first control that takes the keyboard gets it, off-screen or not.
    if (!w->focusWidget()) {
        // Chooses the first control, in definition order, whose widget is enabled and accepts
        // focus.
        for (const auto& c : impl->controls) {
            QWidget* cw = widgetOf(*c);
            if (cw && cw->isEnabled() && cw->focusPolicy() != Qt::NoFocus) {
                cw->setFocus();
                break;
            }
        }
    }
    if (initAction) {
        try {
            // Copied so that initAction may be reassigned while it runs.
            auto init = initAction;
            init();
        } catch (...) {
            impl->forceClose();
            throw;
        }
    }
    // initAction may have closed the dialog; nothing more is shown or waited for, and a pending
    // exception is rethrown.
    if (impl->closed) return rethrowPending();
    std::weak_ptr<TDialog> weak = impl->weak;
    // The test hook gets a weak reference, so it cannot keep a dialog alive.
    queueHook(w, [weak] { return dialogShown(weak); });
    if (shownAction)
        QTimer::singleShot(0, w, [weak] {
            auto d = weak.lock();
            if (!d || Kit::impl(*d)->closed || !d->shownAction) return;
            auto fn = d->shownAction;
            guarded([&] { fn(); });
        });
    // A non-modal dialog returns as soon as it is shown.
    if (!modal) return;
    KitLoop loop;
    impl->loop = &loop;
    // Not started when something during the showing already closed the dialog, since nothing would
    // quit the loop.
    if (!impl->closed) loop.exec();
    impl->loop = nullptr;
    // The loop ended without a close (for example, a loop quit from elsewhere), so the dialog is
    // closed by force to keep closed true.
    if (!impl->closed) impl->forceClose();
    rethrowPending();
}

// A normal close, so the valid rule may refuse it and the dialog stays open.
void TDialog::End()
{
    if (impl->widget && !impl->closed) impl->widget->close();
}

int TDialog::width() const { return impl->w; }
int TDialog::height() const { return impl->h; }
std::string TDialog::title() const { return impl->options.title; }
std::vector<ControlP> TDialog::controls() const { return impl->controls; }
FontP TDialog::font() const { return impl->options.font; }
bool TDialog::started() const { return impl->started; }

// A control is listed only once; its initiate runs now when the dialog has started, otherwise at
// the first Activate.
void TDialog::DefControl(ControlP control, std::function<void()> initiate)
{
    if (std::find(impl->controls.begin(), impl->controls.end(), control) == impl->controls.end())
        impl->controls.push_back(control);
    if (impl->started) {
        if (initiate) initiate();
    } else {
        impl->initiates.push_back(std::move(initiate));
    }
}

namespace detail {

TDialog::Options dialogOptions(const TDialog& dialog) { return Kit::impl(dialog)->options; }

// A dialog living inside a folder page as a child widget: it is sized to the page, open and
// started at once, so DefControl runs each initiate immediately and Activate is not needed.
std::shared_ptr<TDialog> pageDialog(QWidget* page, const TDialog::Options& options)
{
    auto dlg = std::make_shared<TDialog>();
    Kit::impl(*dlg) = std::make_unique<Kit::Impl<TDialog>>();
    Kit::Impl<TDialog>* d = Kit::impl(*dlg).get();
    d->self = dlg.get();
    d->weak = dlg;
    d->options = options;
    d->w = page->width();
    d->h = page->height();
    auto* w = new DialogWidget(d, page, Qt::Widget);
    w->setGeometry(0, 0, page->width(), page->height());
    d->widget = w;
    d->closed = false;
    d->started = true;   // a page is there as soon as its folder is
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, qcolor(options.back));
    pal.setColor(QPalette::WindowText, qcolor(options.fore));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
    w->show();
    return dlg;
}

// Registers the control once with the dialog, gives it a weak link back, and returns the dialog's
// widget to parent its new widget; nullptr when there is no dialog.
QWidget* dialogParent(const std::shared_ptr<TDialog>& dialog, const ControlP& control)
{
    if (!dialog || !Kit::impl(*dialog)) return nullptr;
    auto& cs = Kit::impl(*dialog)->controls;
    if (std::find(cs.begin(), cs.end(), control) == cs.end()) cs.push_back(control);
    if (control) {
        if (!Kit::impl(*control)) Kit::impl(*control) = std::make_unique<Kit::Impl<TControl>>();
        Kit::impl(*control)->dialog = dialog;
    }
    return Kit::impl(*dialog)->widget;
}

}  // namespace detail

bool renderToImage(TDialog& dialog, const std::string& pngPath)
{
    const QImage img = grabWidget(Kit::impl(dialog)->widget);
    // False when nothing was grabbed or the PNG could not be written.
    return !img.isNull() && img.save(pathQ(pngPath), "PNG");
}

RGB pixelAt(TDialog& dialog, int x, int y)
{
    const QImage img = grabWidget(Kit::impl(dialog)->widget);
    // Coordinates outside the grabbed image, or no image, give 0.
    if (img.isNull() || x < 0 || y < 0 || x >= img.width() || y >= img.height()) return 0;
    return fromQColor(img.pixelColor(x, y));
}

// ---- says ----------------------------------------------------------------------

namespace {

class SayLabel : public QLabel {
public:
    using QLabel::QLabel;
    // Weak, so a label still waiting for deferred deletion does not keep its TSay alive; the click
    // then finds no say and does nothing.
    std::weak_ptr<TSay> owner;   // the widget may outlive its say until it is deleted
    RGB fore = 0, back = 0xFFFFFF;
    RGB hover = 0;
    bool hoverSet = false;
    bool centred = false, right = false, shaded = false;
    bool over = false, pressed = false;

    // The text in its colour, or in the hover colour while the mouse is over it.
    void paintColours()
    {
        QPalette pal = palette();
        // The hover colour is used only once SetHoverColor has been called.
        pal.setColor(QPalette::WindowText, qcolor(over && hoverSet ? hover : fore));
        pal.setColor(QPalette::Window, qcolor(back));
        setPalette(pal);
    }

protected:
    void enterEvent(QEnterEvent* e) override
    {
        QLabel::enterEvent(e);
        over = true;
        paintColours();
    }
    void leaveEvent(QEvent* e) override
    {
        QLabel::leaveEvent(e);
        over = false;
        // Leaving clears the press, so a press, a drag out and a release back inside is not a
        // click.
        pressed = false;
        paintColours();
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton) pressed = true;
        QLabel::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // A click needs a left press and a left release both on the label, with the release inside
        // its rectangle.
        const bool hit = pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
        pressed = false;
        QLabel::mouseReleaseEvent(e);
        if (!hit) return;
        auto say = owner.lock();
        if (!say || !say->click) return;
        // Copied so that the handler may replace say->click while it runs.
        auto fn = say->click;
        guarded([&] { fn(); });
    }
};

SayLabel* sayOf(const TSay& s) { return dynamic_cast<SayLabel*>(widgetOf(s)); }

}  // namespace

namespace {
void setUpSay(TSay& say, SayLabel* l, const std::string& text, const TSay::Options& o, const QRect& place);
}  // namespace

// For a window or control parent the options are used as a rectangle directly, col as x and row as
// y, without the control-unit conversion used for dialogs.
std::shared_ptr<TSay> TSay::New(const std::shared_ptr<TWindow>& window, const std::string& text, const Options& o)
{
    ensureApp();
    auto say = std::make_shared<TSay>();
    auto* l = new SayLabel(windowClient(window));
    l->owner = say;
    setUpSay(*say, l, text, o, QRect(o.col, o.row, o.w, o.h));
    keepOnWindow(window, say);
    return say;
}

std::shared_ptr<TSay> TSay::New(const std::shared_ptr<TControl>& parent, const std::string& text, const Options& o)
{
    ensureApp();
    auto say = std::make_shared<TSay>();
    setUpSay(*say, new SayLabel(controlClient(parent)), text, o, QRect(o.col, o.row, o.w, o.h));
    keepOnControl(parent, say);
    return say;
}

std::shared_ptr<TSay> TSay::New(const std::shared_ptr<TDialog>& dialog, const std::string& text, const Options& o)
{
    ensureApp();
    auto say = std::make_shared<TSay>();
    auto* l = new SayLabel(dialogParent(dialog, say));
    l->owner = say;
    setUpSay(*say, l, text, o, unitRect(o.row, o.col, o.w, o.h));
    return say;
}

namespace {
void setUpSay(TSay& say, SayLabel* l, const std::string& text, const TSay::Options& o, const QRect& place)
{
    l->setTextFormat(Qt::PlainText);
    l->setText(toQ(text));
    l->setWordWrap(true);
    // Centred wins over right; the text is always aligned to the top.
    l->setAlignment((o.centred ? Qt::AlignHCenter : o.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    l->fore = o.fore;
    l->back = o.back;
    l->centred = o.centred;
    // Stored as right only when not centred, matching the alignment set above.
    l->right = !o.centred && o.right;
    l->shaded = o.shaded;
    if (o.shaded) {
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setLineWidth(1);
    }
    l->paintColours();
    // A transparent say does not fill its background, so the parent shows through.
    l->setAutoFillBackground(!o.transparent);
    l->setGeometry(place);
    attachControl(say, l, o.font);
    // A zero or negative width or height makes the label one unwrapped line sized to its text,
    // kept at the given top-left corner.
    if (place.width() <= 0 || place.height() <= 0) {
        // A say placed without a size is as large as its text in its font.
        l->setWordWrap(false);
        l->adjustSize();
        l->move(place.topLeft());
    }
}
}  // namespace

void TSay::SetText(const std::string& text)
{
    if (auto* l = sayOf(*this)) l->setText(toQ(text));
}

std::string TSay::text() const
{
    auto* l = sayOf(*this);
    return l ? fromQ(l->text()) : "";
}

// Without a label the colours read 0 and the flags false.
RGB TSay::fore() const { return sayOf(*this) ? sayOf(*this)->fore : 0; }
RGB TSay::back() const { return sayOf(*this) ? sayOf(*this)->back : 0; }
bool TSay::centred() const { return sayOf(*this) && sayOf(*this)->centred; }
bool TSay::right() const { return sayOf(*this) && sayOf(*this)->right; }
bool TSay::shaded() const { return sayOf(*this) && sayOf(*this)->shaded; }

void TSay::SetColor(RGB fore, RGB back)
{
    if (auto* l = sayOf(*this)) {
        l->fore = fore;
        l->back = back;
        l->paintColours();
        l->update();
    }
}

void TSay::SetHoverColor(RGB colour)
{
    if (auto* l = sayOf(*this)) {
        l->hover = colour;
        l->hoverSet = true;
        l->paintColours();
    }
}

RGB TSay::hoverColor() const
{
    auto* l = sayOf(*this);
    // Until SetHoverColor is called, the hover colour reads as the text colour.
    return !l ? 0 : l->hoverSet ? l->hover : l->fore;
}

// ---- gets ------------------------------------------------------------------------

namespace {

class GetEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // Set from the initial value's length including trailing blanks, and used by text() to pad
    // back to that width.
    std::size_t width = 0;   // the edited variable's width; 0 for no limit
    std::weak_ptr<TGet> owner;   // the widget may outlive its get until it is deleted
    bool clearOnKey = false;     // the picture's "@K"
    // Set on each focus-in and cleared by the first key after it, so a cursor key typed first
    // stops the clearing.
    bool firstKey = false;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        const int k = kitKeyOf(*e);
        auto get = owner.lock();
        if (k != 0 && get && get->keyDown) {
            auto fn = get->keyDown;
            QPointer<GetEdit> self = this;
            guarded([&] { fn(k); });
            // The key handler may have destroyed this widget; the QPointer becomes null, and the
            // key is then dropped.
            if (!self) return;
        }
        // "@K": the first key typed after entering the get, unless it moves
        // the cursor, replaces the whole value.
        if (clearOnKey && firstKey && !e->text().isEmpty() && e->text().at(0).isPrint()) clear();
        firstKey = false;
        QLineEdit::keyPressEvent(e);
    }
    void focusInEvent(QFocusEvent* e) override
    {
        firstKey = true;
        QLineEdit::focusInEvent(e);
        auto get = owner.lock();
        if (get && get->gotFocus) {
            auto fn = get->gotFocus;
            guarded([&] { fn(); });
        }
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QLineEdit::focusOutEvent(e);
        auto get = owner.lock();
        if (get && get->lostFocus) {
            auto fn = get->lostFocus;
            guarded([&] { fn(); });
        }
        // The valid rule judges a move to another control of the window, not
        // the window losing the keyboard (a box over it) or closing.
        const Qt::FocusReason why = e->reason();
        // Focus lost to another window, to a popup, or by a hidden get is not judged.
        if (why == Qt::ActiveWindowFocusReason || why == Qt::PopupFocusReason || !isVisible()) return;
        get = owner.lock();
        if (refocusing || !get || !get->valid) return;
        auto rule = get->valid;
        bool ok = true;
        QPointer<GetEdit> self = this;
        guarded([&] { ok = rule(); });
        if (ok || !self) return;
        // Back into the get; the control it leaves on the way is not judged,
        // or two refusing gets would hand the focus to and fro for ever.
        refocusing = true;
        setFocus(Qt::OtherFocusReason);
        refocusing = false;
    }

private:
    static inline bool refocusing = false;
};

GetEdit* getOf(const TGet& g) { return dynamic_cast<GetEdit*>(widgetOf(g)); }

}  // namespace

std::shared_ptr<TGet> TGet::New(const std::shared_ptr<TDialog>& dialog, std::string initial, const Options& o)
{
    ensureApp();
    auto get = std::make_shared<TGet>();
    auto* e = new GetEdit(dialogParent(dialog, get));
    e->owner = get;
    // The width counts trailing blanks: for example, "AB   " gives width 5, is edited as "AB" and
    // is read back by text() as "AB   ".
    e->width = initial.size();
    // The value is edited without its trailing blanks and given back padded.
    while (!initial.empty() && initial.back() == ' ') initial.pop_back();
    e->setText(toQ(initial));
    if (e->width > 0) e->setMaxLength(int(e->width));
    // A picture is its functions ("@!", "@K", ...; up to a blank) and its template.
    std::string functions, tmpl = o.picture;
    if (!tmpl.empty() && tmpl[0] == '@') {
        const std::size_t blank = tmpl.find(' ');
        functions = tmpl.substr(1, blank == std::string::npos ? std::string::npos : blank - 1);
        tmpl = blank == std::string::npos ? std::string() : tmpl.substr(blank + 1);
    }
    e->clearOnKey = functions.find('K') != std::string::npos;
    // Looks for '!' anywhere in the picture, not only among its functions; edits are upper-cased
    // as typed, keeping the cursor where it was.
    if (o.picture.find('!') != std::string::npos) {
        e->setText(e->text().toUpper());
        QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
            const int pos = e->cursorPosition();
            e->setText(t.toUpper());
            e->setCursorPosition(pos);
        });
    }
    // A template of '#' characters only; width 0 stops text() from padding, and the template's
    // length is the limit.
    const bool digits = !tmpl.empty() && tmpl.find_first_not_of('#') == std::string::npos;
    if (digits) {
        // A number of so many digits, shown right-aligned.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
        e->setMaxLength(int(tmpl.size()));
        e->width = 0;
        e->setText(e->text().trimmed());
        e->setAlignment(Qt::AlignRight);
    }
    if (o.readOnly) e->setReadOnly(true);
    // A template of '9' characters only, treated the same way but keeping the alignment; centred
    // below overrides both alignments.
    const bool number = !tmpl.empty() && tmpl.find_first_not_of('9') == std::string::npos;
    if (number) {
        e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
        e->setMaxLength(int(tmpl.size()));
        e->width = 0;
        e->setText(e->text().trimmed());
    }
    if (o.password) e->setEchoMode(QLineEdit::Password);
    if (o.centred) e->setAlignment(Qt::AlignCenter);
    if (o.coloured) {
        QPalette pal = e->palette();
        pal.setColor(QPalette::Text, qcolor(o.fore));
        pal.setColor(QPalette::Base, qcolor(o.back));
        e->setPalette(pal);
    }
    e->setGeometry(unitRect(o.row, o.col, o.w, o.h));
    attachControl(*get, e, o.font);
    return get;
}

double TGet::value() const
{
    auto* e = getOf(*this);
    // Blanks are trimmed; text that is not a number reads as 0.
    return e ? e->text().trimmed().toDouble() : 0;
}

void TGet::SelectAll()
{
    if (auto* e = getOf(*this)) e->selectAll();
}

std::string TGet::selectedText() const
{
    auto* e = getOf(*this);
    return e ? fromQ(e->selectedText()) : "";
}

bool TGet::masked() const
{
    auto* e = getOf(*this);
    return e && e->echoMode() == QLineEdit::Password;
}

std::string TGet::text() const
{
    auto* e = getOf(*this);
    if (!e) return "";
    std::string t = fromQ(e->text());
    // Padded with blanks back to the width taken from the initial value; a number get has width 0
    // and is not padded.
    if (t.size() < e->width) t.append(e->width - t.size(), ' ');
    return t;
}

void TGet::SetText(const std::string& text)
{
    if (auto* e = getOf(*this)) e->setText(toQ(text));
}

void TGet::VarPut(std::string value)
{
    auto* e = getOf(*this);
    if (!e) return;
    // A get of a text takes the new value's width; one of a number keeps its digits.
    if (e->width > 0 || e->maxLength() == 32767) {
        e->width = value.size();
        e->setMaxLength(e->width > 0 ? int(e->width) : 32767);
    }
    while (!value.empty() && value.back() == ' ') value.pop_back();
    e->setText(toQ(value));
}

// ---- ribbon buttons -----------------------------------------------------------------

namespace {

class RBtnWidget : public QWidget {
public:
    explicit RBtnWidget(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_Hover);
        // Never takes the keyboard focus; it is pressed by mouse, by Alt+letter through the
        // dialog, or by Click.
        setFocusPolicy(Qt::NoFocus);
    }
    std::string caption;
    std::function<void()> action;
    RGB resting = rgb(192, 192, 192), over = rgb(224, 224, 224), text = 0;
    int radius = 0;
    bool centred = true;
    QPixmap picture;
    bool hovered = false;
    bool pressed = false;
    // The cached background: built on a paint when missing, dropped by DeleteBrush.
    QPixmap brushRest, brushOver;

    void click()
    {
        if (isEnabled() && action) {
            // Copied so that the action may replace or drop the button's action while it runs; a
            // disabled button does nothing.
            auto fn = action;
            fn();
        }
    }

    void dropBrush()
    {
        brushRest = QPixmap();
        brushOver = QPixmap();
    }

protected:
    QPixmap face(RGB colour) const
    {
        QPixmap pm(size());
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(qcolor(colour));
        // The radius is the corner's ellipse size, as round rectangles take it.
        const qreal r = std::min<qreal>(radius / 2.0, std::min(width(), height()) / 2.0);
        p.drawRoundedRect(QRectF(rect()), r, r);
        return pm;
    }

    void paintEvent(QPaintEvent*) override
    {
        if (brushRest.isNull() || brushRest.size() != size()) {
            brushRest = face(resting);
            brushOver = face(over);
        }
        QPainter p(this);
        // The hover face only while the mouse is over an enabled button.
        p.drawPixmap(0, 0, hovered && isEnabled() ? brushOver : brushRest);
        if (!picture.isNull()) {
            // The picture fitted to the button, inside its rounded corners.
            QPainterPath clip;
            const qreal r = std::min<qreal>(radius / 2.0, std::min(width(), height()) / 2.0);
            clip.addRoundedRect(QRectF(rect()), r, r);
            p.setRenderHint(QPainter::Antialiasing);
            p.setClipPath(clip);
            p.drawPixmap(rect(), picture);
            p.setClipping(false);
        }
        p.setPen(qcolor(text));
        p.setFont(font());
        // TextShowMnemonic shows '&' in the caption as an underline under the next letter.
        const int flags = (centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextShowMnemonic;
        p.drawText(rect(), flags, toQ(caption));
    }

    void enterEvent(QEnterEvent*) override
    {
        hovered = true;
        update();
    }

    void leaveEvent(QEvent*) override
    {
        hovered = false;
        // Leaving clears the press, so releasing after dragging back in does not click.
        pressed = false;
        update();
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton) pressed = true;
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        const bool hit = pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
        pressed = false;
        if (hit) guarded([this] { click(); });
    }

private:
};

RBtnWidget* btnOf(const TRBtn& b) { return dynamic_cast<RBtnWidget*>(widgetOf(b)); }

}  // namespace

std::shared_ptr<TRBtn> TRBtn::New(const std::shared_ptr<TDialog>& dialog, const std::string& caption,
                                  std::function<void()> action, const Options& o)
{
    ensureApp();
    auto btn = std::make_shared<TRBtn>();
    auto* b = new RBtnWidget(dialogParent(dialog, btn));
    b->caption = caption;
    b->action = std::move(action);
    b->radius = o.radius;
    b->centred = o.centred;
    // A picture that cannot be loaded leaves a null pixmap, and hasPicture reports false.
    if (!o.picture.empty()) b->picture = QPixmap(pathQ(o.picture));
    b->setGeometry(unitRect(o.row, o.col, o.w, o.h));
    attachControl(*btn, b, o.font);
    return btn;
}

std::string TRBtn::caption() const { return btnOf(*this) ? btnOf(*this)->caption : ""; }

void TRBtn::SetText(const std::string& caption)
{
    if (auto* b = btnOf(*this)) {
        b->caption = caption;
        b->update();
    }
}

void TRBtn::Click()
{
    // Not run under guarded here, so an exception from the action reaches the caller, unlike the
    // mouse and Alt-key paths.
    if (auto* b = btnOf(*this)) b->click();
}

void TRBtn::SetColors(RGB resting, RGB over, RGB text)
{
    if (auto* b = btnOf(*this)) {
        b->resting = resting;
        b->over = over;
        b->text = text;
        b->update();
    }
}

RGB TRBtn::resting() const { return btnOf(*this) ? btnOf(*this)->resting : 0; }
RGB TRBtn::over() const { return btnOf(*this) ? btnOf(*this)->over : 0; }
RGB TRBtn::textColour() const { return btnOf(*this) ? btnOf(*this)->text : 0; }
int TRBtn::radius() const { return btnOf(*this) ? btnOf(*this)->radius : 0; }
// True from the first paint until DeleteBrush drops the cache.
bool TRBtn::hasBrush() const { return btnOf(*this) && !btnOf(*this)->brushRest.isNull(); }
bool TRBtn::hovered() const { return btnOf(*this) && btnOf(*this)->hovered; }
bool TRBtn::hasPicture() const { return btnOf(*this) && !btnOf(*this)->picture.isNull(); }

void TRBtn::DeleteBrush()
{
    if (auto* b = btnOf(*this)) b->dropBrush();
}

// ---- controls drawn by their own code ------------------------------------------------

namespace {

class PaintedWidget : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void(Painter&)> paint;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!paint) return;
        QPainter p(this);
        // The painter is given the widget's current size; without a paint function nothing is
        // drawn, so only the widget's background shows.
        QtPainter painter(p, width(), height());
        auto fn = paint;
        guarded([&] { fn(painter); });
    }
};

}  // namespace

// Gives an existing control a widget drawn by paint on every repaint, placed in control units
// within the dialog and carrying no font of its own.
void TControl::MakePainted(const std::shared_ptr<TControl>& self, const std::shared_ptr<TDialog>& dialog, int row,
                           int col, int w, int h, std::function<void(Painter&)> paint)
{
    ensureApp();
    auto* pw = new PaintedWidget(dialogParent(dialog, self));
    pw->paint = std::move(paint);
    pw->setGeometry(unitRect(row, col, w, h));
    attachControl(*self, pw, nullptr);
}

}  // namespace gui
