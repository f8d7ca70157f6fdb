// Button bars, tool bars, the status bar, image lists, cursors, the kit's
// built-in pictures and icons, the system font's face and the themed check.
#include "platform/guikit/bars.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <filesystem>

#include "platform/guikit/guikit_p.h"

// The pictures are built into the kit's library; a static library registers
// them when asked.
static void initKitPictures() { Q_INIT_RESOURCE(kit_pictures); }

namespace gui {

using namespace detail;

namespace {

// Lower-cases byte by byte through unsigned char, so bytes above 127 reach std::tolower without a
// negative value; names are compared in this form, so "Printer" and "printer" match.
std::string lowered(std::string s)
{
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The only names kitImage will load; any other name gives a null image. KitBitmapNames hands out
// this same list in this order.
const char* const kPictures[] = {"top2",   "previous2", "next2", "bottom2", "zoom2",  "twopages2", "onepage2",
                                 "printer", "pdf",       "word2", "excel2",  "exit2",  "print",     "search"};

// Set by SetProgramFile; while it is empty, ProgramFile falls back to the running executable's
// link.
std::string g_programFile;

// A picture with its mask colour made transparent.
QImage masked(const QImage& image, RGB mask)
{
    // Converting to ARGB32 first gives each pixel an alpha byte that can be cleared, even when the
    // source had no alpha channel.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    if (mask == CLR_NONE) return out;
    // Only the red, green and blue bytes are compared; alpha is masked off on both sides. A mask
    // of 0xC0C0C0 thus clears pixels 0xFFC0C0C0 and 0x80C0C0C0 alike.
    const QRgb key = qcolor(mask).rgb() & 0xFFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
    }
    return out;
}

}  // namespace

namespace detail {

QImage kitImage(const std::string& name)
{
    // The static's initialiser registers the built-in resources on the first call only; later
    // calls skip it. This must run before any ":/guikit/" path is opened.
    static const bool ready = (initKitPictures(), true);
    (void)ready;
    const std::string key = lowered(name);
    // An unknown name stops here with a null image, before any resource path is built from it.
    if (std::find(std::begin(kPictures), std::end(kPictures), key) == std::end(kPictures)) return QImage();
    return QImage(QString::fromStdString(":/guikit/" + key + ".png"));
}

QImage kitPicture(const std::string& name)
{
    const QImage image = kitImage(name);
    // The top-left pixel is taken as the mask colour, so every pixel of that colour turns
    // transparent. A null image comes back unchanged.
    return image.isNull() ? image : masked(image, fromQColor(QColor(image.pixel(0, 0))));
}

QCursor qcursor(const TCursor& cursor)
{
    // Only the names TCursor::New keeps give special cursors; every other name, including "ARROW",
    // falls through to the arrow.
    if (cursor.name == "HAND") return QCursor(Qt::PointingHandCursor);
    if (cursor.name == "WAIT") return QCursor(Qt::WaitCursor);
    // The hot spot (11, 11) is set inside the search picture rather than at its corner.
    if (cursor.name == "SEARCH") return QCursor(QPixmap::fromImage(kitImage("search")), 11, 11);
    return QCursor(Qt::ArrowCursor);
}

void showMessage(const TWindow* window, const std::string& message)
{
    // A window's message bar wins over its status bar. The status bar is used only when oBottom
    // really is a TStatusBar; otherwise the message is dropped.
    if (!window) return;
    if (window->oMsgBar) window->oMsgBar->SetMsg(message);
    else if (auto status = std::dynamic_pointer_cast<TStatusBar>(window->oBottom)) status->SetMsg(message);
}

}  // namespace detail

// ---- pictures, icons, cursors ---------------------------------------------------------

PictureP KitBitmap(const std::string& name)
{
    // The application object must exist before a QImage-backed picture is built.
    ensureApp();
    auto p = std::make_shared<TPicture>();
    Kit::impl(*p) = std::make_shared<Kit::Impl<TPicture>>();
    // An unknown name leaves a null image, so the picture is returned but holds nothing.
    Kit::impl(*p)->image = kitImage(name);
    return p;
}

std::vector<std::string> KitBitmapNames() { return {std::begin(kPictures), std::end(kPictures)}; }

std::shared_ptr<TIcon> TIcon::Resource(const std::string& name)
{
    ensureApp();
    auto icon = std::make_shared<TIcon>();
    Kit::impl(*icon) = std::make_shared<Impl>();
    Kit::impl(*icon)->image = kitImage(name);
    // The QIcon is made only from a loaded image; for an unknown name the icon stays empty.
    if (!Kit::impl(*icon)->image.isNull()) Kit::impl(*icon)->icon = QIcon(QPixmap::fromImage(Kit::impl(*icon)->image));
    return icon;
}

std::shared_ptr<TCursor> TCursor::New(const std::string& name)
{
    auto c = std::make_shared<TCursor>();
    // Upper-cased so the names compare without regard to case; "hand" becomes "HAND".
    for (char ch : name) c->name += char(std::toupper(static_cast<unsigned char>(ch)));
    // Any name the kit has no cursor for is stored as "ARROW", so qcursor never sees another name.
    if (c->name != "HAND" && c->name != "SEARCH" && c->name != "WAIT") c->name = "ARROW";
    return c;
}

std::string GetSysFont() { return "Segoe UI"; }

std::string ProgramFile()
{
    // An explicit host path set through SetProgramFile overrides the executable's own path.
    if (!g_programFile.empty()) return g_programFile;
    std::error_code ec;
    // With the error_code overload a failed read gives an empty path instead of throwing, and
    // IsAppThemed then answers false.
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

void SetProgramFile(const std::string& hostPath) { g_programFile = hostPath; }

bool IsAppThemed()
{
    const std::filesystem::path program = ProgramFile();
    if (program.empty()) return false;
    // Looks for "<program file name>.Manifest" beside the program, compared case-insensitively;
    // "App" looks for "app.manifest" in any casing.
    const std::string wanted = lowered(program.filename().string() + ".Manifest");
    std::error_code ec;
    // A directory that cannot be read sets ec, so the loop ends and the answer is false.
    for (const auto& e : std::filesystem::directory_iterator(program.parent_path(), ec))
        if (lowered(e.path().filename().string()) == wanted && e.is_regular_file(ec)) return true;
    return false;
}

// ---- image lists ----------------------------------------------------------------------

std::shared_ptr<TImageList> TImageList::New(int width, int height)
{
    auto list = std::make_shared<TImageList>();
    // Sizes below 1 are raised to 1, so the scaling in Add never targets a zero size.
    list->width_ = std::max(1, width);
    list->height_ = std::max(1, height);
    return list;
}

int TImageList::Add(const PictureP& picture, RGB mask)
{
    ensureApp();
    auto p = std::make_shared<TPicture>();
    Kit::impl(*p) = std::make_shared<Kit::Impl<TPicture>>();
    // An invalid or missing picture still adds an empty slot, so indices keep matching the order
    // of the Add calls.
    if (picture && picture->valid()) {
        // Without a mask the picture is taken as it is (a page thumbnail, for one).
        QImage image = mask == CLR_NONE ? Kit::impl(*picture)->image : masked(Kit::impl(*picture)->image, mask);
        // Every picture is scaled to the list's size without keeping its aspect ratio. A 32x16
        // image in a 16x16 list is squashed to 16x16.
        if (image.width() != width_ || image.height() != height_)
            image = image.scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        Kit::impl(*p)->image = image;
    }
    pictures_.push_back(p);
    // Returns the new picture's 0-based index: 0 for the first Add, 1 for the second.
    return int(pictures_.size()) - 1;
}

PictureP TImageList::at(int index) const
{
    // Any out-of-range index, including -1, gives nullptr instead of failing.
    return index >= 0 && index < int(pictures_.size()) ? pictures_[std::size_t(index)] : nullptr;
}

void TImageList::End()
{
    // Marks the list ended and ends each picture it holds; the pictures stay in the list, so at()
    // still returns them.
    ended_ = true;
    for (auto& p : pictures_) p->End();
}

// ---- the buttons of bars -----------------------------------------------------------------

namespace {

// A widget along the top edge of its parent, as wide as it.
class TopWidget : public QWidget {
public:
    // The height is fixed; only the width follows the parent, through the event filter installed
    // below.
    TopWidget(QWidget* parent, int height) : QWidget(parent), height_(height)
    {
        if (parent) {
            parent->installEventFilter(this);
            setGeometry(0, 0, parent->width(), height_);
        }
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Returning false passes the resize on, so the parent still handles it as usual.
        if (o == parentWidget() && e->type() == QEvent::Resize) setGeometry(0, 0, parentWidget()->width(), height_);
        return false;
    }

private:
    int height_;
};

constexpr int kArrowWidth = 12;

// One button of a bar or a tool bar: its picture (transparent where it is
// its mask colour), a caption beside it, its colours, a message for the
// window while the mouse is over it, and the drop-down arrow.
class BarButton : public QWidget {
public:
    // WA_Hover is set so enter and leave events arrive; NoFocus keeps a click from taking the
    // keyboard focus.
    explicit BarButton(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::NoFocus);
    }
    // The picture's name and the texts are kept here so the TBtnBmp and TToolBar getters can read
    // them back.
    std::string pictureName, caption, message, toolTipText;
    QPixmap picture;
    bool coloured = false, group = false, bordered = false;
    RGB fore = 0, back = 0, backOver = 0;
    std::function<void()> action, dropDown;
    std::weak_ptr<TWindow> window;
    MenuP popup;
    // hovered and pressed drive the lit look. pressed also requires that a left press started here
    // before a release counts as a click.
    bool hovered = false, pressed = false;

    void setPicture(const QImage& image, bool maskTopLeft)
    {
        QImage img = image;
        if (maskTopLeft && !img.isNull()) img = masked(img, fromQColor(QColor(img.pixel(0, 0))));
        picture = QPixmap::fromImage(img);
        update();
    }

    void click()
    {
        if (isEnabled() && action) {
            // Calls a copy of the function, so the running function stays alive even if the action
            // assigns a new one to the button.
            auto fn = action;
            fn();
        }
    }

    void openDropDown()
    {
        if (isEnabled() && dropDown) {
            // Called through a copy for the same reason as click().
            auto fn = dropDown;
            fn();
        }
    }

protected:
    // A button has an arrow area only when it has a drop-down.
    int arrow() const { return dropDown ? kArrowWidth : 0; }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const bool lit = isEnabled() && (hovered || pressed);
        // A coloured button fills itself with back, or with backOver while lit. Any other button
        // draws a raised edge only while lit or when bordered.
        if (coloured) {
            p.fillRect(rect(), qcolor(lit ? backOver : back));
        } else if (lit || bordered) {
            p.setPen(QColor(255, 255, 255));
            p.drawLine(0, 0, width() - 1, 0);
            p.drawLine(0, 0, 0, height() - 1);
            p.setPen(QColor(128, 128, 128));
            p.drawLine(0, height() - 1, width() - 1, height() - 1);
            p.drawLine(width() - 1, 0, width() - 1, height() - 1);
        }
        // The face is the width left of the arrow area; the picture and caption are laid out
        // inside it.
        const int face = width() - arrow();
        int x = 0;
        if (!picture.isNull()) {
            // Without a caption the picture is centred in the face: a 16 px picture on a 26 px
            // face starts at x = 5. With a caption it sits 4 px from the left edge.
            const int px = caption.empty() ? (face - picture.width()) / 2 : 4;
            if (!isEnabled()) p.setOpacity(0.4);
            p.drawPixmap(px, (height() - picture.height()) / 2, picture);
            p.setOpacity(1);
            // The caption starts right after the picture, or at 0 when there is none.
            x = px + picture.width();
        }
        if (!caption.empty()) {
            p.setPen(isEnabled() ? qcolor(fore) : QColor(128, 128, 128));
            p.setFont(font());
            const QRect r(x, 0, face - x, height());
            p.drawText(r, Qt::AlignCenter | Qt::TextShowMnemonic, toQ(caption));
        }
        if (arrow()) {
            // The small triangle is centred in the 12 px arrow area: its centre is 6 px to the
            // right of the face.
            const int cx = face + kArrowWidth / 2, cy = height() / 2;
            p.setPen(Qt::NoPen);
            p.setBrush(isEnabled() ? QColor(0, 0, 0) : QColor(128, 128, 128));
            const QPoint tri[3] = {{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}};
            p.drawPolygon(tri, 3);
        }
    }

    void enterEvent(QEnterEvent*) override
    {
        hovered = true;
        // While the mouse is over the button its message goes to the window's message or status
        // bar; leaving clears it again.
        if (auto w = window.lock()) showMessage(w.get(), message);
        update();
    }

    void leaveEvent(QEvent*) override
    {
        hovered = false;
        // Leaving also drops pressed, so a press dragged outside and released elsewhere is not
        // taken as a click.
        pressed = false;
        if (auto w = window.lock()) showMessage(w.get(), "");
        update();
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton) pressed = true;
        update();
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        const QPoint at = e->position().toPoint();
        // A click needs a left press on this button and a left release inside its rectangle.
        const bool hit = pressed && e->button() == Qt::LeftButton && rect().contains(at);
        pressed = false;
        update();
        if (!hit) return;
        // A release within the rightmost arrow width opens the drop-down; anywhere else it runs
        // the action.
        if (arrow() && at.x() >= width() - arrow()) guarded([this] { openDropDown(); });
        else guarded([this] { click(); });
    }
};

