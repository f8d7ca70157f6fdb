// Windows with their menu bar, the icon group (the desktop of programs) and the
// status bar.
#include "platform/guikit/guikit_p.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace gui {

using namespace detail;

// ---- menus -------------------------------------------------------------------

struct TMenuItem::Impl {
    // One entry is appended each time buildMenu shows the item in a bar or a pop-up; entries whose
    // QAction Qt has deleted turn null, which is why every loop over them checks each one.
    std::vector<QPointer<QAction>> actions;   // one per window showing the item
};

std::shared_ptr<TMenu> TMenu::New() { return std::make_shared<TMenu>(); }

// The item's own fields (prompt, action, enabled, checked) hold its state; the Impl made here
// holds only the built actions, so the setters can reach every copy built later.
MenuItemP TMenu::Add(const std::string& prompt, std::function<void()> action)
{
    auto item = std::make_shared<TMenuItem>();
    item->prompt = prompt;
    item->action = std::move(action);
    Kit::impl(*item) = std::make_shared<Kit::Impl<TMenuItem>>();
    items.push_back(item);
    return item;
}

// A submenu item gets no action; buildMenu sees the submenu and nests it instead of connecting a
// trigger.
MenuItemP TMenu::AddSub(const std::string& prompt, std::shared_ptr<TMenu> sub)
{
    auto item = Add(prompt, nullptr);
    item->submenu = std::move(sub);
    return item;
}

// A separator is stored as the index of the item that will follow it, and buildMenu adds it just
// before that item.
void TMenu::AddSeparator() { separators.push_back(items.size()); }

// The first item whose prompt captionMatches accepts is returned, so a later item with a matching
// prompt is not reachable this way.
MenuItemP TMenu::Item(const std::string& prompt) const
{
    for (const auto& item : items)
        if (captionMatches(item->prompt, prompt)) return item;
    return nullptr;
}

// The prompt is stored first so copies built later show it; each live copy is updated, and for a
// submenu its QMenu's title is set as well.
void TMenuItem::SetPrompt(const std::string& p)
{
    prompt = p;
    if (!impl) return;
    for (auto& a : impl->actions) {
        if (!a) continue;
        a->setText(toQ(p));
        if (QMenu* m = QMenu::menuInAction(a)) m->setTitle(toQ(p));
    }
}

// The flag is kept for copies built later, and the live copies change now; Disable below works the
// same way.
void TMenuItem::Enable()
{
    enabled = true;
    if (impl)
        for (auto& a : impl->actions)
            if (a) a->setEnabled(true);
}

void TMenuItem::Disable()
{
    enabled = false;
    if (impl)
        for (auto& a : impl->actions)
            if (a) a->setEnabled(false);
}

// Each live copy is made checkable first, because Qt ignores setChecked on an action that is not
// checkable.
void TMenuItem::SetCheck(bool on)
{
    checked = on;
    if (!impl) return;
    for (auto& a : impl->actions)
        if (a) {
            a->setCheckable(true);
            a->setChecked(on);
        }
}

namespace {

// Works on a QMenuBar or a QMenu, both of which offer addSeparator, addMenu and addAction; it
// recurses into submenus and records each new QAction on its item so the setters can reach it.
template <class Bar>
void buildMenu(Bar* bar, const TMenu& menu)
{
    for (std::size_t n = 0; n < menu.items.size(); ++n) {
        const auto& item = menu.items[n];
        if (std::find(menu.separators.begin(), menu.separators.end(), n) != menu.separators.end())
            bar->addSeparator();
        // Items that were not made through Add have no Impl yet and get one here.
        if (!Kit::impl(*item)) Kit::impl(*item) = std::make_shared<Kit::Impl<TMenuItem>>();
        QAction* a = nullptr;
        if (item->submenu) {
            QMenu* m = bar->addMenu(toQ(item->prompt));
            buildMenu(m, *item->submenu);
            a = m->menuAction();
        } else {
            a = bar->addAction(toQ(item->prompt));
            // A weak pointer keeps the Qt connection from holding the item alive; if the item is
            // gone when the action fires, nothing runs.
            std::weak_ptr<TMenuItem> weak = item;
            QObject::connect(a, &QAction::triggered, a, [weak] {
                auto it = weak.lock();
                if (it && it->action) {
                    // The action is copied before it runs, so replacing the item's action from
                    // inside the handler does not destroy the function while it is running.
                    auto fn = it->action;
                    guarded(fn);
                }
            });
        }
        // The item's stored state is applied to each new copy, so a menu built after Disable or
        // SetCheck looks the same as the live ones.
        a->setEnabled(item->enabled);
        if (!item->message.empty()) a->setStatusTip(toQ(item->message));
        if (!item->picture.empty()) {
            const QImage picture = kitPicture(item->picture);
            if (!picture.isNull()) a->setIcon(QIcon(QPixmap::fromImage(picture)));
        }
        if (item->checked) {
            a->setCheckable(true);
            a->setChecked(true);
        }
        Kit::impl(*item)->actions.push_back(a);
    }
}

// Returns the first action that is not a separator and whose text captionMatches accepts, or null.
QAction* findAction(const QList<QAction*>& actions, const std::string& caption)
{
    for (QAction* a : actions)
        if (!a->isSeparator() && captionMatches(fromQ(a->text()), caption)) return a;
    return nullptr;
}

}  // namespace

