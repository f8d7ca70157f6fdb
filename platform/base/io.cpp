#include "platform/base/io.h"

#include <cerrno>

#include <unistd.h>

namespace base {

namespace {

// Writes every byte by one call that writes some of them from the offset it
// is given (-1 when it does not count).
template <class Write> bool writeEvery(std::string_view bytes, Write write)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(bytes.data() + done, bytes.size() - done, done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool writeAll(int fd, std::string_view bytes)
{
    return writeEvery(bytes, [fd](const char* p, std::size_t n, std::size_t) { return ::write(fd, p, n); });
}

bool writeAllAt(int fd, std::string_view bytes, off_t at)
{
    return writeEvery(bytes, [fd, at](const char* p, std::size_t n, std::size_t done) {
        return ::pwrite(fd, p, n, at + off_t(done));
    });
}

bool readAll(int fd, std::string& out)
{
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(buf, static_cast<std::size_t>(n));
    }
}

}  // namespace base
