// The drive mapping: program paths (Windows-1252, "\" or "/" between
// components, any drive letter) as host paths below one host folder, the
// drive root. Each component names the entry of its folder that it spells,
// exactly or else without regard to case, so the program can spell a name in
// any case and still find (and replace in place) the one file that is there.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace base {

// The drive root when none is set: the folder TARVELON_DRIVE names, else
// ~/.local/share/tarvelon/c (absolute, without trailing slashes).
std::string defaultDriveRoot();
// A folder as an absolute host path without trailing slashes.
std::string absoluteRoot(const std::string& dir);
std::string stripTrailingSlashes(std::string s);

bool isSep(char c);
// The host path of the components below root.
std::string join(const std::string& root, const std::vector<std::string>& rel);
// The components of a host path below root.
std::vector<std::string> relativeTo(const std::string& root, const std::string& host);
// Whether a host path is root or lies below it (never below "/").
bool isBelow(const std::string& host, const std::string& root);
bool isDir(const std::string& host);
bool entryExists(const std::string& host);   // of any kind, links not followed

// A host name as Windows-1252, or empty when the code page cannot spell it
// (such a name is only ever matched exactly).
std::string hostNameAs1252(const std::string& utf8);
// The entry of dir that the Windows-1252 name spells: exactly, else the
// first in byte order of those equal to it without regard to case. Empty
// when there is none.
std::string matchEntry(const std::string& dir, const std::string& name1252);

// Where a program path starts below root: after the drive letter or the
// root's own host path (then its components are host names), at the root
// (a separator first), or else in the current folder.
struct PathStart {
    std::size_t from = 0;
    bool hostComponents = false;
    bool relative = false;
};
PathStart startOf(const std::string& path, const std::string& root);

// Applies the components of a program path from `from` on to rel, resolving
// each one below root. Once a component does not exist, the rest are kept as
// spelled; ".." never climbs above the root.
void applyComponents(const std::string& root, std::vector<std::string>& rel, const std::string& path,
                     std::size_t from, bool hostComponents);

}  // namespace base
