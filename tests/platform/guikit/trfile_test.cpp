// The text-file report device: its page in memory and the file it writes.
#include "platform/guikit/trfile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "open_files.h"

namespace fs = std::filesystem;
using gui::TRFile;

namespace {

class TextDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("trfile_test_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        file = (dir / "SALIDA.TXT").string();
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string bytes() const
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
    std::string file;
};

std::string blankPage(const std::string& firstLine = "")
{
    std::string out = firstLine + "\r\n";
    for (int i = 1; i < 64; ++i) out += "\r\n";
    return out + "\x0C";
}

}  // namespace

TEST_F(TextDevice, PlacesTextByAlignmentAndWidth)
{
    struct Case { double col; const char* text; double width; int pad; std::string line; };
    for (auto c : {Case{3, "abc", 0, 0, "   abc"}, Case{3, "abc", 0, TRFile::DEFAULT_PAD, "   abc"},
                   Case{5, "abc", 0, 1, "  abc"},              // ends at the column
                   Case{2, "abcdef", 0, 1, "abcdef"},          // never left of column 0
                   Case{6, "abcd", 0, 2, "    abcd"},          // centred on the column
                   Case{2, "ab", 6, 1, "      ab"},            // right-aligned in the width
                   Case{2, "ab", 6, 2, "    ab"},              // centred in the width
                   Case{2, "abcdefgh", 4, 0, "  abcd"},        // cut to the width
                   Case{2, "abcdefgh", 4, 1, "  efgh"},
                   Case{-2, "abcdef", 0, 0, "cdef"},           // the part left of the page is dropped
                   Case{78, "abcdef", 0, 0, std::string(78, ' ') + "abcdef"}}) {
        auto d = TRFile::New(file);
        d->StartPage();
        d->Say(0, c.col, c.text, nullptr, c.width, TRFile::NO_COLOUR, 1, c.pad);
        std::string line = d->page()[0];
        while (!line.empty() && line.back() == ' ') line.pop_back();
        EXPECT_EQ(line, c.line) << c.col << " " << c.text << " " << c.width << " " << c.pad;
        d->End();
    }
}

TEST_F(TextDevice, ConvertsTextsToTheDosCodePageButNotRawBytes)
{
    auto d = TRFile::New(file);
    EXPECT_TRUE(d->hasDC());
    d->StartPage();
    d->Say(0, 0, "COMPA\xD1\xCD" "A \xB3");        // Windows-1252 Ñ Í ³
    d->SayRaw(1, 0, "\xDA\xC4\xB3\xC0");           // box-drawing bytes as they are
    d->End();
    const std::string start = "COMPA\xA5\xD6" "A \xFC\r\n\xDA\xC4\xB3\xC0\r\n\r\n";
    EXPECT_EQ(bytes().substr(0, start.size()), start);
    EXPECT_FALSE(d->hasDC());
}

TEST_F(TextDevice, WritesEachPageOnceWithCondensedPrintForWideLines)
{
    auto d = TRFile::New(file);
    EXPECT_EQ(d->nHorzRes(), 80);
    EXPECT_EQ(d->nVertRes(), 64);
    d->Say(0, 0, "fuera de pagina");   // no page open: dropped
    d->StartPage();
    d->Say(0, 0, "uno");
    d->Say(64, 0, "debajo");            // below the page: dropped
    d->Say(-1, 0, "encima");
    d->StartPage();                     // writes the open page first
    d->Say(0, 80, "x");                 // a line of 81 characters
    d->EndPage();
    d->EndPage();                       // nothing more
    d->setWidth(133);
    EXPECT_EQ(d->nHorzRes(), 133);
    d->StartPage();
    d->Say(0, 0, std::string(80, '-'));
    d->End();                           // writes the open page and closes the file
    d->Say(0, 0, "tarde");
    d->EndPage();
    EXPECT_EQ(bytes(), blankPage("uno") + "\x0F" + blankPage(std::string(80, ' ') + "x") +
                           blankPage(std::string(80, '-')));
}

TEST_F(TextDevice, AFileThatCannotBeCreatedGivesNoContext)
{
    auto d = TRFile::New((dir / "no" / "existe.txt").string());
    EXPECT_FALSE(d->hasDC());
    d->StartPage();
    d->Say(0, 0, "x");
    d->End();
    EXPECT_FALSE(fs::exists(dir / "no"));
}

TEST_F(TextDevice, AnExistingFileIsEmptiedWhenTheDeviceIsMade)
{
    std::ofstream(file) << "contenido anterior";
    auto d = TRFile::New(file);
    EXPECT_EQ(bytes(), "");
    double r = 2.54, c = 5.08;
    EXPECT_EQ(d->Cmtr2Pix(r, c), (std::pair<double, double>{1, 2}));   // one unit per inch
    d->End();
}

TEST_F(TextDevice, CompleteOnlyOnceEveryPageReachedTheClosedFile)
{
    auto whole = TRFile::New(file);
    whole->StartPage();
    whole->Say(0, 0, "x");
    EXPECT_FALSE(whole->complete()) << "still open";
    whole->End();
    EXPECT_TRUE(whole->complete());

    // A device that refuses the pages: the file is closed, but not whole.
    auto full = TRFile::New("/dev/full");
    ASSERT_TRUE(full->hasDC());
    full->StartPage();
    full->Say(0, 0, "x");
    full->End();
    EXPECT_FALSE(full->complete());

    auto none = TRFile::New((dir / "no" / "existe.txt").string());
    none->End();
    EXPECT_FALSE(none->complete());
}

TEST_F(TextDevice, PagesBeyondOneWriteReachTheFileWholeAndInOrderAlsoWithoutAnEnd)
{
    // Enough pages for several of the device's writes, each page told apart.
    const int pages = int(3 * TRFile::WRITE_BYTES / (64 * 120)) + 1;
    std::string expected;
    {
        auto d = TRFile::New(file);
        d->setWidth(120);
        for (int p = 0; p < pages; ++p) {
            d->StartPage();
            std::string page = "\x0F";
            for (int l = 0; l < 64; ++l) {
                const std::string line = std::to_string(p) + "/" + std::to_string(l) + std::string(110, '.');
                d->Say(l, 0, line);
                page += line + "\r\n";
            }
            expected += page + "\x0C";
            d->EndPage();
        }
        EXPECT_LT(bytes().size(), expected.size()) << "the last pages are still gathered";
    }   // dropped without End: what it gathered is written all the same
    EXPECT_EQ(bytes(), expected);
}

TEST_F(TextDevice, TheFileIsOpenOnlyWhileTheDeviceWrites)
{
    auto ended = TRFile::New(file);
    EXPECT_EQ(testfiles::descriptorsOn(file), 1);
    ended->StartPage();
    ended->Say(0, 0, "x");
    ended->End();
    EXPECT_EQ(testfiles::descriptorsOn(file), 0);

    // Dropped without being ended: its pages still reach the file, which is closed.
    auto dropped = TRFile::New(file);
    dropped->StartPage();
    dropped->Say(0, 0, "y");
    dropped->EndPage();
    EXPECT_EQ(testfiles::descriptorsOn(file), 1);
    dropped.reset();
    EXPECT_EQ(testfiles::descriptorsOn(file), 0);
    EXPECT_EQ(bytes(), blankPage("y"));

    // A device whose file refuses the pages closes it all the same.
    auto full = TRFile::New("/dev/full");
    full->StartPage();
    full->EndPage();
    EXPECT_EQ(testfiles::descriptorsOn("/dev/full"), 1);
    full->End();
    EXPECT_EQ(testfiles::descriptorsOn("/dev/full"), 0);
}
