// Build-time program of the installer. Three jobs:
//   mkpayload picture <out.bmp>
//       the installer's picture: 150 x 324 pixels, 24 bits, 146502 bytes
//   mkpayload payload <out.zip> <launcher> <errmsg.sys> <certificate.cer> <key.key>
//       the payload archive: 79 members, deflated, none in a folder
//   mkpayload assemble <image> <image size> <picture> <payload> <out>
//       the installer file: the program image padded with zeros to the image
//       size (refused when the image is larger), the picture, the payload
#include <QColor>
#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <minizip/zip.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/os/os.h"
#include "platform/runtime/memvar.h"
#include "platform/runtime/text.h"

namespace fs = std::filesystem;

namespace {

// Prints the reason and ends the whole program with status 1. Every failure path in this tool goes
// through here, so no caller ever sees an error return.
[[noreturn]] void die(const std::string& what)
{
    std::cerr << "mkpayload: " << what << "\n";
    std::exit(1);
}

// Reads the whole file as bytes, in binary mode so no newline is translated. An empty file gives
// an empty string; a file that cannot be opened ends the program.
std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    if (!in) die("cannot read " + p.string());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// put16 and put32 append little-endian, lowest byte first, as the BMP, WAV and dBASE headers need.
// For example, put32 of 146502 (0x00023C46) appends 46 3C 02 00.
void put16(std::string& s, unsigned v)
{
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
void put32(std::string& s, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}

// An uncompressed 24-bit BMP, rows bottom-up, pixel data at byte 54.
std::string bmp24(const QImage& source)
{
    // Converting first gives three bytes per pixel in R,G,B order whatever the source format, and
    // the pixel loop below relies on that order.
    const QImage img = source.convertToFormat(QImage::Format_RGB888);
    const int w = img.width(), h = img.height();
    // Each row is padded to a multiple of four bytes. For the 150-pixel picture, 450 bytes round
    // up to 452, so data is 452 × 324 = 146448 and the file is 146502 bytes, the size that
    // assemble insists on.
    const std::uint32_t row = std::uint32_t((w * 3 + 3) & ~3);
    const std::uint32_t data = row * std::uint32_t(h);
    // A 14-byte file header comes first, then a 40-byte info header. It holds file size, reserved,
    // pixel offset, header size, width, positive height, one plane, 24 bits, no compression, data
    // size, the resolution of both axes and zero palette counts.
    std::string s = "BM";
    put32(s, 54 + data);
    put32(s, 0);
    put32(s, 54);
    put32(s, 40);
    put32(s, std::uint32_t(w));
    put32(s, std::uint32_t(h));
    put16(s, 1);
    put16(s, 24);
    put32(s, 0);
    put32(s, data);
    put32(s, 2835);
    put32(s, 2835);
    put32(s, 0);
    put32(s, 0);
    // The image's last scan line is written first. Each pixel's three bytes are reversed into
    // B,G,R.
    for (int y = h - 1; y >= 0; --y) {
        const uchar* line = img.constScanLine(y);
        std::string r;
        for (int x = 0; x < w; ++x) {
            r += char(line[3 * x + 2]);
            r += char(line[3 * x + 1]);
            r += char(line[3 * x]);
        }
        // Fills the tail of the row with zero bytes up to the padded length.
        r.resize(row, '\0');
        s += r;
    }
    return s;
}

QFont font(int pixels, bool bold = true)
{
    QFont f("Liberation Sans");
    // The pixel size is clamped to at least 1, because callers compute it by integer division that
    // can reach 0.
    f.setPixelSize(std::max(1, pixels));
    f.setBold(bold);
    return f;
}

QImage gradientPicture(int w, int h, const QString& text, const QColor& top, const QColor& bottom)
{
    QImage img(w, h, QImage::Format_RGB888);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(img.rect(), g);
    // The text size is the smaller of a quarter of the height and one and a half times the width
    // per character. A 32 × 32 button with "71" gets min(8, 24) = 8; an empty text counts as one
    // character.
    p.setFont(font(std::min(h / 4, w / std::max<int>(1, text.size()) * 3 / 2)));
    p.setPen(QColor(255, 255, 255, 220));
    p.drawText(img.rect(), Qt::AlignCenter, text);
    return img;
}

std::string iconFile(const QString& letter, const QColor& colour)
{
    // The transparent ARGB canvas keeps the corners outside the rounded square see-through in the
    // icon.
    QImage img(48, 48, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(QPen(colour.darker(150), 3));
    p.drawRoundedRect(QRectF(3, 3, 42, 42), 9, 9);
    p.setFont(font(28));
    p.setPen(Qt::white);
    p.drawText(img.rect(), Qt::AlignCenter, letter);
    // Painting is ended before the image is saved into the buffer.
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // Writing ICO needs Qt's ICO image plugin. If it is absent, the save fails or writes nothing,
    // and the build stops here rather than packing empty icons.
    if (!img.save(&buf, "ICO") || bytes.isEmpty()) die("the ICO image writer of Qt is missing");
    return bytes.toStdString();
}

// The installer's picture, beside the wheel in the earlier form of the installer.
std::string installerPicture()
{
    QImage img(150, 324, QImage::Format_RGB888);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 324);
    g.setColorAt(0, QColor(0, 0, 128));
    g.setColorAt(1, QColor(155, 196, 226));
    p.fillRect(img.rect(), g);
    p.setPen(Qt::white);
    p.setFont(font(22));
    // Moving the origin to the centre (75, 162) and turning by -90 degrees makes the text run from
    // bottom to top. The 324-wide rectangle centred on the origin then spans the full image
    // height.
    p.translate(75, 162);
    p.rotate(-90);
    p.drawText(QRect(-162, -20, 324, 40), Qt::AlignCenter, "TARVELON");
    p.end();
    return bmp24(img);
}

// ---- dBASE III tables -------------------------------------------------------

struct Field {
    // name fills an 11-byte slot, type is the field type letter and len is the field's width in
    // bytes in every record.
    const char* name;
    char type;
    int len;
};

std::string dbf(const std::vector<Field>& fields, const std::vector<std::vector<std::string>>& rows)
{
    // The record length counts one leading flag byte plus the field widths. For catalog this is 1
    // + 4 + 40 + 12 = 57.
    int recLen = 1;
    for (const auto& f : fields) recLen += f.len;
    std::string s;
    s += char(0x03);
    s += char(124);   // last update 2024-01-01
    s += char(1);
    s += char(1);
    put32(s, std::uint32_t(rows.size()));
    // The header length is the 32-byte header, 32 bytes per field descriptor and one terminator
    // byte: 129 for three fields.
    put16(s, unsigned(32 + 32 * fields.size() + 1));
    put16(s, unsigned(recLen));
    s.append(20, '\0');
    for (const auto& f : fields) {
        std::string n = f.name;
        // Names are cut or filled with zero bytes to exactly 11 bytes.
        n.resize(11, '\0');
        s += n;
        s += f.type;
        s.append(4, '\0');
        s += char(f.len);
        s += char(0);
        s.append(14, '\0');
    }
    // 0x0D ends the field descriptors. Each record then starts with a space as its flag byte, and
    // 0x1A closes the file.
    s += char(0x0D);
    for (const auto& r : rows) {
        s += ' ';
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // A row shorter than the field list gets empty values for its missing fields, which
            // are padded like any other.
            std::string v = i < r.size() ? r[i] : "";
            s += fields[i].type == 'N' ? rt::padl(v, std::size_t(fields[i].len)) : rt::padr(v, std::size_t(fields[i].len));
        }
    }
    s += char(0x1A);
    return s;
}

std::string catalog(const std::string& name)
{
    // Every catalog has the same three fields and two rows; only the name inside the descriptions
    // changes.
    return dbf({{"CLAVE", 'C', 4}, {"DESCRIP", 'C', 40}, {"IMPORTE", 'N', 12}},
               {{"0001", rt::W("Demostración ") + name, "0"}, {"0002", "Ejemplo " + name, "100"}});
}

// An index of the older screens: the header page of a key over CLAVE.
std::string indexFile(const std::string& table)
{
    std::string s = rt::padr("IND " + table + " CLAVE", 512, '\0');
    return s;
}

std::string standIn(const std::string& what, const std::string& replacedBy)
{
    // Builds the text of a member that takes the place of a file of the earlier installation. It
    // gives what that file was, then what is used instead, with CR LF line ends.
    return rt::W((what + "\r\nEn esta instalación no se usa: " + replacedBy + "\r\n").c_str());
}

// ---- the welcome sound --------------------------------------------------------

// PCM, 2 channels, 24000 Hz, 16 bits, exactly 7.992 seconds.
std::string welcomeSound()
{
    // The data chunk holds 191808 × 2 channels × 2 bytes = 767232 bytes. The RIFF size adds the 36
    // header bytes that follow it, giving 767268.
    const std::uint32_t rate = 24000, frames = 191808, channels = 2;
    std::string s = "RIFF";
    put32(s, 36 + frames * channels * 2);
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, 1);
    put16(s, channels);
    put32(s, rate);
    put32(s, rate * channels * 2);
    put16(s, channels * 2);
    put16(s, 16);
    s += "data";
    put32(s, frames * channels * 2);
    const double notes[] = {523.25, 659.25, 783.99, 1046.5};   // a rising chord, one note after another
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        double l = 0, r = 0;
        for (int n = 0; n < 4; ++n) {
            // The four notes start 0.35 s apart, at 0, 0.35, 0.7 and 1.05 s, and each decays
            // exponentially. A note adds nothing before its start.
            const double start = 0.35 * n;
            if (t < start) continue;
            const double a = 0.22 * std::exp(-(t - start) * 0.9) * std::sin(2 * M_PI * notes[n] * (t - start));
            // Panning moves from left to right: note 0 weighs 1.0 left and 0.4 right, and note 3
            // weighs 0.4 left and 1.0 right. Each note is at most 0.22 and each weight at most
            // 1.0, so a channel stays within ±0.88 and the 16-bit conversion never clips.
            l += a * (1.0 - 0.2 * n);
            r += a * (0.4 + 0.2 * n);
        }
        // The last 0.492 seconds ramp linearly down to 0 at t = 7.992, the end of the sound.
        const double fade = t > 7.5 ? (7.992 - t) / 0.492 : 1.0;
        // Samples are written left then right for each frame. Each value passes through a signed
        // 16-bit integer, so negative samples become their two's-complement bytes.
        for (double v : {l * fade, r * fade}) put16(s, unsigned(std::uint16_t(std::int16_t(std::lround(v * 32767)))));
    }
    return s;
}

