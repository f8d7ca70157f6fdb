#include "reports/repo_fileop.h"

#include <vector>

#include "platform/os/os.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/vars.h"

using reports::kCopyFiles;
using reports::kDeleteFiles;
using reports::kEachToItsOwnTarget;
using reports::kMoveFiles;
using reports::kRenameFile;

namespace {

constexpr int kDone = 0, kBadOperation = 1, kMissing = 2, kFailed = 5, kExists = 183;

std::vector<std::string> names(const std::string& list)
{
    std::vector<std::string> out;
    std::string name;
    for (char c : list + '\0') {
        if (c != '\0') {
            name += c;
        } else if (!name.empty()) {
            out.push_back(name);
            name.clear();
        }
    }
    return out;
}

std::size_t folderEnd(const std::string& path)
{
    const auto cut = path.find_last_of("\\/");
    return cut == std::string::npos ? 0 : cut + 1;
}

std::string baseName(const std::string& path) { return path.substr(folderEnd(path)); }

// Every file the sources name; false when one names nothing.
bool expand(const std::vector<std::string>& sources, std::vector<std::string>& files)
{
    for (const auto& s : sources) {
        if (s.find_first_of("*?") != std::string::npos) {
            const std::string folder = s.substr(0, folderEnd(s));
            const auto found = os::listFiles(s);
            if (found.empty()) return false;
            for (const auto& f : found) files.push_back(folder + f);
        } else if (os::fileExists(s)) {
            files.push_back(s);
        } else {
            return false;
        }
    }
    return true;
}

bool moveFile(const std::string& from, const std::string& to)
{
    return os::renameFile(from, to) || (os::copyFile(from, to) && os::eraseFile(from));
}

// The suite's programs call the file operation by name.
const rt::RoutineRegistrar kFileOp("REPO_FILEOP", rt::routineOf(REPO_FILEOP));

}  // namespace

// Asked for by the linker of every program with the reports library: no
// code of its own calls the routine above, so nothing else would bring it in.
extern "C" {
extern const int tarvelon_repo_fileop_routines;
const int tarvelon_repo_fileop_routines = 1;
}

int REPO_FILEOP(const rt::Value& hWnd, int nFunc, const std::string& cSource, const std::string& cTarget, int nFlags)
{
    // The window handle is not used: nothing here shows a window.
    ROUTINE(hWnd, nFunc, cSource, cTarget, nFlags);
    if (nFunc < kMoveFiles || nFunc > kRenameFile) return kBadOperation;
    std::vector<std::string> files;
    if (!expand(names(cSource), files) || files.empty()) return kMissing;
    const std::vector<std::string> targets = names(cTarget);
    int result = kDone;

    if (nFunc == kDeleteFiles) {
        for (const auto& f : files)
            if (!os::eraseFile(f)) result = kFailed;
        return result;
    }
    if (targets.empty()) return kMissing;
    if (nFunc == kRenameFile) {
        if (files.size() != 1) return kFailed;
        std::string to = targets[0];
        // A bare new name stays in the file's folder.
        if (folderEnd(to) == 0) to = files[0].substr(0, folderEnd(files[0])) + to;
        if (os::fileExists(to) || os::folderExists(to)) return kExists;
        return os::renameFile(files[0], to) ? kDone : kFailed;
    }

    const bool eachItsOwn = (nFlags & kEachToItsOwnTarget) && targets.size() == files.size();
    if (!eachItsOwn && files.size() > 1 && !os::folderExists(targets[0]) && !os::makeDir(targets[0])) return kFailed;
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string to = eachItsOwn ? targets[i] : targets[0];
        if (os::folderExists(to)) to += (to.back() == '\\' || to.back() == '/' ? "" : "\\") + baseName(files[i]);
        const bool ok = nFunc == kCopyFiles ? os::copyFile(files[i], to) : moveFile(files[i], to);
        if (!ok) result = kFailed;
    }
    return result;
}
