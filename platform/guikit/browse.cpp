// The browse: a table view over a model that asks the screen for each cell.
#include "platform/guikit/guikit_p.h"
#include "platform/runtime/text.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/workarea.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCoreApplication>
#include <QPainter>
#include <QStyle>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QTableView>

namespace gui {

using namespace detail;

// Cells are not stored. Each one is read on demand from the screen's cell function, which gets
// only the column. While a cell is read, the 1-based row is published in `shown`, so the function
// can learn it through TBrowse::nAt().
struct TBrowse::Model : public QAbstractTableModel {
    std::vector<Column> columns;
    std::vector<std::pair<std::string, PictureP>> pictures;
    std::function<std::string(int)> cell;
    // The number of rows the views show. New and reset clamp it, so it is never negative.
    int count = 0;
    int shown = 0;   // the row being asked for while a cell is read, 1-based

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : count; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(columns.size()); }
    // Takes a 1-based column. A column out of range is never a picture column: with 3 columns,
    // columns 0 and 4 both give false.
    bool pictureColumn(int column) const
    {
        return column >= 1 && column <= int(columns.size()) && columns[std::size_t(column - 1)].picture;
    }
    // Finds the first entry with exactly this name. An unknown name gives null, and so does an
    // entry whose picture is null or not valid.
    PictureP pictureNamed(const std::string& name) const
    {
        for (const auto& [n, p] : pictures)
            if (n == name) return p && p->valid() ? p : nullptr;
        return nullptr;
    }
    // Qt's rows and columns count from 0 and the screen's from 1, hence the +1 on both before a
    // cell is read.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || !cell) return {};
        const int column = index.column() + 1;
        // A picture column answers only DecorationRole, with the image of the picture its text
        // names. The text itself is never shown, so the delegate sees a QImage and centres it.
        if (pictureColumn(column)) {
            if (role == Qt::DecorationRole)
                if (PictureP p = pictureNamed(textAt(index.row() + 1, column))) return Kit::impl(*p)->image;
            return {};
        }
        // Columns other than Centre and Right, Left included, fall through to left alignment,
        // vertically centred.
        if (role == Qt::TextAlignmentRole) {
            switch (columns[std::size_t(column - 1)].align) {
            case Column::Centre: return int(Qt::AlignCenter);
            case Column::Right: return int(Qt::AlignRight | Qt::AlignVCenter);
            case Column::Left: break;
            }
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
        // Every other role gets nothing, EditRole included, so the cell function is read only for
        // display and decoration.
        if (role != Qt::DisplayRole) return {};
        return toQ(textAt(index.row() + 1, column));
    }
    // Sections are 0-based indexes into columns. Vertical headers and out-of-range sections have
    // no text.
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (role != Qt::DisplayRole || o != Qt::Horizontal || section < 0 || section >= int(columns.size()))
            return {};
        return toQ(columns[std::size_t(section)].header);
    }
    // Publishes the row for the length of the call, then puts the previous value back. A cell
    // function that reads another cell through cellText therefore finds its own row again
    // afterwards, and `shown` is back to 0 once the outer read ends. The text stays empty unless
    // the cell function assigns it.
    std::string textAt(int row, int column) const
    {
        // data() and the other readers are const, yet the row must be published where nAt() can
        // see it.
        auto* self = const_cast<Model*>(this);
        const int previous = self->shown;
        self->shown = row;
        std::string text;
        guarded([&] { text = cell(column); });
        self->shown = previous;
        return text;
    }
    void reset(int rows)
    {
        // The begin/end pair makes every view on the model drop its cached rows and current index
        // and read again. The frozen view's layout hangs off the end signal too.
        beginResetModel();
        count = std::max(0, rows);
        endResetModel();
    }
};

