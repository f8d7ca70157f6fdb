// The browse: a table view over a model that asks the screen for each cell.
#include "platform/guikit/guikit_p.h"
#include "platform/runtime/text.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/workarea.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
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
        if (!index.isValid() || !cell) return {};
        const auto& pictures = columns[std::size_t(index.column())].pictures;
        if (pictures.empty()) {
            if (role != Qt::DisplayRole) return {};
            return toQ(textAt(index.row() + 1, index.column() + 1));
        }
        if (role != Qt::DecorationRole) return {};
        const std::string n = textAt(index.row() + 1, index.column() + 1);
        std::size_t at = 0;
        for (char c : n) {
            if (c < '0' || c > '9') return {};
            at = at * 10 + std::size_t(c - '0');
            if (at > pictures.size()) return {};
        }
        if (at < 1 || !pictures[at - 1] || !pictures[at - 1]->valid()) return {};
        return pictures[at - 1]->impl->image;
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
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        QTableView::mouseDoubleClickEvent(e);
        auto browse = owner.lock();
        if (!browse || !browse->dblClick || !indexAt(e->position().toPoint()).isValid()) return;
        auto fn = browse->dblClick;
        guarded([&] { fn(); });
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
    auto* m = static_cast<Model*>(v->model());
    const QModelIndex i = m->index(row - 1, column - 1);
    if (!i.isValid()) return "";
    if (!m->columns[std::size_t(column - 1)].pictures.empty()) return m->textAt(row, column);
    return fromQ(m->data(i, Qt::DisplayRole).toString());
}

void TBrowse::DoubleClick(int row)
{
    QPointer<BrowseView> v = viewOf(*this);
    if (!v || !v->isEnabled()) return;
    const QModelIndex i = v->model()->index(row - 1, 0);
    if (!i.isValid()) return;
    v->scrollTo(i);
    const QRect cell = v->visualRect(i);
    const QPointF p(cell.center());
    QWidget* port = v->viewport();
    const QPointF global = port->mapToGlobal(p);
    // The second click of a double click comes as the double-click event.
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                           QEvent::MouseButtonRelease}) {
        if (!v) return;
        const bool down = t != QEvent::MouseButtonRelease;
        QMouseEvent e(t, p, global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(port, &e);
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


// ---- a browse over a work area ------------------------------------------------

namespace {

// Makes an area current for a moment and gives the one before back.
struct AreaGuard {
    int before;
    explicit AreaGuard(int area) : before(rt::dbSelectArea(area)) {}
    ~AreaGuard() { rt::dbSelectArea(before); }
};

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
    if (area == 0) area = rt::dbSelect();
    Options opts = o;
    std::vector<rt::DbField> fields;
    {
        AreaGuard g(area);
        fields = rt::dbStruct();
    }
    for (std::size_t i = opts.columns.size(); i < fields.size(); ++i)
        opts.columns.push_back({fields[i].name, std::max(40, std::min(300, fields[i].len * 8))});
    opts.columns.resize(fields.size());
    return NewOnArea(dialog, opts, area, [fields](int column) -> std::string {
        if (column < 1 || column > int(fields.size())) return "";
        return fieldText(rt::dbFieldGet(column), fields[std::size_t(column - 1)]);
    });
}

std::shared_ptr<TBrowse> TBrowse::NewOnArea(const std::shared_ptr<TDialog>& dialog, const Options& o, int area,
                                            std::function<std::string(int column)> cell)
{
    if (area == 0) area = rt::dbSelect();
    auto holder = std::make_shared<std::weak_ptr<TBrowse>>();
    auto browse = New(dialog, o, [holder, area, cell = std::move(cell)](int column) -> std::string {
        auto self = holder->lock();
        if (!self || !cell) return "";
        const long recno = self->recordAt(self->nAt());
        if (recno == 0) return "";
        AreaGuard g(area);
        if (!rt::dbUsed()) return "";
        const long saved = rt::dbRecNo();
        rt::dbGoto(recno);
        std::string text = cell(column);
        // The action may have selected another area: the browse's one is made current again.
        rt::dbSelectArea(area);
        rt::dbGoto(saved);
        return text;
    }, 0);
    *holder = browse;
    browse->area_ = area;
    if (auto* v = viewOf(*browse)) {
        std::weak_ptr<TBrowse> weak = browse;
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
    if (area_ == 0) return;
    recnos_.clear();
    {
        AreaGuard g(area_);
        if (rt::dbUsed()) {
            const long saved = rt::dbRecNo();
            for (rt::dbGoTop(); !rt::dbEof(); rt::dbSkip(1)) recnos_.push_back(rt::dbRecNo());
            rt::dbGoto(saved);
        }
    }
    auto* v = viewOf(*this);
    if (!v) return;
    static_cast<Model*>(v->model())->reset(int(recnos_.size()));
    followArea();
}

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
    if (eof || it == recnos_.end()) {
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
    return row >= 1 && row <= int(recnos_.size()) ? recnos_[std::size_t(row - 1)] : 0;
}

}  // namespace gui
