// Fuzz target for the page-file reader and player. Built by
// scripts/fuzz-pagefile.sh with clang's libFuzzer; not part of the CMake build.
//
// Two modes (TV_FUZZ_MODE). "reader" (the default): each input is read as a
// page file; what the reader accepts must encode back to the same bytes and
// is played on a small image. "player": each input becomes a picture's
// records behind a picture header with the right checksum, in a page file
// this program writes (right length, CRC-32 and seal), and is played: the
// bodies only the program's own recorder could make.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QByteArrayView>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/guikit/pagefile.h"
#include "platform/guikit/printing_p.h"

// The two kit helpers the page files use, without the rest of the kit.
namespace gui::detail {
void ensureApp() {}
QString pathQ(const std::string& hostPath) { return QString::fromStdString(hostPath); }
}  // namespace gui::detail

namespace {

void play(const gui::PageFile& page)
{
    QImage image(85, 110, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    gui::detail::playPage(painter, QRectF(0, 0, 85, 110), page);
}

void check(bool ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "invariant broken: %s\n", what);
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "pagefile_fuzz";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool playerMode = [] {
        const char* m = getenv("TV_FUZZ_MODE");
        return m && std::string(m) == "player";
    }();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!playerMode) {
        if (auto page = gui::decodePageFile(bytes)) {
            check(gui::encodePageFile(*page) == bytes, "accepted bytes encode back to themselves");
            play(*page);
        }
        return 0;
    }
    gui::PageFile wrapped;
    wrapped.header = {21590, 27940, 300, 300, 2450, 3200, 50, 50, 96, 96, "fuzz"};
    const quint16 sum = qChecksum(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    wrapped.body = std::string("QPIC") + char(sum >> 8) + char(sum & 0xFF) + bytes;
    const auto page = gui::decodePageFile(gui::encodePageFile(wrapped));
    check(bool(page), "a page file this program wrote is accepted");
    play(*page);
    return 0;
}
