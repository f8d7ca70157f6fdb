// The progress window of a running report: REPO_ODLG with its wheel
// REPO_OMET, the two-coloured divider, the report's name, where it is sent
// and "&Cancelar". Kept apart from the row functions: the wheel's drawing
// header and the report devices' header both name a gui::BrushP.
#pragma once

#include <string>

namespace reports {

// Builds the window for REPO_CNORE and the destination IMP_TDR and shows it,
// non-modal and centred; it closes only while REPO_LBREAK is true.
void openProgressWindow();
void closeProgressWindow();
// Redisplays the wheel.
void refreshWheel();

// The running program's full file name, which picks the window's colours.
std::string runningProgramName();

}  // namespace reports
