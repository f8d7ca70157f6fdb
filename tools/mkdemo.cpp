// Lays down a demonstration installation under a drive root: the folder
// tree, the four program descriptors, the server's message file, icons and
// pictures. Until the installer exists this stands in for it.
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "platform/runtime/memvar.h"
#include "platform/runtime/text.h"

namespace fs = std::filesystem;

namespace {

// The empty entry makes the root folder itself. create_directories also makes the parents, so
// nested entries need no order.
const char* kFolders[] = {"", "Usuarios", "Ico", "BitMap", "BMP", "Dll", "Sis", "Hlp", "Hlp/Bmp", "Dfl",
                          "Dfl/Nomina", "Dfl/Contab", "Manual", "Manual/Nomina", "Manual/Contab", "Instalar",
                          "Instalar/Nomina", "Temporal", "Empresa_0000_contabilidad", "Empresa_0000_bancos",
                          "Empresa_0000_nominas", "sysdir", "sysdir/spanish", "empresas", "EMPR0000",
                          "EMPR0000/NOMINA", "EMPR0000/NOMINA/CERKEY"};

// One program descriptor: its file under Sis, its caption, its icon file under Ico, its command
// line, and the letter and colour drawn on its icon.
struct Program {
    const char* file;
    const char* caption;   // UTF-8
    const char* icon;
    const char* exe;
    const char* letter;
    QColor colour;
};

// A rounded square inset 6% on each side with corners of 18%, and a white bold letter at 60% of
// the size. For 48: a 42.24 px square, a 3 px border and a 28 px letter.
QImage iconImage(const QString& letter, const QColor& colour, int size)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(QPen(colour.darker(150), size / 16.0));
    p.drawRoundedRect(QRectF(size * 0.06, size * 0.06, size * 0.88, size * 0.88), size * 0.18, size * 0.18);
    QFont f("Liberation Sans");
    f.setPixelSize(size * 6 / 10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, letter);
    return img;
}

// A vertical gradient, darker at the top, with the title centred at h/8 pixels. That is 96 px for
// 768 and 8 px for 64.
QImage background(int w, int h, const QString& title)
{
    QImage img(w, h, QImage::Format_RGB888);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(18, 52, 96));
    g.setColorAt(1, QColor(90, 150, 200));
    p.fillRect(img.rect(), g);
    QFont f("Liberation Sans");
    f.setPixelSize(h / 8);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255, 200));
    p.drawText(img.rect(), Qt::AlignCenter, title);
    return img;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "uso: mkdemo <raíz de la unidad>\n";
        return 2;
    }
    // Set before QGuiApplication is built, so the fonts and painters work with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const fs::path root = fs::path(argv[1]) / "TARVELON";
    for (const char* f : kFolders) fs::create_directories(root / f);

    const Program programs[] = {
        {"CONT.SIS7", "Contabilidad 7.32", "CONT.ICO", "\\Tarvelon\\BRAMELDA.EXE", "C", QColor(40, 110, 200)},
        {"DXMLA.SIS7", "Descargas XML Analitica", "DXMLA.ICO", "\\Tarvelon\\DOVESKA.EXE", "X", QColor(200, 120, 30)},
        {"NOMI.SIS7", "Nómina 6.32.5", "NOMI.ICO", "\\Tarvelon\\FESTORI.EXE", "N", QColor(40, 150, 70)},
        {"VENT.SIS7", "Ventas 7.32", "VENT.ICO", "\\Tarvelon\\QUIRNEL.EXE", "V", QColor(170, 40, 60)},
    };
    // Each program gets a descriptor in Sis and its own icon in Ico. The descriptor holds three
    // records and a final 0x1A byte.
    for (const auto& p : programs) {
        // Records in the installer's order: caption, icon, command line.
        const std::string bytes = rt::encodeMemRecord("SIS_NOMBRE", rt::Value(rt::W(p.caption))) +
                                  rt::encodeMemRecord("SIS_ICONO", rt::Value("\\Tarvelon\\Ico\\" + std::string(p.icon))) +
                                  rt::encodeMemRecord("SIS_EXE", rt::Value(std::string(p.exe))) + "\x1a";
        // Binary mode keeps the encoded bytes exactly as they are.
        std::ofstream(root / "Sis" / p.file, std::ios::binary) << bytes;
        iconImage(p.letter, p.colour, 48).save(QString::fromStdString((root / "Ico" / p.icon).string()), "ICO");
    }
    iconImage("T", QColor(18, 52, 96), 48).save(QString::fromStdString((root / "Ico/TARVELON.ICO").string()), "ICO");
    background(1024, 768, "TARVELON").save(QString::fromStdString((root / "BMP/TARVELON.BMP").string()), "BMP");
    background(96, 64, "▶").save(QString::fromStdString((root / "BitMap/YOUTUBE2.BMP").string()), "BMP");

    const fs::path msg = root / "sysdir/spanish/errmsg.sys";
    // overwrite_existing lets the tool run again over the same root. A missing source makes
    // copy_file throw.
    fs::copy_file("/usr/share/mysql/spanish/errmsg.sys", msg, fs::copy_options::overwrite_existing);
    std::cout << "Instalación de demostración en " << root.string() << "\n";
    return 0;
}
