// The Windows shell's file operation (SHFileOperation) on the drive's files.
#pragma once

#include <string>

#include "platform/runtime/value.h"

namespace reports {

// The shell's operation codes, as its callers pass them.
inline constexpr int kMoveFiles = 1, kCopyFiles = 2, kDeleteFiles = 3, kRenameFile = 4;
// The shell's flag: the targets name one file for each source, in order.
inline constexpr int kEachToItsOwnTarget = 0x1;

}  // namespace reports

// Copies, moves, deletes or renames files (program paths). cSource and
// cTarget hold names separated by zero bytes; a source may be a mask
// ("\TARVELON\TEMPORAL\*.TXT"). A copy or move goes into the target when it
// is a folder (made when several files go to a folder that does not exist),
// else to the target's name. Nothing asks, shows progress or keeps an undo:
// a deleted file is gone. Returns 0 when every file was done; 1 for another
// operation, 2 when a source is missing (nothing is done then), 183 when a
// rename would replace a file, 5 when a file could not be done.
int REPO_FILEOP(const rt::Value& hWnd, int nFunc, const std::string& cSource, const std::string& cTarget,
                int nFlags);
