// The fonts the suite's screens leave for one another in program-wide
// variables: the message boxes' (OFONT), the ribbon buttons' (BTN_OFONT) and
// the main window's menu (MENU_OFONT). Declared here once, below every
// screen that reads them.
#pragma once

#include "platform/guikit/guikit.h"
#include "platform/runtime/vars.h"

namespace utileria {

inline constexpr rt::Var<gui::FontP> OFONT{"OFONT"};
inline constexpr rt::Var<gui::FontP> BTN_OFONT{"BTN_OFONT"};
inline constexpr rt::Var<gui::FontP> MENU_OFONT{"MENU_OFONT"};

}  // namespace utileria
