// The list of pictures with captions.
#include "platform/guikit/listview.h"

#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>

#include "platform/guikit/guikit_p.h"

namespace gui {

using namespace detail;

namespace {

// The Qt list behind a TListView: a weak owner, so the widget does not keep its control alive, the
// image list, and each added item's picture in the same order as the rows.
class ListWidget : public QListWidget {
public:
    using QListWidget::QListWidget;
    std::weak_ptr<TListView> owner;
    ImageListP images;
    std::vector<PictureP> pictures;
    // 1-based, 0 until the first click.
    int current = 0;

    void clicked(int item)
    {
        // Set before the handler runs, so current() already names the item inside bClick.
        current = item;
        auto list = owner.lock();
        if (list && list->bClick) {
            // The handler is copied and run from that copy.
            auto fn = list->bClick;
            guarded([&] { fn(item); });
        }
    }

    void rightClicked(int x, int y)
    {
        auto list = owner.lock();
        if (list && list->bRClicked) {
            auto fn = list->bRClicked;
            guarded([&] { fn(x, y); });
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // A right-button release is reported at its position and does not go on to the list's own
        // release handling.
        if (e->button() == Qt::RightButton) {
            const QPoint at = e->position().toPoint();
            rightClicked(at.x(), at.y());
            return;
        }
        QListWidget::mouseReleaseEvent(e);
    }
};

ListWidget* listOf(const TListView& l) { return dynamic_cast<ListWidget*>(widgetOf(l)); }

}  // namespace

std::shared_ptr<TListView> TListView::New(const std::shared_ptr<TWindow>& window, const Options& o)
{
    ensureApp();
    auto list = std::make_shared<TListView>();
    auto* w = new ListWidget(windowClient(window));
    w->owner = list;
    w->images = o.images;
    w->setViewMode(QListView::IconMode);
    w->setFlow(QListView::LeftToRight);
    w->setWrapping(true);
    w->setResizeMode(QListView::Adjust);
    w->setMovement(QListView::Static);
    w->setSelectionMode(QAbstractItemView::SingleSelection);
    w->setEditTriggers(QAbstractItemView::NoEditTriggers);
    w->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Icons take the image list's picture size; without a list, Qt's default icon size stays.
    if (o.images) w->setIconSize(QSize(o.images->width(), o.images->height()));
    w->setSpacing(4);
    w->setGeometry(o.left, o.top, o.width, o.height);
    // Qt rows count from 0; adding 1 gives the 1-based item numbers used everywhere else.
    QObject::connect(w, &QListWidget::itemClicked, w, [w](QListWidgetItem* it) { w->clicked(w->row(it) + 1); });
    attachControl(*list, w, o.font);
    keepOnWindow(window, list);
    return list;
}

void TListView::Add(const std::string& caption, int image)
{
    ListWidget* w = listOf(*this);
    if (!w) return;
    // Without an image list the item has no picture, but a null entry is still pushed below,
    // keeping pictures aligned with the rows.
    const PictureP p = w->images ? w->images->at(image) : nullptr;
    auto* it = new QListWidgetItem(toQ(caption), w);
    if (p && p->valid()) it->setIcon(QIcon(QPixmap::fromImage(Kit::impl(*p)->image)));
    it->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    w->pictures.push_back(p);
}

int TListView::count() const { return listOf(*this) ? listOf(*this)->count() : 0; }

std::string TListView::caption(int item) const
{
    ListWidget* w = listOf(*this);
    // An item out of range gives "" instead of failing.
    return w && item >= 1 && item <= w->count() ? fromQ(w->item(item - 1)->text()) : "";
}

PictureP TListView::picture(int item) const
{
    ListWidget* w = listOf(*this);
    return w && item >= 1 && item <= int(w->pictures.size()) ? w->pictures[std::size_t(item) - 1] : nullptr;
}

int TListView::current() const { return listOf(*this) ? listOf(*this)->current : 0; }

void TListView::Click(int item)
{
    ListWidget* w = listOf(*this);
    if (!w || item < 1 || item > w->count()) return;
    // Selects the row as a user's click would, then takes the same path as itemClicked.
    w->setCurrentRow(item - 1);
    w->clicked(item);
    rethrowPending();
}

void TListView::RightClick()
{
    // The list's centre is reported as the click point.
    if (ListWidget* w = listOf(*this)) w->rightClicked(w->width() / 2, w->height() / 2);
    rethrowPending();
}

}  // namespace gui
