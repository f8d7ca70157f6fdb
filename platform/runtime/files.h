// File names as the program writes them (drive-relative, current-folder
// relative) are turned into host paths by the operating-system layer, which
// installs its resolver here at start.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/base/fd.h"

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
// The same for a file made a block at a time: next shows the bytes that
// come next (valid until it is called again) and tells whether more follow;
// Failed drops the file.
enum class BlockState { More, Last, Failed };
using Blocks = std::function<BlockState(std::string_view& block)>;
bool writeWholeFile(const std::string& hostFile, const Blocks& next, bool toDisk = true);
// The same for a file that must not exist yet: false, and the existing file
// untouched, when the name is taken. toDisk false does not wait for the
// bytes to reach the disk (a temporary file that need not outlive a crash).
bool writeNewFile(const std::string& hostFile, const std::string& bytes, bool toDisk = true);
bool readWholeFile(const std::string& hostFile, std::string& bytes);

// A file that appears under its name only when it is whole. It is written
// without a name in its target's folder (O_TMPFILE) and linked in by commit,
// so a process killed while writing leaves nothing behind; where the file
// system cannot make unnamed files, a temporary name beside the target is
// used instead. Destroyed uncommitted, the file is gone.
class NewFile {
public:
    explicit NewFile(const std::string& hostTarget);
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    bool ok() const { return fd_.ok(); }
    int fd() const { return fd_.fd(); }
    // The errno of the last failure (0: none).
    int error() const { return error_; }
    // A name under which a library that opens files by name writes this file.
    std::string openPath() const;
    // Its inode number, which it keeps under its name.
    unsigned long long inode() const;
    // Flushes it to the disk (unless toDisk is false), gives it the mode and
    // puts it under the target's name: over an existing file when replace is
    // true, else only where no file has the name (false, the other file
    // untouched, when one has). The folder's entry reaches the disk too.
    bool commit(bool replace, bool toDisk, unsigned mode);
    // The mode a plain creation gives (0666 less the umask).
    static unsigned plainMode();

private:
    std::string target_, folder_, named_;   // named_: the temporary name, when one is used
    base::Fd fd_;
    int error_ = 0;
};

// The DOS error code a failing file operation is reported with (OSCODE of
// the error object), the one mapping from the system's errno: 0 none, 2 not
// found, 3 no folder, 4 no handle, 5 access denied, 6 a bad handle, 8 no
// memory, 17 another device, 32 a sharing violation (a lock another user
// holds), 33 a lock violation, 80 the file exists, 87 a bad parameter,
// 112 the disk is full, 145 the folder is not empty, 206 a name too long,
// 223 a file too large; 31 (a general failure) for anything else.
constexpr int kAccessDenied = 5;
constexpr int kSharingViolation = 32;
int dosErrorCode(int errnoValue);

}  // namespace rt