class BarWidget : public TopWidget {
public:
    BarWidget(QWidget* parent, int height) : TopWidget(parent, height) {}
    // A weak reference, so the widget does not keep its TBar alive; the hooks are skipped once the
    // bar is gone.
    std::weak_ptr<TBar> owner;
    TBar::Options options;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        // The background follows the options: l2007 and l2010 each give their own vertical
        // gradient, and otherwise the fill is flat.
        if (options.l2007) {
            g.setColorAt(0, QColor(227, 239, 255));
            g.setColorAt(1, QColor(175, 210, 255));
        } else if (options.l2010) {
            g.setColorAt(0, QColor(255, 255, 255));
            g.setColorAt(1, QColor(219, 228, 241));
        } else {
            g.setColorAt(0, QColor(240, 240, 240));
            g.setColorAt(1, QColor(240, 240, 240));
        }
        p.fillRect(rect(), g);
        p.setPen(QColor(160, 160, 160));
        p.drawLine(0, height() - 1, width() - 1, height() - 1);
        auto bar = owner.lock();
        // The program's paint hook runs after the kit's background and bottom line, so it draws on
        // top of them.
        if (bar && bar->bPainted) {
            QtPainter painter(p, width(), height());
            auto fn = bar->bPainted;
            guarded([&] { fn(painter); });
        }
    }

    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        fit();
    }

    void childEvent(QChildEvent* e) override
    {
        QWidget::childEvent(e);
        // Deferred to the event loop, because a child is added from its constructor, before its
        // creator gives it a geometry. fit() then sees the real place.
        if (e->added()) QTimer::singleShot(0, this, [this] { fit(); });
    }

    // A bar narrower than its controls: its wide buttons give up width, down
    // to what their picture and caption need, and the controls after them
    // move left, so that the last ones (a label) stay inside the window.
    void fit()
    {
        struct Item {
            QWidget* w;
            QRect design;
            int need, slack, cut = 0;
        };
        std::vector<Item> items;
        for (QObject* o : children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || w->isWindow()) continue;
            // The first geometry seen is stored as the design, so each later fit starts from it
            // and not from an already shrunk width.
            if (!w->property("tvDesign").isValid()) w->setProperty("tvDesign", w->geometry());
            Item it{w, w->property("tvDesign").toRect(), 0, 0};
            it.need = it.design.width();
            // A label needs no more than its text's width, which may be less than its design
            // width.
            if (auto* label = qobject_cast<QLabel*>(w)) it.need = std::min(it.need, label->sizeHint().width());
            if (auto* b = dynamic_cast<BarButton*>(w); b && !b->caption.empty()) {
                // The least a captioned button can be: caption width, plus picture width and 8 px
                // when there is a picture, plus 16 px of margin, plus the arrow area. Width above
                // that is slack.
                const int least = QFontMetrics(b->font()).horizontalAdvance(toQ(stripAmp(b->caption))) +
                                  (b->picture.isNull() ? 0 : b->picture.width() + 8) + 16 + (b->dropDown ? kArrowWidth : 0);
                if (least < it.design.width()) it.slack = it.design.width() - least;
            }
            items.push_back(it);
        }
        // Sorted by design x, so the shift that builds up below moves only the controls to the
        // right of a cut button.
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.design.x() < b.design.x(); });
        int right = 0, slack = 0;
        for (const auto& it : items) {
            right = std::max(right, it.design.x() + it.need);
            slack += it.slack;
        }
        // The overflow is how far the rightmost need, plus an 8 px margin, passes the bar's width,
        // capped by the total slack. A width at or beyond the needs gives 0 or less, and nothing
        // is cut.
        const int over = std::min(slack, right + 8 - width());
        for (auto& it : items)
            if (over > 0 && it.slack > 0) it.cut = int(std::ceil(double(over) * it.slack / slack));
        int shift = 0;
        for (auto& it : items) {
            const QRect r(it.design.x() - shift, it.design.y(), it.design.width() - it.cut, it.design.height());
            if (it.w->geometry() != r) it.w->setGeometry(r);
            // Each later control moves left by all cuts before it; in the example the label moves
            // from x 160 to 112.
            shift += it.cut;
        }
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        auto bar = owner.lock();
        if (e->button() == Qt::RightButton && bar && bar->bRClicked) {
            auto fn = bar->bRClicked;
            const QPoint at = e->position().toPoint();
            // Only a right-button release reaches the program's hook, which gets the point within
            // the bar.
            guarded([&] { fn(at.x(), at.y()); });
        }
    }
};

