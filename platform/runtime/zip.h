// The one ZIP extractor of the program, shared by the updates and the installer.
//
// It writes only below the target folder: a member whose name is absolute,
// carries a drive letter or climbs with "..", a symbolic link, and a member
// whose way down passes an existing link are refused. Each member is written
// to a temporary file in its folder, its CRC checked, and renamed over the
// target; the stored date and time (and the mode bits, where the archive was
// made on a system that stores them) are applied; a new program (".EXE")
// stored without mode bits is made executable, since it runs on this machine. A member whose file cannot
// be written or replaced is skipped without a message. Names are matched to
// what exists without regard to case, so an existing file in another case is
// replaced in place.
#pragma once

#include <functional>
#include <string>

namespace rt::zip {

struct Member {
    std::string name;       // as stored (Windows-1252)
    std::string hostPath;   // where it was (or would have been) written; empty when refused
    bool written = false;
};

struct Result {
    bool opened = false;    // the archive could be opened
    int written = 0;
    int skipped = 0;        // refused, failed CRC, or not writable
    bool unreadable = false;   // stopped at a member that could not be read (options.stopAtUnreadable)
    // The archive opened and no member was unreadable (when stopping at one).
    bool ok() const { return opened && !unreadable; }
};

struct Options {
    // Folders named by members are created below the target; when false, a
    // member inside a folder that does not exist is skipped.
    bool makeFolders = true;
    // A member whose data cannot be read (broken CRC, cut data, a damaged
    // stream) ends the extraction; members written before it stay. When
    // false it is only skipped.
    bool stopAtUnreadable = false;
};

using OnMember = std::function<void(const Member&)>;

// Extracts every member of the archive (a host path) into the target folder
// (a host path that must exist); onEach runs after each member.
Result extract(const std::string& zipHostPath, const std::string& targetHostDir, const OnMember& onEach = {},
               const Options& options = {});

// True when the file opens as a complete archive.
bool isArchive(const std::string& zipHostPath);

// The name as it would be placed below the target: its components with "/"
// between them, or empty when the name is refused (absolute, drive letter,
// "..", empty).
std::string safeRelativeName(const std::string& storedName);

}  // namespace rt::zip
