// File names as the program writes them (drive-relative, current-folder
// relative) are turned into host paths by the operating-system layer, which
// installs its resolver here at start.
#pragma once

#include <functional>
#include <string>

namespace rt {

using PathResolver = std::function<std::string(const std::string&)>;
void setPathResolver(PathResolver resolver);
// The host path of a program file name (identity until a resolver is installed).
std::string hostPath(const std::string& programPath);

// Writes a whole file: to a temporary name in the same folder, renamed over
// the target when complete. False on any failure (the target is untouched).
// toDisk false does not wait for the bytes to reach the disk (a copy made
// only to be shown, which need not outlive a crash).
bool writeWholeFile(const std::string& hostFile, const std::string& bytes, bool toDisk = true);
// The same for a file that must not exist yet: false, and the existing file
// untouched, when the name is taken. toDisk false does not wait for the
// bytes to reach the disk (a temporary file that need not outlive a crash).
bool writeNewFile(const std::string& hostFile, const std::string& bytes, bool toDisk = true);
bool readWholeFile(const std::string& hostFile, std::string& bytes);

// The DOS error code a failing open is reported with (OSCODE of the error
// object): 2 not found, 3 no folder, 4 no handle, 5 access denied, 32 a
// sharing violation (a lock another user holds), 80 the file exists; others
// as they are.
constexpr int kSharingViolation = 32;
int dosErrorCode(int errnoValue);

}  // namespace rt
