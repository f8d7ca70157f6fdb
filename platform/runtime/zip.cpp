#include "platform/runtime/zip.h"
#include "platform/runtime/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <dirent.h>

#include <minizip/unzip.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/base/io.h"
#include "platform/runtime/text.h"

namespace rt::zip {
namespace {

constexpr unsigned kUtf8Flag = 0x800;
constexpr unsigned kEncryptedFlag = 0x1;
constexpr unsigned kMadeByUnix = 3;

bool isSep(char c) { return c == '/' || c == '\\'; }

// The components of a stored name (Windows-1252), or none when it is refused.
bool components(const std::string& name, std::vector<std::string>& out)
{
    out.clear();
    if (name.empty() || isSep(name[0])) return false;                  // absolute
    if (name.find(':') != std::string::npos) return false;             // drive letter or stream
    std::string comp;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || isSep(name[i])) {
            if (comp == "..") return false;
            if (!comp.empty() && comp != ".") out.push_back(comp);
            comp.clear();
        } else if (name[i] == '\0') {
            return false;
        } else {
            comp += name[i];
        }
    }
    return !out.empty();
}

// What the folders below the target hold, read once per folder and kept up
// to date with what the extraction writes, so that matching a name without
// regard to case does not read the folder again for every member.
class Folders {
public:
    // The host entry of dir that the component names: the exact spelling
    // first, then, of the spellings that differ only in case, the first in
    // byte order. Empty when there is none.
    std::string match(const std::string& dir, const std::string& name1252)
    {
        const Listing& l = listing(dir);
        const std::string spelled = cp1252ToUtf8(name1252);
        if (l.names.count(spelled)) return spelled;
        auto it = l.byUpper.find(upper(name1252));
        return it == l.byUpper.end() ? std::string() : it->second;
    }
    // An entry the extraction has just made in dir (host spelling).
    void added(const std::string& dir, const std::string& hostName)
    {
        Listing& l = listing(dir);
        if (!l.names.insert(hostName).second) return;
        const std::string w = utf8ToCp1252(hostName);
        if (cp1252ToUtf8(w) != hostName) return;
        auto [it, inserted] = l.byUpper.emplace(upper(w), hostName);
        if (!inserted && hostName < it->second) it->second = hostName;
    }

private:
    struct Listing {
        std::unordered_set<std::string> names;
        std::unordered_map<std::string, std::string> byUpper;   // upper-case Windows-1252 -> first host name
    };
    Listing& listing(const std::string& dir)
    {
        auto [it, fresh] = folders_.try_emplace(dir);
        if (!fresh) return it->second;
        Listing& l = it->second;
        if (DIR* d = ::opendir(dir.c_str())) {
            while (const dirent* e = ::readdir(d)) {
                const std::string n = e->d_name;
                if (n == "." || n == "..") continue;
                l.names.insert(n);
                // Only names that are Windows-1252 texts can match a stored name.
                const std::string w = utf8ToCp1252(n);
                if (cp1252ToUtf8(w) != n) continue;
                auto [b, inserted] = l.byUpper.emplace(upper(w), n);
                if (!inserted && n < b->second) b->second = n;
            }
            ::closedir(d);
        }
        return l;
    }
    std::unordered_map<std::string, Listing> folders_;
};

