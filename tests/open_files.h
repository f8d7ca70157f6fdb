// How many descriptors of this process are open on a file, as the kernel
// lists them (/proc/self/fd): what shows a descriptor left open on some path.
#pragma once

#include <filesystem>
#include <system_error>

namespace testfiles {

inline int descriptorsOn(const std::filesystem::path& file)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target = fs::canonical(file, ec);
    if (ec) return 0;
    int n = 0;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        const fs::path link = fs::read_symlink(fd.path(), ec);
        n += !ec && link == target;
    }
    return n;
}

}  // namespace testfiles