// ---- archives --------------------------------------------------------------------

class ZipOut {
public:
    // Opens a new archive at the path, replacing any file there. One ZipOut writes one archive,
    // and close must be called once after the last add.
    explicit ZipOut(const fs::path& file) : file_(file)
    {
        zf_ = zipOpen64(file.c_str(), APPEND_STATUS_CREATE);
        if (!zf_) die("cannot create " + file.string());
    }
    // Members carry unix attributes, so their mode bits survive extraction.
    void add(const std::string& name, const std::string& bytes, unsigned mode = 0644)
    {
        zip_fileinfo zi{};
        // The stamp is split into fields in the local time zone, so the stored member times depend
        // on the time zone of the build.
        const std::time_t now = stamp();
        std::tm tm{};
        localtime_r(&now, &tm);
        zi.tmz_date.tm_sec = unsigned(tm.tm_sec);
        zi.tmz_date.tm_min = unsigned(tm.tm_min);
        zi.tmz_date.tm_hour = unsigned(tm.tm_hour);
        zi.tmz_date.tm_mday = unsigned(tm.tm_mday);
        zi.tmz_date.tm_mon = unsigned(tm.tm_mon);
        zi.tmz_date.tm_year = unsigned(tm.tm_year + 1900);
        // The Unix mode goes into the upper 16 bits of the external attributes. The
        // version-made-by value below names Unix (3 in its high byte) with spec version 2.0, which
        // tells extractors to read the mode there.
        zi.external_fa = uLong(S_IFREG | mode) << 16;
        const int zip64 = bytes.size() >= 0xFFFFFFFFull ? 1 : 0;
        // Members are stored as raw deflate (negative window bits) at level 9, with no password or
        // comment. Any failure to open, write or close a member ends the program.
        if (zipOpenNewFileInZip4_64(zf_, name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 0,
                                    -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, (3u << 8) | 20, 0,
                                    zip64) != ZIP_OK ||
            zipWriteInFileInZip(zf_, bytes.data(), unsigned(bytes.size())) != ZIP_OK || zipCloseFileInZip(zf_) != ZIP_OK)
            die("cannot add " + name + " to " + file_.string());
        // Counts only members added without error. close returns this count so callers can check
        // it against the number they expect.
        ++count_;
    }
    int close()
    {
        if (zipClose(zf_, nullptr) != ZIP_OK) die("cannot close " + file_.string());
        return count_;
    }
    static std::time_t stamp()
    {
        // A non-empty SOURCE_DATE_EPOCH fixes every member time to that second, so repeated builds
        // give the same times. Otherwise the current time is used.
        const char* e = std::getenv("SOURCE_DATE_EPOCH");
        return e && *e ? std::time_t(std::atoll(e)) : std::time(nullptr);
    }

private:
    fs::path file_;
    zipFile zf_ = nullptr;
    int count_ = 0;
};