namespace {

// The application's style for the list's cells, but for where a cell's parts lie.
// When the text takes the whole cell beside its check and picture (a table
// view shows a row's selection over the whole cell), where the parts lie
// does not depend on the text, yet the style lays the whole text out, wrapped
// to the column, to measure it, three times a cell at every paint: it is
// given one blank instead, which places the parts the same.
class BrowseStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    // The shortcut applies only to the check, picture, text and focus parts of a cell whose
    // selection covers the whole cell and that has text. Texts of zero or one character are cheap
    // to lay out and go through unchanged, as does any other element.
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
        const bool cellPart = element == SE_ItemViewItemCheckIndicator || element == SE_ItemViewItemDecoration ||
                              element == SE_ItemViewItemText || element == SE_ItemViewItemFocusRect;
        if (!cellPart || !item || !item->showDecorationSelected || !(item->features & QStyleOptionViewItem::HasDisplay) ||
            item->text.size() <= 1)
            return QProxyStyle::subElementRect(element, option, widget);
        // A copy, so the option the delegate paints with keeps its real text.
        QStyleOptionViewItem blank(*item);
        blank.text = QStringLiteral(" ");
        return QProxyStyle::subElementRect(element, &blank, widget);
    }
};

// The style a list's text cells are drawn with: the application's, made
// once as the style above (the list and its other parts keep the
// application's own).
QStyle* cellStyle(QStyle* application)
{
    // Both pointers clear themselves if their style is deleted. The proxy is therefore rebuilt
    // when the application's style changes or when the proxy has gone, and is otherwise made only
    // once.
    static QPointer<QStyle> base;
    static QPointer<BrowseStyle> style;
    if (base != application || !style) {
        // Deleting through a cleared pointer deletes nothing, so this is harmless on the first
        // call.
        delete style.data();
        base = application;
        // A fresh instance of the application's style by name, because a QProxyStyle takes
        // ownership of its base. Wrapping the application's own style would hand it away. If the
        // factory knows no such name, the application's style is used unproxied.
        QStyle* same = QStyleFactory::create(application->name());
        style = same ? new BrowseStyle(same) : nullptr;
        // Parented to the application so it is deleted with it; the QPointer then clears.
        if (style) style->setParent(qApp);
    }
    return style ? static_cast<QStyle*>(style) : application;
}

// Pictures drawn centred in their cells, over the cell's usual background.
class BrowseDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Text cells are painted as QStyledItemDelegate paints them, but through the proxy style.
    // Image cells are painted in two steps. First the style draws the cell with its text and icon
    // removed, which keeps the background, selection and focus. Then the image is drawn over that
    // at its own size, centred in the cell.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QVariant picture = index.data(Qt::DecorationRole);
        if (picture.typeId() != QMetaType::QImage) {
            // As the delegate paints a cell, through the style above.
            QStyleOptionViewItem o = option;
            initStyleOption(&o, index);
            const QWidget* w = option.widget;
            cellStyle(w ? w->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &o, p, w);
            return;
        }
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        o.features &= ~QStyleOptionViewItem::HasDecoration;
        o.icon = QIcon();
        o.text.clear();
        const QWidget* w = option.widget;
        (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &o, p, w);
        const QImage image = picture.value<QImage>();
        p->drawImage(QStyle::alignedRect(o.direction, Qt::AlignCenter, image.size(), option.rect), image);
    }
};

// A table view bound to its TBrowse. It routes keys and double clicks to the browse's hooks and
// may carry a second view over its left edge for frozen columns.
class BrowseView : public QTableView {
public:
    using QTableView::QTableView;
    std::weak_ptr<TBrowse> owner;   // the view may outlive its browse until it is deleted

    // A double click on a row, in the list or in its frozen columns.
    void doubleClicked()
    {
        // The browse is locked for the call and its handler copied. Replacing dblClick inside the
        // handler then cannot destroy the function while it runs.
        auto browse = owner.lock();
        if (!browse || !browse->dblClick) return;
        auto fn = browse->dblClick;
        guarded([&] { fn(); });
    }

