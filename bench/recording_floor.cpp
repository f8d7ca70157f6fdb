// The floor of the page-recording benchmark: plain Qt, no project library.
// The same kind of drawing a report's page makes (texts in one font, left
// and right aligned), recorded into one QPicture per page and saved to a
// folder.
//   bench_recording_floor <folder> <pages> <lines> <columns>
// prints the microseconds from the first page to the last page saved.
#include <QGuiApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPicture>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 5) return 2;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int pages = std::atoi(argv[2]), lines = std::atoi(argv[3]), columns = std::atoi(argv[4]);
    // A 600-dpi letter page: 10-point text, lines 1.5 times as high.
    const double dpi = 600, height = 10 * dpi / 72, lineHeight = 1.5 * height, columnWidth = 4800.0 / columns;
    QFont font("Liberation Sans");
    font.setPixelSize(int(height));
    const QFontMetricsF metrics(font);
    const auto start = std::chrono::steady_clock::now();
    int row = 0;
    for (int page = 1; page <= pages; ++page) {
        QPicture picture;
        QPainter p(&picture);
        p.setFont(font);
        p.setPen(Qt::black);
        for (int line = 0; line < lines; ++line, ++row) {
            const double y = 300 + line * lineHeight + metrics.ascent();
            for (int c = 0; c < columns; ++c) {
                // Even columns are texts, odd ones amounts aligned on the right.
                const QString text = c % 2 ? QString::number(row * 1.25 + c, 'f', 2)
                                           : QStringLiteral("Texto %1-%2").arg(row).arg(c);
                const double x = c * columnWidth + (c % 2 ? columnWidth - metrics.horizontalAdvance(text) : 0);
                p.drawText(QPointF(std::round(x), std::round(y)), text);
            }
        }
        p.end();
        if (!picture.save(folder + QStringLiteral("/page%1.pic").arg(page, 5, 10, QLatin1Char('0')))) return 1;
    }
    const auto end = std::chrono::steady_clock::now();
    std::printf("%lld\n", (long long)std::chrono::duration_cast<std::chrono::microseconds>(end - start).count());
    return 0;
}
