// The progress wheel a report moves as it prints (kept apart: the wheel's
// drawing header and the report devices' header both name a gui::BrushP).
#pragma once

#include "platform/runtime/value.h"

namespace reports {

// Sets the wheel to the position when the value holds a progress wheel. A
// position that changes nothing the wheel shows (its percentage figure and
// its done part, to the pixel on the rim) is taken without a repaint.
void moveWheel(const rt::Value& wheel, double position);
// Sets the wheel's maximum (no repaint) when the value holds a progress wheel.
void setWheelMaximum(const rt::Value& wheel, double maximum);

}  // namespace reports
