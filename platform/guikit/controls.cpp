// Push buttons, group frames and meters of dialogs; the program's own fonts.
#include "platform/guikit/guikit_p.h"

#include <QFontDatabase>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

namespace gui {

using namespace detail;

namespace {

class ButtonWidget : public QPushButton {
public:
    // Never default or auto-default in Qt's sense, so Qt itself never presses the button on Enter.
    explicit ButtonWidget(QWidget* parent) : QPushButton(parent)
    {
        setAutoDefault(false);
        setDefault(false);
        // User clicks run through click, so they too are ignored when disabled, and the action is
        // copied before it runs.
        QObject::connect(this, &QPushButton::clicked, [this] { guarded([this] { click(); }); });
    }
    std::string caption;
    std::function<void()> action;
    bool isDefaultButton = false;

    void click()
    {
        if (isEnabled() && action) {
            // The copy keeps the running function alive if the action replaces itself.
            auto fn = action;
            fn();
        }
    }
};

ButtonWidget* buttonOf(const TButton& b) { return dynamic_cast<ButtonWidget*>(widgetOf(b)); }

}  // namespace

std::shared_ptr<TButton> TButton::New(const std::shared_ptr<TDialog>& dialog, const std::string& caption,
                                      std::function<void()> action, const Options& o)
{
    ensureApp();
    auto btn = std::make_shared<TButton>();
    auto* b = new ButtonWidget(dialogParent(dialog, btn));
    b->caption = caption;
    b->action = std::move(action);
    b->setText(toQ(caption));
    // Alt+letter reaches the button through its dialog's key handling only.
    b->setShortcut(QKeySequence());
    b->setGeometry(unitRect(o.row, o.col, o.w, o.h));
    // Kept apart from Qt's default flag, which only sets the look.
    b->isDefaultButton = o.isDefault;
    b->setDefault(o.isDefault);   // its look; the dialog presses it on Enter
    attachControl(*btn, b, o.font);
    return btn;
}

std::string TButton::caption() const { return buttonOf(*this) ? buttonOf(*this)->caption : ""; }
bool TButton::isDefault() const { return buttonOf(*this) && buttonOf(*this)->isDefaultButton; }

void TButton::Click()
{
    // Unlike a user's click, this calls click directly, not inside guarded.
    if (auto* b = buttonOf(*this)) b->click();
}

namespace {

// A check box that tells its box of the focus coming and going.
class CheckBoxWidget : public QCheckBox {
public:
    CheckBoxWidget(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}
    std::weak_ptr<TCheckBox> owner;   // the widget may outlive its box until it is deleted

protected:
    void focusInEvent(QFocusEvent* e) override
    {
        QCheckBox::focusInEvent(e);
        report(&TCheckBox::gotFocus);
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QCheckBox::focusOutEvent(e);
        report(&TCheckBox::lostFocus);
    }

private:
    // hook names one of the box's std::function members, gotFocus or lostFocus. An empty one is
    // skipped, and the one called is a copy.
    void report(std::function<void()> TCheckBox::*hook)
    {
        auto box = owner.lock();
        if (!box || !((*box).*hook)) return;
        auto fn = (*box).*hook;
        guarded([&] { fn(); });
    }
};

// Cast to QCheckBox, since the readers below need nothing of the derived class.
QCheckBox* checkBoxOf(const TCheckBox& c) { return dynamic_cast<QCheckBox*>(widgetOf(c)); }

}  // namespace

std::shared_ptr<TCheckBox> TCheckBox::New(const std::shared_ptr<TDialog>& dialog, const std::string& caption,
                                          bool checked, const Options& o)
{
    ensureApp();
    auto box = std::make_shared<TCheckBox>();
    auto* c = new CheckBoxWidget(toQ(caption), dialogParent(dialog, box));
    c->owner = box;
    c->setChecked(checked);
    c->setShortcut(QKeySequence());   // Alt+letter reaches it through its dialog only
    c->setGeometry(unitRect(o.row, o.col, o.w, o.h));
    attachControl(*box, c, o.font);
    // Only the user's clicks (and Click) report a change, never SetCheck.
    std::weak_ptr<TCheckBox> weak = box;
    QObject::connect(c, &QCheckBox::clicked, c, [weak] {
        auto self = weak.lock();
        if (self && self->change) {
            auto fn = self->change;
            guarded([&] { fn(); });
        }
    });
    return box;
}

std::string TCheckBox::caption() const { return checkBoxOf(*this) ? fromQ(checkBoxOf(*this)->text()) : ""; }
bool TCheckBox::checked() const { return checkBoxOf(*this) && checkBoxOf(*this)->isChecked(); }

void TCheckBox::SetCheck(bool on)
{
    if (auto* c = checkBoxOf(*this)) c->setChecked(on);
}

void TCheckBox::Click()
{
    // A disabled box ignores Click. QCheckBox::click emits clicked, so the change hook runs as for
    // a user's click.
    if (auto* c = checkBoxOf(*this); c && c->isEnabled()) c->click();
}

std::shared_ptr<TGroup> TGroup::New(const std::shared_ptr<TDialog>& dialog, const std::string& label,
                                    const Options& o)
{
    ensureApp();
    auto group = std::make_shared<TGroup>();
    auto* g = new QGroupBox(toQ(label), dialogParent(dialog, group));
    // The frame is given by its edges: width is right minus left, height bottom minus top.
    g->setGeometry(unitRect(o.top, o.left, o.right - o.left, o.bottom - o.top));
    g->lower();   // the frame lies behind the controls placed on it
    attachControl(*group, g, o.font);
    QPalette pal = g->palette();
    // WindowText colours the label and frame text, and fore reads it back from there.
    pal.setColor(QPalette::WindowText, qcolor(o.fore));
    pal.setColor(QPalette::Window, qcolor(o.back));
    g->setPalette(pal);
    return group;
}

std::string TGroup::label() const
{
    auto* g = dynamic_cast<QGroupBox*>(widgetOf(*this));
    return g ? fromQ(g->title()) : "";
}

RGB TGroup::fore() const
{
    auto* g = widgetOf(*this);
    // 0 when the widget is gone.
    return g ? fromQColor(g->palette().color(QPalette::WindowText)) : 0;
}

}  // namespace gui

