// Drive mapping, the logical current folder, and files and folders.
//
// Program paths are Windows-1252 texts. The drive root is one host directory;
// below it each component of a program path is matched against what exists
// without regard to case, so the program can spell a name in any case and
// still find (and replace in place) the one file that is there.
#include "platform/os/os.h"

#include "platform/base/drive.h"
#include "platform/base/fd.h"
#include "platform/base/io.h"

#include "platform/runtime/dates.h"
#include "platform/runtime/files.h"
#include "platform/runtime/text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {
namespace {

std::mutex stateMutex;
std::string rootOverride;                 // set by setDriveRoot
std::string createdRoot;                  // the last root made sure to exist
std::vector<std::string> currentRel;      // current folder: host names below the root

using base::entryExists;
using base::hostNameAs1252;
using base::isDir;
using base::join;

std::string rootLocked()
{
    std::string root = rootOverride.empty() ? base::defaultDriveRoot() : base::absoluteRoot(rootOverride);
    if (root != createdRoot) {
        std::error_code ec;
        std::filesystem::create_directories(root, ec);
        createdRoot = root;
    }
    return root;
}

std::string resolveLocked(const std::string& path)
{
    const std::string root = rootLocked();
    const base::PathStart start = base::startOf(path, root);
    std::vector<std::string> rel = start.relative ? currentRel : std::vector<std::string>();
    base::applyComponents(root, rel, path, start.from, start.hostComponents);
    return join(root, rel);
}

struct stat* statOf(const std::string& programPath, struct stat& st)
{
    return ::stat(resolve(programPath).c_str(), &st) == 0 ? &st : nullptr;
}

// Wildcard match without regard to case: "*" any run, "?" one character.
bool wildMatch(const char* mask, const char* name)
{
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*mask == '?' || (*mask && *mask != '*' && *mask == *name)) {
            ++mask;
            ++name;
        } else if (*mask == '*') {
            star = mask++;
            resume = name;
        } else if (star) {
            mask = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*mask == '*') ++mask;
    return *mask == 0;
}

long julianDay(int y, int m, int d)
{
    int a = (14 - m) / 12;
    long yy = y + 4800 - a;
    long mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

bool localTimeOf(const std::string& programPath, std::tm& tm)
{
    struct stat st;
    if (!statOf(programPath, st)) return false;
    time_t t = st.st_mtime;
    return localtime_r(&t, &tm) != nullptr;
}

}  // namespace

// ---- drive mapping -------------------------------------------------------

std::string driveRoot()
{
    std::lock_guard lock(stateMutex);
    return rootLocked();
}

void setDriveRoot(const std::string& hostDir)
{
    std::lock_guard lock(stateMutex);
    rootOverride = hostDir;
    currentRel.clear();
    rootLocked();
}

std::string resolve(const std::string& programPath)
{
    std::lock_guard lock(stateMutex);
    return resolveLocked(programPath);
}

std::string programPath(const std::string& hostPath)
{
    if (hostPath.empty() || hostPath[0] != '/') return "";
    std::error_code ec;
    const auto canonical = [&](const std::string& p) {
        const std::filesystem::path c = std::filesystem::weakly_canonical(p, ec);
        return ec ? std::filesystem::path(p).lexically_normal() : c;
    };
    const std::filesystem::path root = canonical(driveRoot()), host = canonical(hostPath);
    const std::filesystem::path rel = host.lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..") return "";
    std::string out = "C:";
    if (rel == ".") return out + "\\";
    for (const auto& c : rel) out += "\\" + rt::utf8ToCp1252(c.string());
    return out;
}

std::string fileUrl(const std::string& hostPath)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string url = "file://";
    for (const unsigned char c : hostPath) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) url += char(c);
        else url += {'%', hex[c >> 4], hex[c & 15]};
    }
    return url;
}

void init()
{
    rt::setPathResolver([](const std::string& p) { return resolve(p); });
    // The program's clock may be set to another day and time ("dd/mm/yyyy" or
    // "dd/mm/yyyy hh:mm:ss"); it runs on from there.
    const std::string clock = setting("CLOCK", "");
    if (!clock.empty()) rt::setClock(clock);
}

// ---- the logical current folder -------------------------------------------

bool setCurrentFolder(const std::string& programPath)
{
    std::lock_guard lock(stateMutex);
    const std::string host = resolveLocked(programPath);
    if (!isDir(host)) return false;
    currentRel = base::relativeTo(rootLocked(), host);
    return true;
}

std::string currentFolder()
{
    std::lock_guard lock(stateMutex);
    return join(rootLocked(), currentRel);
}

std::string currentFolderProgram()
{
    std::lock_guard lock(stateMutex);
    if (currentRel.empty()) return "\\";
    std::string out;
    for (const auto& c : currentRel) out += "\\" + rt::utf8ToCp1252(c);
    return out;
}

// ---- files and folders ------------------------------------------------------