// Walks (and, when asked, creates) the folders of a member below the target.
// False when the way passes a link or a file, or a folder that is missing.
bool walkFolders(Folders& known, std::string& dir, const std::vector<std::string>& folders, bool make)
{
    for (const auto& comp : folders) {
        const std::string found = known.match(dir, comp);
        if (found.empty()) {
            if (!make) return false;
            const std::string made = dir + "/" + cp1252ToUtf8(comp);
            if (::mkdir(made.c_str(), 0777) != 0 && errno != EEXIST) return false;
            struct stat st;
            if (::lstat(made.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
            known.added(dir, cp1252ToUtf8(comp));
            dir = made;
            continue;
        }
        struct stat st;
        const std::string next = dir + "/" + found;
        if (::lstat(next.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;   // a link or a file
        dir = next;
    }
    return true;
}

time_t storedTime(const tm_unz& t)
{
    std::tm tm{};
    tm.tm_sec = int(t.tm_sec);
    tm.tm_min = int(t.tm_min);
    tm.tm_hour = int(t.tm_hour);
    tm.tm_mday = int(t.tm_mday);
    tm.tm_mon = int(t.tm_mon);
    tm.tm_year = int(t.tm_year) >= 1900 ? int(t.tm_year) - 1900 : int(t.tm_year);
    tm.tm_isdst = -1;   // the archive stores local time
    return std::mktime(&tm);
}

bool isProgramName(const std::string& name)
{
    return name.size() > 4 && upper(name.substr(name.size() - 4)) == ".EXE";
}

enum class Written { Yes, NotWritable, Unreadable };

// Writes the current member to a file without a name beside target and
// renames it over the target when whole. Nothing is left behind on a failure
// (nor by a kill), which tells whether the member's data could not be read
// or its file could not be written.
Written writeMember(unzFile uf, const unz_file_info64& info, const std::string& dir, const std::string& target)
{
    (void)dir;
    NewFile file(target);
    if (!file.ok()) return Written::NotWritable;
    const int fd = file.fd();
    bool ok = unzOpenCurrentFile(uf) == UNZ_OK;
    bool readable = ok;
    ZPOS64_T total = 0;
    if (ok) {
        std::vector<char> buf(1 << 16);
        for (;;) {
            int n = unzReadCurrentFile(uf, buf.data(), unsigned(buf.size()));
            if (n < 0) {
                ok = readable = false;
                break;
            }
            if (n == 0) break;
            total += ZPOS64_T(n);
            if (!base::writeAll(fd, std::string_view(buf.data(), std::size_t(n)))) {
                ok = false;
                break;
            }
        }
        // Closing after the whole member was read checks its CRC.
        if (unzCloseCurrentFile(uf) != UNZ_OK && readable) ok = readable = false;
    }
    if (ok && total != info.uncompressed_size) ok = readable = false;

    mode_t mode = 0;
    if (ok) {
        const unsigned long unixMode = info.external_fa >> 16;
        if ((info.version >> 8) == kMadeByUnix && (unixMode & 0777) != 0) {
            mode = mode_t(unixMode & 0777);
        } else {
            struct stat st;
            if (::stat(target.c_str(), &st) == 0) {
                mode = st.st_mode & 0777;
            } else {
                mode_t mask = ::umask(0);
                ::umask(mask);
                mode = (isProgramName(target) ? 0777 : 0666) & ~mask;
            }
        }
        const time_t t = storedTime(info.tmu_date);
        const timespec times[2] = {{t, 0}, {t, 0}};
        ::futimens(fd, times);
    }
    if (ok && !file.commit(true, false, unsigned(mode))) ok = false;
    return ok ? Written::Yes : readable ? Written::NotWritable : Written::Unreadable;
}

// The stored name as the program holds it.
std::string storedName(const char* raw, unsigned long flag)
{
    const std::string s(raw);
    return (flag & kUtf8Flag) ? utf8ToCp1252(s) : cp850ToCp1252(s);
}

}  // namespace

std::string safeRelativeName(const std::string& name)
{
    std::vector<std::string> comps;
    if (!components(name, comps)) return {};
    std::string out;
    for (const auto& c : comps) out += (out.empty() ? "" : "/") + c;
    return out;
}

Result extract(const std::string& zipHostPath, const std::string& targetHostDir, const OnMember& onEach,
               const Options& options)
{
    Result result;
    struct stat st;
    if (::stat(targetHostDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return result;
    unzFile uf = unzOpen64(zipHostPath.c_str());
    if (!uf) return result;
    result.opened = true;
    std::vector<char> nameBuf(65536);
    Folders known;
    int rc = unzGoToFirstFile(uf);
    for (; rc == UNZ_OK; rc = unzGoToNextFile(uf)) {
        unz_file_info64 info;
        rc = unzGetCurrentFileInfo64(uf, &info, nameBuf.data(), uLong(nameBuf.size() - 1), nullptr, 0, nullptr, 0);
        if (rc != UNZ_OK) break;
        nameBuf[std::min<std::size_t>(info.size_filename, nameBuf.size() - 1)] = '\0';
        Member m;
        m.name = storedName(nameBuf.data(), info.flag);
        const bool isFolder = !m.name.empty() && isSep(m.name.back());
        const unsigned long unixType = (info.external_fa >> 16) & S_IFMT;
        const bool isLink = (info.version >> 8) == kMadeByUnix && unixType == S_IFLNK;
        std::vector<std::string> comps;
        bool ok = components(m.name, comps) && !isLink && !(info.flag & kEncryptedFlag);
        if (ok) {
            std::string dir = targetHostDir;
            const std::vector<std::string> folders(comps.begin(), comps.end() - (isFolder ? 0 : 1));
            ok = walkFolders(known, dir, folders, options.makeFolders);
            if (ok && !isFolder) {
                const std::string found = known.match(dir, comps.back());
                std::string target = dir + "/" + (found.empty() ? cp1252ToUtf8(comps.back()) : found);
                struct stat ts;
                // Never through a link, never over a folder.
                if (!found.empty() && (::lstat(target.c_str(), &ts) != 0 || !S_ISREG(ts.st_mode))) ok = false;
                if (ok) {
                    m.hostPath = target;
                    const Written w = writeMember(uf, info, dir, target);
                    ok = w == Written::Yes;
                    if (ok && found.empty()) known.added(dir, cp1252ToUtf8(comps.back()));
                    if (w == Written::Unreadable && options.stopAtUnreadable) result.unreadable = true;
                }
            } else if (ok) {
                m.hostPath = dir;
            }
        }
        m.written = ok && !isFolder;
        if (!isFolder || !ok) {
            if (ok) ++result.written;
            else ++result.skipped;
        }
        if (onEach) onEach(m);
        if (result.unreadable) break;
    }
    // A directory entry that cannot be read is a member that cannot be read.
    if (rc != UNZ_OK && rc != UNZ_END_OF_LIST_OF_FILE && options.stopAtUnreadable) result.unreadable = true;
    unzClose(uf);
    return result;
}

bool isArchive(const std::string& zipHostPath)
{
    unzFile uf = unzOpen64(zipHostPath.c_str());
    if (!uf) return false;
    bool ok = true;
    int rc = unzGoToFirstFile(uf);
    for (; rc == UNZ_OK; rc = unzGoToNextFile(uf)) {
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(uf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            ok = false;
            break;
        }
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE) ok = false;
    unzClose(uf);
    return ok;
}

}  // namespace rt::zip