// Builds a fresh QMenu from the items on each call and runs it modally at the cursor, or just
// under the bottom-left corner of the given control when it has a widget.
void TMenu::Popup(const TControl* below)
{
    ensureApp();
    QMenu menu;
    buildMenu(&menu, *this);
    QPoint at = QCursor::pos();
    if (below)
        if (QWidget* w = widgetOf(*below)) at = w->mapToGlobal(QPoint(0, w->height()));
    // An item pressed through the test hook is triggered once the menu has
    // closed, as a click on it is.
    auto chosen = std::make_shared<QPointer<QAction>>();
    // shown turns null once the stack menu is destroyed, so the hook's closures do nothing after
    // Popup returns; chosen is shared so the choice made inside the hook reaches the code after
    // exec.
    QPointer<QMenu> shown = &menu;
    TMenu* self = this;
    // The description given to queueHook lets tests press an item by caption: it closes the menu,
    // throws when no item matches, and records the item only when it is enabled.
    queueHook(&menu, [self, shown, chosen] {
        Shown s;
        s.kind = Shown::Menu;
        s.menu = self;
        s.press = [shown, chosen](const std::string& caption) {
            if (!shown) return;
            QAction* a = findAction(shown->actions(), caption);
            shown->close();
            if (!a) throw std::runtime_error("the menu has no item \"" + caption + "\"");
            if (a->isEnabled()) *chosen = a;
        };
        s.close = [shown] {
            if (shown) shown->close();
        };
        s.key = [shown](int k) {
            if (shown) sendKey(shown, k);
        };
        return s;
    });
    // exec blocks in a nested loop until the menu closes; the chosen action is triggered only
    // after it has returned, and rethrowPending comes after the triggered action has run.
    menu.exec(at);
    if (*chosen) (*chosen)->trigger();
    rethrowPending();
}

// ---- the screen -----------------------------------------------------------------

int ScreenWidth()
{
    ensureApp();
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 0;
}

int ScreenHeight()
{
    ensureApp();
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 0;
}

// Logical dots per inch are rounded to a whole number; with no primary screen 96 is returned,
// while the size functions above return 0.
int ScreenDpi()
{
    ensureApp();
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? int(std::lround(s->logicalDotsPerInchY())) : 96;
}

// ---- windows ------------------------------------------------------------------

namespace {
// Weak, so the main window is not kept alive by this pointer.
std::weak_ptr<TWindow> g_mainWindow;
}  // namespace

// A window that was closed or lost its widget no longer counts as main, which lets the next
// TWindow::New take the place.
WindowP WndMain()
{
    auto w = g_mainWindow.lock();
    return w && w->exists() ? w : nullptr;
}

class WindowWidget;

struct TWindow::Impl {
    // Raw pointer back to the window, used by the widget to reach resized, closeCheck and
    // paintAction.
    TWindow* self = nullptr;
    Options options;
    QPointer<WindowWidget> widget;
    QPointer<QWidget> client;        // children and the client control (inside the scroll bars)
    ControlP control;                // the client control
    // Holding these shared pointers keeps the controls alive as long as the window; the destructor
    // drops them before it releases the widget.
    std::vector<ControlP> children;  // controls kept alive with the window
    // Set when a close is accepted or forced; exists() reports false from then on.
    bool closed = false;
    bool allowClose = false;         // End() has run the check: the posted close goes through
    // Makes initAction run only at the first Show.
    bool initDone = false;
    // Maximize on a hidden window only records the wish; Show honours it unless NORMAL is asked.
    bool wantMaximized = false;
    // The nested loop that Activate is running, null outside Activate; closeEvent quits it.
    KitLoop* loop = nullptr;
};

// The QMainWindow that shows a TWindow; it reaches the window's state through d_, which the
// destructor clears with detach so that events arriving before the deferred deletion do nothing.
class WindowWidget : public QMainWindow {
public:
    explicit WindowWidget(Kit::Impl<TWindow>* d) : d_(d) {}
    void detach() { d_ = nullptr; }

    // The first pixel row below a visible menu bar, 0 when there is none; paintEvent and
    // clientHeight measure the client area from it.
    int clientTop() const
    {
        const QWidget* m = menuWidget();
        return m && !m->isHidden() ? m->geometry().bottom() + 1 : 0;
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QMainWindow::resizeEvent(e);
        // A resize during closing, or with no resized action, goes only to QMainWindow.
        if (!d_ || d_->closed || !d_->self->resized) return;
        auto fn = d_->self->resized;
        guarded(fn);
    }

