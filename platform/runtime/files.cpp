/*
 * Turns program file names into host paths through one installable resolver, writes files that
 * appear under their name only when complete, reads whole files, and maps errno to DOS codes.
 * NewFile opens an unnamed file in the target's folder, or a mkostemp name beside it. Its commit
 * fixes the mode, flushes, and puts the file under the target name by link or rename.
 * writeThroughTemporary streams Blocks into a NewFile and commits it; the writeWholeFile and
 * writeNewFile variants only choose replace and wrap a single string as one block.
 */
#include "platform/runtime/files.h"

#include "platform/base/io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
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
    // Without a resolver the name is used as given.
    if (resolver()) return resolver()(programPath);
    return programPath;
}

NewFile::NewFile(const std::string& hostTarget) : target_(hostTarget)
{
    // An empty target opens nothing: ok() is false and error() is ENOENT.
    if (target_.empty()) {
        error_ = ENOENT;
        return;
    }
    const std::size_t slash = target_.rfind('/');
    // The folder holds the unnamed file: "a.dbf" gives ".", "/a.dbf" gives "/", "/d/a.dbf" gives
    // "/d".
    folder_ = slash == std::string::npos ? "." : slash == 0 ? "/" : target_.substr(0, slash);
    fd_ = base::Fd(folder_, O_TMPFILE | O_RDWR, 0600);
    if (fd_.ok()) return;
    error_ = errno;
    // Only these errors, from a file system or kernel without O_TMPFILE, fall back to a temporary
    // name; any other error leaves the file not ok.
    if (error_ != EOPNOTSUPP && error_ != EISDIR && error_ != EINVAL) return;
    // No unnamed files here: a temporary name beside the target.
    std::string tmpl = target_ + ".tmpXXXXXX";
    // mkostemp fills in the XXXXXX and creates the file exclusively with mode 0600.
    fd_.reset(::mkostemp(tmpl.data(), O_CLOEXEC));
    error_ = fd_.ok() ? 0 : errno;
    if (fd_.ok()) named_ = tmpl;
}

NewFile::~NewFile()
{
    fd_.reset();
    // A temporary name still present is removed. After a link commit, named_ is still set, so this
    // unlinks the temporary name and leaves the target's link to the same inode.
    if (!named_.empty()) ::unlink(named_.c_str());
}

std::string NewFile::openPath() const
{
    if (!named_.empty()) return named_;
    return "/proc/self/fd/" + std::to_string(fd_.fd());
}

unsigned long long NewFile::inode() const
{
    struct stat st {};
    return fd_.ok() && ::fstat(fd_.fd(), &st) == 0 ? st.st_ino : 0;
}

unsigned NewFile::plainMode()
{
    // The umask can only be read by setting it, so it is put back at once; a mask of 022 gives
    // 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666u & ~unsigned(mask);
}

namespace {

// Gives an unnamed file a name in its folder; false (errno set) when the name is taken.
bool linkIn(int fd, const std::string& name)
{
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    // The /proc entry followed as a link names the unnamed file. EEXIST means the name is taken
    // and is reported as such; any other failure tries the descriptor itself with an empty path.
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno == EEXIST) return false;
    return ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}

void syncFolder(const std::string& folder)
{
    const base::Fd dir(folder, O_RDONLY | O_DIRECTORY);
    if (dir.ok()) ::fsync(dir.fd());
}

}  // namespace