BarButton* buttonOf(const TControl& c) { return dynamic_cast<BarButton*>(widgetOf(c)); }

}  // namespace

// ---- the classic button bar ---------------------------------------------------------------

std::shared_ptr<TBar> TBar::New(const std::shared_ptr<TWindow>& window, const Options& o)
{
    ensureApp();
    auto bar = std::make_shared<TBar>();
    bar->o_ = o;
    bar->window = window;
    // One pixel taller than the buttons, for the bottom line paintEvent draws at the last row.
    auto* w = new BarWidget(windowClient(window), o.btnHeight + 1);
    w->owner = bar;
    w->options = o;
    attachControl(*bar, w, nullptr);
    // The bar is set as both the window's button bar and its top control.
    keepOnWindow(window, bar);
    if (window) {
        window->oBar = bar;
        window->oTop = bar;
    }
    return bar;
}

std::vector<BtnBmpP> TBar::buttons() const
{
    std::vector<BtnBmpP> out;
    for (const auto& c : controls())
        if (auto b = std::dynamic_pointer_cast<TBtnBmp>(c)) out.push_back(b);
    return out;
}

int TBar::lastRight() const
{
    const auto all = controls();
    // The right edge of the last control in controls() order, or 0 when the bar holds none.
    return all.empty() ? 0 : all.back()->x() + all.back()->w();
}

