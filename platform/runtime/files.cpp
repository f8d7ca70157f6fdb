#include "platform/runtime/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace rt {

namespace {
PathResolver& resolver()
{
    static PathResolver r;
    return r;
}
}  // namespace

void setPathResolver(PathResolver r) { resolver() = std::move(r); }

std::string hostPath(const std::string& programPath)
{
    if (resolver()) return resolver()(programPath);
    return programPath;
}

namespace {

// Writes the bytes to a temporary name beside the target, every write, the
// flush to the disk (unless toDisk is false) and the close checked; then puts
// the file under its name: over an existing file (replace) or only where none
// exists.
bool writeThroughTemporary(const std::string& hostFile, const std::string& bytes, bool replace, bool toDisk)
{
    if (hostFile.empty()) return false;
    std::string tmpl = hostFile + ".tmpXXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) return false;
    const std::string tmp(name.data());

    // mkstemp creates 0600; give the file the mode a plain creation would.
    mode_t mask = umask(0);
    umask(mask);
    struct stat st;
    if (stat(hostFile.c_str(), &st) == 0)
        (void)fchmod(fd, st.st_mode & 07777);
    else
        (void)fchmod(fd, 0666 & ~mask);

    bool ok = true;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    if (ok && toDisk && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && replace && std::rename(tmp.c_str(), hostFile.c_str()) != 0) ok = false;
    // A hard link fails when the name exists: nothing there is replaced.
    if (ok && !replace && ::link(tmp.c_str(), hostFile.c_str()) != 0) ok = false;
    if (!ok || !replace) ::unlink(tmp.c_str());
    return ok;
}

}  // namespace

bool writeWholeFile(const std::string& hostFile, const std::string& bytes, bool toDisk)
{
    return writeThroughTemporary(hostFile, bytes, true, toDisk);
}

bool writeNewFile(const std::string& hostFile, const std::string& bytes, bool toDisk)
{
    return writeThroughTemporary(hostFile, bytes, false, toDisk);
}

bool readWholeFile(const std::string& hostFile, std::string& bytes)
{
    int fd = ::open(hostFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    bytes = std::move(out);
    return true;
}

int dosErrorCode(int err)
{
    switch (err) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return 5;
    case EAGAIN:
    case EBUSY:
    case ETXTBSY: return kSharingViolation;
    case EEXIST: return 80;
    default: return err;
    }
}

}  // namespace rt
