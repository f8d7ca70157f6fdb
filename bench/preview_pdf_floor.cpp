// The floor of the preview's PDF benchmark: plain Qt and FreeImage, no
// project library. The same pages as bench_preview_pdf records (lines of
// texts of a 600-dpi letter page), each drawn directly on a white picture of
// an A4 page at 150 pixels per inch (one FreeImage bitmap that Qt paints),
// encoded as JPEG by FreeImage at the PDF's quality and written to one file.
//   bench_preview_pdf_floor <file> <pages> <lines> <columns>
// prints "<microseconds> <bytes written>".
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <FreeImage.h>

#include "text_pages.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 5) return 2;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const int pages = std::atoi(argv[2]), lines = std::atoi(argv[3]), columns = std::atoi(argv[4]);
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) return 1;
    // The page of 8.5 × 11 inches at 600 dpi, stretched over 1240 × 1754 pixels.
    const int width = 1240, height = 1754;
    const double sx = width / 5100.0, sy = height / 6600.0;
    QFont font("Liberation Sans");
    font.setPixelSize(int(benchpages::kTextHeight));
    font.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF metrics(font);
    long long bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    // One 24-bit bitmap for every page, painted through an image over its pixels.
    FIBITMAP* dib = FreeImage_Allocate(width, height, 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
    if (!dib) return 1;
    QImage image(FreeImage_GetBits(dib), width, height, qsizetype(FreeImage_GetPitch(dib)), QImage::Format_BGR888);
    int row = 0;
    for (int page = 1; page <= pages; ++page) {
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(sx, sy);
            p.translate(100, 100);   // the printable area's corner
            p.setFont(font);
            p.setPen(Qt::black);
            benchpages::drawTextPage(p, metrics, lines, columns, row);
        }
        FreeImage_FlipVertical(dib);   // FreeImage's rows go up from the bottom
        FIMEMORY* memory = FreeImage_OpenMemory(nullptr, 0);
        if (!memory || !FreeImage_SaveToMemory(FIF_JPEG, dib, memory, 90)) return 1;
        BYTE* data = nullptr;
        DWORD size = 0;
        FreeImage_AcquireMemory(memory, &data, &size);
        if (std::fwrite(data, 1, size, out) != size) return 1;
        bytes += size;
        FreeImage_CloseMemory(memory);
    }
    FreeImage_Unload(dib);
    if (std::fclose(out) != 0) return 1;
    const auto end = std::chrono::steady_clock::now();
    std::printf("%lld %lld\n", (long long)std::chrono::duration_cast<std::chrono::microseconds>(end - start).count(),
                bytes);
    return 0;
}
