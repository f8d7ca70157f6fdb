// Folders of tabbed pages, drop-down lists, radio menus and the file chooser.
#include "platform/guikit/guikit_p.h"

#include <QButtonGroup>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <QKeyEvent>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>

#include "platform/os/os.h"

namespace gui {

using namespace detail;

// ---- folders ---------------------------------------------------------------------

namespace {
QTabWidget* tabsOf(const TFolder& f) { return dynamic_cast<QTabWidget*>(widgetOf(f)); }
}  // namespace

std::shared_ptr<TFolder> TFolder::New(const std::shared_ptr<TDialog>& dialog, const std::vector<std::string>& prompts,
                                      const Options& o)
{
    ensureApp();
    auto folder = std::make_shared<TFolder>();
    auto* tabs = new QTabWidget(dialogParent(dialog, folder));
    tabs->setGeometry(unitRect(o.row, o.col, o.w, o.h));
    if (o.font) tabs->tabBar()->setFont(qfont(*o.font));
    const TDialog::Options page = dialog ? dialogOptions(*dialog) : TDialog::Options{};
    for (const auto& prompt : prompts) {
        auto* w = new QWidget;
        tabs->addTab(w, toQ(prompt));
    }
    attachControl(*folder, tabs, nullptr);
    for (int i = 0; i < tabs->count(); ++i) {
        QWidget* w = tabs->widget(i);
        w->resize(tabs->width() - 4, tabs->height() - tabs->tabBar()->sizeHint().height() - 4);
        folder->aDialogs.push_back(pageDialog(w, page));
    }
    // A tab clicked takes the keyboard before its page is shown, as a tab
    // does on Windows: the field left on the page going away gives the focus
    // to the tabs, not to whatever control the toolkit would find on its
    // way to the new page (each of which would report a focus change).
    QTabBar* bar = tabs->tabBar();
    QObject::connect(bar, &QTabBar::tabBarClicked, bar, [bar](int index) {
        if (index >= 0) bar->setFocus(Qt::MouseFocusReason);
    });
    std::weak_ptr<TFolder> weak = folder;
    QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [weak](int) {
        auto f = weak.lock();
        if (f && f->change) {
            auto fn = f->change;
            guarded([&] { fn(); });
        }
    });
    return folder;
}

void TFolder::SetOption(int page)
{
    if (auto* t = tabsOf(*this); t && page >= 1 && page <= t->count()) t->setCurrentIndex(page - 1);
}

bool TFolder::tabCentre(int page, int& x, int& y) const
{
    auto* t = tabsOf(*this);
    if (!t || page < 1 || page > t->count()) return false;
    QTabBar* bar = t->tabBar();
    const QPoint p = bar->mapTo(bar->window(), bar->tabRect(page - 1).center());
    x = p.x();
    y = p.y();
    return true;
}

int TFolder::nOption() const { return tabsOf(*this) ? tabsOf(*this)->currentIndex() + 1 : 0; }

std::vector<std::string> TFolder::prompts() const
{
    std::vector<std::string> out;
    if (auto* t = tabsOf(*this))
        for (int i = 0; i < t->count(); ++i) out.push_back(fromQ(t->tabText(i)));
    return out;
}

// ---- drop-down lists ----------------------------------------------------------------

namespace {

class ComboWidget : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::weak_ptr<TComboBox> owner;   // the widget may outlive its list until it is deleted
    int dropHeight = 0;               // pixels of the open list (0: the style's)

    // The open list as tall as the place it was given: as many entries as fit.
    void fitDrop(int pixels)
    {
        dropHeight = std::max(0, pixels);
        if (dropHeight > 0) setMaxVisibleItems(std::max(1, dropHeight / std::max(1, fontMetrics().height() + 2)));
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        const int k = kitKeyOf(*e);
        auto combo = owner.lock();
        if (k != 0 && combo && combo->keyDown) {
            auto fn = combo->keyDown;
            QPointer<ComboWidget> self = this;
            guarded([&] { fn(k); });
            if (!self) return;
        }
        QComboBox::keyPressEvent(e);
    }
};

ComboWidget* comboOf(const TComboBox& c) { return dynamic_cast<ComboWidget*>(widgetOf(c)); }

}  // namespace