    void closeEvent(QCloseEvent* e) override
    {
        // A close already accepted, or one for a detached widget, goes through; otherwise
        // closeCheck decides, unless End has already run it and set allowClose.
        if (!d_ || d_->closed) return e->accept();
        bool ok = true;
        if (!d_->allowClose && d_->self->closeCheck) {
            auto check = d_->self->closeCheck;
            guarded([&] { ok = check(); });
            // The check may have destroyed the window, which detaches this widget; then d_ is null
            // and the close is simply accepted.
            if (!d_) return e->accept();
            if (pending()) ok = true;   // the failure leaves through Activate
        }
        // allowClose serves a single close, so a refused or later close asks the check again.
        d_->allowClose = false;
        if (!ok) return e->ignore();
        d_->closed = true;
        e->accept();
        // Quitting the loop hands control back to Activate.
        if (d_->loop) d_->loop->quit();
    }

    void paintEvent(QPaintEvent*) override
    {
        if (!d_ || !d_->self->paintAction) return;
        QPainter p(this);
        const int top = clientTop();
        // The painter is moved below the menu bar and given the height that is left, so the paint
        // action draws from the client area's top-left corner.
        p.translate(0, top);
        QtPainter painter(p, width(), height() - top);
        // Copied, as in the other handlers, so the action may be replaced while it runs.
        auto paint = d_->self->paintAction;
        guarded([&] { paint(painter); });
    }

private:
    Kit::Impl<TWindow>* d_;
};

// Builds the widget tree: a WindowWidget with an optional menu bar, and a client QWidget with a
// zero-margin vertical layout that SetControl fills; with scroll bars the client sits in cell 0,0
// of a grid whose right column and bottom row hold them.
std::shared_ptr<TWindow> TWindow::New(const Options& options)
{
    ensureApp();
    auto win = std::make_shared<TWindow>();
    Kit::impl(*win) = std::make_unique<Impl>();
    Impl* d = Kit::impl(*win).get();
    // Impl keeps only a raw pointer to its window, never the shared one, so no ownership cycle
    // forms.
    d->self = win.get();
    d->options = options;
    auto* w = new WindowWidget(d);
    d->widget = w;
    // A pop-up is a frameless top-level window.
    if (options.popup) w->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    w->setWindowTitle(toQ(options.caption));
    if (options.icon && options.icon->valid()) w->setWindowIcon(Kit::impl(*options.icon)->icon);
    if (options.menu) buildMenu(w->menuBar(), *options.menu);
    if (options.font) w->setFont(qfont(*options.font));
    auto* client = new QWidget(w);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // autoFillBackground is needed for a plain QWidget to paint its palette's Window colour.
    if (options.coloured) {
        QPalette pal = client->palette();
        pal.setColor(QPalette::Window, qcolor(options.back));
        pal.setColor(QPalette::WindowText, qcolor(options.fore));
        client->setPalette(pal);
        client->setAutoFillBackground(true);
    }
    if (options.vScroll || options.hScroll) {
        // The scroll bars frame the client area, as a window's own scroll bars do.
        auto* frame = new QWidget(w);
        auto* grid = new QGridLayout(frame);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
        // The client is moved into the frame so the grid can place it beside the bars.
        client->setParent(frame);
        grid->addWidget(client, 0, 0);
        if (options.vScroll) {
            win->oVScroll = TScrollBar::Make(true);
            grid->addWidget(widgetOf(*win->oVScroll), 0, 1);
        }
        if (options.hScroll) {
            win->oHScroll = TScrollBar::Make(false);
            grid->addWidget(widgetOf(*win->oHScroll), 1, 0);
        }
        w->setCentralWidget(frame);
    } else {
        w->setCentralWidget(client);
    }
    d->client = client;
    // The normal-size position, from the kit's character grid.
    const int x = units::gridColToPixels(options.left), y = units::gridRowToPixels(options.top);
    const int r = units::gridColToPixels(options.right), b = units::gridRowToPixels(options.bottom);
    // Width and height stay at least 1 pixel even when right or bottom lies before left or top;
    // left 10 and right 30 give x 79 and r 237, a width of 158.
    w->setGeometry(x, y, std::max(1, r - x), std::max(1, b - y));
    // A pop-up covers the screen (maximised, it has nothing else to cover).
    if (options.popup)
        if (QScreen* screen = QGuiApplication::primaryScreen()) w->setGeometry(screen->geometry());
    // Only a window made while no main window exists becomes the main one.
    if (!WndMain()) g_mainWindow = win;
    return win;
}

// Controls are released first; then the widget is detached so its events no longer reach the freed
// Impl, hidden at once, and deleted through deleteLater, which keeps it valid if the window is
// destroyed from inside one of its own events.
TWindow::~TWindow()
{
    if (!impl) return;
    impl->control.reset();
    impl->children.clear();
    if (impl->widget) {
        impl->widget->detach();
        impl->widget->hide();
        impl->widget->deleteLater();
    }
}

