// Pictures of pages for the printing tests: reading them (PNG, or the PGM
// that pdftoppm writes), the box that holds their ink, and how far two of
// them differ in grey.
#pragma once

#include <QImage>
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>

namespace pagetest {

struct InkBox {
    int left = -1, top = -1, right = -1, bottom = -1;   // -1: no ink
    bool operator==(const InkBox&) const = default;
};

inline QImage load(const std::string& file)
{
    QImageReader::setAllocationLimit(1024);   // megabytes: a 600-dpi page is larger than Qt's default
    return QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_Grayscale8);
}

// The pixels darker than the threshold, inside the rectangle (the whole image by default).
inline InkBox inkBox(const QImage& grey, int threshold = 128, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1)
{
    InkBox b;
    if (x1 < 0) x1 = grey.width();
    if (y1 < 0) y1 = grey.height();
    for (int y = std::max(0, y0); y < std::min(y1, grey.height()); ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = std::max(0, x0); x < std::min(x1, grey.width()); ++x) {
            if (line[x] >= threshold) continue;
            if (b.left < 0 || x < b.left) b.left = x;
            if (x > b.right) b.right = x;
            if (b.top < 0) b.top = y;
            b.bottom = y;
        }
    }
    return b;
}

// The largest difference of grey between two pictures of one size (256 when
// the sizes differ), each pixel compared with the closest grey among the
// other picture's pixels around it (shift pixels each way): two rasterisers
// may place a glyph's edge a fraction of a pixel apart, one of them snapping
// it to the next whole pixel.
inline int maxGreyDiff(const QImage& a, const QImage& b, int shift = 0)
{
    if (a.size() != b.size()) return 256;
    auto oneWay = [shift](const QImage& p, const QImage& q) {
        int worst = 0;
        for (int y = 0; y < p.height(); ++y) {
            const uchar* lp = p.constScanLine(y);
            for (int x = 0; x < p.width(); ++x) {
                int best = 256;
                for (int yy = std::max(0, y - shift); yy <= std::min(q.height() - 1, y + shift) && best; ++yy) {
                    const uchar* lq = q.constScanLine(yy);
                    for (int xx = std::max(0, x - shift); xx <= std::min(q.width() - 1, x + shift); ++xx)
                        best = std::min(best, std::abs(int(lp[x]) - int(lq[xx])));
                }
                worst = std::max(worst, best);
            }
        }
        return worst;
    };
    return std::max(oneWay(a, b), oneWay(b, a));
}

inline std::ostream& operator<<(std::ostream& o, const InkBox& b)
{
    return o << "[" << b.left << "," << b.top << " - " << b.right << "," << b.bottom << "]";
}

}  // namespace pagetest
