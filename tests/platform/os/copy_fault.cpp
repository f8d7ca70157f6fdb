/*
 * Installs a content copier that writes at most afterBytes of the source from a single read and
 * then fails with errno set to ENOSPC, like a full disk; a negative count passes nullptr to
 * setContentCopier instead.
 */
#include "copy_fault.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/os/os.h"

namespace os {

void setCopyFault(long long afterBytes)
{
    if (afterBytes < 0) {
        setContentCopier(nullptr);
        return;
    }
    setContentCopier([afterBytes](int in, int out, long long size) {
        std::vector<char> buf(std::size_t(std::min(afterBytes, size)));
        if (!buf.empty()) {
            const ssize_t n = ::read(in, buf.data(), buf.size());
            if (n > 0 && ::write(out, buf.data(), std::size_t(n)) < 0) return false;
        }
        errno = ENOSPC;
        return false;
    });
}

}  // namespace os