// Does nothing without a client area or a control that has a widget; the previous control's widget
// leaves the layout but stays a child of the client, and the new one is reparented if needed,
// added, shown and focused.
void TWindow::SetControl(std::shared_ptr<TControl> control)
{
    QWidget* cw = control ? widgetOf(*control) : nullptr;
    if (!impl->client || !cw) return;
    if (impl->control && impl->control != control)
        if (QWidget* old = widgetOf(*impl->control)) impl->client->layout()->removeWidget(old);
    if (cw->parentWidget() != impl->client) cw->setParent(impl->client);
    impl->client->layout()->addWidget(cw);
    cw->show();
    cw->setFocus();
    impl->control = std::move(control);
}

void TWindow::Maximize()
{
    impl->wantMaximized = true;
    // Maximises at once only when the window is visible; otherwise Show does it.
    if (impl->widget && impl->widget->isVisible()) impl->widget->showMaximized();
}

void TWindow::Resize()
{
    // Activating the layout recomputes the children's geometry now rather than at the next event.
    if (impl->client && impl->client->layout()) impl->client->layout()->activate();
}

void TWindow::SetFocus()
{
    if (!impl->widget) return;
    impl->widget->raise();
    impl->widget->activateWindow();
    if (impl->control)
        if (QWidget* cw = widgetOf(*impl->control)) cw->setFocus();
}

// Shows the window, then runs a nested KitLoop until closeEvent quits it; the loop is skipped when
// Show or the init action has already closed the window, and a window not marked closed when the
// loop ends is hidden and marked closed.
void TWindow::Activate(const std::string& show)
{
    Show(show);
    WindowWidget* w = impl->widget;
    if (!w || impl->closed) return rethrowPending();
    auto forceClose = [this] {
        impl->closed = true;
        if (impl->widget) impl->widget->hide();
    };
    KitLoop loop;
    // loop points at this stack object only while exec runs, so closeEvent can quit it.
    impl->loop = &loop;
    if (!impl->closed) loop.exec();
    impl->loop = nullptr;
    if (!impl->closed) forceClose();
    rethrowPending();
}

void TWindow::Show(const std::string& show)
{
    WindowWidget* w = impl->widget;
    if (!w || impl->closed) return;
    // The argument is compared in upper case: MAXIMIZED maximises, NORMAL forces normal size, and
    // anything else follows an earlier Maximize.
    std::string s;
    for (char c : show) s += char(std::toupper(static_cast<unsigned char>(c)));
    standOverTopWindow(w);
    if (s == "MAXIMIZED" || (s != "NORMAL" && impl->wantMaximized)) w->showMaximized();
    else w->showNormal();
    w->raise();
    w->activateWindow();
    if (impl->control)
        if (QWidget* cw = widgetOf(*impl->control)) cw->setFocus();
    auto forceClose = [this] {
        impl->closed = true;
        if (impl->widget) impl->widget->hide();
    };
    // Pending events are handled so the window's show and layout events are processed before
    // initAction runs.
    QCoreApplication::processEvents();
    // initAction runs once; if it throws, the window is hidden and marked closed before the
    // exception leaves Show, and from there Activate.
    if (!impl->initDone && initAction) {
        impl->initDone = true;
        try {
            auto init = initAction;
            init();
        } catch (...) {
            forceClose();
            throw;
        }
    }
    if (impl->closed) return rethrowPending();
    TWindow* self = this;
    // The hook describes the window for tests: key and close go through a QPointer so they do
    // nothing once the widget is gone, and press always throws because a window has no buttons of
    // its own.
    queueHook(w, [self, w] {
        Shown s;
        s.kind = Shown::Window;
        s.title = fromQ(w->windowTitle());
        s.window = self;
        s.width = w->width();
        s.height = w->height();
        QPointer<WindowWidget> pw = w;
        s.key = [pw](int k) {
            if (pw) sendKey(pw, k);
        };
        s.close = [pw] {
            if (pw) pw->close();
        };
        s.press = [](const std::string& caption) {
            throw std::runtime_error("a window has no button \"" + caption + "\"");
        };
        return s;
    });
}

void TWindow::SetIcon(IconP icon)
{
    // The icon is kept in the options so icon() returns it; a null or invalid icon clears the
    // window's icon.
    impl->options.icon = icon;
    if (impl->widget) impl->widget->setWindowIcon(icon && icon->valid() ? Kit::impl(*icon)->icon : QIcon());
}

IconP TWindow::icon() const { return impl ? impl->options.icon : nullptr; }

bool TWindow::minimized() const { return impl && impl->widget && impl->widget->isMinimized(); }

void TWindow::Refresh()
{
    // Both the frame and the client area are asked to repaint; update only schedules a paint
    // event.
    if (impl && impl->widget) impl->widget->update();
    if (impl && impl->client) impl->client->update();
}

// Runs closeCheck here, synchronously, and returns its verdict; when it accepts, the real close is
// posted through a zero-delay single shot, and allowClose tells closeEvent not to ask again.
bool TWindow::End()
{
    if (!exists()) return false;
    if (closeCheck) {
        auto check = closeCheck;
        if (!check()) return false;
    }
    if (!exists()) return true;   // the check itself closed the window
    impl->allowClose = true;
    QPointer<WindowWidget> w = impl->widget;
    // The timer's context object is w, so the call is dropped if the widget is deleted first; the
    // check inside covers the same case.
    QTimer::singleShot(0, w, [w] {
        if (w) w->close();
    });
    return true;
}