int TBar::placeButton(int width, bool group)
{
    // Buttons are 1 px apart, with 6 px more before a group button unless it is the first. With
    // width 26 the buttons go to x 0, 27, and a group button to 60 instead of 54.
    int x = nextX_ + (group && nextX_ > 0 ? 6 : 0);
    nextX_ = x + width + 1;
    return x;
}

void TBar::RightClick()
{
    // The hook is called as if the bar had been clicked at (0, 0).
    if (bRClicked) bRClicked(0, 0);
}

std::shared_ptr<TBtnBmp> TBtnBmp::New(const BarP& bar, std::function<void()> action, const Options& o)
{
    ensureApp();
    auto btn = std::make_shared<TBtnBmp>();
    auto* b = new BarButton(controlClient(bar));
    b->action = std::move(action);
    b->caption = o.caption;
    b->message = o.message;
    b->toolTipText = o.toolTip;
    b->setToolTip(toQ(o.toolTip));
    b->coloured = o.coloured;
    b->fore = o.fore;
    b->back = o.back;
    b->backOver = o.backOver;
    b->group = o.group;
    // The button keeps only a weak reference to the bar's window, for its hover messages.
    b->window = bar ? bar->window : std::weak_ptr<TWindow>();
    b->pictureName = o.picture;
    // A named kit picture is made transparent wherever it has its top-left colour.
    if (!o.picture.empty()) b->setPicture(kitImage(o.picture), true);
    b->popup = o.popup;
    if (o.popup) {
        std::weak_ptr<TBtnBmp> weak = btn;
        // The closure holds the TBtnBmp weakly, so the widget's closure does not keep its own
        // button alive; it does nothing once the button is gone.
        b->dropDown = [weak] {
            auto self = weak.lock();
            if (self && self->popup()) self->popup()->Popup(self.get());
        };
    }
    // The drop-down arrow lies inside the button's width.
    const int width = o.width > 0 ? o.width : bar ? bar->nBtnWidth() : 26;
    const int height = bar ? bar->nBtnHeight() : 26;
    b->setGeometry(bar ? bar->placeButton(width, o.group) : 0, 0, width, height);
    attachControl(*btn, b, o.font);
    keepOnControl(bar, btn);
    return btn;
}

