// The progress wheel a report moves as it prints (kept apart: the wheel's
// drawing header and the report devices' header both name a gui::BrushP).
#pragma once

#include "platform/runtime/value.h"

// Sets the wheel to the position when the value holds a progress wheel.
void moveWheel(const rt::Value& wheel, double position);
