#include "platform/guikit/images.h"

#include <qrencode.h>

#include <QImage>

#include "platform/guikit/guikit_p.h"

namespace gui {

namespace {

PictureP pictureOf(QImage image)
{
    auto p = std::make_shared<TPicture>();
    p->impl = std::make_shared<TPicture::Impl>();
    p->impl->image = std::move(image);
    return p;
}

}  // namespace

PictureP BarcodeBmp(const std::string& kind, const std::string& text, int width, int height)
{
    if (kind != "QR-CODE" || width <= 0 || height <= 0) return nullptr;
    QRcode* code = QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M);
    if (!code) return nullptr;
    const int n = code->width;
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        uchar* line = image.scanLine(y);
        const int my = int(long(y) * n / height);
        for (int x = 0; x < width; ++x) {
            const int mx = int(long(x) * n / width);
            const uchar v = (code->data[my * n + mx] & 1) ? 0 : 255;   // bit 0: a dark module
            line[3 * x] = line[3 * x + 1] = line[3 * x + 2] = v;
        }
    }
    QRcode_free(code);
    return pictureOf(std::move(image));
}

int PictureDepth(const TPicture& picture)
{
    if (!picture.valid()) return 0;
    return picture.impl->image.hasAlphaChannel() ? 32 : 24;
}

PictureP PictureWithAlpha(const TPicture& picture)
{
    if (!picture.valid()) return pictureOf(QImage());
    return pictureOf(picture.impl->image.convertToFormat(QImage::Format_ARGB32));
}

bool SaveImage(const TPicture& picture, const std::string& hostPath)
{
    if (!picture.valid()) return false;
    return picture.impl->image.save(QString::fromStdString(hostPath));
}

}  // namespace gui