// The three records are joined and closed with a 0x1A byte. The icon and command paths are stored
// as given, while the caption goes through rt::W.
std::string descriptor(const char* nombre, const char* icono, const char* exe)
{
    // Records in the order the system's descriptors have: caption, icon, command line.
    return rt::encodeMemRecord("SIS_NOMBRE", rt::Value(rt::W(nombre))) +
           rt::encodeMemRecord("SIS_ICONO", rt::Value(std::string(icono))) +
           rt::encodeMemRecord("SIS_EXE", rt::Value(std::string(exe))) + "\x1a";
}

// The fallback desktop shortcut: the launcher on the drive root named by
// TARVELON_DRIVE when the desktop starts it, or on the default root.
std::string shortcutSource()
{
    // The command runs through sh -c, so ${TARVELON_DRIVE:-...} is expanded each time the shortcut
    // starts. An unset or empty variable falls back to the folder under $HOME, and exec replaces
    // the shell with the launcher.
    os::DesktopEntry e;
    e.name = "Tarvelon";
    e.comment = "LAUNCHER Tarvelon";
    e.command = {"sh", "-c", "exec \"${TARVELON_DRIVE:-$HOME/.local/share/tarvelon/c}/TARVELON/launcher.EXE\""};
    return os::desktopEntryText(e);
}

