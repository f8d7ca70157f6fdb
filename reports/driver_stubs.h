// TEMPORARY declarations of three routines whose modules are built
// elsewhere: the destination dialog and the masked restore of a report's
// settings files (reports/confimpr.h), and the batch runner (platform/os).
// The driver and the companies listing include this header until those
// modules are merged; then it goes with reports/driver_stubs.cpp and the
// includes name reports/confimpr.h and platform/os/os.h.
#pragma once

#include <string>
#include <vector>

// The destination dialog for the report key; false when nothing was chosen.
bool CONFIMPR(const std::string& cKey);
// Restores the variables of a settings file whose names match the file's mask.
bool REPO_RESTORE(const std::string& programPath, const std::string& mask);

namespace os {
// Carries out a batch file the program wrote, %1... taken from args.
bool runBatch(const std::string& batchProgramPath, const std::vector<std::string>& args);
}  // namespace os
