// The mouse position of a get of the older screens, as a text.
#pragma once

#include "platform/guikit/guikit.h"
#include "platform/runtime/value.h"

// "row/2:column/2:flags", each number as the run-time layer writes one by
// default (5.5 is "5.50", 5 is "5"); stored in VF_VAR and in *target (the
// caller's variable passed by reference, when there is one); the control
// repainted.
void RATON(const rt::Value& row, const rt::Value& column, const rt::Value& flags, const gui::ControlP& control,
           rt::Value* target);
