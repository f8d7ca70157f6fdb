// The browse: a table view over a model that asks the screen for each cell.
#include "platform/guikit/guikit_p.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QTableView>

namespace gui {

using namespace detail;

struct TBrowse::Model : public QAbstractTableModel {
    std::vector<Column> columns;
    std::function<std::string(int)> cell;
    int count = 0;
    int shown = 0;   // the row being asked for while a cell is read, 1-based

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : count; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(columns.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || !cell) return {};
        return toQ(textAt(index.row() + 1, index.column() + 1));
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (role != Qt::DisplayRole || o != Qt::Horizontal || section < 0 || section >= int(columns.size()))
            return {};
        return toQ(columns[std::size_t(section)].header);
    }
    std::string textAt(int row, int column) const
    {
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
        beginResetModel();
        count = std::max(0, rows);
        endResetModel();
    }
};

namespace {

class BrowseView : public QTableView {
public:
    using QTableView::QTableView;
    std::weak_ptr<TBrowse> owner;   // the view may outlive its browse until it is deleted

protected:
    // Home and End go to the list's first and last row (a table view's own
    // Home and End move along the current row).
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        if (action != MoveHome && action != MoveEnd) return QTableView::moveCursor(action, modifiers);
        const int rows = model()->rowCount();
        if (rows == 0) return {};
        const QModelIndex at = currentIndex();
        return model()->index(action == MoveHome ? 0 : rows - 1, at.isValid() ? at.column() : 0);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        const int k = kitKeyOf(*e);
        auto browse = owner.lock();
        if (k != 0 && browse && browse->keyDown) {
            auto fn = browse->keyDown;
            QPointer<BrowseView> self = this;
            guarded([&] { fn(k); });
            if (!self) return;
        }
        QTableView::keyPressEvent(e);
    }
};

BrowseView* viewOf(const TBrowse& b) { return dynamic_cast<BrowseView*>(widgetOf(b)); }

}  // namespace

std::shared_ptr<TBrowse> TBrowse::New(const std::shared_ptr<TDialog>& dialog, const Options& o,
                                      std::function<std::string(int column)> cell, int rows)
{
    ensureApp();
    auto browse = std::make_shared<TBrowse>();
    auto* v = new BrowseView(dialogParent(dialog, browse));
    v->owner = browse;
    auto* model = new Model;
    model->setParent(v);
    model->columns = o.columns;
    model->cell = std::move(cell);
    model->count = std::max(0, rows);
    v->setModel(model);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(o.editable ? QAbstractItemView::DoubleClicked : QAbstractItemView::NoEditTriggers);
    v->verticalHeader()->hide();
    v->horizontalHeader()->setStretchLastSection(true);
    for (std::size_t i = 0; i < o.columns.size(); ++i) v->setColumnWidth(int(i), o.columns[i].width);
    v->setGeometry(unitRect(o.row, o.col, o.w, o.h));
    attachControl(*browse, v, o.font);
    if (model->count > 0) v->setCurrentIndex(model->index(0, 0));
    return browse;
}

void TBrowse::SetRows(int rows)
{
    auto* v = viewOf(*this);
    if (!v) return;
    static_cast<Model*>(v->model())->reset(rows);
    GoTop();
}

int TBrowse::rows() const
{
    auto* v = viewOf(*this);
    return v ? static_cast<Model*>(v->model())->count : 0;
}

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
    if (row >= 1 && row <= m->count) v->setCurrentIndex(m->index(row - 1, 0));
}

std::string TBrowse::cellText(int row, int column) const
{
    auto* v = viewOf(*this);
    if (!v) return "";
    const QModelIndex i = v->model()->index(row - 1, column - 1);
    return i.isValid() ? fromQ(v->model()->data(i, Qt::DisplayRole).toString()) : "";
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

}  // namespace gui