// ---- the payload ------------------------------------------------------------------

// A nested archive of the payload, made in the work folder and read back.
std::string nested(const fs::path& work, const std::string& name, int expected, const std::function<void(ZipOut&)>& fill)
{
    // The archive is written to a file, closed, checked against its expected member count and read
    // back into memory. The file in the work folder therefore only has to last until payload
    // removes the folder.
    ZipOut z(work / name);
    fill(z);
    if (z.close() != expected) die(name + ": wrong member count");
    return slurp(work / name);
}

// Numbered members: the format's number i from 1 to count and its bytes.
void numbered(ZipOut& z, const char* format, int count, const std::function<std::string(int)>& bytes)
{
    // Members are numbered from 1. For example, "BOTON%02d.BMP" with count 71 gives BOTON01.BMP to
    // BOTON71.BMP.
    for (int i = 1; i <= count; ++i) {
        char n[32];
        std::snprintf(n, sizeof n, format, i);
        z.add(n, bytes(i));
    }
}

void exeArchive(ZipOut& z, const fs::path& launcher)
{
    // Both members get mode 0755 so they stay executable after extraction. TARVEP2T.EXE is a shell
    // script that hands all its arguments to pdftotext.
    z.add("launcher.EXE", slurp(launcher), 0755);
    z.add("TARVEP2T.EXE",
          "#!/bin/sh\n# TARVEP2T: the suite's PDF-to-text console tool; pdftotext does its work here.\n"
          "exec pdftotext \"$@\"\n",
          0755);
}

void iconArchive(ZipOut& z, const std::string& festori)
{
    // This archive has six members. FESTORI.ICO and NOMINA.ICO carry the same bytes, which payload
    // makes once.
    z.add("BRAMELDA.ICO", iconFile("C", QColor(40, 110, 200)));
    z.add("FESTORI.ICO", festori);
    z.add("NOMINA.ICO", festori);
    z.add("TARVELON.ICO", iconFile("T", QColor(18, 52, 96)));
    z.add("QUIRNEL.ICO", iconFile("V", QColor(170, 40, 60)));
    z.add("DOVESKA.ICO", iconFile("X", QColor(200, 120, 30)));
}

