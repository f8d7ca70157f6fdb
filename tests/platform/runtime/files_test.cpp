/*
 * Tests whole-file reads and writes, the creation of files under names that must still be free,
 * and host path mapping through an installable resolver. Each test works in its own temporary
 * directory, which TearDown removes along with any resolver.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/runtime/files.h"

namespace {
struct Files : ::testing::Test {
    std::string dir;
    void SetUp() override
    {
        char tmpl[] = "/tmp/rt-files-XXXXXX";
        // mkdtemp fills in the XXXXXX in place, so the template must be a writable buffer.
        dir = mkdtemp(tmpl);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dir);
        rt::setPathResolver(nullptr);
    }
    int entries() const
    {
        int n = 0;
        // Counts every entry in the directory; the tests use it to show that no temporary file was
        // left beside the target.
        for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++n;
        return n;
    }
};
}  // namespace

TEST_F(Files, WholeFileReplacesTheTargetAndLeavesNoTemporary)
{
    const std::string f = dir + "/ajustes.txt";
    ASSERT_TRUE(rt::writeWholeFile(f, "uno"));
    // Embedded zero and 0x1A bytes must survive the round trip, so the content can't be handled as
    // a C string.
    ASSERT_TRUE(rt::writeWholeFile(f, std::string("dos\0\x1A", 5)));
    std::string back;
    ASSERT_TRUE(rt::readWholeFile(f, back));
    EXPECT_EQ(back, std::string("dos\0\x1A", 5));
    EXPECT_EQ(entries(), 1);
}

TEST_F(Files, NewFileTakesOnlyAFreeNameWhetherForcedToTheDiskOrNot)
{
    for (bool toDisk : {true, false}) {
        const std::string f = dir + "/pagina" + std::to_string(toDisk) + ".emf";
        ASSERT_TRUE(rt::writeNewFile(f, std::string("uno\0", 4), toDisk)) << toDisk;
        // Run in both modes, the second write must fail while the first file's bytes stay as they
        // were.
        EXPECT_FALSE(rt::writeNewFile(f, "dos", toDisk)) << toDisk;   // the name is taken: kept as it was
        std::string back;
        ASSERT_TRUE(rt::readWholeFile(f, back));
        EXPECT_EQ(back, std::string("uno\0", 4)) << toDisk;
        // A missing parent folder makes creation fail in both modes.
        EXPECT_FALSE(rt::writeNewFile(dir + "/no/such/folder/x", "x", toDisk)) << toDisk;
    }
    EXPECT_EQ(entries(), 2);   // no temporary left beside them
}

TEST_F(Files, FailuresLeaveTargetUntouched)
{
    std::string back = "kept";
    EXPECT_FALSE(rt::writeWholeFile(dir + "/no/such/folder/x", "x"));
    EXPECT_FALSE(rt::readWholeFile(dir + "/missing", back));
    // Reading a directory fails just as reading a missing file does, and neither call touches the
    // output string.
    EXPECT_FALSE(rt::readWholeFile(dir, back));
    EXPECT_EQ(back, "kept");
    EXPECT_EQ(entries(), 0);
}

TEST_F(Files, HostPathUsesTheInstalledResolver)
{
    // With no resolver installed, the path comes back unchanged.
    EXPECT_EQ(rt::hostPath("\\TARVELON\\X.MEM"), "\\TARVELON\\X.MEM");
    rt::setPathResolver([](const std::string& p) { return "/root" + p; });
    EXPECT_EQ(rt::hostPath("/x"), "/root/x");
}
