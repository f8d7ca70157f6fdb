/*
 * Moves, releases and closes the descriptor an Fd holds; reset restores errno after closing, while
 * close reports the close's own result.
 */
#include "platform/base/fd.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace base {

Fd::Fd(const std::string& path, int flags, unsigned mode) : fd_(::open(path.c_str(), flags | O_CLOEXEC, mode)) {}

Fd& Fd::operator=(Fd&& other) noexcept
{
    if (this != &other) reset(other.release());
    return *this;
}

int Fd::release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void Fd::reset(int fd)
{
    // Resetting to the descriptor already held must not close it, or the Fd would keep a closed
    // number.
    if (fd_ >= 0 && fd_ != fd) {
        const int err = errno;
        ::close(fd_);
        errno = err;
    }
    fd_ = fd;
}

bool Fd::close()
{
    if (fd_ < 0) return true;
    return ::close(release()) == 0;
}

}  // namespace base
