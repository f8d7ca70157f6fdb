/*
 * Maps program paths, written with drive letters or backslashes in Windows-1252, onto host paths
 * under a single drive root folder. startOf decides where in a path the components begin.
 * applyComponents then walks those components onto the rel list. matchEntry reuses an existing
 * entry whose name matches case-insensitively. Once a component is missing, the rest are appended
 * as spelled, with no further lookups. join turns rel back into a host path, and relativeTo splits
 * a host path below the root into rel form.
 */
#include "platform/base/drive.h"

#include "platform/base/cp1252.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base {

// A lone "/" is kept so that the filesystem root is not reduced to an empty string.
std::string stripTrailingSlashes(std::string s)
{
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string defaultDriveRoot()
{
    std::string root;
    // The TARVELON_DRIVE variable is used as given. Otherwise HOME, the passwd home folder or
    // "/tmp" is used, in that order, with the fixed suffix appended.
    if (const char* env = std::getenv("TARVELON_DRIVE"); env && *env) {
        root = env;
    } else {
        if (const char* h = std::getenv("HOME"); h && *h) {
            root = h;
        } else {
            passwd pw;
            passwd* found = nullptr;
            std::vector<char> buf(16384);
            root = ::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found ? found->pw_dir : "/tmp";
        }
        root += "/.local/share/tarvelon/c";
    }
    return absoluteRoot(root);
}

std::string absoluteRoot(const std::string& dir)
{
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(dir, ec);
    // If the absolute path cannot be formed, dir is used unchanged.
    return stripTrailingSlashes(ec ? dir : p.lexically_normal().string());
}

bool isSep(char c) { return c == '\\' || c == '/'; }

// For example join("/a", {"b","c"}) gives "/a/b/c", and a root of "/" gets no doubled slash.
std::string join(const std::string& root, const std::vector<std::string>& rel)
{
    std::string out = root;
    for (const auto& c : rel) {
        if (out.empty() || out.back() != '/') out += '/';
        out += c;
    }
    return out;
}

// Expects host to begin with root, as isBelow checks. Empty components are skipped, so root "/r"
// with host "/r/x//y" gives {"x","y"}.
std::vector<std::string> relativeTo(const std::string& root, const std::string& host)
{
    std::vector<std::string> rel;
    std::size_t i = root.size();
    while (i < host.size()) {
        std::size_t j = host.find('/', i + 1);
        if (j == std::string::npos) j = host.size();
        if (j > i + 1) rel.push_back(host.substr(i + 1, j - i - 1));
        i = j;
    }
    return rel;
}

// A root of "/" never counts. "/ab" is not below "/a", because the character after the root must
// be '/'.
bool isBelow(const std::string& host, const std::string& root)
{
    return root != "/" && host.compare(0, root.size(), root) == 0 &&
           (host.size() == root.size() || host[root.size()] == '/');
}

bool isDir(const std::string& host)
{
    struct stat st;
    return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// lstat is used so that a dangling symbolic link still counts as an existing entry.
bool entryExists(const std::string& host)
{
    struct stat st;
    return ::lstat(host.c_str(), &st) == 0;
}

// Returns empty unless converting back reproduces the same bytes. A character missing from
// Windows-1252 or invalid UTF-8 therefore gives an empty result.
std::string hostNameAs1252(const std::string& utf8)
{
    std::string w = utf8ToCp1252(utf8);
    return cp1252ToUtf8(w) == utf8 ? w : std::string();
}

// The exact spelling is tried first. Otherwise the folder is scanned, and the byte-wise smallest
// matching name wins, so the result does not depend on readdir order. Empty means no match or an
// unreadable folder.
std::string matchEntry(const std::string& dir, const std::string& name1252)
{
    const std::string spelled = cp1252ToUtf8(name1252);
    if (entryExists(join(dir, {spelled}))) return spelled;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return {};
    const std::string want = upper1252(name1252);
    // An ASCII name is its own Windows-1252 form: it is compared where it
    // lies (a folder of many files is read through for every new name).
    auto asciiMatches = [&](std::string_view n, bool& ascii) {
        ascii = std::all_of(n.begin(), n.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (!ascii || n.size() != want.size()) return false;
        for (std::size_t k = 0; k < n.size(); ++k)
            if ((n[k] >= 'a' && n[k] <= 'z' ? char(n[k] - 32) : n[k]) != want[k]) return false;
        return true;
    };
    std::string best;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view n = e->d_name;
        if (n == "." || n == "..") continue;
        bool ascii = false;
        if (!asciiMatches(n, ascii)) {
            // An ASCII name's Windows-1252 form is itself, so the slower check could not match it
            // either.
            if (ascii) continue;
            std::string w = hostNameAs1252(std::string(n));
            if (w.empty() || w.size() != want.size() || upper1252(w) != want) continue;
        }
        if (best.empty() || n < best) best = n;
    }
    ::closedir(d);
    return best;
}

PathStart startOf(const std::string& path, const std::string& root)
{
    // For example "C:\X" starts at index 2, and the drive letter is ignored.
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        return {.from = 2};   // every drive letter is the drive root
    // Already a host path below the root: resolving twice changes nothing.
    if (isBelow(path, root)) return {.from = root.size(), .hostComponents = true};
    if (!path.empty() && isSep(path[0])) return {};
    return {.relative = true};
}

void applyComponents(const std::string& root, std::vector<std::string>& rel, const std::string& path,
                     std::size_t from, bool hostComponents)
{
    // existing records whether the folder built so far is on disk. Once it is false, no component
    // is looked up.
    bool existing = isDir(join(root, rel));
    std::size_t i = from;
    // The loop runs to i == size so the last component is handled. A trailing separator yields an
    // empty component, which is skipped.
    while (i <= path.size()) {
        std::size_t j = i;
        while (j < path.size() && !isSep(path[j])) ++j;
        std::string comp = path.substr(i, j - i);
        i = j + 1;
        if (comp.empty() || comp == ".") continue;
        if (comp == "..") {
            if (!rel.empty()) rel.pop_back();   // never above the root
            existing = isDir(join(root, rel));
            continue;
        }
        // A host component is matched like a program one when Windows-1252 can spell it.
        const std::string spelled = hostComponents ? hostNameAs1252(comp) : comp;
        std::string name;
        // A host component that Windows-1252 cannot spell only matches an entry of exactly its own
        // name.
        if (existing && !spelled.empty()) name = matchEntry(join(root, rel), spelled);
        else if (existing && entryExists(join(root, rel) + "/" + comp)) name = comp;
        if (name.empty()) {
            existing = false;
            // An unmatched program component is stored as the UTF-8 form of its bytes, and a host
            // component is stored as it is.
            name = hostComponents ? comp : cp1252ToUtf8(comp);
        } else {
            existing = isDir(join(root, rel) + "/" + name);
        }
        rel.push_back(name);
    }
}

}  // namespace base
