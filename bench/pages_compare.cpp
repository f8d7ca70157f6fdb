// Two folders of page files played at their printers' resolution and
// compared pixel by pixel, page by page in the order of their page numbers
// (the last five digits of a page file's name).
//   bench_pages_compare <folder> <folder>
// prints one line a page, "<page> <pixels that differ>" (-1: a page that
// does not play, or pages of two sizes), and exits 1 when the folders hold
// different numbers of pages or any page differs. Qt draws a glyph the
// first time a shade differently from the times after (its glyph cache):
// the first page is played once before the plays compared.
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/guikit/pagefile.h"
#include "platform/guikit/guikit_p.h"
#include "platform/guikit/printing_p.h"

namespace {

std::vector<std::string> pageFiles(const std::string& folder)
{
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().extension() == ".emf") files.push_back(e.path().string());
    auto number = [](const std::string& f) { return f.substr(f.size() - 9, 5); };
    std::sort(files.begin(), files.end(), [&](const auto& a, const auto& b) { return number(a) < number(b); });
    return files;
}

// A page file's head and body read as they lie. A page file carries the
// seal of the process that wrote it, which no other process accepts: these
// are the benchmark's own files, taken on trust.
std::optional<gui::PageFile> readPage(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + std::size_t(i)]);
        return v;
    };
    constexpr std::size_t fields = 10, head = 8 + 2 + 4 * fields;
    if (bytes.size() < head + 2 || bytes.compare(0, 6, "TVPAGE") != 0) return std::nullopt;
    gui::PageFile page;
    gui::PageFileHeader& h = page.header;
    int* field[fields] = {&h.frameWidth,      &h.frameHeight, &h.dpiX,    &h.dpiY,          &h.printableWidth,
                          &h.printableHeight, &h.offsetX,     &h.offsetY, &h.recordingDpiX, &h.recordingDpiY};
    for (std::size_t i = 0; i < fields; ++i) *field[i] = int(u32(10 + 4 * i));
    const std::size_t doc = static_cast<unsigned char>(bytes[head]) | static_cast<unsigned char>(bytes[head + 1]) << 8;
    const std::size_t body = head + 2 + doc + 16;
    if (bytes.size() < body) return std::nullopt;
    page.body = bytes.substr(body);
    return page;
}

QImage played(const std::string& file)
{
    const auto page = readPage(file);
    if (!page) {
        std::fprintf(stderr, "%s: no page file\n", file.c_str());
        return {};
    }
    QImage image(int(page->paperWidthPixels()), int(page->paperHeightPixels()), QImage::Format_RGB32);
    image.fill(Qt::white);
    const int dpm = int(page->header.dpiX / 25.4 * 1000 + 0.5);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    QPainter p(&image);
    if (!gui::detail::playPage(p, QRectF(0, 0, image.width(), image.height()), *page)) {
        std::fprintf(stderr, "%s: does not play\n", file.c_str());
        return {};
    }
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    gui::detail::ensureApp();   // the kit's application: its faces stand in for the pages' fonts
    const auto a = pageFiles(argv[1]), b = pageFiles(argv[2]);
    int status = a.size() == b.size() && !a.empty() ? 0 : 1;
    if (!a.empty()) played(a.front());
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        const QImage x = played(a[i]), y = played(b[i]);
        long long differ = 0;
        if (x.isNull() || x.size() != y.size()) {
            differ = -1;
        } else {
            for (int row = 0; row < x.height(); ++row) {
                const QRgb *p = reinterpret_cast<const QRgb*>(x.constScanLine(row)),
                           *q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
                for (int col = 0; col < x.width(); ++col) differ += p[col] != q[col];
            }
        }
        if (differ != 0) status = 1;
        std::printf("%zu %lld\n", i + 1, differ);
    }
    return status;
}