    // The leading columns kept in place: a second view of the same rows over
    // the list's left edge, scrolled up and down with it.
    int frozenCount() const { return std::max(0, frozenCount_); }
    // The count is clamped to the model's columns, and zero or less makes no second view. The
    // second view shares the model and the selection model, so the same row is current and
    // selected in both. It takes no focus, so keys always reach this view.
    void freeze(int columns)
    {
        frozenCount_ = std::min(columns, model()->columnCount());
        if (frozenCount_ <= 0) return;
        frozen_ = new QTableView(this);
        frozen_->setModel(model());
        frozen_->setSelectionModel(selectionModel());
        frozen_->setItemDelegate(new BrowseDelegate(frozen_));
        frozen_->setFocusPolicy(Qt::NoFocus);
        frozen_->setSelectionBehavior(QAbstractItemView::SelectRows);
        frozen_->setSelectionMode(QAbstractItemView::SingleSelection);
        frozen_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        frozen_->verticalHeader()->hide();
        frozen_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The scroll mode and row height are copied so both views scroll by the same steps and
        // their rows line up.
        frozen_->setVerticalScrollMode(verticalScrollMode());
        frozen_->setFont(font());
        frozen_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
        // Puts the main viewport below the frozen view, which is then drawn over the leading
        // columns.
        viewport()->stackUnder(frozen_);
        // Each scroll bar follows the other. setValue emits valueChanged only when the value
        // changes, so the pair settles instead of looping.
        QObject::connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
                         &QAbstractSlider::setValue);
        QObject::connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_->verticalScrollBar(),
                         &QAbstractSlider::setValue);
        // A reset can come with new columns, so the hidden columns and widths are applied again.
        QObject::connect(model(), &QAbstractItemModel::modelReset, frozen_, [this] { layOutFrozen(); });
        QObject::connect(frozen_, &QAbstractItemView::doubleClicked, this, [this] { doubleClicked(); });
        layOutFrozen();
        frozen_->show();
    }

protected:
    // The frozen view is placed again after any change that can move the header, the viewport or
    // the column widths.
    void resizeEvent(QResizeEvent* e) override
    {
        QTableView::resizeEvent(e);
        placeFrozen();
    }
    void updateGeometries() override
    {
        QTableView::updateGeometries();
        placeFrozen();
    }
    // Home and End go to the list's first and last row (a table view's own
    // Home and End move along the current row).
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        // With no rows the cursor stays put. Otherwise the current column is kept, or the first
        // column when nothing is current.
        if (action != MoveHome && action != MoveEnd) return QTableView::moveCursor(action, modifiers);
        const int rows = model()->rowCount();
        if (rows == 0) return {};
        const QModelIndex at = currentIndex();
        return model()->index(action == MoveHome ? 0 : rows - 1, at.isValid() ? at.column() : 0);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // A key code of 0 means the key has no kit code, and the hook is skipped.
        const int k = kitKeyOf(*e);
        auto browse = owner.lock();
        if (k != 0 && browse && browse->keyDown) {
            auto fn = browse->keyDown;
            // The hook may delete this view, for example by closing its dialog. Then the event
            // must not be touched again.
            QPointer<BrowseView> self = this;
            guarded([&] { fn(k); });
            if (!self) return;
        }
        // The view's own key handling runs even after the hook has handled the key.
        QTableView::keyPressEvent(e);
        // The list takes Enter: it never reaches the dialog's default button.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) e->accept();
    }

private:
    // All columns past the frozen ones are hidden in the second view. The frozen ones take their
    // widths from the main view.
    void layOutFrozen()
    {
        if (!frozen_) return;
        for (int c = 0; c < model()->columnCount(); ++c) {
            frozen_->setColumnHidden(c, c >= frozenCount_);
            if (c < frozenCount_) frozen_->setColumnWidth(c, columnWidth(c));
        }
        placeFrozen();
    }
    void placeFrozen()
    {
        if (!frozen_) return;
        int w = 0;
        // The second view is exactly as wide as the frozen columns in the main view. With widths
        // 60 and 90 and two frozen columns, it is 150 pixels wide.
        for (int c = 0; c < frozenCount_; ++c) w += columnWidth(c);
        // Placed inside the frame and as tall as header plus viewport, so the main view's
        // horizontal scroll bar stays uncovered.
        frozen_->setGeometry(frameWidth(), frameWidth(), w, viewport()->height() + horizontalHeader()->height());
        // The same header height keeps the rows of both views level.
        frozen_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    }

    QPointer<QTableView> frozen_;
    int frozenCount_ = 0;
};

// Null once the widget is gone or if it is not a BrowseView. Every TBrowse method below checks for
// that and does nothing.
BrowseView* viewOf(const TBrowse& b) { return dynamic_cast<BrowseView*>(widgetOf(b)); }

}  // namespace

