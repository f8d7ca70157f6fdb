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
std::pair<std::string, long> shown(const TProgressWheel& w, double position)
{
    const double f = w.nMax == w.nMin ? 0 : (position - w.nMin) / (w.nMax - w.nMin);
    const double rim = std::numbers::pi * std::max(w.w(), 1);
    return {rt::str(f * 100, 3, 0), long(std::floor(f * rim))};
}

}  // namespace

void moveWheel(const rt::Value& wheel, double position)
{
    auto w = wheel.as<TProgressWheel>();
    if (!w || w->nPos == position) return;
    if (!w->Indefinite() && shown(*w, w->nPos) == shown(*w, position)) {
        w->nPos = position;
        return;
    }
    w->Set(position);
}

void setWheelMaximum(const rt::Value& wheel, double maximum)
{
    if (auto w = wheel.as<TProgressWheel>()) w->nMax = maximum;
}
