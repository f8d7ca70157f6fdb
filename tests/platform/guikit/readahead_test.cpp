// Pictures read ahead: a later Load takes the reading, and never a stale one.
#include "platform/guikit/guikit.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bmp_file.h"

// Fontconfig keeps a few bytes of its cache for good when the first font is
// matched; the leak checker of the sanitizer build is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace fs = std::filesystem;
using namespace gui;

namespace {

// A 24-bit BMP of one grey.
void writeBmp(const std::string& path, int w, int h) { testbmp::writeBmp(path, w, h, 0x404040); }

// Gives a file another modification time, as a later write would.
void touchLater(const std::string& path, int seconds)
{
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec += seconds;
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class ReadAhead : public ::testing::Test {
protected:
    void SetUp() override
    {
        init();
        dir = fs::temp_directory_path() / ("readahead_test_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string file(const std::string& name) const { return (dir / name).string(); }
    fs::path dir;
};

}  // namespace

TEST_F(ReadAhead, ALoadTakesThePictureReadAhead)
{
    const std::string bmp = file("TARVELON.BMP");
    writeBmp(bmp, 12, 7);
    TPicture::ReadAhead(bmp);
    TPicture::ReadAhead(bmp);   // already under way: nothing more
    auto p = TPicture::Load(bmp);
    ASSERT_TRUE(p->valid());
    EXPECT_EQ(p->width(), 12);
    EXPECT_EQ(p->height(), 7);
    // The reading is taken once; a second load reads the file itself.
    auto again = TPicture::Load(bmp);
    ASSERT_TRUE(again->valid());
    EXPECT_EQ(again->width(), 12);
}

TEST_F(ReadAhead, AFileChangedSinceIsReadAgain)
{
    const std::string bmp = file("CAMBIA.BMP");
    writeBmp(bmp, 5, 5);
    TPicture::ReadAhead(bmp);
    writeBmp(bmp, 9, 3);
    touchLater(bmp, 10);
    auto p = TPicture::Load(bmp);
    ASSERT_TRUE(p->valid());
    EXPECT_EQ(p->width(), 9);
    EXPECT_EQ(p->height(), 3);
}

TEST_F(ReadAhead, AFileMissingWhenReadAheadIsLookedForAgain)
{
    const std::string bmp = file("LUEGO.BMP");
    TPicture::ReadAhead(bmp);
    EXPECT_FALSE(TPicture::Load(bmp)->valid());
    TPicture::ReadAhead(bmp);
    writeBmp(bmp, 4, 2);
    auto p = TPicture::Load(bmp);
    ASSERT_TRUE(p->valid());
    EXPECT_EQ(p->width(), 4);
}

TEST_F(ReadAhead, OtherFilesAreReadAsEver)
{
    const std::string a = file("A.BMP"), b = file("B.BMP");
    writeBmp(a, 3, 3);
    writeBmp(b, 6, 2);
    TPicture::ReadAhead(a);
    auto pb = TPicture::Load(b);
    ASSERT_TRUE(pb->valid());
    EXPECT_EQ(pb->width(), 6);
    EXPECT_FALSE(TPicture::Load(file("NADA.BMP"))->valid());
    EXPECT_EQ(TPicture::Load(a)->width(), 3);
}