bool fileExists(const std::string& programPath)
{
    struct stat st;
    return statOf(programPath, st) && S_ISREG(st.st_mode);
}

bool folderExists(const std::string& programPath)
{
    struct stat st;
    return statOf(programPath, st) && S_ISDIR(st.st_mode);
}

bool makeDir(const std::string& programPath)
{
    return ::mkdir(resolve(programPath).c_str(), 0777) == 0;
}

bool eraseFile(const std::string& programPath)
{
    const std::string host = resolve(programPath);
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return ::unlink(host.c_str()) == 0;
}

bool renameFile(const std::string& from, const std::string& to)
{
    const std::string src = resolve(from);
    std::string dst = resolve(to);
    if (!entryExists(src)) return false;
    if (dst == src) {
        // The same entry in another case: take the new spelling of the name.
        std::size_t cut = to.find_last_of("\\/:");
        std::string last = rt::cp1252ToUtf8(cut == std::string::npos ? to : to.substr(cut + 1));
        if (last.empty() || last == "." || last == "..") return true;
        dst = src.substr(0, src.rfind('/') + 1) + last;
        if (dst == src) return true;
    } else if (entryExists(dst)) {
        return false;   // as on Windows, a rename never replaces another file
    }
    return ::rename(src.c_str(), dst.c_str()) == 0;
}

namespace {

// Writes a folder's entries to the disk.
void syncFolder(const std::string& host)
{
    if (const base::Fd folder(host, O_RDONLY | O_DIRECTORY); folder.ok()) ::fsync(folder.fd());
}

}  // namespace

bool replaceFile(const std::string& from, const std::string& to)
{
    const std::string src = resolve(from);
    const std::string dst = resolve(to);
    struct stat st;
    if (::lstat(src.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || isDir(dst)) return false;
    if (dst != src && ::rename(src.c_str(), dst.c_str()) != 0) return false;
    const std::string folder = dst.substr(0, dst.rfind('/') + 1);
    syncFolder(folder.empty() ? "." : folder);
    return true;
}

namespace {

ContentCopier contentCopier;

// Copies the whole of one open file into another: by the copier given, else
// by the kernel's own copy where the file systems allow it, else through a
// buffer.
bool copyContents(int in, int out, off_t size)
{
    if (contentCopier) return contentCopier(in, out, size);
    off_t done = 0;
    while (done < size) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t(size - done), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;   // not supported here, or the file shrank: the buffer takes over
        done += n;
    }
    std::vector<char> buf(1 << 20);
    for (;;) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!base::writeAll(out, std::string_view(buf.data(), std::size_t(n)))) return false;
    }
}

}  // namespace

void setContentCopier(ContentCopier copier) { contentCopier = std::move(copier); }

std::vector<int> copyFiles(const std::vector<std::pair<std::string, std::string>>& fromTo, bool toDisk)
{
    std::vector<int> failed(fromTo.size(), 0);
    auto one = [&](std::size_t i) {
        if (!copyFile(fromTo[i].first, fromTo[i].second, toDisk)) failed[i] = errno ? errno : EIO;
    };
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < fromTo.size(); ++i) {
        try {
            threads.emplace_back(one, i);
        } catch (...) {
            one(i);   // no thread: one after the other
        }
    }
    if (!fromTo.empty()) one(0);
    for (auto& t : threads) t.join();
    return failed;
}