void bitmapArchive(ZipOut& z)
{
    const QColor navy(0, 0, 128), sky(155, 196, 226);
    // The archive gets 1 + 8 + 1 + 71 = 81 members, the count payload expects for BmpNom.ZIP.
    z.add("YOUTUBE2.BMP", bmp24(gradientPicture(96, 64, QString::fromUtf8("\u25B6"), QColor(200, 20, 20), QColor(120, 0, 0))));
    const char* named[] = {"ULTMES.BMP", "SIGMES.BMP", "PRIMES.BMP", "ANTMES.BMP", "ON.BMP", "OFF.BMP",
                           "FINGER.BMP", "Nada.bmp"};
    const char* marks[] = {">|", ">", "|<", "<", "ON", "OFF", "*", ""};
    for (int i = 0; i < 8; ++i) z.add(named[i], bmp24(gradientPicture(24, 24, marks[i], navy, sky)));
    z.add("ADMINISTRADOR.BMP", bmp24(gradientPicture(68, 110, "ADMIN", navy, sky)));
    numbered(z, "BOTON%02d.BMP", 71, [&](int i) {
        // The hue steps by 5 degrees, so BOTON71 gets 355 and no hue repeats among the 71 buttons.
        return bmp24(gradientPicture(32, 32, QString::number(i), QColor::fromHsv(i * 5 % 360, 160, 170), navy));
    });
}

void oldBitmapArchive(ZipOut& z)
{
    z.add("TARVELON.BMP", bmp24(gradientPicture(1024, 768, "TARVELON", QColor(18, 52, 96), QColor(90, 150, 200))));
    // The archive gets 1 + 197 = 198 members. Here the hue steps by 7 and wraps past 360, so
    // ANT052 (364 mod 360 = 4) lands near ANT001 (7).
    numbered(z, "ANT%03d.BMP", 197, [](int i) {
        return bmp24(gradientPicture(32, 32, QString::number(i), QColor::fromHsv(i * 7 % 360, 120, 200),
                                     QColor(18, 52, 96)));
    });
}

void backupArchive(ZipOut& z)
{
    const char* tables[] = {"catcuentas", "polizas", "movimientos", "saldos", "presupuesto", "centros",
                            "conceptos", "diarios", "tipos_poliza", "monedas", "tipos_cambio", "bancos",
                            "cheques", "proveedores", "clientes", "activos", "depreciacion", "ejercicios",
                            "periodos", "rubros", "agrupadores", "impuestos", "iva_causado", "iva_acreditable",
                            "bitacora"};
    // 25 tables with three extensions each give the 75 members expected for RESPALDO.ZIP.
    for (const char* t : tables)
        for (const char* ext : {".frm", ".MYD", ".MYI"})
            z.add(std::string(t) + ext, std::string("Tabla de demostración ") + t + ext + "\n");
}

void payrollBackupArchive(ZipOut& z)
{
    // 62 tables plus indexes for the first 61 make 123 members. NOM062 is the only table here
    // without an index.
    for (int i = 1; i <= 62; ++i) {
        char n[32];
        std::snprintf(n, sizeof n, "NOM%03d", i);
        z.add(std::string(n) + ".DBF", catalog(n));
        if (i <= 61) z.add(std::string(n) + ".IND", indexFile(n));
    }
}

// The installed programs' descriptors and the libraries of the earlier
// installation that this one replaces.
void descriptorsAndLibraries(ZipOut& z, const std::string& nomi)
{
    z.add("CONT.SIS7", descriptor("Contabilidad 7.32", "\\Tarvelon\\Ico\\BRAMELDA.ICO", "\\Tarvelon\\BRAMELDA.EXE"));
    z.add("NOMI.SIS7", nomi);
    z.add("VENT.SIS7", descriptor("Ventas 7.32", "\\Tarvelon\\Ico\\QUIRNEL.ICO", "\\Tarvelon\\QUIRNEL.EXE"));
    z.add("DXMLA.SIS7", descriptor("Descargas XML Analitica", "\\Tarvelon\\Ico\\DOVESKA.ICO", "\\Tarvelon\\DOVESKA.EXE"));
    z.add("libmysql.dll", standIn("libmysql.dll: la biblioteca cliente de MySQL.",
                                  "el servidor MariaDB incrustado (libmariadbd) va enlazado en launcher."));
    z.add("libmysqld.dll", standIn("libmysqld.dll: la biblioteca del servidor incrustado.",
                                   "launcher usa libmariadbd del sistema (paquete libmariadbd19)."));
    z.add("freeimage.dll", standIn("freeimage.dll: la biblioteca de imágenes FreeImage.",
                                   "las imágenes las lee Qt; FreeImage del sistema (libfreeimage3) cuando hace falta."));
    z.add("TARVEDLF.DLL", standIn("TARVEDLF.DLL: biblioteca de los otros programas del sistema.",
                                  "ni launcher ni instalar la usan."));
    z.add("SendEm.dll", standIn("SendEm.dll: biblioteca de envío de correo de los otros programas.",
                                "el correo va por SMTP con libcurl."));
}