std::shared_ptr<TComboBox> TComboBox::New(const std::shared_ptr<TDialog>& dialog, const std::vector<std::string>& items,
                                          int position, const Options& o)
{
    ensureApp();
    auto combo = std::make_shared<TComboBox>();
    auto* c = new ComboWidget(dialogParent(dialog, combo));
    c->owner = combo;
    for (const auto& item : items) c->addItem(toQ(item));
    // A position outside the entries shows none.
    c->setCurrentIndex(position >= 1 && position <= int(items.size()) ? position - 1 : -1);
    c->setGeometry(unitRect(o.row, o.col, o.w, o.h));
    QObject::connect(c, QOverload<int>::of(&QComboBox::activated), c, [c](int) {
        auto combo = c->owner.lock();
        if (combo && combo->change) {
            auto fn = combo->change;
            guarded([&] { fn(); });
        }
    });
    attachControl(*combo, c, o.font);
    c->fitDrop(units::controlUnitsToPixels(o.listHeight));
    return combo;
}

std::shared_ptr<TComboBox> TComboBox::New(const std::shared_ptr<TControl>& parent, const std::vector<std::string>& items,
                                          int position, const Options& o)
{
    ensureApp();
    auto combo = std::make_shared<TComboBox>();
    auto* c = new ComboWidget(controlClient(parent));
    c->owner = combo;
    for (const auto& item : items) c->addItem(toQ(item));
    c->setCurrentIndex(position >= 1 && position <= int(items.size()) ? position - 1 : -1);
    attachControl(*combo, c, o.font);
    c->fitDrop(o.h);
    c->setGeometry(o.col, o.row, o.w, c->sizeHint().height());
    QObject::connect(c, QOverload<int>::of(&QComboBox::activated), c, [c](int) {
        auto combo = c->owner.lock();
        if (combo && combo->change) {
            auto fn = combo->change;
            guarded([&] { fn(); });
        }
    });
    keepOnControl(parent, combo);
    return combo;
}

int TComboBox::position() const { return comboOf(*this) ? comboOf(*this)->currentIndex() + 1 : 0; }

void TComboBox::SetPosition(int position)
{
    auto* c = comboOf(*this);
    if (!c) return;
    c->setCurrentIndex(position >= 1 && position <= c->count() ? position - 1 : -1);
}

int TComboBox::dropHeight() const { return comboOf(*this) ? comboOf(*this)->dropHeight : 0; }

void TComboBox::Select(int position)
{
    auto* c = comboOf(*this);
    if (!c || position < 1 || position > c->count()) return;
    c->setCurrentIndex(position - 1);
    emit c->activated(position - 1);
}

std::vector<std::string> TComboBox::items() const
{
    std::vector<std::string> out;
    if (auto* c = comboOf(*this))
        for (int i = 0; i < c->count(); ++i) out.push_back(fromQ(c->itemText(i)));
    return out;
}

std::string TComboBox::text() const
{
    auto* c = comboOf(*this);
    return c && c->currentIndex() >= 0 ? fromQ(c->currentText()) : "";
}

// ---- radio menus ------------------------------------------------------------------------

namespace {

class RadioWidget : public QWidget {
public:
    explicit RadioWidget(QWidget* parent) : QWidget(parent), group(this) { group.setExclusive(true); }
    QButtonGroup group;
    std::weak_ptr<TRadMenu> owner;

    void mark(int position)
    {
        if (QAbstractButton* b = group.button(position)) {
            b->setChecked(true);
        } else if (QAbstractButton* checked = group.checkedButton()) {
            // Nothing marked: the group must let go of its choice first.
            group.setExclusive(false);
            checked->setChecked(false);
            group.setExclusive(true);
        }
    }
};

RadioWidget* radioOf(const TRadMenu& r) { return dynamic_cast<RadioWidget*>(widgetOf(r)); }

}  // namespace

std::shared_ptr<TRadMenu> TRadMenu::New(const std::shared_ptr<TDialog>& dialog, const std::vector<std::string>& items,
                                        int position, const Options& o)
{
    ensureApp();
    auto radio = std::make_shared<TRadMenu>();
    auto* w = new RadioWidget(dialogParent(dialog, radio));
    w->owner = radio;
    const QRect place = unitRect(o.row, o.col, o.w, o.h);
    w->setGeometry(place);
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, qcolor(o.fore));
    pal.setColor(QPalette::Window, qcolor(o.back));
    w->setPalette(pal);
    // The choices share the column's height, one under the other.
    const int n = std::max<int>(1, int(items.size()));
    for (int i = 0; i < int(items.size()); ++i) {
        auto* b = new QRadioButton(toQ(items[std::size_t(i)]), w);
        b->setGeometry(0, place.height() * i / n, place.width(), place.height() / n);
        w->group.addButton(b, i + 1);
    }
    w->mark(position);
    QObject::connect(&w->group, &QButtonGroup::idClicked, w, [w](int) {
        auto r = w->owner.lock();
        if (r && r->change) {
            auto fn = r->change;
            guarded([&] { fn(); });
        }
    });
    attachControl(*radio, w, o.font);
    return radio;
}

