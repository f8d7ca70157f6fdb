// A progress wheel for the engine's tests, made in a file of its own: the
// wheel's drawing header and the report devices' header both name a
// gui::BrushP.
#pragma once

#include "platform/runtime/value.h"

rt::Value newWheel();
double wheelPosition(const rt::Value& wheel);
