// Page files: the header and body written and read back, what the reader
// refuses, a writer that never overwrites and never leaves half a file, and a
// player that puts recorded pixels where they were drawn.
#include "fake_printers.h"
#include "platform/guikit/pagefile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include <sys/resource.h>
#include <zlib.h>

#include "page_images.h"
#include "platform/guikit/devicecontext.h"
#include "platform/os/printers.h"
#include "platform/runtime/files.h"

namespace fs = std::filesystem;

namespace {

// A fresh directory from mkdtemp, removed with all it holds when the object goes; names() sorts
// the entries so tests can compare them with a sorted list whatever order the directory gives.
struct TempDir {
    fs::path path;
    TempDir()
    {
        char t[] = "/tmp/tv-page-XXXXXX";
        path = ::mkdtemp(t);
    }
    ~TempDir() { fs::remove_all(path); }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(path)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// The header fields go in the order the header test reads them back. The frame is 21590 × 27940,
// which at 600 dpi the reader turns into 5100 × 6600 paper pixels. The body starts with "QPIC",
// which the "no picture" case shows the reader requires.
gui::PageFile samplePage(std::string body = "QPIC and the rest of a picture")
{
    gui::PageFile p;
    p.header = {21590, 27940, 600, 600, 4900, 6400, 100, 100, 96, 96, "Listado de empresas \xD1"};
    p.body = std::move(body);
    return p;
}

// A fake 600-dpi letter printer, its page 5100 × 6600 pixels, 100 pixels off each edge.
gui::PrinterDCP fakePrinter(const TempDir& dir)
{
    ::setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
    // Both the fake printer's name and its folder belong to this test's directory, so the test
    // removes the fake printers when it ends.
    os::installFakePrinter({.name = "Fake600", .folder = dir.path.string()});
    return gui::PrinterDC::ForPrinter("Fake600");
}

}  // namespace

TEST(PageFile, HeaderAndBodyComeBackAsWritten)
{
    const gui::PageFile page = samplePage();
    const auto back = gui::decodePageFile(gui::encodePageFile(page));
    ASSERT_TRUE(back);
    const auto& h = back->header;
    EXPECT_EQ(std::vector<int>({h.frameWidth, h.frameHeight, h.dpiX, h.dpiY, h.printableWidth, h.printableHeight,
                                h.offsetX, h.offsetY, h.recordingDpiX, h.recordingDpiY}),
              std::vector<int>({21590, 27940, 600, 600, 4900, 6400, 100, 100, 96, 96}));
    EXPECT_EQ(h.document, page.header.document);
    EXPECT_EQ(back->body, page.body);
    // The worked sizes are 21590 / 2540 × 600 = 5100 and 27940 / 2540 × 600 = 6600.
    EXPECT_NEAR(back->paperWidthPixels(), 5100, 0.01);
    EXPECT_NEAR(back->paperHeightPixels(), 6600, 0.01);
}

TEST(PageFile, ReaderRefusesAnythingButAWholeIntactFile)
{
    const std::string good = gui::encodePageFile(samplePage());
    // The body is the file's tail, so it starts at the file size minus the body length.
    const std::size_t bodyAt = good.size() - samplePage().body.size();
    auto with = [&](std::size_t at, char c) {
        std::string s = good;
        s[at] = c;
        return s;
    };
    gui::PageFile zeroDpi = samplePage();
    zeroDpi.header.dpiX = 0;
    gui::PageFile notPicture = samplePage("QPIX is no picture");
    // A body changed with its CRC-32 made right again: the seal still tells.
    std::string crafted = with(bodyAt + 5, '!');
    const std::string body = crafted.substr(bodyAt);
    // The CRC is recomputed over the changed body with zlib, starting from zlib's initial value.
    const auto crc = std::uint32_t(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
    // Writes the CRC low byte first into the four bytes starting 16 before the body, where the
    // "crc changed" case flips a bit. The seal just before the body is left as it was, so only the
    // seal can give the change away.
    for (int i = 0; i < 4; ++i) crafted[bodyAt - 16 + i] = char((crc >> (8 * i)) & 0xFF);
    struct Case { const char* what; std::string bytes; };
    const Case cases[] = {
        {"empty", ""},
        {"magic", with(0, 'X')},
        {"version", with(8, 2)},
        {"cut in the header", good.substr(0, 30)},
        {"cut in the body", good.substr(0, good.size() - 1)},
        {"a byte more", good + "x"},
        {"body changed", with(bodyAt + 5, '!')},
        {"crc changed", with(bodyAt - 16, char(good[bodyAt - 16] ^ 1))},
        {"seal changed", with(bodyAt - 1, char(good[bodyAt - 1] ^ 1))},
        {"body and crc made to agree", crafted},
        {"no density", gui::encodePageFile(zeroDpi)},
        {"no picture", gui::encodePageFile(notPicture)},
    };
    // The untouched file must decode first, so each refusal below comes from its own change alone.
    ASSERT_TRUE(gui::decodePageFile(good));
    for (const auto& c : cases) EXPECT_FALSE(gui::decodePageFile(c.bytes)) << c.what;
}

TEST(PageFile, WriterTakesOnlyANewNameAndLeavesNothingElse)
{
    TempDir dir;
    const std::string file = (dir.path / "tmp100000001.emf").string();
    ASSERT_TRUE(gui::writePageFile(file, samplePage()));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"tmp100000001.emf"});
    const auto read = gui::readPageFile(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->body, samplePage().body);
    // A name that exists is never written over.
    ASSERT_TRUE(rt::writeWholeFile((dir.path / "planted.emf").string(), "mine"));
    // A name that already exists makes the write fail. The listing below shows it left no
    // temporary file beside the planted one.
    EXPECT_FALSE(gui::writePageFile((dir.path / "planted.emf").string(), samplePage()));
    std::string planted;
    ASSERT_TRUE(rt::readWholeFile((dir.path / "planted.emf").string(), planted));
    EXPECT_EQ(planted, "mine");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"planted.emf", "tmp100000001.emf"}));
    // The planted bytes have no valid header, so reading them fails, just as reading a missing
    // file does.
    EXPECT_FALSE(gui::readPageFile((dir.path / "planted.emf").string()));
    EXPECT_FALSE(gui::readPageFile((dir.path / "missing.emf").string()));
}

