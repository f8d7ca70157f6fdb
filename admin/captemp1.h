// The company form, opened from the companies list in mode "ALTAS" (a new
// company) or "CAMBIOS" (the selected one).
#pragma once

#include <memory>
#include <string>

namespace gui { class TDialog; }

// Shows the form modally and returns when it closes; the owner is the list's
// dialog (none when opened with Enter).
void CAPTEMP1(const std::string& mode, const std::shared_ptr<gui::TDialog>& owner);
