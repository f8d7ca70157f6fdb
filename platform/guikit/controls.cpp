// Push buttons and group frames of dialogs.
#include "platform/guikit/guikit_p.h"

#include <QGroupBox>
#include <QKeySequence>
#include <QPushButton>

namespace gui {

using namespace detail;

namespace {

class ButtonWidget : public QPushButton {
public:
    explicit ButtonWidget(QWidget* parent) : QPushButton(parent)
    {
        setAutoDefault(false);
        setDefault(false);
        QObject::connect(this, &QPushButton::clicked, [this] { guarded([this] { click(); }); });
    }
    std::string caption;
    std::function<void()> action;

    void click()
    {
        if (isEnabled() && action) {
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
    attachControl(*btn, b, o.font);
    return btn;
}

std::string TButton::caption() const { return buttonOf(*this) ? buttonOf(*this)->caption : ""; }

void TButton::Click()
{
    if (auto* b = buttonOf(*this)) b->click();
}

std::shared_ptr<TGroup> TGroup::New(const std::shared_ptr<TDialog>& dialog, const std::string& label,
                                    const Options& o)
{
    ensureApp();
    auto group = std::make_shared<TGroup>();
    auto* g = new QGroupBox(toQ(label), dialogParent(dialog, group));
    g->setGeometry(unitRect(o.top, o.left, o.right - o.left, o.bottom - o.top));
    g->lower();   // the frame lies behind the controls placed on it
    attachControl(*group, g, o.font);
    return group;
}

std::string TGroup::label() const
{
    auto* g = dynamic_cast<QGroupBox*>(widgetOf(*this));
    return g ? fromQ(g->title()) : "";
}

}  // namespace gui
