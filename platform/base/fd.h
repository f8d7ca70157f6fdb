// An open file descriptor that closes itself when it goes out of scope.
#pragma once

#include <string>

namespace base {

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    // ::open(path, flags, mode); O_CLOEXEC is always added.
    Fd(const std::string& path, int flags, unsigned mode = 0);
    // Closes without touching errno: the error that made a caller give up
    // stays the one it reports.
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Gives the descriptor up without closing it.
    int release();
    // Closes now (errno as it was), and takes fd when one is given.
    void reset(int fd = -1);
    // Closes now and tells whether the close succeeded (a written file's
    // last error can show only there); errno is the close's.
    bool close();

private:
    int fd_ = -1;
};

}  // namespace base
