// The kit's timer on QTimer: its ticks arrive through the message loop.
#include "platform/guikit/timer.h"

#include <QTimer>

#include <algorithm>
#include <vector>

#include "platform/guikit/guikit_p.h"

namespace gui {

struct TTimer::Impl {
    QPointer<QTimer> timer;
    int interval = 0;
    std::shared_ptr<bool> ticking = std::make_shared<bool>(false);
};

namespace {
std::vector<Kit::Impl<TTimer>*>& allTimers()
{
    static std::vector<Kit::Impl<TTimer>*> all;
    return all;
}
}  // namespace

std::shared_ptr<TTimer> TTimer::New(int intervalMs, std::function<void()> action, const ControlP& owner)
{
    detail::ensureApp();
    auto t = std::make_shared<TTimer>();
    Kit::impl(*t) = std::make_unique<Impl>();
    Kit::impl(*t)->interval = intervalMs;
    QWidget* window = owner ? detail::widgetOf(*owner) : nullptr;
    auto* q = new QTimer(window);
    q->setInterval(std::max(0, intervalMs));
    // A failing action leaves through the loop that is running, as any handler's.
    QObject::connect(q, &QTimer::timeout, q, [fn = std::move(action), ticking = Kit::impl(*t)->ticking] {
        if (!fn) return;
        *ticking = true;
        detail::guarded(fn);
        *ticking = false;
    });
    Kit::impl(*t)->timer = q;
    allTimers().push_back(Kit::impl(*t).get());
    return t;
}

TTimer::~TTimer()
{
    End();
    auto& all = allTimers();
    all.erase(std::remove(all.begin(), all.end(), impl.get()), all.end());
}

void TTimer::Activate()
{
    if (impl->timer) impl->timer->start();
}

void TTimer::DeActivate()
{
    if (impl->timer) impl->timer->stop();
}

void TTimer::End()
{
    if (!impl || !impl->timer) return;
    QTimer* q = impl->timer;
    impl->timer = nullptr;
    q->stop();
    // A timer ended from inside its own tick is deleted once that has returned.
    if (*impl->ticking) q->deleteLater();
    else delete q;
}

bool TTimer::active() const { return impl->timer && impl->timer->isActive(); }
int TTimer::interval() const { return impl->interval; }

int TTimer::running()
{
    int n = 0;
    for (const Impl* i : allTimers())
        if (i->timer && i->timer->isActive()) ++n;
    return n;
}

}  // namespace gui