std::shared_ptr<TBtnBmp> TBtnBmp::New(const std::shared_ptr<TDialog>& dialog, std::function<void()> action,
                                      const DialogOptions& o)
{
    ensureApp();
    auto btn = std::make_shared<TBtnBmp>();
    // A dialog button is placed by dialog units through unitRect, not by the bar's running x.
    auto* b = new BarButton(dialogParent(dialog, btn));
    b->action = std::move(action);
    b->toolTipText = o.toolTip;
    b->setToolTip(toQ(o.toolTip));
    b->bordered = o.border;
    const QRect place = unitRect(o.row, o.col, o.w, o.h);
    QImage image = o.file.empty() ? QImage() : readPicture(o.file);
    // Inside the frame: a picture that does not fit is made smaller.
    const QSize inner(std::max(1, place.width() - 4), std::max(1, place.height() - 4));
    if (!image.isNull() && (image.width() > inner.width() || image.height() > inner.height()))
        image = image.scaled(inner, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // A file picture is shown as it is, without making its top-left colour transparent.
    b->setPicture(image, false);
    b->setGeometry(place);
    attachControl(*btn, b, nullptr);
    return btn;
}

// Every getter below checks buttonOf first and, when the widget is not a BarButton, gives the
// empty or zero value.
bool TBtnBmp::hasPicture() const { return buttonOf(*this) && !buttonOf(*this)->picture.isNull(); }
bool TBtnBmp::bordered() const { return buttonOf(*this) && buttonOf(*this)->bordered; }

void TBtnBmp::SetPicture(const std::string& name)
{
    if (auto* b = buttonOf(*this)) {
        b->pictureName = name;
        // Replacing the picture again treats its top-left colour as transparent, as New does.
        b->setPicture(kitImage(name), true);
    }
}

std::string TBtnBmp::picture() const { return buttonOf(*this) ? buttonOf(*this)->pictureName : ""; }

void TBtnBmp::SetMessage(const std::string& message)
{
    if (auto* b = buttonOf(*this)) b->message = message;
}

std::string TBtnBmp::message() const { return buttonOf(*this) ? buttonOf(*this)->message : ""; }

void TBtnBmp::SetToolTip(const std::string& toolTip)
{
    if (auto* b = buttonOf(*this)) {
        b->toolTipText = toolTip;
        b->setToolTip(toQ(toolTip));
    }
}

std::string TBtnBmp::toolTip() const { return buttonOf(*this) ? buttonOf(*this)->toolTipText : ""; }
std::string TBtnBmp::caption() const { return buttonOf(*this) ? buttonOf(*this)->caption : ""; }
bool TBtnBmp::group() const { return buttonOf(*this) && buttonOf(*this)->group; }
RGB TBtnBmp::fore() const { return buttonOf(*this) ? buttonOf(*this)->fore : 0; }
RGB TBtnBmp::back() const { return buttonOf(*this) ? buttonOf(*this)->back : 0; }
RGB TBtnBmp::backOver() const { return buttonOf(*this) ? buttonOf(*this)->backOver : 0; }
MenuP TBtnBmp::popup() const { return buttonOf(*this) ? buttonOf(*this)->popup : nullptr; }

void TBtnBmp::Click()
{
    if (auto* b = buttonOf(*this)) b->click();
}

void TBtnBmp::DropDown()
{
    if (auto* b = buttonOf(*this)) b->openDropDown();
}

// ---- the themed tool bar ------------------------------------------------------------------

namespace {

// The tool bar inside a band is 2 px shorter than this and sits 1 px in from the band's edges.
constexpr int kReBarHeight = 33;

struct ToolButton {
    QPointer<BarButton> widget;
    // An index into the tool bar's image list; -1 means no image.
    int image = -1;
    bool separatorBefore = false;
};

class ToolBarWidget : public QWidget {
public:
    // Inside its band, one pixel from each edge, as wide as the band.
    explicit ToolBarWidget(QWidget* band) : QWidget(band)
    {
        if (band) band->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == parentWidget() && e->type() == QEvent::Resize)
            setGeometry(1, 1, std::max(0, parentWidget()->width() - 2), height());
        return false;
    }
    std::vector<ToolButton> buttons;
    ImageListP images;
    int btnWidth = 25, btnHeight = 25, nextX = 0;
    bool separatorNext = false;
    std::weak_ptr<TWindow> window;

    BarButton* button(int n) const
    {
        // Buttons are numbered from 1. Numbers outside 1..count, and a widget already destroyed
        // (QPointer), give nullptr.
        return n >= 1 && n <= int(buttons.size()) ? buttons[std::size_t(n) - 1].widget.data() : nullptr;
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QColor(160, 160, 160));
        for (const auto& b : buttons)
            if (b.separatorBefore && b.widget) p.drawLine(b.widget->x() - 1, 3, b.widget->x() - 1, height() - 4);
    }

    void showImage(int n)
    {
        BarButton* b = button(n);
        if (!b) return;
        // A missing list, a -1 index or an invalid picture leaves the button without a picture;
        // the list's pictures are already at its size.
        const PictureP p = images ? images->at(buttons[std::size_t(n) - 1].image) : nullptr;
        b->setPicture(p && p->valid() ? Kit::impl(*p)->image : QImage(), false);
    }
};

