#include "launcher/helpers/raton.h"

#include <algorithm>

#include "platform/runtime/error.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"

namespace {

// The older programs call it by name; the fifth argument is the caller's
// variable when passed by reference.
const rt::RoutineRegistrar kRaton("RATON", [](rt::Args& a) {
    a.resize(std::max<std::size_t>(a.size(), 5));
    RATON(a[0], a[1], a[2], a[3].as<gui::TControl>(), &a[4]);
    return rt::Value();
});

// Where the mouse position is left for the older screens.
constexpr rt::Var<std::string> VF_VAR{"VF_VAR"};

// A number as the run-time layer writes it by default: its own width and decimals, no leading blanks.
std::string numberText(const rt::Value& n) { return rt::ltrim(rt::transform(n, "")); }

}  // namespace

void RATON(const rt::Value& row, const rt::Value& column, const rt::Value& flags, const gui::ControlP& control,
           rt::Value* target)
{
    ROUTINE(row, column, flags, control, target);
    const rt::Value two(2);
    const std::string text =
        numberText(rt::divide(row, two)) + ":" + numberText(rt::divide(column, two)) + ":" + numberText(flags);
    VF_VAR.set(text);
    if (target) *target = rt::Value(text);
    if (control) control->Refresh();
}
