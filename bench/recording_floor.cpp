// The floor of the page-recording and report benchmarks: plain Qt, no
// project library. The drawing a report's pages make, recorded into one
// QPicture per page and saved to a folder.
//   bench_recording_floor <folder> <pages> <lines> <columns>
//     pages of lines of texts in one font, left and right aligned;
//     prints the microseconds from the first page to the last page saved.
//   bench_recording_floor report <folder> <rows>
//     the report engine benchmark's listing: its title row, rules, column
//     titles and 8 columns of rows, paged as the engine pages it on a
//     600-dpi letter page turned to landscape; prints "<microseconds> <pages>".
#include <QGuiApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QPicture>

#include "text_pages.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int linesOfTexts(const QString& folder, int pages, int lines, int columns)
{
    QFont font("Liberation Sans");
    font.setPixelSize(int(benchpages::kTextHeight));
    const QFontMetricsF metrics(font);
    const auto start = std::chrono::steady_clock::now();
    int row = 0;
    for (int page = 1; page <= pages; ++page) {
        QPicture picture;
        QPainter p(&picture);
        p.setFont(font);
        p.setPen(Qt::black);
        benchpages::drawTextPage(p, metrics, lines, columns, row);
        p.end();
        if (!picture.save(folder + QStringLiteral("/page%1.pic").arg(page, 5, 10, QLatin1Char('0')))) return 1;
    }
    const auto end = std::chrono::steady_clock::now();
    std::printf("%lld\n", (long long)std::chrono::duration_cast<std::chrono::microseconds>(end - start).count());
    return 0;
}

// An amount in cents as "999,999.99" shows it: ten characters, right-aligned.
QString amountText(long long cents)
{
    QString whole = QString::number(std::llabs(cents) / 100);
    for (int i = int(whole.size()) - 3; i > 0; i -= 3) whole.insert(i, QLatin1Char(','));
    const QString text = (cents < 0 ? QStringLiteral("-") : QString()) + whole + QLatin1Char('.') +
                         QStringLiteral("%1").arg(std::llabs(cents) % 100, 2, 10, QLatin1Char('0'));
    return text.rightJustified(10);
}

// Row k's texts, the engine benchmark's.
std::vector<QString> rowTexts(int k)
{
    const QString amount = amountText((k * 7919LL) % 250000 - 60000);
    return {QString::number(k), QStringLiteral("COMPAÑÍA NÚMERO %1").arg(k), amount, QStringLiteral("31/12/2026"),
            QString::number(k % 97), amount, QStringLiteral("MÉRIDA"), QString::number(k * 3)};
}

int listing(const QString& folder, int rows)
{
    // A 600-dpi letter page less 100-pixel offsets, turned: the listing is
    // too wide for it upright. 6400 × 4900 printable pixels (271 × 207 mm).
    // The data font of 10 points, the big title's of 11; margins of 0.2
    // inch; rules of a 1-point pen in bands of 83 pixels.
    const double dpi = 600, width = 6400, height = 4900, widthMm = 271, margin = 120, line = 83, band = 83;
    const std::vector<int> sizes = {6, 30, 12, 10, 8, 12, 14, 10};
    const std::vector<bool> right = {true, false, true, false, true, true, false, true};
    const auto start = std::chrono::steady_clock::now();
    QFont font("Liberation Mono"), big("Liberation Sans");
    font.setPixelSize(int(line));
    big.setPixelSize(91);
    font.setHintingPreference(QFont::PreferNoHinting);
    big.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF fm(font), bigMetrics(big);
    const QPen pen(Qt::black, dpi / 72);
    auto advance = [&](const QString& s) { return std::round(fm.horizontalAdvance(s)); };
    const double separator = advance(QStringLiteral("B"));
    std::vector<double> widths, xs;
    double block = separator * double(sizes.size() - 1);
    for (int s : sizes) {
        widths.push_back(advance(QString(s, QLatin1Char('B'))));
        block += widths.back();
    }
    const double left = std::trunc((width - 2 * margin - block) / 2) + margin;
    for (double x = left; double w : widths) {
        xs.push_back(x);
        x += w + separator;
    }
    // The big title's middle 14.095 cm from the turned paper's edge.
    const QString title = QStringLiteral("LISTA DE EMPRESAS");
    const double titleX = 14.095 * 10 * width / widthMm - 100 - std::round(bigMetrics.horizontalAdvance(title)) / 2;
    auto text = [&](QPainter& p, double x, double y, const QString& s, const QFontMetricsF& m) {
        p.drawText(QPointF(std::round(x), std::round(y + m.ascent())), s);
    };
    const double bottom = height - margin, first = margin + line + band + line + band;
    int pages = 0;
    for (int k = 1; k <= rows;) {
        ++pages;
        QPicture picture;
        QPainter p(&picture);
        p.setFont(font);
        p.setPen(Qt::black);
        text(p, left, margin, QStringLiteral("31/12/2026 10:00:00"), fm);
        p.setFont(big);
        text(p, titleX, margin, title, bigMetrics);
        p.setFont(font);
        const QString page = QStringLiteral("Pagina %1").arg(pages);
        text(p, left + block - advance(page), margin, page, fm);
        for (double y : {margin + line + std::trunc(band / 2), margin + line + band + line + std::trunc(band / 2)}) {
            p.setPen(pen);
            for (std::size_t i = 0; i < xs.size(); ++i) p.drawLine(QPointF(xs[i], y), QPointF(xs[i] + widths[i], y));
        }
        p.setPen(Qt::black);
        // Column titles within their columns, on the side of their values.
        for (std::size_t i = 0; i < xs.size(); ++i) {
            const double y = margin + line + band;
            const QString t = QStringLiteral("COLUMNA %1").arg(i + 1);
            p.save();
            p.setClipRect(QRectF(xs[i], y, widths[i], 1.5 * line));
            text(p, right[i] ? xs[i] + widths[i] - fm.horizontalAdvance(t) : xs[i], y, t, fm);
            p.restore();
        }
        for (double y = first; k <= rows && y + line < bottom; y += line, ++k) {
            const auto texts = rowTexts(k);
            for (std::size_t i = 0; i < texts.size(); ++i)
                text(p, right[i] ? xs[i] + widths[i] - advance(texts[i]) : xs[i], y, texts[i], fm);
        }
        p.end();
        if (!picture.save(folder + QStringLiteral("/page%1.pic").arg(pages, 5, 10, QLatin1Char('0')))) return 1;
    }
    const auto end = std::chrono::steady_clock::now();
    std::printf("%lld %d\n", (long long)std::chrono::duration_cast<std::chrono::microseconds>(end - start).count(),
                pages);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) return 2;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    if (std::string(argv[1]) == "report") return listing(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    if (argc < 5) return 2;
    return linesOfTexts(QString::fromLocal8Bit(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
}
