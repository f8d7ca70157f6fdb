// The code page against the C library's own converter, the owned
// descriptor against the kernel's table of open files, and the whole reads
// and writes against the standard library's streams.
#include "platform/base/cp1252.h"
#include "platform/base/fd.h"
#include "platform/base/io.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

namespace {

// One byte as the C library converts it, or empty where CP1252 leaves it undefined.
std::string iconvUtf8(unsigned char b)
{
    iconv_t cd = iconv_open("UTF-8", "CP1252");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    char in[1] = {static_cast<char>(b)};
    char out[8];
    char* inp = in;
    char* outp = out;
    std::size_t inLeft = 1, outLeft = sizeof out;
    const std::size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    return r == static_cast<std::size_t>(-1) ? std::string() : std::string(out, sizeof out - outLeft);
}

TEST(Cp1252, EveryByteIsTheCLibrarysCharacterAndComesBack)
{
    for (unsigned b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string utf8 = base::cp1252ToUtf8(byte);
        // An undefined byte stands for the C1 character of its own number.
        const std::string c1 = {char(0xC2), char(b)};
        const std::string defined = iconvUtf8(static_cast<unsigned char>(b));
        EXPECT_EQ(utf8, defined.empty() ? c1 : defined) << "byte " << b;
        EXPECT_EQ(base::utf8ToCp1252(utf8), byte) << "byte " << b;
    }
}

TEST(Cp1252, BrokenOverlongAndForeignSequencesBecomeQuestionMarks)
{
    const struct {
        std::string utf8, cp1252;
    } cases[] = {
        {"\xC3\xB1", "\xF1"},                   // ñ
        {"\xE2\x82\xAC", "\x80"},               // €
        {"\xC1\x81", "?"},                      // "A" spelled in two bytes
        {"\xE0\x81\x81", "?"},                  // and in three
        {"\xC3", "?"},                          // cut short
        {"\xC3" "A", "?A"},                     // a continuation missing
        {"\x80", "?"},                          // a continuation alone
        {"\xE4\xB8\xAD", "?"},                  // a character the code page lacks
        {"\xF0\x9F\x98\x80" "b", "?b"},         // four bytes, none of the code page
    };
    for (const auto& c : cases) EXPECT_EQ(base::utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
}

TEST(Cp1252, UpperCaseOfTheCodePagesLetters)
{
    EXPECT_EQ(base::upper1252("az\xE0\xFE\xF7\x9A\x9C\x9E\xFF\xDF"), "AZ\xC0\xDE\xF7\x8A\x8C\x8E\x9F\xDF");
}

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(Fd, ClosesAtTheEndOfItsScopeAndLeavesErrnoAsItWas)
{
    int fd = -1;
    {
        const base::Fd file("/dev/null", O_RDONLY);
        ASSERT_TRUE(file.ok());
        fd = file.fd();
        EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
        errno = ENOSPC;
    }
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_FALSE(isOpen(fd));

    base::Fd moved;
    {
        base::Fd file("/dev/null", O_RDONLY);
        fd = file.fd();
        moved = std::move(file);
        EXPECT_FALSE(file.ok());
    }
    EXPECT_TRUE(isOpen(fd));
    EXPECT_TRUE(moved.close());
    EXPECT_FALSE(isOpen(fd));

    const int kept = base::Fd("/dev/null", O_RDONLY).release();
    EXPECT_TRUE(isOpen(kept));
    ::close(kept);
    EXPECT_FALSE(base::Fd("/nonexistent/file", O_RDONLY).ok());
}

// Bytes of every value, more than one read's worth.
std::string pattern(std::size_t n)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

std::string tempFile(const char* name) { return ::testing::TempDir() + name; }

std::string streamRead(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Io, WritesAtAPositionLeavingTheFilesOffsetWhereItWas)
{
    const std::string path = tempFile("io_write_at");
    const base::Fd file(path, O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(base::writeAll(file.fd(), "0123456789"));
    ASSERT_EQ(::lseek(file.fd(), 3, SEEK_SET), 3);
    const std::string big = pattern(200000);
    EXPECT_TRUE(base::writeAllAt(file.fd(), "AB", 6));
    EXPECT_TRUE(base::writeAllAt(file.fd(), big, 12));
    EXPECT_TRUE(base::writeAllAt(file.fd(), "", 1));
    EXPECT_EQ(::lseek(file.fd(), 0, SEEK_CUR), 3);
    EXPECT_EQ(streamRead(path), std::string("012345AB89") + std::string(2, '\0') + big);

    const base::Fd readOnly(path, O_RDONLY);
    errno = 0;
    EXPECT_FALSE(base::writeAllAt(readOnly.fd(), "X", 0));
    EXPECT_EQ(errno, EBADF);
    EXPECT_FALSE(base::writeAll(readOnly.fd(), "X"));
    ::unlink(path.c_str());
}

TEST(Io, ReadsWhatIsLeftOfAFileAppendingIt)
{
    const std::string path = tempFile("io_read_all");
    const std::string bytes = pattern(150000);
    std::ofstream(path, std::ios::binary) << bytes;
    const base::Fd file(path, O_RDONLY);
    ASSERT_TRUE(file.ok());
    ASSERT_EQ(::lseek(file.fd(), 10, SEEK_SET), 10);
    std::string out = "had";
    EXPECT_TRUE(base::readAll(file.fd(), out));
    EXPECT_EQ(out, "had" + bytes.substr(10));
    EXPECT_TRUE(base::readAll(file.fd(), out));   // at the end: nothing more
    EXPECT_EQ(out.size(), 3 + bytes.size() - 10);

    const base::Fd folder(::testing::TempDir(), O_RDONLY | O_DIRECTORY);
    std::string none;
    errno = 0;
    EXPECT_FALSE(base::readAll(folder.fd(), none));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_TRUE(none.empty());
    ::unlink(path.c_str());
}

}  // namespace