// ---- meters ----------------------------------------------------------------------

namespace gui {

using namespace detail;

namespace {

class MeterWidget : public QProgressBar {
public:
    using QProgressBar::QProgressBar;
    double total = 100, position = 0;

    void showValue()
    {
        // The bar counts in thousandths so that fractions of a small total show.
        setRange(0, 1000);
        setValue(total > 0 ? int(std::min(1.0, std::max(0.0, position / total)) * 1000 + 0.5) : 0);
        setFormat(QString::number(total > 0 ? int(std::min(1.0, std::max(0.0, position / total)) * 100 + 0.5) : 0) +
                  "%");
    }
};

MeterWidget* meterOf(const TMeter& m) { return dynamic_cast<MeterWidget*>(widgetOf(m)); }

// A meter painted by hand: the filled part in the first frame colour, an outline in the same
// colour and, when the second frame colour differs, a second outline one pixel inside.
class MeterExWidget : public QWidget {
public:
    using QWidget::QWidget;
    TMeterEx::Options o;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in, so the antialiased 1-pixel pen falls on whole pixels.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // The corner radius is held to half the shorter side, so the corners never overlap.
        const qreal radius = std::min<qreal>(o.radius, std::min(width(), height()) / 2.0);
        // The filled share, held between 0 and 1. A total of zero or less leaves the meter empty.
        // Value 30 of total 120 gives 0.25: a quarter of the width from the left, or a quarter of
        // the height from the bottom when vertical.
        const double part = o.total > 0 ? std::min(1.0, std::max(0.0, o.value / o.total)) : 0;
        if (part > 0) {
            QRectF filled = r;
            if (o.vertical) filled.setTop(r.bottom() - r.height() * part);
            else filled.setWidth(r.width() * part);
            p.setPen(Qt::NoPen);
            p.setBrush(qcolor(o.frame1));
            p.drawRoundedRect(filled, radius, radius);
        }
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(qcolor(o.frame1), 1));
        p.drawRoundedRect(r, radius, radius);
        // The inner outline needs more than 2 pixels each way to fit inside the outer one.
        if (o.frame2 != o.frame1 && width() > 2 && height() > 2) {
            p.setPen(QPen(qcolor(o.frame2), 1));
            p.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius, radius);
        }
    }
};

MeterExWidget* meterExOf(const TMeterEx& m) { return dynamic_cast<MeterExWidget*>(widgetOf(m)); }

}  // namespace