int TRadMenu::nOption() const
{
    auto* w = radioOf(*this);
    return w && w->group.checkedId() > 0 ? w->group.checkedId() : 0;
}

void TRadMenu::SetOption(int position)
{
    if (auto* w = radioOf(*this)) w->mark(position);
}

void TRadMenu::Select(int position)
{
    auto* w = radioOf(*this);
    if (!w || !w->isEnabled()) return;
    if (QAbstractButton* b = w->group.button(position)) b->click();
}

std::vector<std::string> TRadMenu::items() const
{
    std::vector<std::string> out;
    if (auto* w = radioOf(*this))
        for (QAbstractButton* b : w->group.buttons()) out.push_back(fromQ(b->text()));
    return out;
}

// ---- the file chooser ------------------------------------------------------------------

namespace {

// The open-style dialog that takes new names too. A folder typed into its
// name field is entered, and the field emptied for the file's name, as when
// only existing files are taken.
class OpenOrNewDialog : public QFileDialog {
public:
    OpenOrNewDialog(QWidget* parent, const QString& title, const QString& folder, const QString& filter)
        : QFileDialog(parent, title, folder, filter)
    {
        setAcceptMode(QFileDialog::AcceptOpen);
        setFileMode(QFileDialog::AnyFile);
    }
    void accept() override
    {
        const QStringList files = selectedFiles();
        if (files.size() == 1 && QFileInfo(files.first()).isDir()) {
            setDirectory(files.first());
            if (auto* name = findChild<QLineEdit*>("fileNameEdit")) name->clear();
            return;
        }
        QFileDialog::accept();
    }
};

// The kit's own: the desktop's file dialog. The mask's pairs "text|pattern"
// become Qt's filters "text (pattern)".
class DesktopChooser : public FileChooser {
public:
    // The open-style dialog takes a name that does not exist yet as well.
    std::string open(const std::string& mask, const std::string& title, const std::string& folder) override
    {
        ensureApp();
        takeActivation();
        OpenOrNewDialog dialog(topWindow(), toQ(title), startIn(folder), filterOf(mask));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        return dialog.selectedFiles().first().toStdString();
    }
    std::string save(const std::string& mask, const std::string& title, const std::string& folder,
                     const std::string& name) override
    {
        ensureApp();
        takeActivation();
        const QString start = name.empty() ? startIn(folder) : QDir(startIn(folder)).filePath(pathQ(name));
        const QString chosen = QFileDialog::getSaveFileName(topWindow(), toQ(title), start, filterOf(mask), nullptr,
                                                            QFileDialog::DontConfirmOverwrite);
        return chosen.isEmpty() ? std::string() : chosen.toStdString();
    }

private:
    // The dialog stands over the window in front. When the program was busy
    // before it (a box closed, then a long task), the window manager's word of
    // which window that is now still waits: it is taken first, without any
    // of the user's input.
    static void takeActivation() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }
    // No folder given: the program's current folder, as the process's own
    // would be on the system the program was written for.
    static QString startIn(const std::string& folder)
    {
        return pathQ(folder.empty() ? os::currentFolder() : folder);
    }
    static QString filterOf(const std::string& mask)
    {
        // A bare mask ("*.cer") is its own filter, shown as it is written.
        if (mask.find('|') == std::string::npos) return toQ(mask).replace(';', ' ');
        QStringList filters;
        const QStringList parts = toQ(mask).split('|');
        for (int i = 0; i + 1 < parts.size(); i += 2) filters << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
        return filters.join(";;");
    }
};

std::shared_ptr<FileChooser>& chooser()
{
    static std::shared_ptr<FileChooser> c = std::make_shared<DesktopChooser>();
    return c;
}

}  // namespace

std::shared_ptr<FileChooser> setFileChooser(std::shared_ptr<FileChooser> c)
{
    auto previous = chooser();
    chooser() = c ? std::move(c) : std::make_shared<DesktopChooser>();
    return previous;
}

std::string cGetFile(const std::string& mask, const std::string& title, const std::string& folder, bool save,
                     const std::string& name)
{
    return save ? chooser()->save(mask, title, folder, name) : chooser()->open(mask, title, folder);
}

}  // namespace gui