bool copyFile(const std::string& from, const std::string& to, bool toDisk)
{
    const std::string src = resolve(from);
    const std::string dst = resolve(to);
    base::Fd in(src, O_RDONLY);
    if (!in.ok()) return false;
    struct stat st;
    if (::fstat(in.fd(), &st) != 0 || !S_ISREG(st.st_mode) || isDir(dst)) {
        errno = S_ISREG(st.st_mode) ? EISDIR : EACCES;
        return false;
    }
    // The copy has no name until it is whole and on the disk: a copy cut
    // short leaves nothing, and the old file stays until then.
    rt::NewFile out(dst);
    if (!out.ok()) {
        // No such folder: the path is not found (not the file).
        errno = out.error() == ENOENT ? ENOTDIR : out.error();
        return false;
    }
    bool ok = copyContents(in.fd(), out.fd(), st.st_size);
    int err = ok ? 0 : (errno ? errno : EIO);
    // A copy keeps the time of the last change, as Windows does, and the permissions.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.fd(), times);
    in.reset();
    // Not waited for, the copy still goes on its way to the disk at once.
    if (ok && !toDisk) ::sync_file_range(out.fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
    if (ok && !out.commit(true, toDisk, unsigned(st.st_mode & 07777))) {
        ok = false;
        err = out.error();
    }
    errno = err;
    return ok;
}

namespace {

// Removes a folder and all it holds (host path); entries are never followed.
void removeTree(const std::string& host)
{
    std::error_code ec;
    std::filesystem::remove_all(host, ec);
}

// Gives the folder `to` (made here) the entries of `from`: files as hard
// links, folders made anew and filled the same way, symbolic links as links.
bool linkTree(const std::string& from, const std::string& to)
{
    if (::mkdir(to.c_str(), 0777) != 0) return false;
    DIR* d = ::opendir(from.c_str());
    if (!d) return false;
    bool ok = true;
    while (const dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        const std::string a = from + "/" + n, b = to + "/" + n;
        struct stat st;
        if (::lstat(a.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            ok = linkTree(a, b) && ok;
        } else if (S_ISLNK(st.st_mode)) {
            std::string target(std::size_t(st.st_size) + 1, '\0');
            const ssize_t len = ::readlink(a.c_str(), target.data(), target.size());
            ok = len >= 0 && ::symlink(target.substr(0, std::size_t(len)).c_str(), b.c_str()) == 0 && ok;
        } else {
            ok = ::link(a.c_str(), b.c_str()) == 0 && ok;
        }
    }
    ::closedir(d);
    return ok;
}

}  // namespace

FolderReplacement::FolderReplacement(const std::string& programFolder)
{
    folderHost_ = resolve(programFolder);
    if (!isDir(folderHost_)) return;
    const std::size_t cut = folderHost_.rfind('/');
    const std::string name = folderHost_.substr(cut + 1);
    workHost_ = folderHost_.substr(0, cut) + "/." + name + ".nuevo";
    std::size_t programCut = programFolder.find_last_of("\\/");
    work_ = (programCut == std::string::npos ? std::string() : programFolder.substr(0, programCut + 1)) + "." +
            rt::utf8ToCp1252(name) + ".nuevo";
    removeTree(workHost_);   // what an attempt cut short left
    ok_ = linkTree(folderHost_, workHost_);
}

bool FolderReplacement::commit()
{
    if (!ok_) return false;
    // One flush of the file system puts every file and entry of the new
    // content on the disk, however many there are, before it is swapped in.
    const bool synced = [&] {
        const base::Fd work(workHost_, O_RDONLY | O_DIRECTORY);
        return work.ok() && ::syncfs(work.fd()) == 0;
    }();
    if (!synced) return false;
    if (::renameat2(AT_FDCWD, workHost_.c_str(), AT_FDCWD, folderHost_.c_str(), RENAME_EXCHANGE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) return false;
        // A file system without the exchange: the old content steps aside
        // first, so the folder is missing for a moment but never mixed.
        const std::string old = workHost_ + ".viejo";
        removeTree(old);
        if (::rename(folderHost_.c_str(), old.c_str()) != 0) return false;
        if (::rename(workHost_.c_str(), folderHost_.c_str()) != 0) {
            ::rename(old.c_str(), folderHost_.c_str());
            return false;
        }
        ::rename(old.c_str(), workHost_.c_str());
    }
    syncFolder(folderHost_.substr(0, folderHost_.rfind('/')));
    removeTree(workHost_);   // now the old content
    ok_ = false;
    return true;
}

std::vector<std::string> listFiles(const std::string& maskPath)
{
    std::size_t cut = maskPath.find_last_of("\\/");
    if (cut == std::string::npos && maskPath.size() >= 2 && maskPath[1] == ':') cut = 1;
    std::string folder = cut == std::string::npos ? std::string() : maskPath.substr(0, cut + 1);
    std::string mask = cut == std::string::npos ? maskPath : maskPath.substr(cut + 1);
    if (mask == "*.*") mask = "*";   // every name, with or without a dot
    const std::string dir = resolve(folder);
    const std::string want = rt::upper(mask);

    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    while (const dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        std::string w = hostNameAs1252(n);
        if (w.empty() || !wildMatch(want.c_str(), rt::upper(w).c_str())) continue;
        struct stat st;
        if (::stat((dir + "/" + n).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        names.push_back(w);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());   // std::string compares bytes as unsigned
    return names;
}

std::string actualName(const std::string& programPath)
{
    const std::string path = resolve(programPath);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return rt::utf8ToCp1252(path.substr(path.rfind('/') + 1));
}

bool openReadWrite(const std::string& programPath)
{
    const std::string path = resolve(programPath);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0) return false;
    return base::Fd(path, O_RDWR | O_NOCTTY).ok();
}

long fileDate(const std::string& programPath)
{
    std::tm tm{};
    if (!localTimeOf(programPath, tm)) return 0;
    return julianDay(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

long fileSeconds(const std::string& programPath)
{
    std::tm tm{};
    if (!localTimeOf(programPath, tm)) return 0;
    return tm.tm_hour * 3600L + tm.tm_min * 60L + tm.tm_sec;
}

std::int64_t fileSize(const std::string& programPath)
{
    struct stat st;
    if (!statOf(programPath, st) || !S_ISREG(st.st_mode)) return -1;
    return st.st_size;
}

}  // namespace os
