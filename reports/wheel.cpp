#include "reports/wheel.h"

#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "launcher/helpers/metrcirc.h"
#include "platform/runtime/text.h"

namespace {

// What the wheel shows of a position: the percentage figure it writes and
// how far along the rim its done part reaches, in pixels.
struct Shown {
    double position = 0, min = 0, max = 0;
    int width = 0;
    std::pair<std::string, long> what;
    bool operator==(const Shown& o) const { return what == o.what; }
};

Shown shown(const TProgressWheel& w, double position)
{
    const double f = w.nMax == w.nMin ? 0 : (position - w.nMin) / (w.nMax - w.nMin);
    const double rim = std::numbers::pi * std::max(w.w(), 1);
    return {position, w.nMin, w.nMax, w.w(), {rt::str(f * 100, 3, 0), long(std::floor(f * rim))}};
}

// What the last position asked for showed: a report moves its wheel record
// by record, and the position it leaves is the one it starts from next.
Shown last;

const Shown& shownBefore(const TProgressWheel& w)
{
    if (last.position != w.nPos || last.min != w.nMin || last.max != w.nMax || last.width != w.w())
        last = shown(w, w.nPos);
    return last;
}

}  // namespace

void moveWheel(const rt::Value& wheel, double position)
{
    auto w = wheel.as<TProgressWheel>();
    if (!w || w->nPos == position) return;
    if (!w->Indefinite()) {
        Shown now = shown(*w, position);
        const bool same = shownBefore(*w) == now;
        last = std::move(now);
        if (same) {
            w->nPos = position;
            return;
        }
    }
    w->Set(position);
}

void setWheelMaximum(const rt::Value& wheel, double maximum)
{
    if (auto w = wheel.as<TProgressWheel>()) w->nMax = maximum;
}
