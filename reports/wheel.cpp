#include "reports/wheel.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "launcher/helpers/metrcirc.h"
#include "platform/runtime/text.h"

namespace {

// The percentage figure the wheel writes, STR(percentage, 3, 0): told by the
// whole number it rounds to (half up, as STR rounds the shortest decimal
// form of the number), without making the text, for 0 to 999; the text
// itself for anything else (a sign, stars, no number).
struct Figure {
    long rounded = -1;
    std::string text;
    bool operator==(const Figure& o) const { return rounded == o.rounded && text == o.text; }
};

Figure figureOf(double percentage)
{
    if (percentage >= 0 && !std::signbit(percentage) && percentage < 999.5) {
        const double whole = std::floor(percentage);
        return {long(whole) + (percentage - whole >= 0.5 ? 1 : 0), {}};
    }
    return {-1, rt::str(percentage, 3, 0)};
}

// What the wheel shows of a position: the percentage figure it writes and
// how far along the rim its done part reaches, in pixels.
struct Shown {
    double position = 0, min = 0, max = 0;
    int width = 0;
    std::pair<Figure, long> what;
    bool operator==(const Shown& o) const { return what == o.what; }
};

Shown shown(const TProgressWheel& w, double position)
{
    const double f = w.nMax == w.nMin ? 0 : (position - w.nMin) / (w.nMax - w.nMin);
    const double rim = std::numbers::pi * std::max(w.w(), 1);
    return {position, w.nMin, w.nMax, w.w(), {figureOf(f * 100), long(std::floor(f * rim))}};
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

void reports::moveWheel(const rt::Value& wheel, double position)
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

void reports::setWheelMaximum(const rt::Value& wheel, double maximum)
{
    if (auto w = wheel.as<TProgressWheel>()) w->nMax = maximum;
}
