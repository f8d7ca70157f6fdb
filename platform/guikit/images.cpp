/*
 * Turns text into a QR-code picture, reports and converts a picture's bit depth, and writes
 * pictures to files. Every picture made here comes from pictureOf, which gives a new TPicture its
 * own Impl holding the QImage. SaveImage uses the local BMP writer only for a picture with an
 * alpha channel whose name ends in ".bmp"; QImage::save handles every other case. That writer
 * builds the whole file in memory with put16 and put32, then writes it in one call.
 */
#include "platform/guikit/images.h"

#include <qrencode.h>

#include <QFile>
#include <QImage>

#include <cstdint>
#include <string>

#include "platform/guikit/guikit_p.h"

namespace gui {

namespace {

// Each picture gets a newly made Impl, so the returned picture never points at another picture's
// Impl.
PictureP pictureOf(QImage image)
{
    auto p = std::make_shared<TPicture>();
    Kit::impl(*p) = std::make_shared<Kit::Impl<TPicture>>();
    Kit::impl(*p)->image = std::move(image);
    return p;
}

// Appends v's low 16 bits, least significant byte first, as BMP fields are stored: 0x1234 gives
// 0x34 then 0x12.
void put16(std::string& b, unsigned v)
{
    b += char(v & 0xFF);
    b += char((v >> 8) & 0xFF);
}

void put32(std::string& b, std::uint32_t v)
{
    // Low half first keeps 32-bit fields little-endian: 54 becomes the bytes 36 00 00 00 in hex.
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A 32-bit BMP (blue, green, red, alpha per pixel, bottom-up), as a bitmap
// with an alpha channel is saved: Qt's own writer drops the alpha.
bool saveBmp32(const QImage& source, const std::string& hostPath)
{
    // After the conversion each scan line is an array of QRgb, which the reinterpret_cast below
    // relies on.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const std::uint32_t w = std::uint32_t(image.width()), h = std::uint32_t(image.height());
    // Four bytes a pixel and no row padding, since a 32-bit row always fills whole 4-byte units:
    // 100 x 50 gives 20000 bytes and a file of 20054.
    const std::uint32_t pixels = w * h * 4;
    std::string b;
    b.reserve(54 + pixels);
    // The 14-byte file header: signature, file size, a reserved field and the offset of the pixels
    // (14 + 40 = 54).
    b += "BM";
    put32(b, 54 + pixels);
    put32(b, 0);
    put32(b, 54);
    // The 40-byte info header: its own size, width, a positive height (rows stored bottom-up), one
    // plane and 32 bits a pixel.
    put32(b, 40);
    put32(b, w);
    put32(b, h);
    put16(b, 1);
    put16(b, 32);
    put32(b, 0);   // BI_RGB
    put32(b, pixels);
    put32(b, 2835);   // 72 dots per inch
    put32(b, 2835);
    put32(b, 0);
    put32(b, 0);
    // The last scan line goes first, as a positive height requires.
    for (int y = int(h) - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (std::uint32_t x = 0; x < w; ++x) {
            b += char(qBlue(line[x]));
            b += char(qGreen(line[x]));
            b += char(qRed(line[x]));
            b += char(qAlpha(line[x]));
        }
    }
    QFile f(QString::fromStdString(hostPath));
    // True only when the file opens and every byte is written and flushed.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(b.data(), qint64(b.size())) == qint64(b.size()) &&
           f.flush();
}

}  // namespace

PictureP BarcodeBmp(const std::string& kind, const std::string& text, int width, int height)
{
    // Only "QR-CODE" is made, and a size that is not positive gives null before any encoding.
    if (kind != "QR-CODE" || width <= 0 || height <= 0) return nullptr;
    // Version 0 lets the library choose the smallest symbol that holds the text.
    QRcode* code = QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M);
    if (!code) return nullptr;
    const int n = code->width;
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        uchar* line = image.scanLine(y);
        // Each pixel takes the module below it, rounding down: with n = 21 and height 210, y = 209
        // gives 209 * 21 / 210 = 20, the last module row; long keeps y * n from overflowing at
        // large sizes.
        const int my = int(long(y) * n / height);
        for (int x = 0; x < width; ++x) {
            const int mx = int(long(x) * n / width);
            const uchar v = (code->data[my * n + mx] & 1) ? 0 : 255;   // bit 0: a dark module
            // One grey value goes into all three RGB888 bytes.
            line[3 * x] = line[3 * x + 1] = line[3 * x + 2] = v;
        }
    }
    QRcode_free(code);
    return pictureOf(std::move(image));
}

int PictureDepth(const TPicture& picture)
{
    if (!picture.valid()) return 0;
    // The depth follows the image's format, not whether any pixel is actually transparent.
    return Kit::impl(picture)->image.hasAlphaChannel() ? 32 : 24;
}

PictureP PictureWithAlpha(const TPicture& picture)
{
    // An invalid picture still yields a picture object, wrapping a null image, never nullptr.
    if (!picture.valid()) return pictureOf(QImage());
    return pictureOf(Kit::impl(picture)->image.convertToFormat(QImage::Format_ARGB32));
}

bool SaveImage(const TPicture& picture, const std::string& hostPath)
{
    if (!picture.valid()) return false;
    const QString name = QString::fromStdString(hostPath);
    // The extension test ignores case, so ".BMP" also takes this path; other names leave the
    // format to QImage::save, which picks it from the suffix.
    if (Kit::impl(picture)->image.hasAlphaChannel() && name.endsWith(".bmp", Qt::CaseInsensitive))
        return saveBmp32(Kit::impl(picture)->image, hostPath);
    return Kit::impl(picture)->image.save(name);
}

}  // namespace gui