ToolBarWidget* toolBarOf(const TToolBar& t) { return dynamic_cast<ToolBarWidget*>(widgetOf(t)); }

}  // namespace

std::shared_ptr<TReBar> TReBar::New(const std::shared_ptr<TWindow>& window)
{
    ensureApp();
    auto rebar = std::make_shared<TReBar>();
    rebar->window = window;
    auto* w = new TopWidget(windowClient(window), kReBarHeight);
    w->setAutoFillBackground(true);
    attachControl(*rebar, w, nullptr);
    keepOnWindow(window, rebar);
    if (window) window->oTop = rebar;
    return rebar;
}

std::shared_ptr<TToolBar> TToolBar::New(const ReBarP& rebar, const Options& o)
{
    ensureApp();
    auto bar = std::make_shared<TToolBar>();
    bar->window = rebar ? rebar->window : std::weak_ptr<TWindow>();
    QWidget* band = controlClient(rebar);
    // The band's height less two pixels.
    auto* w = new ToolBarWidget(band);
    w->images = o.images;
    w->btnWidth = o.btnWidth;
    w->btnHeight = o.btnHeight;
    w->window = bar->window;
    // Without a band the tool bar falls back to a width of 600.
    w->setGeometry(1, 1, band ? band->width() - 2 : 600, kReBarHeight - 2);
    attachControl(*bar, w, nullptr);
    keepOnControl(rebar, bar);
    return bar;
}

