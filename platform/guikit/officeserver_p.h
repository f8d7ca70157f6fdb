// The kit's automation server for the office suite (officeserver.cpp).
#pragma once

#include "platform/guikit/automation.h"

namespace gui::detail {

// The suite's service manager: the running suite when the program still
// holds one of its objects, else a suite started for it; nullptr when the
// suite is not installed or cannot be reached. The suite ends when the
// program lets go of the last of its objects.
OleObjectP officeServiceManager();

}  // namespace gui::detail
