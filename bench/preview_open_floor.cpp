// The floor of the preview's opening benchmark: plain Qt, no project
// library. The same pages as bench_preview_open records (lines of texts of a
// 600-dpi letter page) recorded as Qt pictures into one file each; timed:
// every file read and played into an 80 x 100 thumbnail with a border, the
// thumbnails in an icon list beside a pane that plays the first page scaled,
// under a menu bar and a button bar, the window shown maximised and painted.
//   bench_preview_open_floor <folder> <pages> <lines> <columns>
// prints "<microseconds to the shown window>".
#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPicture>
#include <QToolBar>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "text_pages.h"

namespace {

void playScaled(QPainter& p, const QPicture& page, const QRectF& target)
{
    p.save();
    p.translate(target.topLeft());
    p.scale(target.width() / 5100.0, target.height() / 6600.0);
    p.translate(100, 100);
    p.scale(p.device()->logicalDpiX() / 600.0, p.device()->logicalDpiY() / 600.0);
    p.drawPicture(0, 0, page);
    p.restore();
}

class Pane : public QWidget {
public:
    QPicture page;
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        playScaled(p, page, QRectF(rect()));
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) return 2;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int pages = std::atoi(argv[2]), lines = std::atoi(argv[3]), columns = std::atoi(argv[4]);
    QFont font("Liberation Sans");
    font.setPixelSize(int(benchpages::kTextHeight));
    int row = 0;
    for (int n = 1; n <= pages; ++n) {
        QPicture picture;
        {
            QPainter p(&picture);
            p.setFont(font);
            const QFontMetricsF metrics(font, &picture);
            benchpages::drawTextPage(p, metrics, lines, columns, row);
        }
        picture.save(folder + QString("/page%1.pic").arg(n));
    }
    const auto start = std::chrono::steady_clock::now();
    QMainWindow window;
    window.menuBar()->addMenu("&Archivo")->addAction("&Salir");
    window.menuBar()->addMenu("&Pagina")->addAction("&Primera");
    auto* bar = window.addToolBar("bar");
    for (const char* b : {"|<", "<", ">", ">|", "+", "2", "Imprimir", "Enviar a PDF", "&Salir"}) bar->addAction(b);
    auto* central = new QWidget(&window);
    auto* list = new QListWidget(central);
    list->setViewMode(QListView::IconMode);
    list->setIconSize(QSize(80, 100));
    list->setGeometry(0, 0, 125, 700);
    auto* pane = new Pane;
    pane->setParent(central);
    pane->setGeometry(300, 10, 540, 700);
    for (int n = 1; n <= pages; ++n) {
        QPicture page;
        page.load(folder + QString("/page%1.pic").arg(n));
        QImage thumb(80, 100, QImage::Format_RGB32);
        thumb.fill(Qt::white);
        {
            QPainter p(&thumb);
            p.setPen(Qt::black);
            p.drawRect(0, 0, 79, 99);
            playScaled(p, page, QRectF(0, 0, 80, 100));
        }
        list->addItem(new QListWidgetItem(QIcon(QPixmap::fromImage(thumb)), QString::number(n)));
        if (n == 1) pane->page = page;
    }
    window.setCentralWidget(central);
    window.showMaximized();
    QCoreApplication::processEvents();
    window.grab();   // painted as shown
    const auto end = std::chrono::steady_clock::now();
    std::printf("%lld\n", (long long)std::chrono::duration_cast<std::chrono::microseconds>(end - start).count());
    return 0;
}