int TToolBar::AddButton(std::function<void()> action, const std::string& toolTip, const std::string& message,
                        int image, std::function<void()> dropDown, bool enabled)
{
    ToolBarWidget* t = toolBarOf(*this);
    // 0 means no button was added, since real button numbers start at 1.
    if (!t) return 0;
    auto* b = new BarButton(t);
    b->action = std::move(action);
    b->dropDown = std::move(dropDown);
    b->toolTipText = toolTip;
    b->setToolTip(toQ(toolTip));
    b->message = message;
    b->window = t->window;
    // Buttons two pixels apart, a drop-down arrow inside its button; a
    // separator is the line between two of them.
    const int width = t->btnWidth;
    // Centred vertically: with a 31 px bar and 25 px buttons, y = 3.
    b->setGeometry(t->nextX, (t->height() - t->btnHeight) / 2, width, t->btnHeight);
    // The next button goes 2 px after this one. A separator adds no width; paintEvent draws it in
    // that 2 px gap at x - 1.
    t->nextX += width + 2;
    b->setEnabled(enabled);
    b->show();
    // A pending separator is taken by this button, then cleared, so each AddSeparator marks only
    // the next button.
    t->buttons.push_back({b, image, t->separatorNext});
    t->separatorNext = false;
    t->showImage(int(t->buttons.size()));
    // Returns the button's 1-based number, which every other method of the tool bar takes.
    return int(t->buttons.size());
}

void TToolBar::AddSeparator()
{
    if (auto* t = toolBarOf(*this)) t->separatorNext = true;
}

int TToolBar::buttonCount() const { return toolBarOf(*this) ? int(toolBarOf(*this)->buttons.size()) : 0; }