// The order matters. freeze copies the model, font, row height and column widths of the view, so
// it runs after the widths are set and the control is attached.
std::shared_ptr<TBrowse> TBrowse::New(const std::shared_ptr<TDialog>& dialog, const Options& o,
                                      std::function<std::string(int column)> cell, int rows)
{
    ensureApp();
    auto browse = std::make_shared<TBrowse>();
    auto* v = new BrowseView(dialogParent(dialog, browse));
    v->owner = browse;
    auto* model = new Model;
    // The view deletes the model with itself, which is why each method reaches the model only
    // through viewOf.
    model->setParent(v);
    model->columns = o.columns;
    model->pictures = o.pictures;
    model->cell = std::move(cell);
    model->count = std::max(0, rows);
    v->setModel(model);
    v->setItemDelegate(new BrowseDelegate(v));
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(o.editable ? QAbstractItemView::DoubleClicked : QAbstractItemView::NoEditTriggers);
    v->verticalHeader()->hide();
    // The last column takes whatever width remains.
    v->horizontalHeader()->setStretchLastSection(true);
    for (std::size_t i = 0; i < o.columns.size(); ++i) v->setColumnWidth(int(i), o.columns[i].width);
    v->setGeometry(unitRect(o.row, o.col, o.w, o.h));
    attachControl(*browse, v, o.font);
    v->freeze(o.frozen);
    QObject::connect(v, &QAbstractItemView::doubleClicked, v, [v] { v->doubleClicked(); });
    // The first row is made current only when there is one.
    if (model->count > 0) v->setCurrentIndex(model->index(0, 0));
    return browse;
}

void TBrowse::SetRows(int rows)
{
    auto* v = viewOf(*this);
    if (!v) return;
    static_cast<Model*>(v->model())->reset(rows);
    // After the reset no row is current; GoTop makes the first row current again and scrolls to
    // it.
    GoTop();
}

int TBrowse::rows() const
{
    auto* v = viewOf(*this);
    return v ? static_cast<Model*>(v->model())->count : 0;
}

// While a cell is being read, this is the row being read, not the current one. With row 2 current
// and row 5 painting, it gives 5. Otherwise it gives the current row, or 1 when there are rows but
// none is current, or 0 when there are none.
int TBrowse::nAt() const
{
    auto* v = viewOf(*this);
    if (!v) return 0;
    auto* m = static_cast<Model*>(v->model());
    if (m->shown > 0) return m->shown;
    const QModelIndex i = v->currentIndex();
    return i.isValid() ? i.row() + 1 : (m->count > 0 ? 1 : 0);
}

void TBrowse::GoTop()
{
    auto* v = viewOf(*this);
    if (!v) return;
    auto* m = static_cast<Model*>(v->model());
    if (m->count > 0) v->setCurrentIndex(m->index(0, 0));
    v->scrollToTop();
}

void TBrowse::Select(int row)
{
    auto* v = viewOf(*this);
    if (!v) return;
    auto* m = static_cast<Model*>(v->model());
    // The row is 1-based; rows out of range are ignored and the current row stays.
    if (row >= 1 && row <= m->count) v->setCurrentIndex(m->index(row - 1, 0));
}

// The model's index checks both bounds. A picture column gives the name its cell function returns,
// since data() shows no text for it.
std::string TBrowse::cellText(int row, int column) const
{
    auto* v = viewOf(*this);
    if (!v) return "";
    auto* m = static_cast<Model*>(v->model());
    const QModelIndex i = m->index(row - 1, column - 1);
    if (!i.isValid()) return "";
    return m->pictureColumn(column) ? m->textAt(row, column) : fromQ(m->data(i, Qt::DisplayRole).toString());
}

PictureP TBrowse::cellPicture(int row, int column) const
{
    auto* v = viewOf(*this);
    if (!v) return nullptr;
    auto* m = static_cast<Model*>(v->model());
    // Null for a cell out of range, for a column that is not a picture column, or for a name no
    // valid picture carries.
    if (!m->index(row - 1, column - 1).isValid() || !m->pictureColumn(column)) return nullptr;
    return m->pictureNamed(m->textAt(row, column));
}

