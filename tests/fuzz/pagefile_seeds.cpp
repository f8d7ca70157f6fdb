// Writes seed inputs for the page-file fuzz target: for the reader, page
// files recorded with the drawing a report does (texts in fonts, clips,
// lines, boxes, fills, figures, a picture); for the player, the same
// pictures' records alone. They go to <folder>/reader and <folder>/player.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPicture>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/guikit/pagefile.h"

namespace gui::detail {
void ensureApp() {}
QString pathQ(const std::string& hostPath) { return QString::fromStdString(hostPath); }
}  // namespace gui::detail

namespace {

std::string record(int kind)
{
    QPicture picture;
    QPainter p(&picture);
    QFont f("Liberation Sans");
    f.setPixelSize(40 + kind);
    p.setFont(f);
    p.drawText(QPointF(100, 100), "Listado de empresas");
    if (kind > 0) {
        p.save();
        p.setClipRect(QRectF(100, 200, 300, 60));
        p.drawText(QPointF(100, 240), "Recortado a una pulgada");
        p.restore();
        p.setPen(QPen(Qt::black, 3));
        p.drawLine(QPointF(50, 300.5), QPointF(2000, 300.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(100.5, 400.5, 500, 200));
        p.fillRect(QRectF(700, 400, 300, 200), QColor(128, 128, 128));
    }
    if (kind > 1) {
        p.drawRoundedRect(QRectF(100, 700, 400, 200), 20, 20);
        p.drawPie(QRectF(600, 700, 300, 300), 16 * 45, 16 * 135);
        p.drawArc(QRectF(1000, 700, 300, 300), 0, 16 * 90);
        QImage img(8, 4, QImage::Format_ARGB32);
        img.fill(QColor(0, 0, 0, 128));
        p.setOpacity(0.5);
        p.drawImage(QRectF(100, 1100, 80, 40), img);
    }
    p.end();
    return std::string(picture.data(), picture.size());
}

void write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    for (int kind = 0; kind < 3; ++kind) {
        gui::PageFile page;
        page.header = {21590, 27940, 300, 300, 2450, 3200, 50, 50, 96, 96, "Listado"};
        page.body = record(kind);
        write(std::string(argv[1]) + "/reader/page" + std::to_string(kind) + ".emf", gui::encodePageFile(page));
        // The picture's records, after its tag and checksum.
        write(std::string(argv[1]) + "/player/body" + std::to_string(kind), page.body.substr(6));
    }
    return 0;
}