// The payroll program's catalogs, each with its index but DENOMINA.
void payrollCatalogs(ZipOut& z)
{
    // 16 catalogs and 15 indexes make 31 members.
    const char* catalogs[] = {"CATTIPEX", "CATFRMDX", "CATFRMGX", "DARECIBO", "GARECIBO", "CATFAANX", "CATCOPRX",
                              "DBFNQTO", "GBFNQTO", "DENOMINA", "CATSUBSD", "CATISPTD", "CATCRSAD", "CATSAMIX",
                              "CATUMAXX", "CATUMIXX"};
    for (const char* c : catalogs) {
        z.add(std::string(c) + ".DBF", catalog(c));
        if (std::string(c) != "DENOMINA") z.add(std::string(c) + ".IND", indexFile(c));
    }
}

// What comes after the payroll catalogs: sound, shortcut, the preview and
// bar-code libraries, the payroll descriptor's copy, the catalogs without
// index, the views, texts and fonts.
void lastMembers(ZipOut& z, const std::string& nomi)
{
    // There are 5 members before the catalogs, then 19 catalogs without index and 6 more members:
    // 30 in all.
    z.add("BIENVENIDA.wav", welcomeSound());
    z.add("Tarvelon.lnk", shortcutSource());
    z.add("PREVISTA.DLL", standIn("PREVISTA.DLL: la vista previa de impresión de los otros programas.",
                                  "la vista previa es la del kit gráfico (Qt)."));
    z.add("BCDLL.DLL", standIn("BCDLL.DLL: códigos de barras de los otros programas.", "no se usa aquí."));
    z.add("NOMI.SI7", nomi);
    const char* more[] = {"CATACOPO", "CATBANCX", "CATCATEX", "CATCRSAM", "CATDEPAX", "CATEMPLX", "CATFADAD",
                          "CATFADAX", "CATGRUPD", "CATGUIAX", "CATINCAX", "CATINCIX", "CATINGEX", "CATISPTM",
                          "CATPRESX", "CATPRPEX", "CATSAMID", "CATSUBSM", "CATUSERX"};
    for (const char* c : more) z.add(std::string(c) + ".DBF", catalog(c));
    z.add("DARECIBO.VEW", rt::W("Vista del recibo de nómina: DARECIBO.DBF ordenado por DARECIBO.IND\r\n"));
    z.add("empresas.frm", "Definición anterior de la tabla empresas (demostración)\n");
    z.add("LEEME.TXT", rt::W("Instalador de sistemas TARVELON\r\nArchivos de la instalación de demostración.\r\n"));
    for (const char* f : {"ZenDots-Regular.ttf", "SAMBA.TTF", "Unispace_bd.TTF"})
        z.add(f, standIn(std::string(f) + ": tipo de letra del instalador anterior.",
                         "las pantallas usan los tipos de letra del sistema."));
}