std::shared_ptr<TMeter> TMeter::New(const std::shared_ptr<TDialog>& dialog, const Options& o)
{
    ensureApp();
    auto meter = std::make_shared<TMeter>();
    auto* m = new MeterWidget(dialogParent(dialog, meter));
    // The position starts at 0.
    m->total = o.total;
    m->setTextVisible(o.percentage);
    m->setAlignment(Qt::AlignCenter);
    m->showValue();
    m->setGeometry(unitRect(o.row, o.col, o.w, o.h));
    attachControl(*meter, m, o.font);
    return meter;
}

void TMeter::SetTotal(double total)
{
    if (auto* m = meterOf(*this)) {
        m->total = total;
        m->showValue();
    }
}

void TMeter::Set(double position)
{
    if (auto* m = meterOf(*this)) {
        m->position = position;
        m->showValue();
        // repaint draws at once, so the meter moves during long work even when the event loop does
        // not run.
        m->repaint();
    }
}

double TMeter::total() const { return meterOf(*this) ? meterOf(*this)->total : 0; }
double TMeter::position() const { return meterOf(*this) ? meterOf(*this)->position : 0; }
// The percentage text, given even when it is not shown.
std::string TMeter::text() const { return meterOf(*this) ? fromQ(meterOf(*this)->format()) : ""; }

std::shared_ptr<TMeterEx> TMeterEx::New(const std::shared_ptr<TDialog>& dialog, const Options& o)
{
    ensureApp();
    auto meter = std::make_shared<TMeterEx>();
    auto* m = new MeterExWidget(dialogParent(dialog, meter));
    m->o = o;
    m->setGeometry(unitRect(o.row, o.col, o.w, o.h));
    attachControl(*meter, m, nullptr);
    return meter;
}

void TMeterEx::Set(double value)
{
    if (auto* m = meterExOf(*this)) {
        m->o.value = value;
        // update only schedules a paint, unlike TMeter::Set.
        m->update();
    }
}

double TMeterEx::value() const { return meterExOf(*this) ? meterExOf(*this)->o.value : 0; }
TMeterEx::Options TMeterEx::options() const { return meterExOf(*this) ? meterExOf(*this)->o : Options{}; }

bool AddFontResource(const std::string& hostPath)
{
    ensureApp();
    // Qt gives -1 for a font file it cannot load; fonts added this way serve this application
    // only.
    return QFontDatabase::addApplicationFont(pathQ(hostPath)) >= 0;
}

}  // namespace gui

// ---- pictures ----------------------------------------------------------------------

namespace gui {

using namespace detail;

std::shared_ptr<TBitmap> TBitmap::New(const std::shared_ptr<TDialog>& dialog, const std::string& hostPath,
                                      const Options& o)
{
    ensureApp();
    auto bitmap = std::make_shared<TBitmap>();
    // The picture sits in a box shared by the paint function and the bitmap. LoadBitmap puts a new
    // picture into the box, and the next paint draws it.
    auto picture = std::make_shared<std::shared_ptr<TPicture>>(TPicture::Load(hostPath));
    bitmap->loaded_ = (*picture)->valid();
    bitmap->picture_ = picture;
    const bool border = o.border;
    MakePainted(bitmap, dialog, o.row, o.col, o.w, o.h, [picture, border](Painter& p) {
        // With a border, the picture keeps one pixel clear on each side, and the four lines run
        // along the outermost pixels.
        const int b = border ? 1 : 0;
        if ((*picture)->valid()) p.drawPicture(**picture, b, b, p.width() - 2 * b, p.height() - 2 * b);
        if (border) {
            p.drawLine(0, 0, p.width() - 1, 0, 0);
            p.drawLine(0, p.height() - 1, p.width() - 1, p.height() - 1, 0);
            p.drawLine(0, 0, 0, p.height() - 1, 0);
            p.drawLine(p.width() - 1, 0, p.width() - 1, p.height() - 1, 0);
        }
    });
    return bitmap;
}

bool TBitmap::loaded() const { return loaded_; }

bool TBitmap::LoadBitmap(const std::string& hostPath)
{
    auto picture = TPicture::Load(hostPath);
    // A picture that fails to load leaves the old picture and loaded() as they were.
    if (!picture->valid()) return false;
    *picture_ = picture;
    loaded_ = true;
    Refresh();
    return true;
}

}  // namespace gui