// Stands in for a user's double click with real mouse events. Whatever reacts to a click sees it,
// and the dblClick hook is reached through the view's doubleClicked signal. A disabled view or a
// row out of range does nothing.
void TBrowse::DoubleClick(int row)
{
    QPointer<BrowseView> v = viewOf(*this);
    if (!v || !v->isEnabled()) return;
    const QModelIndex i = v->model()->index(row - 1, 0);
    if (!i.isValid()) return;
    v->scrollTo(i);
    // On the row's first cell, to whatever lies there (the frozen columns' view, when there is one).
    const QPoint inView = v->viewport()->mapTo(v, v->visualRect(i).center());
    QWidget* target = v->childAt(inView);
    if (!target) return;
    const QPointF p(target->mapFrom(v, inView));
    const QPointF global = target->mapToGlobal(p);
    // Any event's handler may delete the target, so the loop stops as soon as it is gone.
    QPointer<QWidget> alive = target;
    // The second click of a double click comes as the double-click event.
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                           QEvent::MouseButtonRelease}) {
        if (!alive) return;
        // Buttons held is Left for the press and the double click, and none for the releases.
        const bool down = t != QEvent::MouseButtonRelease;
        QMouseEvent e(t, p, global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &e);
    }
    rethrowPending();
}

std::vector<std::string> TBrowse::headers() const
{
    std::vector<std::string> out;
    auto* v = viewOf(*this);
    if (!v) return out;
    for (int c = 0; c < v->model()->columnCount(); ++c)
        out.push_back(fromQ(v->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()));
    return out;
}

int TBrowse::frozen() const { return viewOf(*this) ? viewOf(*this)->frozenCount() : 0; }

// A column out of range gives a default Column.
TBrowse::Column TBrowse::column(int oneBased) const
{
    auto* v = viewOf(*this);
    if (!v) return {};
    const auto& columns = static_cast<Model*>(v->model())->columns;
    return oneBased >= 1 && oneBased <= int(columns.size()) ? columns[std::size_t(oneBased - 1)] : Column{};
}

// ---- a browse over a work area ------------------------------------------------

namespace {

// Makes an area current for a moment and gives the one before back.
struct AreaGuard {
    int before;
    // dbSelectArea is used as returning the area that was selected before. The destructor puts
    // that area back on every way out, exceptions included.
    explicit AreaGuard(int area) : before(rt::dbSelectArea(area)) {}
    ~AreaGuard() { rt::dbSelectArea(before); }
};

// A value whose type does not match the field's gives empty text, as does an unknown field type.
// Numbers take the field's length and decimals. A logical field is ".T." only for a true logical
// value; anything else is ".F.".
std::string fieldText(const rt::Value& v, const rt::DbField& f)
{
    switch (f.type) {
    case 'C':
    case 'M': return v.isText() ? v.text() : "";
    case 'N': return v.isNumber() ? rt::str(v.number(), f.len, f.dec) : "";
    case 'D': return v.isDate() ? rt::DTOC(v.date()) : "";
    case 'L': return v.isLogical() && v.logical() ? ".T." : ".F.";
    default: return "";
    }
}

}  // namespace

std::shared_ptr<TBrowse> TBrowse::NewOnArea(const std::shared_ptr<TDialog>& dialog, const Options& o, int area)
{
    // Area 0 stands for the area selected now.
    if (area == 0) area = rt::dbSelect();
    Options opts = o;
    std::vector<rt::DbField> fields;
    {
        AreaGuard g(area);
        fields = rt::dbStruct();
    }
    // Columns the caller gave are kept for the leading fields. Each later field gets its name and
    // a width of 8 pixels per character, held between 40 and 300: length 10 gives 80, length 2
    // gives 40, length 50 gives 300. Columns beyond the last field are then dropped.
    for (std::size_t i = opts.columns.size(); i < fields.size(); ++i)
        opts.columns.push_back({fields[i].name, std::max(40, std::min(300, fields[i].len * 8))});
    opts.columns.resize(fields.size());
    // The fields are captured by value. The wrapping cell function below has already made the
    // row's record current in the area, so each column just reads its field there.
    return NewOnArea(dialog, opts, [fields](int column) -> std::string {
        if (column < 1 || column > int(fields.size())) return "";
        return fieldText(rt::dbFieldGet(column), fields[std::size_t(column - 1)]);
    }, area);
}

