// The shell's file operation on the drive's files: copy, move, delete and
// rename, with masks, lists and their failures.
#include "reports/repo_fileop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "fixture.h"

namespace fs = std::filesystem;
using reports::kCopyFiles;
using reports::kDeleteFiles;
using reports::kEachToItsOwnTarget;
using reports::kMoveFiles;
using reports::kRenameFile;
using rt::Value;

namespace {

// Each case starts from Temporal holding A.TXT, B.TXT and C.DAT, each file's text being its own
// name, so a copy's text shows which file it came from.
class FileOp : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_drive::strictRunTime();
        for (const char* f : {"A.TXT", "B.TXT", "C.DAT"}) put("Temporal/" + std::string(f), f);
    }
    // rel is taken under the drive's TARVELON folder.
    void put(const std::string& rel, const std::string& text) { std::ofstream(drive.tarvelon() / rel) << text; }
    // The files under TARVELON's folders Temporal, Sis and Copias as "folder/NAME=text".
    std::set<std::string> files() const
    {
        std::set<std::string> out;
        for (const char* d : {"Temporal", "Sis", "Copias"}) {
            // A missing folder adds nothing, so Copias appears only when an operation has made it.
            if (!fs::exists(drive.tarvelon() / d)) continue;
            for (const auto& e : fs::directory_iterator(drive.tarvelon() / d)) {
                std::ifstream in(e.path());
                std::stringstream s;
                s << in.rdbuf();
                // For example "Sis/A.TXT=A.TXT" for a copy of A.TXT in Sis.
                out.insert(std::string(d) + "/" + e.path().filename().string() + "=" + s.str());
            }
        }
        return out;
    }
    testing_drive::Drive drive;
};

// Sources and targets are given in backslash form; T + "A.TXT" names Temporal/A.TXT under the
// drive.
const std::string T = "\\TARVELON\\TEMPORAL\\";

}  // namespace

TEST_F(FileOp, CopiesMovesDeletesAndRenames)
{
    using Files = std::set<std::string>;
    const Files start{"Temporal/A.TXT=A.TXT", "Temporal/B.TXT=B.TXT", "Temporal/C.DAT=C.DAT"};
    // result is the value REPO_FILEOP must return and after the files it must leave; start stands
    // for cases where nothing may change.
    struct Case { const char* what; int op; std::string from, to; int flags; int result; Files after; };
    // Several names go in one string separated by '\0'; with kEachToItsOwnTarget the n-th source
    // goes to the n-th target. The lower-case mask *.txt still finds A.TXT and B.TXT but not
    // C.DAT.
    const Case cases[] = {
        {"copy into a folder", kCopyFiles, T + "A.TXT", "\\TARVELON\\SIS", 0, 0,
         {"Temporal/A.TXT=A.TXT", "Temporal/B.TXT=B.TXT", "Temporal/C.DAT=C.DAT", "Sis/A.TXT=A.TXT"}},
        {"copy a mask into a new folder", kCopyFiles, T + "*.txt", "\\TARVELON\\Copias", 0, 0,
         {"Temporal/A.TXT=A.TXT", "Temporal/B.TXT=B.TXT", "Temporal/C.DAT=C.DAT", "Copias/A.TXT=A.TXT",
          "Copias/B.TXT=B.TXT"}},
        {"copy each to its own name", kCopyFiles, T + "A.TXT" + '\0' + T + "C.DAT", T + "X.TXT" + '\0' + T + "Y.DAT",
         kEachToItsOwnTarget, 0,
         {"Temporal/A.TXT=A.TXT", "Temporal/B.TXT=B.TXT", "Temporal/C.DAT=C.DAT", "Temporal/X.TXT=A.TXT",
          "Temporal/Y.DAT=C.DAT"}},
        {"move to a name", kMoveFiles, T + "B.TXT", "\\TARVELON\\SIS\\OTRO.TXT", 0, 0,
         {"Temporal/A.TXT=A.TXT", "Temporal/C.DAT=C.DAT", "Sis/OTRO.TXT=B.TXT"}},
        {"delete a mask", kDeleteFiles, T + "*.TXT", "", 0, 0, {"Temporal/C.DAT=C.DAT"}},
        {"rename in its folder", kRenameFile, T + "C.DAT", "D.DAT", 0, 0,
         {"Temporal/A.TXT=A.TXT", "Temporal/B.TXT=B.TXT", "Temporal/D.DAT=C.DAT"}},
        {"a rename never replaces", kRenameFile, T + "A.TXT", T + "B.TXT", 0, 183, start},
        {"a missing source: nothing done", kCopyFiles, T + "A.TXT" + '\0' + T + "NOHAY.TXT", "\\TARVELON\\SIS", 0, 2,
         start},
        {"a mask that finds nothing", kDeleteFiles, T + "*.XLS", "", 0, 2, start},
        {"another operation", 7, T + "A.TXT", "\\TARVELON\\SIS", 0, 1, start},
    };
    for (const Case& c : cases) {
        // Every case starts over: Copias is removed and not made again, so only an operation can
        // create it.
        for (const char* d : {"Temporal", "Sis", "Copias"}) fs::remove_all(drive.tarvelon() / d);
        fs::create_directories(drive.tarvelon() / "Temporal");
        fs::create_directories(drive.tarvelon() / "Sis");
        for (const char* f : {"A.TXT", "B.TXT", "C.DAT"}) put("Temporal/" + std::string(f), f);
        // The cases run in one test, so c.what names the one that fails.
        EXPECT_EQ(REPO_FILEOP(Value(), c.op, c.from, c.to, c.flags), c.result) << c.what;
        EXPECT_EQ(files(), c.after) << c.what;
    }
}