bool TWindow::exists() const { return impl && impl->widget && !impl->closed; }
bool TWindow::visible() const { return impl && impl->widget && impl->widget->isVisible(); }
std::string TWindow::caption() const { return impl && impl->widget ? fromQ(impl->widget->windowTitle()) : ""; }
MenuP TWindow::menu() const { return impl ? impl->options.menu : nullptr; }
int TWindow::width() const { return impl && impl->widget ? impl->widget->width() : 0; }
int TWindow::height() const { return impl && impl->widget ? impl->widget->height() : 0; }
namespace {
bool barShown(const ScrollBarP& bar)
{
    QWidget* w = bar ? widgetOf(*bar) : nullptr;
    return w && !w->isHidden();
}
}  // namespace

int TWindow::clientWidth() const
{
    if (!impl || !impl->widget) return 0;
    // The window's width less a visible vertical bar's preferred width; a bar hidden by showRange,
    // whose range holds one value, takes nothing.
    return width() - (barShown(oVScroll) ? widgetOf(*oVScroll)->sizeHint().width() : 0);
}

int TWindow::clientHeight() const
{
    if (!impl || !impl->widget) return 0;
    // The height also leaves out the menu bar, through clientTop.
    return impl->widget->height() - impl->widget->clientTop() -
           (barShown(oHScroll) ? widgetOf(*oHScroll)->sizeHint().height() : 0);
}

// ---- scroll bars ---------------------------------------------------------------------

namespace {

class ScrollWidget : public QScrollBar {
public:
    // Qt moves the slider itself on a click; here the matching bGoUp, bGoDown, bPageUp or
    // bPageDown runs, and then the thumb is set back to GetPos, so the program's own position
    // wins.
    ScrollWidget(Qt::Orientation o) : QScrollBar(o)
    {
        // A click calls the bar's action; the thumb goes where the action put it.
        connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
            auto bar = owner.lock();
            if (!bar) return;
            std::function<void()> fn;
            switch (action) {
            case SliderSingleStepSub: fn = bar->bGoUp; break;
            case SliderSingleStepAdd: fn = bar->bGoDown; break;
            case SliderPageStepSub: fn = bar->bPageUp; break;
            case SliderPageStepAdd: fn = bar->bPageDown; break;
            default: return;   // a drag is followed until the drop
            }
            if (fn) guarded(fn);
            // owner is locked again because the action may have dropped the last reference to the
            // bar.
            if (auto b = owner.lock()) setSliderPosition(b->GetPos());
        });
        // On release the thumb's place goes to bThumbPos, then the thumb is reset to GetPos as
        // after a click.
        connect(this, &QAbstractSlider::sliderReleased, this, [this] {
            auto bar = owner.lock();
            if (!bar) return;
            const int pos = sliderPosition();
            if (bar->bThumbPos) {
                auto fn = bar->bThumbPos;
                guarded([&] { fn(pos); });
            }
            if (auto b = owner.lock()) setSliderPosition(b->GetPos());
        });
    }
    // Weak, so the widget does not keep its TScrollBar alive; once the owner has expired, every
    // signal does nothing.
    std::weak_ptr<TScrollBar> owner;
};

// Null when the control has no widget or its widget is not a ScrollWidget.
ScrollWidget* scrollOf(const TScrollBar& b) { return dynamic_cast<ScrollWidget*>(widgetOf(b)); }

}  // namespace

std::shared_ptr<TScrollBar> TScrollBar::Make(bool vertical)
{
    ensureApp();
    auto bar = std::make_shared<TScrollBar>();
    bar->vertical_ = vertical;
    auto* w = new ScrollWidget(vertical ? Qt::Vertical : Qt::Horizontal);
    w->owner = bar;
    attachControl(*bar, w, nullptr);
    // Applies the bar's initial min, max and position to the new widget.
    bar->showRange();
    return bar;
}

void TScrollBar::showRange()
{
    ScrollWidget* w = scrollOf(*this);
    if (!w) return;
    // Signals are blocked while the values are set, so a change made by the program runs no
    // action; the page step is a tenth of the range, at least 1 (0..95 gives 9), and a range that
    // holds one value hides the bar.
    const QSignalBlocker quiet(w);
    w->setRange(min_, max_);
    w->setPageStep(std::max(1, (max_ - min_) / 10));
    w->setValue(pos_);
    w->setSliderPosition(pos_);
    w->setHidden(min_ == max_);
}

void TScrollBar::SetRange(int min, int max)
{
    min_ = min;
    // A max below min is raised to min and the position is clamped into the new range:
    // SetRange(10, 5) gives 10..10 with position 10, which hides the bar.
    max_ = std::max(min, max);
    pos_ = std::clamp(pos_, min_, max_);
    showRange();
}