int payload(const fs::path& out, const fs::path& launcher, const fs::path& errmsg, const fs::path& cer,
            const fs::path& key)
{
    // The work folder is emptied first, so nested archives from an earlier run cannot be read back
    // in place of fresh ones. If the build stops through die, the folder is left behind.
    const fs::path work = out.string() + ".d";
    fs::remove_all(work);
    fs::create_directories(work);
    // Each nested archive is finished before the outer one is opened. Their member counts are
    // fixed at 2, 6, 81, 198, 75 and 123.
    const std::string exeNom = nested(work, "EXENOM.ZIP", 2, [&](ZipOut& z) { exeArchive(z, launcher); });
    const std::string festori = iconFile("N", QColor(40, 150, 70));
    const std::string icoNom = nested(work, "ICONOM.ZIP", 6, [&](ZipOut& z) { iconArchive(z, festori); });
    const std::string bmpNom = nested(work, "BmpNom.ZIP", 81, bitmapArchive);
    const std::string bmpOld = nested(work, "BMPOLD.ZIP", 198, oldBitmapArchive);
    const std::string respaldo = nested(work, "RESPALDO.ZIP", 75, backupArchive);
    const std::string respaldoFestori = nested(work, "RESPALDO_FESTORI.ZIP", 123, payrollBackupArchive);

    ZipOut z(out);
    z.add("EXENOM.ZIP", exeNom);
    z.add("ICONOM.ZIP", icoNom);
    z.add("BmpNom.ZIP", bmpNom);
    z.add("BMPOLD.ZIP", bmpOld);
    z.add("RESPALDO.ZIP", respaldo);
    z.add("RESPALDO_FESTORI.ZIP", respaldoFestori);
    const std::string nomi = descriptor("Nómina 6.32.5", "\\Tarvelon\\Ico\\FESTORI.ICO", "\\Tarvelon\\FESTORI.EXE");
    descriptorsAndLibraries(z, nomi);
    z.add("errmsg.sys", slurp(errmsg));
    // The certificate and key are stored under their file names alone, which keeps every member at
    // the archive's top level.
    z.add(cer.filename().string(), slurp(cer));
    z.add(key.filename().string(), slurp(key));
    payrollCatalogs(z);
    lastMembers(z, nomi);
    // The top level holds 6 nested archives, 9 descriptors and libraries, 3 given files, 31
    // catalogs and indexes and 30 last members, making the 79 checked below.
    const int members = z.close();
    fs::remove_all(work);
    if (members != 79) die("the payload has " + std::to_string(members) + " members, not 79");
    return 0;
}

int assemble(const fs::path& image, long long imageSize, const fs::path& picture, const fs::path& payloadZip,
             const fs::path& out)
{
    // imageSize comes from atoll, so a non-numeric argument reads as 0 and any non-empty image is
    // refused below.
    const std::string program = slurp(image);
    if (static_cast<long long>(program.size()) > imageSize)
        die("the installer's program image has " + std::to_string(program.size()) +
            " bytes, more than its fixed image size " + std::to_string(imageSize) +
            ": raise INSTALAR_IMAGE_SIZE in installer/CMakeLists.txt");
    const std::string pic = slurp(picture);
    // 146502 bytes is the size bmp24 gives for the 150 × 324 picture, so the picture's offset and
    // length after the image are fixed.
    if (pic.size() != 146502) die("the picture must have 146502 bytes");
    // All bytes go to a temporary file, which is renamed over out only after writing succeeds, so
    // out is not left half written.
    const fs::path tmp = out.string() + ".tmp";
    {
        std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
        o << program;
        // Zeros fill the gap between the program and imageSize, so the picture always starts at
        // byte imageSize.
        o << std::string(std::size_t(imageSize) - program.size(), '\0');
        o << pic;
        std::ifstream in(payloadZip, std::ios::binary);
        if (!in) die("cannot read " + payloadZip.string());
        o << in.rdbuf();
        if (!o) die("cannot write " + tmp.string());
    }
    // Mode 0755 lets the assembled installer be run.
    fs::permissions(tmp, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    fs::rename(tmp, out);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> a(argv + 1, argv + argc);
    // assemble is handled before any Qt object exists, because it only copies bytes and needs no
    // font or painter.
    if (a.size() == 6 && a[0] == "assemble") return assemble(a[1], std::atoll(a[2].c_str()), a[3], a[4], a[5]);
    // The offscreen platform is set before QGuiApplication is built, so painting and text work
    // without a display. The application object must exist before fonts and painters are used.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (a.size() == 2 && a[0] == "picture") {
        std::ofstream(a[1], std::ios::binary | std::ios::trunc) << installerPicture();
        return 0;
    }
    // Any other argument list prints the usage and returns 2.
    if (a.size() == 6 && a[0] == "payload") return payload(a[1], a[2], a[3], a[4], a[5]);
    std::cerr << "uso: mkpayload picture <bmp> | payload <zip> <launcher> <errmsg.sys> <cer> <key> |"
                 " assemble <imagen> <tamaño> <bmp> <zip> <salida>\n";
    return 2;
}