TEST(PageFile, AWriteThatFailsEvenForRootLeavesNoFile)
{
    TempDir dir;
    // A file-size limit stops every write, whoever writes; the signal it
    // sends is ignored so that the write fails instead.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // A 4096-byte body cannot fit under the 64-byte limit, so the write must fail partway. The old
    // limit is put back on the next line, before any check can end the test.
    const bool ok = gui::writePageFile((dir.path / "tmp200000001.emf").string(), samplePage(std::string(4096, 'Q')));
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(ok);
    // Neither the target name nor any partly written file may remain.
    EXPECT_TRUE(dir.names().empty());
}

TEST(PageFile, PlayerPutsRecordedPixelsWhereTheyWereDrawn)
{
    TempDir dir;
    auto printer = fakePrinter(dir);
    ASSERT_TRUE(printer);
    auto rec = gui::PageRecorder::New(printer);
    ASSERT_TRUE(rec->drawing());
    // A vertical line at x 100 and a filled square, in printable-area pixels.
    rec->MoveTo(100, 200);
    rec->LineTo(100, 1200);
    // The rectangle is taken as top 2000, left 3000, bottom 2400, right 3400, as the checks below
    // show. Its ink spans x 3100–3499 and y 2100–2499 on the paper, with right and bottom
    // excluded.
    rec->FillRect({2000, 3000, 2400, 3400}, 0);
    gui::PageFile page;
    page.body = rec->Finish();
    // The header has the same geometry as the sample, with the recording density taken from the
    // recorder.
    page.header = {21590, 27940, 600, 600, 4900, 6400, 100, 100, int(rec->recordingDpiX()), int(rec->recordingDpiY()),
                   "Doc"};
    ASSERT_TRUE(gui::decodePageFile(gui::encodePageFile(page)));
    struct Case { int width, height; double dpi, k; };
    // Here k is image pixels per paper pixel. For example, 2550 / 5100 = 0.5, and 1275 / 5100 =
    // 0.25 even at 600 dpi.
    for (auto c : {Case{5100, 6600, 600, 1}, Case{2550, 3300, 300, 0.5}, Case{1275, 1650, 600, 0.25}}) {
        const std::string png = (dir.path / "page.png").string();
        ASSERT_TRUE(gui::playPageToPng(page, c.width, c.height, c.dpi, png));
        const QImage img = pagetest::load(png);
        // The paper's pixel (x + 100, y + 100), scaled to the image.
        const auto line = pagetest::inkBox(img, 128, 0, 0, int(1000 * c.k), int(1500 * c.k));
        // With k = 0.5, the line drawn at x 100 from y 200 to 1200 lands at left 100, top 150 and
        // bottom 650.
        EXPECT_NEAR(line.left, 200 * c.k, 1) << c.width;
        EXPECT_NEAR(line.top, 300 * c.k, 1) << c.width;
        EXPECT_NEAR(line.bottom, 1300 * c.k, 1.5) << c.width;
        const auto square = pagetest::inkBox(img, 128, int(2500 * c.k), int(1500 * c.k));
        EXPECT_NEAR(square.left, 3100 * c.k, 1) << c.width;
        EXPECT_NEAR(square.top, 2100 * c.k, 1) << c.width;
        EXPECT_NEAR(square.right, 3500 * c.k - 1, 1) << c.width;
        EXPECT_NEAR(square.bottom, 2500 * c.k - 1, 1) << c.width;
    }
    // The fake printer is removed so that later tests do not find it.
    os::removeFakePrinters();
}
