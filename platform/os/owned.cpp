// Files a process makes in a folder that other processes share, listed in a
// register of its own there, so that a later process removes them when this
// one ended (killed, or its machine stopped) before it removed them itself.
#include "platform/os/os.h"

#include "platform/base/fd.h"
#include "platform/base/io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace os {

namespace {

constexpr const char* kPrefix = ".propios-";

}  // namespace

OwnedFiles::OwnedFiles(const std::string& hostFolder) : folder_(hostFolder) {}

OwnedFiles::~OwnedFiles()
{
    if (fd_.ok()) ::unlink(name_.c_str());
}

bool OwnedFiles::open()
{
    if (fd_.ok()) return true;
    // Made without a name and locked before it is named: no other process
    // ever finds the register unlocked while its owner runs.
    base::Fd file(folder_, O_TMPFILE | O_RDWR, 0600);
    const int fd = file.fd();
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, "%s%d-%08x", kPrefix, int(::getpid()), unsigned(std::rand()));
        const std::string path = folder_ + "/" + name;
        if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            (errno != EEXIST && ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)) {
            fd_ = std::move(file);
            name_ = path;
            return true;
        }
        if (errno != EEXIST) break;
    }
    return false;
}

bool OwnedFiles::add(const std::string& fileName, unsigned long long inode)
{
    if (!open()) return false;
    const std::string line = std::to_string(inode) + " " + fileName + "\n";
    return base::writeAll(fd_.fd(), line);
}

void OwnedFiles::removeLeftovers(const std::string& hostFolder)
{
    DIR* d = ::opendir(hostFolder.c_str());
    if (!d) return;
    std::vector<std::string> registers;
    while (const dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n.rfind(kPrefix, 0) == 0) registers.push_back(hostFolder + "/" + n);
    }
    ::closedir(d);
    for (const auto& r : registers) {
        const base::Fd file(r, O_RDONLY | O_NOFOLLOW);
        const int fd = file.fd();
        if (fd < 0) continue;
        struct stat st {};
        // Locked: its owner still runs. Not a file of ours: left alone.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) continue;
        std::string text;
        (void)base::readAll(fd, text);
        std::istringstream lines(text);
        unsigned long long inode = 0;
        std::string name;
        // Only a file that still is the one the owner made (its inode) goes,
        // and only a name of the folder itself.
        while (lines >> inode >> name) {
            if (name.find('/') != std::string::npos || name == "." || name == "..") continue;
            const std::string path = hostFolder + "/" + name;
            struct stat f {};
            if (::lstat(path.c_str(), &f) == 0 && S_ISREG(f.st_mode) && f.st_ino == inode) ::unlink(path.c_str());
        }
        ::unlink(r.c_str());
    }
}

}  // namespace os
