// Shared libraries of other parties, loaded only from folders we trust.
#include <dlfcn.h>

#include <filesystem>

#include "platform/os/os.h"
#include "platform/runtime/text.h"

namespace os {

namespace {

// The file in the folder whose name equals fileName without regard to case
// (an exact spelling first); "" when none.
std::string findIn(const std::string& folder, const std::string& fileName)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) return "";
    const fs::path exact = fs::path(folder) / fileName;
    if (fs::is_regular_file(exact, ec)) return exact.string();
    const std::string wanted = rt::lower(fileName);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (rt::lower(it->path().filename().string()) == wanted && it->is_regular_file(ec)) return it->path().string();
    return "";
}

}  // namespace

void* loadLibrary(const std::string& fileName, const std::vector<std::string>& hostFolders)
{
    if (fileName.empty() || fileName.find('/') != std::string::npos) return nullptr;
    for (const auto& folder : hostFolders) {
        std::string path = findIn(folder, fileName);
        if (path.empty()) continue;
        std::error_code ec;
        path = std::filesystem::absolute(path, ec).string();
        if (void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return library;
        return nullptr;   // the trusted file does not load: no later folder stands in for it
    }
    return nullptr;
}

void* librarySymbol(void* library, const std::string& name)
{
    return library ? ::dlsym(library, name.c_str()) : nullptr;
}

}  // namespace os