bool NewFile::commit(bool replace, bool toDisk, unsigned mode)
{
    if (!fd_.ok()) return false;
    (void)::fchmod(fd_.fd(), mode_t(mode));
    // The bytes are flushed before the file gets its name, so the name never shows a file whose
    // contents may be lost.
    if (toDisk && ::fsync(fd_.fd()) != 0) {
        error_ = errno;
        return false;
    }
    bool placed = false;
    if (!named_.empty()) {
        // rename replaces the target in one step; link fails with EEXIST when the target exists,
        // leaving it untouched.
        placed = replace ? ::rename(named_.c_str(), target_.c_str()) == 0 : ::link(named_.c_str(), target_.c_str()) == 0;
        if (!placed) error_ = errno;
        // Cleared so the destructor does not unlink a name that now belongs to the target.
        if (placed && replace) named_.clear();
    } else if (!replace) {
        placed = linkIn(fd_.fd(), target_);
        if (!placed) error_ = errno;
    } else {
        // Linked in under a free temporary name, then renamed over the target in one step.
        for (int attempt = 0; attempt < 100 && !placed; ++attempt) {
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, ".tmp%06x%02d", unsigned(::getpid()) & 0xffffffu, attempt);
            const std::string tmp = target_ + suffix;
            if (!linkIn(fd_.fd(), tmp)) {
                if (errno == EEXIST) continue;
                error_ = errno;
                break;
            }
            placed = ::rename(tmp.c_str(), target_.c_str()) == 0;
            if (!placed) {
                error_ = errno;
                ::unlink(tmp.c_str());
                break;
            }
        }
    }
    if (!placed) return false;
    // The file is already in place, so a failed close only records its errno when toDisk is set,
    // and the commit still returns true.
    if (!fd_.close() && toDisk) error_ = errno;
    if (toDisk) syncFolder(folder_);
    return true;
}

namespace {

// Writes the bytes to a new file beside the target, every write, the flush
// to the disk (unless toDisk is false) and the close checked; then puts the
// file under its name: over an existing file (replace) or only where none
// exists.
bool writeThroughTemporary(const std::string& hostFile, const Blocks& next, bool replace, bool toDisk)
{
    NewFile file(hostFile);
    if (!file.ok()) return false;
    // The mode a plain creation gives, or the replaced file's own.
    struct stat st;
    // A replaced file keeps its permission bits; a new one gets 0666 less the umask.
    const unsigned mode = stat(hostFile.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : NewFile::plainMode();
    for (;;) {
        std::string_view block;
        const BlockState state = next(block);
        // A failed block or write returns false; the NewFile destructor then drops the file and
        // the target stays as it was.
        if (state == BlockState::Failed || !base::writeAll(file.fd(), block)) return false;
        if (state == BlockState::Last) break;
    }
    return file.commit(replace, toDisk, mode);
}

Blocks oneBlock(const std::string& bytes)
{
    // The block refers to the caller's string, which must outlive the returned Blocks; each call
    // yields the whole string as the last block.
    return [&bytes](std::string_view& block) {
        block = bytes;
        return BlockState::Last;
    };
}

}  // namespace

bool writeWholeFile(const std::string& hostFile, const std::string& bytes, bool toDisk)
{
    return writeThroughTemporary(hostFile, oneBlock(bytes), true, toDisk);
}

bool writeWholeFile(const std::string& hostFile, const Blocks& blocks, bool toDisk)
{
    return writeThroughTemporary(hostFile, blocks, true, toDisk);
}

bool writeNewFile(const std::string& hostFile, const std::string& bytes, bool toDisk)
{
    return writeThroughTemporary(hostFile, oneBlock(bytes), false, toDisk);
}

bool readWholeFile(const std::string& hostFile, std::string& bytes)
{
    const base::Fd file(hostFile, O_RDONLY);
    struct stat st;
    // Directories are refused, and bytes is left unchanged on any failure.
    if (!file.ok() || fstat(file.fd(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    std::string out;
    if (!base::readAll(file.fd(), out)) return false;
    bytes = std::move(out);
    return true;
}

// A lock refused with EAGAIN maps to 32, the sharing violation that callers of the table layer
// report.
int dosErrorCode(int err)
{
    switch (err) {
    case 0: return 0;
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
    case EBADF: return 6;
    case ENOMEM: return 8;
    case EXDEV: return 17;
    case EDEADLK:
    case ENOLCK: return 33;
    case EEXIST: return 80;
    case EINVAL: return 87;
    case ENOSPC:
    case EDQUOT: return 112;
    case ENOTEMPTY: return 145;
    case ENAMETOOLONG: return 206;
    case EFBIG: return 223;
    default: return 31;
    }
}

}  // namespace rt