void TScrollBar::SetPos(int pos)
{
    pos_ = std::clamp(pos, min_, max_);
    showRange();
}

namespace {
void trigger(const TScrollBar& bar, QAbstractSlider::SliderAction action)
{
    // triggerAction emits actionTriggered, so a call from the program runs the same handler as a
    // click, and rethrowPending follows it.
    if (ScrollWidget* w = scrollOf(bar)) w->triggerAction(action);
    rethrowPending();
}
}  // namespace

void TScrollBar::GoUp() { trigger(*this, QAbstractSlider::SliderSingleStepSub); }
void TScrollBar::GoDown() { trigger(*this, QAbstractSlider::SliderSingleStepAdd); }
void TScrollBar::PageUp() { trigger(*this, QAbstractSlider::SliderPageStepSub); }
void TScrollBar::PageDown() { trigger(*this, QAbstractSlider::SliderPageStepAdd); }

void TScrollBar::ThumbPos(int pos)
{
    ScrollWidget* w = scrollOf(*this);
    if (!w) return;
    // Pressing and releasing the slider around setSliderPosition emits sliderReleased, so
    // bThumbPos runs as it would after a drag.
    w->setSliderDown(true);
    w->setSliderPosition(pos);
    w->setSliderDown(false);
    rethrowPending();
}

namespace detail {

// Null for a window without an Impl or whose widget Qt has deleted.
QWidget* windowWidget(const TWindow& window) { return Kit::impl(window) ? Kit::impl(window)->widget.data() : nullptr; }

QWidget* windowClient(const std::shared_ptr<TWindow>& window)
{
    return window && Kit::impl(*window) ? Kit::impl(*window)->client.data() : nullptr;
}

void keepOnWindow(const std::shared_ptr<TWindow>& window, const ControlP& control)
{
    // The window's children list holds the control until the window is destroyed; a null window
    // keeps nothing.
    if (window && Kit::impl(*window)) Kit::impl(*window)->children.push_back(control);
}

}  // namespace detail

// ---- menus as shown, for tests ----------------------------------------------------

namespace {

// The actions of the menu at path (the menu bar for an empty path).
bool actionsAt(TWindow& window, const std::vector<std::string>& path, QList<QAction*>& out)
{
    // windowWidget returns a WindowWidget, which is a QMainWindow, so the static cast holds.
    auto* w = static_cast<QMainWindow*>(windowWidget(window));
    // No window or no menu bar gives false, as does a path step that names an item without a
    // submenu.
    if (!w || !w->menuWidget()) return false;
    out = w->menuBar()->actions();
    for (const auto& caption : path) {
        QAction* a = findAction(out, caption);
        QMenu* m = a ? QMenu::menuInAction(a) : nullptr;
        if (!m) return false;
        out = m->actions();
    }
    return true;
}

}  // namespace

// Captions as Qt shows them, with separators left out; an unreachable path gives an empty list.
std::vector<std::string> menuCaptions(TWindow& window, const std::vector<std::string>& path)
{
    std::vector<std::string> out;
    QList<QAction*> actions;
    if (!actionsAt(window, path, actions)) return out;
    for (QAction* a : actions)
        if (!a->isSeparator()) out.push_back(fromQ(a->text()));
    return out;
}

bool chooseMenu(TWindow& window, const std::vector<std::string>& path)
{
    // The last caption must name an enabled item with no submenu; an empty path, a submenu or a
    // disabled item returns false without triggering anything.
    if (path.empty()) return false;
    QList<QAction*> actions;
    if (!actionsAt(window, {path.begin(), path.end() - 1}, actions)) return false;
    QAction* a = findAction(actions, path.back());
    if (!a || QMenu::menuInAction(a) || !a->isEnabled()) return false;
    a->trigger();
    return true;
}

// ---- icon group ------------------------------------------------------------------

namespace {

class IconList : public QListWidget {
public:
    using QListWidget::QListWidget;
    // Row i runs actions[i], in the order in which Add appended them.
    std::vector<std::function<void()>> actions;
    bool editable = false;

    void run(int row)
    {
        // Rows out of range and empty actions run nothing; the action is copied before it runs, as
        // in the other handlers.
        if (row < 0 || row >= int(actions.size()) || !actions[std::size_t(row)]) return;
        auto fn = actions[std::size_t(row)];
        guarded(fn);
    }

    void setEditable(bool on)
    {
        editable = on;
        // Renaming starts with the edit key or a click on the selected icon, and each existing
        // item's flag is updated as well, since the triggers alone do not make an item editable.
        setEditTriggers(on ? QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked
                           : QAbstractItemView::NoEditTriggers);
        for (int i = 0; i < count(); ++i) setItemEditable(item(i));
    }