void TToolBar::SetImage(int button, int image)
{
    ToolBarWidget* t = toolBarOf(*this);
    // An unknown button number is ignored.
    if (!t || !t->button(button)) return;
    t->buttons[std::size_t(button) - 1].image = image;
    t->showImage(button);
}

int TToolBar::image(int button) const
{
    ToolBarWidget* t = toolBarOf(*this);
    // -1 for an unknown button, the same value as a button without an image.
    return t && t->button(button) ? t->buttons[std::size_t(button) - 1].image : -1;
}

void TToolBar::SetToolTip(int button, const std::string& toolTip)
{
    ToolBarWidget* t = toolBarOf(*this);
    if (BarButton* b = t ? t->button(button) : nullptr) {
        b->toolTipText = toolTip;
        b->setToolTip(toQ(toolTip));
    }
}

std::string TToolBar::toolTip(int button) const
{
    ToolBarWidget* t = toolBarOf(*this);
    BarButton* b = t ? t->button(button) : nullptr;
    return b ? b->toolTipText : "";
}

void TToolBar::SetMessage(int button, const std::string& message)
{
    ToolBarWidget* t = toolBarOf(*this);
    if (BarButton* b = t ? t->button(button) : nullptr) b->message = message;
}

std::string TToolBar::message(int button) const
{
    ToolBarWidget* t = toolBarOf(*this);
    BarButton* b = t ? t->button(button) : nullptr;
    return b ? b->message : "";
}

void TToolBar::EnableButton(int button, bool on)
{
    ToolBarWidget* t = toolBarOf(*this);
    if (BarButton* b = t ? t->button(button) : nullptr) b->setEnabled(on);
}

bool TToolBar::buttonEnabled(int button) const
{
    ToolBarWidget* t = toolBarOf(*this);
    BarButton* b = t ? t->button(button) : nullptr;
    return b && b->isEnabled();
}

bool TToolBar::separatorBefore(int button) const
{
    ToolBarWidget* t = toolBarOf(*this);
    return t && t->button(button) && t->buttons[std::size_t(button) - 1].separatorBefore;
}

void TToolBar::Click(int button)
{
    ToolBarWidget* t = toolBarOf(*this);
    if (BarButton* b = t ? t->button(button) : nullptr) b->click();
}

void TToolBar::DropDown(int button)
{
    ToolBarWidget* t = toolBarOf(*this);
    if (BarButton* b = t ? t->button(button) : nullptr) b->openDropDown();
}

ImageListP TToolBar::images() const { return toolBarOf(*this) ? toolBarOf(*this)->images : nullptr; }

// ---- the status bar ---------------------------------------------------------------------

namespace {

class StatusWidget : public QStatusBar {
public:
    // own keeps the bar's first text, which SetMsg brings back when the message is empty.
    StatusWidget(QWidget* parent, const QString& text) : QStatusBar(parent), own(text)
    {
        setSizeGripEnabled(false);
        label = new QLabel(text, this);
        // Stretch 1 lets the label take the whole width of the bar.
        addWidget(label, 1);
    }
    QString own;
    QLabel* label = nullptr;
};

StatusWidget* statusOf(const TStatusBar& s) { return dynamic_cast<StatusWidget*>(widgetOf(s)); }

}  // namespace

std::shared_ptr<TStatusBar> TStatusBar::New(const std::shared_ptr<TWindow>& window, const std::string& text)
{
    ensureApp();
    auto bar = std::make_shared<TStatusBar>();
    auto* main = static_cast<QMainWindow*>(window ? windowWidget(*window) : nullptr);
    auto* w = new StatusWidget(main, toQ(text));
    // Installed as the main window's status bar, so Qt keeps it along the window's bottom edge.
    if (main) main->setStatusBar(w);
    attachControl(*bar, w, nullptr);
    keepOnWindow(window, bar);
    if (window) window->oBottom = bar;
    return bar;
}

std::string TStatusBar::text() const { return statusOf(*this) ? fromQ(statusOf(*this)->label->text()) : ""; }

void TStatusBar::SetMsg(const std::string& message)
{
    // An empty message shows the bar's own text again instead of leaving it blank; this is how
    // leaving a button clears its hover message.
    if (auto* s = statusOf(*this)) s->label->setText(message.empty() ? s->own : toQ(message));
}

}  // namespace gui