std::shared_ptr<TBrowse> TBrowse::NewOnArea(const std::shared_ptr<TDialog>& dialog, const Options& o,
                                            std::function<std::string(int column)> cell, int area)
{
    if (area == 0) area = rt::dbSelect();
    // The cell function needs its browse, but the browse exists only once New returns. The holder
    // is filled afterwards and kept weak, so the browse does not keep itself alive through its own
    // model.
    auto holder = std::make_shared<std::weak_ptr<TBrowse>>();
    auto browse = New(dialog, o, [holder, area, cell = std::move(cell)](int column) -> std::string {
        auto self = holder->lock();
        if (!self || !cell) return "";
        // The row being read maps to its record. A row past the list from the last Refresh gives
        // record 0 and empty text.
        const long recno = self->recordAt(self->nAt());
        if (recno == 0) return "";
        // The area's record pointer is moved only for the read. back() restores it before the
        // guard restores the selected area.
        AreaGuard g(area);
        if (!rt::dbUsed()) return "";
        const long saved = rt::dbRecNo();
        rt::dbGoto(recno);
        // The record is given back also when the screen's reader fails.
        const auto back = [area, saved] {
            // The area is selected again first, because the reader may have selected another.
            rt::dbSelectArea(area);
            if (rt::dbUsed()) rt::dbGoto(saved);
        };
        std::string text;
        try {
            text = cell(column);
        } catch (...) {
            back();
            throw;
        }
        back();
        return text;
    }, 0);
    *holder = browse;
    browse->area_ = area;
    if (auto* v = viewOf(*browse)) {
        std::weak_ptr<TBrowse> weak = browse;
        // Whenever the current row changes, by the user or by code, the area's record pointer
        // follows it. An invalid row, or one with no record, leaves the area alone.
        QObject::connect(v->selectionModel(), &QItemSelectionModel::currentRowChanged, v,
                         [weak](const QModelIndex& now, const QModelIndex&) {
                             auto self = weak.lock();
                             if (!self || !now.isValid()) return;
                             const long recno = self->recordAt(now.row() + 1);
                             if (recno == 0) return;
                             AreaGuard g(self->area_);
                             if (rt::dbUsed() && rt::dbRecNo() != recno) rt::dbGoto(recno);
                         });
    }
    browse->Refresh();
    return browse;
}

void TBrowse::Refresh()
{
    // A browse not made over an area has nothing to refresh.
    if (area_ == 0) return;
    recnos_.clear();
    {
        AreaGuard g(area_);
        if (rt::dbUsed()) {
            const long saved = rt::dbRecNo();
            // Lists the area's records in its own order from top to end, then puts its record
            // pointer back. An area not in use gives an empty list.
            for (rt::dbGoTop(); !rt::dbEof(); rt::dbSkip(1)) recnos_.push_back(rt::dbRecNo());
            rt::dbGoto(saved);
        }
    }
    auto* v = viewOf(*this);
    if (!v) return;
    static_cast<Model*>(v->model())->reset(int(recnos_.size()));
    // After the reset no row is current, so the current row is set from the area's record.
    followArea();
}

// Makes the row of the area's current record current and scrolls to it.
void TBrowse::followArea()
{
    auto* v = viewOf(*this);
    if (!v) return;
    long recno = 0;
    bool eof = true;
    {
        AreaGuard g(area_);
        if (rt::dbUsed()) {
            recno = rt::dbRecNo();
            eof = rt::dbEof();
        }
    }
    const auto it = std::find(recnos_.begin(), recnos_.end(), recno);
    // At end of file, or on a record missing from the list (say, one added since the last
    // Refresh), no row is current.
    if (eof || it == recnos_.end()) {
        // No row current, and none made current when the list gets the focus
        // (the view would take its first row, moving the area off its end).
        v->setCurrentIndex(QModelIndex());
        v->selectionModel()->clearCurrentIndex();
        v->clearSelection();
        return;
    }
    const QModelIndex at = v->model()->index(int(it - recnos_.begin()), 0);
    v->setCurrentIndex(at);
    v->scrollTo(at);
}

long TBrowse::recordAt(int row) const
{
    // Rows are 1-based; 0 means no record, both out of range and on an empty list.
    return row >= 1 && row <= int(recnos_.size()) ? recnos_[std::size_t(row - 1)] : 0;
}

}  // namespace gui