    void setItemEditable(QListWidgetItem* it)
    {
        it->setFlags(editable ? it->flags() | Qt::ItemIsEditable : it->flags() & ~Qt::ItemIsEditable);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        executeDelayedItemsLayout();   // arrows move by the icons' places
        // While an item is being renamed, Return and F2 go to the editor as usual.
        if (state() != QAbstractItemView::EditingState) {
            if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
                run(currentRow());
                return e->accept();
            }
            if (e->key() == Qt::Key_F2) {
                if (editable && currentItem()) editItem(currentItem());
                return e->accept();
            }
        }
        QListWidget::keyPressEvent(e);
    }

    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        // A double click on empty space does nothing; on an icon it makes that icon current and
        // runs it.
        QListWidgetItem* it = itemAt(e->position().toPoint());
        if (!it) return;
        setCurrentItem(it);
        run(row(it));
    }
};

IconList* listOf(const TIconGroup& g) { return dynamic_cast<IconList*>(widgetOf(g)); }

}  // namespace

// The group is a QListWidget in icon mode on the owner's client area: fixed 104×84 cells flowing
// left to right and wrapping, one selection, and drag-to-reorder only when draggable; keepOnWindow
// keeps the group alive with the window.
std::shared_ptr<TIconGroup> TIconGroup::New(const std::shared_ptr<TWindow>& owner, const Options& o)
{
    ensureApp();
    auto g = std::make_shared<TIconGroup>();
    auto* list = new IconList(windowClient(owner));
    list->setViewMode(QListView::IconMode);
    list->setMovement(QListView::Static);
    list->setFlow(QListView::LeftToRight);
    list->setWrapping(true);
    list->setResizeMode(QListView::Adjust);
    list->setWordWrap(true);
    list->setIconSize(QSize(32, 32));
    list->setGridSize(QSize(104, 84));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setDragEnabled(o.draggable);
    list->setDragDropMode(o.draggable ? QAbstractItemView::InternalMove : QAbstractItemView::NoDragDrop);
    list->setHorizontalScrollBarPolicy(o.hscroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(o.vscroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    list->setFrameShape(o.border ? QFrame::StyledPanel : QFrame::NoFrame);
    // Editing stays off until SetEditable turns it on.
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The window's background shows through the desktop.
    list->setAutoFillBackground(false);
    list->viewport()->setAutoFillBackground(false);
    QPalette pal = list->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    list->setPalette(pal);
    list->setGeometry(o.x, o.y, o.w, o.h);
    attachControl(*g, list, o.font);
    keepOnWindow(owner, g);
    return g;
}

void TIconGroup::Add(const IconP& icon, const std::string& caption, std::function<void()> action)
{
    IconList* list = listOf(*this);
    if (!list) return;
    // The item goes at the end, so its row matches the index of the action pushed with it.
    auto* it = new QListWidgetItem(icon && icon->valid() ? Kit::impl(*icon)->icon : QIcon(), toQ(caption), list);
    it->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    list->setItemEditable(it);
    list->actions.push_back(std::move(action));
    // The first icon added becomes current, so Return can run it at once.
    if (list->currentRow() < 0) list->setCurrentRow(0);
}

void TIconGroup::SetEditable(bool on)
{
    if (IconList* list = listOf(*this)) list->setEditable(on);
}

int TIconGroup::count() const
{
    IconList* list = listOf(*this);
    return list ? list->count() : 0;
}

std::string TIconGroup::caption(int oneBased) const
{
    IconList* list = listOf(*this);
    // Positions are 1-based; a position out of range gives an empty string.
    if (!list || oneBased < 1 || oneBased > list->count()) return "";
    return fromQ(list->item(oneBased - 1)->text());
}

int TIconGroup::focused() const
{
    IconList* list = listOf(*this);
    // currentRow is -1 when there is no current item, so 0 means none.
    return list ? list->currentRow() + 1 : 0;
}

void TIconGroup::Run(int oneBased)
{
    IconList* list = listOf(*this);
    if (!list || oneBased < 1 || oneBased > int(list->actions.size())) return;
    // The action is called directly, not through guarded, so a failure leaves Run as an exception.
    if (auto fn = list->actions[std::size_t(oneBased - 1)]) fn();
}

// ---- status bar --------------------------------------------------------------------

namespace {

// The keyboard indicators: lock and insert states as toggled by their keys,
// which the window system does not report to Qt itself.
struct KeyboardState : QObject {
    // Insert starts on, and caps and num start off whatever the keyboard's real state, since only
    // presses seen after start-up toggle them.
    bool caps = false, num = false, insert = true;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Keys reach the top-level window first, then its widgets: count them once.
        if (e->type() == QEvent::KeyPress && o->isWindowType()) {
            auto* k = static_cast<QKeyEvent*>(e);
            // Auto-repeated presses of a held key do not toggle the state again.
            if (!k->isAutoRepeat()) {
                if (k->key() == Qt::Key_CapsLock) caps = !caps;
                else if (k->key() == Qt::Key_NumLock) num = !num;
                else if (k->key() == Qt::Key_Insert) insert = !insert;
            }
        }
        // Returning false lets every key go on to its target.
        return false;
    }
    std::string text() const
    {
        // Only the states that are on appear, separated by spaces: caps and insert on give "MAY
        // INS".
        std::string s;
        auto add = [&](bool on, const char* t) {
            if (!on) return;
            if (!s.empty()) s += ' ';
            s += t;
        };
        add(caps, "MAY");
        add(num, "NUM");
        add(insert, "INS");
        return s;
    }
};

KeyboardState* keyboardState()
{
    // One filter for the whole application, installed on first use and never deleted; every status
    // bar reads it.
    static KeyboardState* k = [] {
        auto* s = new KeyboardState;
        qApp->installEventFilter(s);
        return s;
    }();
    return k;
}

class MsgBarWidget : public QStatusBar {
public:
    // The message label stretches over the bar, and after it come permanent labels for the
    // keyboard, the date and the clock as the options ask, each wide enough for its widest text
    // plus 12 pixels; a one-second timer owned by the bar refreshes them.
    MsgBarWidget(QWidget* parent, const std::string& text, const TMsgBar::Options& o) : QStatusBar(parent)
    {
        setSizeGripEnabled(false);
        setAutoFillBackground(true);   // the window's paint action stays behind it
        // Without inset, Qt's frame around each item is removed.
        if (!o.inset) setStyleSheet("QStatusBar::item { border: none; }");
        auto label = [&](const QString& t, Qt::Alignment a) {
            auto* l = new QLabel(t, this);
            l->setAlignment(a);
            l->setFrameShape(o.inset ? QFrame::Panel : QFrame::NoFrame);
            l->setFrameShadow(QFrame::Sunken);
            return l;
        };
        options = o;
        own = toQ(text);
        message = label(own, (o.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
        addWidget(message, 1);
        if (o.keyboard) {
            keyboard = label(QString(), Qt::AlignCenter);
            keyboard->setMinimumWidth(fontMetrics().horizontalAdvance("MAY NUM INS") + 12);
            addPermanentWidget(keyboard);
        }
        if (o.date) {
            date = label(QString(), Qt::AlignCenter);
            date->setMinimumWidth(fontMetrics().horizontalAdvance("00/00/0000") + 12);
            addPermanentWidget(date);
        }
        if (o.clock) {
            clock = label(QString(), Qt::AlignCenter);
            clock->setMinimumWidth(fontMetrics().horizontalAdvance("00:00:00") + 12);
            addPermanentWidget(clock);
        }
        // Made now so the filter counts keys from the first bar on.
        keyboardState();
        tick();
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] { tick(); });
        timer->start(1000);
    }

    void tick()
    {
        // Labels the options did not ask for stay null and are skipped.
        if (clock) clock->setText(QTime::currentTime().toString("hh:mm:ss"));
        if (date) date->setText(QDate::currentDate().toString("dd/MM/yyyy"));
        if (keyboard) keyboard->setText(QString::fromStdString(keyboardState()->text()));
    }

    QLabel* message = nullptr;
    QString own;                     // its own text, back after a passing message
    TMsgBar::Options options;
    QLabel* keyboard = nullptr;
    QLabel* date = nullptr;
    QLabel* clock = nullptr;
};

MsgBarWidget* barOf(const TMsgBar& b) { return dynamic_cast<MsgBarWidget*>(widgetOf(b)); }

}  // namespace

std::shared_ptr<TMsgBar> TMsgBar::New(const std::shared_ptr<TWindow>& owner, const std::string& text, const Options& o)
{
    ensureApp();
    auto bar = std::make_shared<TMsgBar>();
    // The bar becomes the owner window's status bar and its oMsgBar; with no owner it is made
    // without a parent and no window shows it.
    auto* w = static_cast<QMainWindow*>(owner ? windowWidget(*owner) : nullptr);
    auto* sb = new MsgBarWidget(w, text, o);
    if (w) w->setStatusBar(sb);
    attachControl(*bar, sb, nullptr);
    keepOnWindow(owner, bar);
    if (owner) owner->oMsgBar = bar;
    return bar;
}

void TMsgBar::SetMsg(const std::string& message)
{
    // An empty message puts the bar's own text back.
    if (auto* b = barOf(*this)) b->message->setText(message.empty() ? b->own : toQ(message));
}

// False when the bar has no widget.
bool TMsgBar::l2007() const { return barOf(*this) && barOf(*this)->options.l2007; }
bool TMsgBar::l2010() const { return barOf(*this) && barOf(*this)->options.l2010; }

std::string TMsgBar::text() const
{
    auto* b = barOf(*this);
    return b ? fromQ(b->message->text()) : "";
}

std::string TMsgBar::clockText() const
{
    auto* b = barOf(*this);
    // Each read refreshes the labels first, so the text is current rather than up to a second old.
    if (b) b->tick();
    return b && b->clock ? fromQ(b->clock->text()) : "";
}

std::string TMsgBar::dateText() const
{
    auto* b = barOf(*this);
    if (b) b->tick();
    return b && b->date ? fromQ(b->date->text()) : "";
}

std::string TMsgBar::keyboardText() const
{
    auto* b = barOf(*this);
    if (b) b->tick();
    return b && b->keyboard ? fromQ(b->keyboard->text()) : "";
}

}  // namespace gui
