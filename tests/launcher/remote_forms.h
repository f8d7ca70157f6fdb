// The remote server and client forms as the suite's programs open them:
// from the launcher's desktop, the boxes answered through the kit's test
// hook; the drive's files compared before and after.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "admin/screens.h"
#include "platform/guikit/show_hook.h"

namespace remotetest {

using guitest::isShown;

// Every file under a folder with its bytes.
inline std::map<std::string, std::string> filesUnder(const std::filesystem::path& root)
{
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        out[e.path().string()] = s.str();
    }
    return out;
}

}  // namespace remotetest
