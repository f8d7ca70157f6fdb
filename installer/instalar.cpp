#include "installer/instalar.h"

#include "launcher/helpers/estilos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <thread>

#include "launcher/helpers/mensajes.h"
#include "launcher/helpers/metrcirc.h"
#include "platform/base/fd.h"
#include "platform/base/io.h"
#include "platform/guikit/timer.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"
#include "platform/runtime/files.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "platform/runtime/zip.h"

namespace instalar {
namespace {

constexpr gui::RGB kWhite = 16777215, kNavy = 8388608, kSky = 14861467;
constexpr std::size_t kChunk = 2048;

// The installer's program-wide variables.
constexpr rt::Var<ProgressWheelP> INST_OMETER{"INST_OMETER"};
constexpr rt::Var<gui::FontP> INST_OFONT{"INST_OFONT"};
constexpr rt::Var<gui::FontP> INST_OFONT4{"INST_OFONT4"};
constexpr rt::Var<std::shared_ptr<gui::TCheckBox>> OCHECK1{"OCHECK1"};
constexpr rt::Var<std::shared_ptr<gui::TCheckBox>> OCHECK2{"OCHECK2"};
constexpr rt::Var<bool> LCHECK1{"LCHECK1"};
constexpr rt::Var<bool> LCHECK2{"LCHECK2"};
constexpr rt::Var<std::shared_ptr<gui::TControl>> OBITMAP{"OBITMAP"};
constexpr rt::Var<gui::WindowP> OWND{"OWND"};
constexpr rt::Var<std::string> INST_NCURDRV{"INST_NCURDRV"};
constexpr rt::Var<std::string> INST_CLOGO{"INST_CLOGO"};
constexpr rt::Var<bool> LDESCARGA{"LDESCARGA"};
constexpr rt::Var<std::shared_ptr<gui::TTimer>> OTIMERMETER{"OTIMERMETER"};

// The module's screen: the main window and its three texts.
struct Screen {
    gui::WindowP window;
    std::shared_ptr<gui::TSay> title, status, status2;
    gui::FontP font;
    bool ended = false;   // the run has shown its end
};
Screen& screen()
{
    static Screen s;
    return s;
}

std::string& programFileOverride()
{
    static std::string p;
    return p;
}

void refreshWheel()
{
    if (auto w = INST_OMETER.get()) w->Refresh();
}

std::string hostFolderOf(const std::string& hostFile)
{
    const std::size_t cut = hostFile.rfind('/');
    return cut == std::string::npos ? "." : (cut == 0 ? "/" : hostFile.substr(0, cut));
}

// The installer cannot go on with its own file: said on standard error and,
// when a person sees the screen, in a box; the run ends without installing.
[[noreturn]] void badFile(const std::string& why)
{
    std::cerr << "instalar: " << rt::cp1252ToUtf8(why) << std::endl;
    if (gui::interactive()) gui::MsgStop(why, "Error");
    if (screen().window && screen().window->exists()) screen().window->End();
    rt::quit(EXIT_BAD_FILE);
}

// A copy that fails is a run-time error for the installer's error action.
void copyOrRaise(const std::string& from, const std::string& to)
{
    while (!os::copyFile(from, to)) {
        rt::ErrorObject e;
        e.GENCODE = rt::EG_CREATE;
        e.SUBCODE = 2012;
        e.DESCRIPTION = "Error al copiar el archivo";
        e.OPERATION = "COPY FILE";
        e.FILENAME = os::fileExists(from) ? to : from;
        e.OSCODE = rt::dosErrorCode(errno);
        e.CANRETRY = true;
        rt::Value answer = rt::raise(e);
        if (!(answer.isLogical() && answer.logical())) return;
    }
}

// Copies length bytes (all that remain when length < 0) from in to a new file
// in chunks, asking for a repaint of the wheel after each chunk. The file is
// written without a name and put under the target's name when complete, so
// a run cut short leaves no part of it. False with errno set on failure.
bool cutPart(int in, const std::string& target, std::int64_t length)
{
    rt::NewFile out(target);
    if (!out.ok()) {
        errno = out.error();
        return false;
    }
    int err = 0;
    char buf[kChunk];
    std::int64_t left = length;
    while (!err && (length < 0 || left > 0)) {
        const std::size_t want = length < 0 ? kChunk : std::size_t(std::min<std::int64_t>(left, kChunk));
        ssize_t n = ::read(in, buf, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            break;
        }
        if (n == 0) {
            if (length >= 0) err = EIO;   // the file ends too soon
            break;
        }
        errno = 0;   // a write that takes nothing sets none
        if (!base::writeAll(out.fd(), std::string_view(buf, std::size_t(n)))) err = errno ? errno : EIO;
        left -= n;
        refreshWheel();
    }
    if (!err && !out.commit(true, false, rt::NewFile::plainMode())) err = out.error();
    errno = err;
    return err == 0;
}

// A copy between host paths (the running program lies outside the drive):
// to a temporary name beside the target, renamed over it when complete.
bool copyHostFile(const std::string& from, const std::string& to)
{
    const base::Fd in(from, O_RDONLY);
    if (!in.ok()) return false;
    const bool ok = cutPart(in.fd(), to, -1);
    const int err = errno;
    if (ok) ::chmod(to.c_str(), 0755);
    errno = err;
    return ok;
}

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::uint32_t le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t le16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

void setSays(const std::string& status, const std::string& status2)
{
    auto& s = screen();
    if (s.status) s.status->SetText(status);
    gui::processEvents();
    if (s.status2) s.status2->SetText(status2);
    gui::processEvents();
}

// Pending window messages run for the wait, so the window keeps painting.
void waitPainting(long ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        gui::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long>(ms, 15)));
    } while (std::chrono::steady_clock::now() < end);
}

std::shared_ptr<gui::TSay> centredSay(const gui::WindowP& w, const std::string& text, int row, const gui::FontP& font)
{
    // Transparent: the window is white; overlapping texts do not hide each other.
    return gui::TSay::New(w, text, {.row = row, .col = 10, .w = 30, .h = 100, .centred = true, .fore = kNavy,
                                    .back = kWhite, .transparent = true, .font = font});
}

gui::WindowP popupWindow()
{
    return gui::TWindow::New({.caption = rt::W("Instalador de sistemas TARVELON"), .popup = true});
}

}  // namespace

// ---- set-up -------------------------------------------------------------------------

std::string programFile()
{
    if (!programFileOverride().empty()) return programFileOverride();
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, std::size_t(n)) : std::string("/proc/self/exe");
}

void setProgramFile(const std::string& hostPath) { programFileOverride() = hostPath; }

gui::WindowP mainWindow() { return screen().window; }
std::shared_ptr<gui::TSay> titleSay() { return screen().title; }
std::shared_ptr<gui::TSay> statusSay() { return screen().status; }
std::shared_ptr<gui::TSay> status2Say() { return screen().status2; }

void installErrorSys()
{
    rt::setErrorAction([](rt::ErrorObject& e) -> rt::Value {
        std::string text = "Error " + e.SUBSYSTEM + "/" + std::to_string(e.SUBCODE) + "  " + e.DESCRIPTION;
        if (!e.OPERATION.empty()) text += ": " + e.OPERATION;
        if (!e.FILENAME.empty()) text += " " + e.FILENAME;
        std::cerr << "instalar: " << rt::cp1252ToUtf8(text) << std::endl;
        if (gui::interactive()) gui::MsgStop(text, "Error");
        rt::quit(1);
    });
}

std::string checkInstallerFile(const std::string& hostPath)
{
    const std::string incomplete = rt::W(
        "El archivo del instalador está incompleto: no contiene el programa, la imagen y el paquete de instalación.");
    const std::string notZip = rt::W("El paquete de instalación no es un archivo ZIP completo.");
    const base::Fd file(hostPath, O_RDONLY);
    if (!file.ok()) return rt::W("No se puede leer el archivo del instalador ") + hostPath;
    const int fd = file.fd();
    struct stat st;
    const std::int64_t start = INSTALAR_IMAGE_SIZE + INSTALAR_PICTURE_SIZE;
    std::string why;
    if (::fstat(fd, &st) != 0 || st.st_size < start + 22) {
        why = incomplete;
    } else {
        const std::int64_t length = st.st_size - start;
        unsigned char head[4] = {};
        const std::int64_t tailLen = std::min<std::int64_t>(length, 65535 + 22);
        std::vector<unsigned char> tail(static_cast<std::size_t>(tailLen));
        if (::pread(fd, head, 4, start) != 4 || std::memcmp(head, "PK\x03\x04", 4) != 0 ||
            ::pread(fd, tail.data(), tail.size(), st.st_size - tailLen) != ssize_t(tail.size())) {
            why = notZip;
        } else {
            // The end record, and a central directory that ends where it begins:
            // the offsets count from the payload's own first byte.
            why = notZip;
            for (std::int64_t i = tailLen - 22; i >= 0; --i) {
                const unsigned char* p = tail.data() + i;
                if (std::memcmp(p, "PK\x05\x06", 4) != 0) continue;
                const std::int64_t eocd = length - tailLen + i;
                const std::int64_t size = le32(p + 12), offset = le32(p + 16);
                if (offset + size == eocd && le16(p + 20) == tailLen - 22 - i) why.clear();
                break;
            }
        }
    }
    return why;
}

// ---- the run -------------------------------------------------------------------------

void MAIN()
{
    ROUTINE();
    // The screen goes before the process ends, while the kit still runs.
    rt::atQuit([] {
        INST_OMETER.release();
        screen() = Screen{};
    });
    INST_OMETER.declare();
    auto& s = screen();
    s.font = gui::TFont::New("Lucida Console", 0, -38, true);
    INST_OFONT.declare(s.font);
    s.window = popupWindow();
    s.title = centredSay(s.window, "Instalador de sistemas TARVELON", 90, s.font);
    s.status = centredSay(s.window, rt::W("Instalación en proceso"), 600, s.font);
    s.status2 = centredSay(s.window, "", 660, s.font);
    auto w = TProgressWheel::New(200, 200, rt::Value::object(s.window), 0, 400, 400, true, false, s.font, rt::Value(),
                                 false, rt::Value(double(kWhite)), rt::Value(double(kSky)), rt::Value(double(kNavy)),
                                 kWhite, 0, 0, 0.625);
    INST_OMETER.declare(w);
    s.window->paintAction = [](gui::Painter& p) { FILLBLUE(p); };
    s.window->initAction = [] { COPYCOMPA2("C:"); };
    s.window->Activate("MAXIMIZED");

    // What the main routine of the earlier installer did once its window had
    // closed; the run above ends the process before it gets here.
    if (const gui::FontP font = INST_OFONT.get()) {
        font->End();
        INST_OFONT.declare(nullptr);
    }
    os::setCurrentFolder("C:\\TARVELON");
    os::setCurrentFolder("C:\\TARVELON\\INSTALAR");
    os::setCurrentFolder("C:\\TARVELON");
    // Windows made the font files of this folder available here; the screens
    // below name their faces and the kit falls back to the system's fonts.
    INST_OFONT4.declare(gui::TFont::New("Samba is Dead", 0, -60, true));
    INICIO();
    COPYCOMPA2("C:");
}

void FILLBLUE(gui::Painter& painter)
{
    ROUTINE(painter);
    auto& s = screen();
    const int W = s.window ? s.window->width() : painter.width();
    const int H = s.window ? s.window->height() : painter.height();
    for (int y = 0; y < painter.height(); y += 3) painter.fillRect(0, y, painter.width(), 3, kWhite);
    auto w = INST_OMETER.get();
    // Spinning is switched on once (each further switch would start its timer
    // over), and not again once the end is shown: the window repaints under the
    // wheel whenever the wheel is refreshed, which would undo the full wheel.
    if (w && !s.ended && !w->Indefinite()) w->Indefinite(true);
    for (const auto& say : {s.title, s.status, s.status2})
        if (say) say->Move(say->y(), say->x(), W, say->h());
    if (!w) return;
    const int left = int(W / 2.0 - 200), top = int(H / 2.0 - 200);
    w->nTop = top;
    w->nLeft = left;
    w->nBottom = top + 400;
    w->nRight = left + 400;
    w->Move(top, left, 400, 400);
    if (s.status) s.status->Move(top + 440, s.status->x(), W, s.status->h());
    w->Refresh();
}

void COPYCOMPA2(const std::string& drive)
{
    ROUTINE(drive);
    const std::string self = programFile();
    // The file is checked before anything is copied, so a damaged one never
    // replaces a good installed copy.
    if (const std::string why = checkInstallerFile(self); !why.empty()) badFile(why);

    os::makeDir("C:\\Tarvelon");
    os::makeDir("C:\\Tarvelon\\Instalar");
    const std::string installed = drive + "\\TARVELON\\INSTALAR\\INSTALAR.EXE";
    std::string source = self;
    // Run from the installed copy itself, the copy would be made onto the
    // running file: it is read where it is instead.
    if (!sameFile(self, os::resolve(installed))) {
        source = os::resolve(installed);
        if (!copyHostFile(self, source)) {
            rt::ErrorObject e;
            e.GENCODE = rt::EG_CREATE;
            e.SUBCODE = 2012;
            e.DESCRIPTION = "Error al copiar el archivo";
            e.OPERATION = "COPY FILE";
            e.FILENAME = installed;
            e.OSCODE = rt::dosErrorCode(errno);
            rt::raise(e);
        }
    }
    bool ok = false;
    const std::string folder = os::resolve("C:\\Tarvelon\\Instalar");
    {
        const base::Fd in(source, O_RDONLY);
        if (!in.ok()) badFile(rt::W("No se puede leer el archivo del instalador ") + source);
        ok = cutPart(in.fd(), folder + "/" + "INSTALAR.DLL", INSTALAR_IMAGE_SIZE);
        if (ok) {
            os::eraseFile("C:\\Tarvelon\\Instalar\\INSTALAR.BMP");
            ok = cutPart(in.fd(), os::resolve("C:\\Tarvelon\\Instalar\\INSTALAR.BMP"), INSTALAR_PICTURE_SIZE);
        }
        if (ok) ok = cutPart(in.fd(), os::resolve("C:\\Tarvelon\\Instalar\\TARVELON.ZIP"), -1);
    }
    if (!ok) badFile(rt::W("No se pudo separar el paquete de instalación en ") + rt::utf8ToCp1252(folder));
    COPYFILES();
}

void COPYFILES()
{
    ROUTINE();
    os::setCurrentFolder("C:\\Tarvelon\\Instalar");
    if (!rt::zip::isArchive(os::resolve("TARVELON.ZIP")))
        badFile(rt::W("El paquete de instalación no es un archivo ZIP completo."));
    DESARCHIVOS(os::resolve("TARVELON.ZIP"));
    ARCHIVOSUNZIP();
}

void DESARCHIVOS(const std::string& zipFile)
{
    ROUTINE(zipFile);
    const std::string host = os::resolve(zipFile);
    rt::zip::extract(host, hostFolderOf(host), [](const rt::zip::Member&) { gui::processEvents(); });
}

void ARCHIVOSUNZIP()
{
    ROUTINE();
    refreshWheel();
    for (const char* f : {"\\Tarvelon", "\\Tarvelon\\Usuarios", "\\Tarvelon\\Ico", "\\Tarvelon\\BitMap",
                          "\\Tarvelon\\BMP", "\\Tarvelon\\Dll", "\\Tarvelon\\Sis", "\\Tarvelon\\Hlp",
                          "\\Tarvelon\\Dfl", "\\Tarvelon\\Dfl\\Nomina", "\\Tarvelon\\Dfl\\Contab",
                          "\\Tarvelon\\Manual", "\\Tarvelon\\Manual\\Nomina", "\\Tarvelon\\Manual\\Contab",
                          "\\Tarvelon\\Instalar", "\\Tarvelon\\Instalar\\Nomina", "\\Tarvelon\\Temporal",
                          "\\Tarvelon\\Instalar\\Nomina", "\\Tarvelon\\Hlp\\Bmp",
                          "\\Tarvelon\\Empresa_0000_contabilidad", "\\Tarvelon\\Empresa_0000_bancos",
                          "\\Tarvelon\\Empresa_0000_nominas", "\\Tarvelon\\sysdir", "\\Tarvelon\\sysdir\\spanish",
                          "\\Tarvelon\\empresas", "\\Tarvelon\\EMPR0000", "\\Tarvelon\\EMPR0000\\NOMINA",
                          "\\Tarvelon\\EMPR0000\\NOMINA\\CERKEY"})
        os::makeDir(f);

    // Nested archives and the demonstration data.
    const std::string I = "\\TARVELON\\INSTALAR\\";
    copyOrRaise(I + "ExeNom.ZIP", "\\TARVELON\\ExeNom.ZIP");
    copyOrRaise(I + "IcoNom.ZIP", "\\TARVELON\\Ico\\IcoNom.ZIP");
    copyOrRaise(I + "BmpNom.ZIP", "\\TARVELON\\BitMap\\BMPNOM.ZIP");
    copyOrRaise(I + "BMPOLD.ZIP", "\\TARVELON\\BMP\\BMPOLD.ZIP");
    copyOrRaise(I + "RESPALDO.ZIP", "\\TARVELON\\EMPRESA_0000_CONTABILIDAD\\RESPALDO.ZIP");
    copyOrRaise(I + "RESPALDO_FESTORI.ZIP", "\\TARVELON\\EMPR0000\\NOMINA\\RESPALDO_FESTORI.ZIP");
    const std::size_t contab = os::listFiles("\\TARVELON\\EMPRESA_0000_CONTABILIDAD\\*.*").size();
    const std::size_t nomina = os::listFiles("\\TARVELON\\EMPR0000\\NOMINA\\*.*").size();
    DESARCHIVOS("\\TARVELON\\ExeNom.ZIP");
    DESARCHIVOS("\\TARVELON\\Ico\\IcoNom.ZIP");
    DESARCHIVOS("\\TARVELON\\BitMap\\BMPNOM.ZIP");
    DESARCHIVOS("\\TARVELON\\BMP\\BMPOLD.ZIP");
    // A folder that already holds demonstration data is left as it is.
    if (contab <= 1) DESARCHIVOS("\\TARVELON\\EMPRESA_0000_CONTABILIDAD\\RESPALDO.ZIP");
    if (nomina <= 1) DESARCHIVOS("\\TARVELON\\EMPR0000\\NOMINA\\RESPALDO_FESTORI.ZIP");

    // File copies.
    const std::string C = "C:\\TARVELON\\INSTALAR\\";
    for (const char* d : {"CONT", "NOMI", "VENT", "DXMLA"})
        copyOrRaise(C + d + ".SIS7", std::string("\\TARVELON\\Sis\\") + d + ".sis7");
    copyOrRaise(C + "FREEIMAGE.dll", "\\TARVELON\\FREEIMAGE.dll");
    copyOrRaise(C + "libmysql.dll", "\\TARVELON\\libmysql.dll");
    copyOrRaise(C + "libmysqld.dll", "\\TARVELON\\libmysqld.dll");
    copyOrRaise(C + "errmsg.sys", "\\TARVELON\\sysdir\\spanish\\errmsg.sys");
    copyOrRaise(C + DEMO_RFC + ".cer", std::string("\\TARVELON\\EMPR0000\\NOMINA\\CERKEY\\") + DEMO_RFC + ".cer");
    copyOrRaise(C + DEMO_RFC + ".key", std::string("\\TARVELON\\EMPR0000\\NOMINA\\CERKEY\\") + DEMO_RFC + ".key");
    for (const char* f : {"CATTIPEX.DBF", "CATTIPEX.IND", "CATFRMDX.DBF", "CATFRMDX.IND", "CATFRMGX.DBF",
                          "CATFRMGX.IND", "DARECIBO.DBF", "DARECIBO.IND", "GARECIBO.DBF", "GARECIBO.IND",
                          "CATFAANX.DBF", "CATFAANX.IND", "CATCOPRX.DBF", "CATCOPRX.IND", "DBFNQTO.DBF",
                          "DBFNQTO.IND", "GBFNQTO.DBF", "GBFNQTO.IND", "DENOMINA.DBF", "CATSUBSD.DBF",
                          "CATSUBSD.IND", "CATISPTD.DBF", "CATISPTD.IND", "CATCRSAD.DBF", "CATCRSAD.IND",
                          "CATSAMIX.DBF", "CATSAMIX.IND", "CATUMAXX.DBF", "CATUMAXX.IND", "CATUMIXX.DBF",
                          "CATUMIXX.IND"})
        copyOrRaise(C + f, std::string("\\TARVELON\\DFL\\NOMINA\\") + f);
    copyOrRaise(C + "TARVEDLF.DLL", "\\TARVELON\\TARVEDLF.DLL");
    copyOrRaise(C + "SENDEM.DLL", "\\TARVELON\\SENDEM.DLL");

    CREARACCESODIRECTO("C:");

    // The end of the run.
    screen().ended = true;
    if (auto w = INST_OMETER.get()) {
        w->Indefinite(false);
        w->nMax = 10;
        w->nPos = 10;
        w->nColorInner(rt::Value(double(kSky)));
        w->nColorText = kSky;
        w->Refresh();
    }
    setSays(rt::W("¡ Instalación exitosa !"), "");
    os::sndPlaySound("C:\\TARVELON\\INSTALAR\\BIENVENIDA.WAV", os::SND_ASYNC);
    waitPainting(std::atol(os::setting("INSTALL_WAIT_MS", "8000").c_str()));
    ABORTAR();
}

std::string C_GETSPECIALFOLDER(int csidl)
{
    ROUTINE(csidl);
    constexpr int CSIDL_DESKTOP = 0, CSIDL_DESKTOPDIRECTORY = 16;
    if (csidl != CSIDL_DESKTOP && csidl != CSIDL_DESKTOPDIRECTORY) return "";
    const std::string dir = os::desktopFolder();
    // The desktop always exists on Windows; a desktop without its folder yet gets it.
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) {
        for (std::size_t i = 1; i <= dir.size(); ++i)
            if (i == dir.size() || dir[i] == '/') ::mkdir(dir.substr(0, i).c_str(), 0755);
    }
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? rt::utf8ToCp1252(dir) : std::string();
}

void CREARACCESODIRECTO(const std::string& drive)
{
    ROUTINE(drive);
    const std::string desktop = C_GETSPECIALFOLDER(16);
    // The desktop's shortcut file is a desktop entry: "Tarvelon.desktop".
    PLNK(drive + "\\TARVELON\\launcher.EXE", desktop + "/Tarvelon.desktop", "",
         drive + "\\TARVELON\\Ico\\TARVELON.ICO");
}

bool PLNK(const std::string& target, const std::string& shortcutFile, const std::string& workingFolder,
          const std::string& icon)
{
    ROUTINE(target, shortcutFile, workingFolder, icon);
    if (!os::fileExists(target)) return false;
    std::string work = workingFolder;
    if (work.empty()) {
        const std::size_t cut = target.find_last_of("\\/");
        work = cut == std::string::npos ? std::string() : target.substr(0, cut + 1);
    }
    os::DesktopEntry e;
    e.name = "Tarvelon";
    e.comment = "LAUNCHER Tarvelon";
    e.command = os::driveCommand(target);
    if (!work.empty()) {
        e.workingFolder = os::resolve(work);
        while (e.workingFolder.size() > 1 && e.workingFolder.back() == '/') e.workingFolder.pop_back();
    }
    if (!icon.empty()) e.icon = os::resolve(icon);
    const std::string file = rt::cp1252ToUtf8(shortcutFile);
    if (!os::writeDesktopEntry(file, e)) {
        // The shipped shortcut is copied onto the desktop (a host path, outside
        // the drive) by the batch runner; a desktop entry must be executable.
        rt::writeWholeFile(os::resolve("c:\\TARVELON\\INSTALAR\\lnk.bat"), "COPY %1 %2\x1a");
        if (os::runBatch("c:\\TARVELON\\INSTALAR\\lnk.bat", {"\\TARVELON\\INSTALAR\\Tarvelon.lnk", file}))
            ::chmod(file.c_str(), 0755);
    }
    return true;
}

void ABORTAR()
{
    ROUTINE();
    if (auto w = screen().window; w && w->exists()) w->End();
    rt::quit(EXIT_INSTALLED);
}

// ---- the download-wait screens ---------------------------------------------------------

void INICIO()
{
    ROUTINE();
    OCHECK1.declare(nullptr);
    OCHECK2.declare(nullptr);
    LCHECK1.declare(true);
    LCHECK2.declare(true);
    OBITMAP.declare(nullptr);
    OWND.declare(nullptr);
    INST_NCURDRV.declare("C");
    auto font = gui::TFont::New("Zen Dots", 0, -40, true);
    auto& s = screen();
    s.window = popupWindow();
    s.font = font;
    s.title = centredSay(s.window, "Bienvenido al instalador de sistemas", 90, font);
    s.status = centredSay(s.window, rt::W("Instalación en proceso"), 600, font);
    s.status2 = centredSay(s.window, "Espere por favor...", 660, font);
    // The maker's logo, given as an address on the maker's web server.
    const std::string logo = os::setting("LOGO_URL", "https://" + os::setting("WEB_HOST", "www.tarvelon.com.mx") +
                                                         "/IMAGENES/LOGO.BMP");
    INST_CLOGO.declare(logo);
    s.window->paintAction = [](gui::Painter& p) { FILLBLUE(p); };
    s.window->initAction = [] { DLGINSTALL(); };
    s.window->Activate("MAXIMIZED");
}

void DLGINSTALL()
{
    ROUTINE();
    if (LDESCARGA.get()) {
        setSays(rt::W("Instalación en proceso"), "Espere por favor...");
        COPYFILES();
    } else {
        MSGINFOX(rt::W("Error 787 Instalación fallida"));
        ABORTAR();
    }
}

void VERIFICA_DESCARGA()
{
    ROUTINE();
    auto timer = OTIMERMETER.get();
    if (!os::fileExists("C:\\TARVELON\\INSTALAR\\DESCARGA.TXT") || !timer) return;
    timer->End();
    OTIMERMETER.declare(nullptr);
    setSays("Instalando", "");
    COPYFILES();
}

void ACTUALIZAR_METER()
{
    ROUTINE();
    auto& s = screen();
    if (!s.window) return;
    const int W = s.window->width();
    for (const auto& say : {s.title, s.status, s.status2}) {
        if (!say) continue;
        say->Move(say->y(), say->x(), W, say->h());
        say->Refresh();
    }
    if (auto w = INST_OMETER.get(); w && s.status) {
        s.status->Move(w->y() + 500, s.status->x(), W, s.status->h());
        s.status->Refresh();
    }
}

void SAYBITMAPS()
{
    ROUTINE();
    auto& s = screen();
    auto picture = OBITMAP.get();
    if (!picture || !s.window) return;
    picture->Move(picture->y(), picture->x(), s.window->width(), s.window->height());
    picture->Refresh();
}

void APPSYS() {}

std::vector<std::string> buildGroupCommands(const std::string& drive)
{
    return {"[DeleteGroup( Tarvelon )]", "[CreateGroup( Tarvelon )]", "[  ShowGroup( Tarvelon )]",
            "[    AddItem(" + drive + "\\Tarvelon\\launcher.exe , " + "Tarvelon NT , " + drive +
                "\\Tarvelon\\ico\\tarvelon.ico )]"};
}

void BUILDGROUP()
{
    ROUTINE();
    // The Program Manager's group is the "Tarvelon" submenu of the desktop's
    // applications menu; as on Windows nothing checks or reports the results.
    os::ProgramManager progman;
    for (const auto& command : buildGroupCommands("C:")) progman.Execute(command);
}

void BOTON_CONFIG(const gui::RBtnP& button, const std::string& style, bool enabled)
{
    ROUTINE(button, style, enabled);
    estilos::estiloBoton(button, style, enabled);
    button->Refresh();
}

void MSGINFOX(const std::string& line1, const std::string& line2, const std::string& line3)
{
    ROUTINE(line1, line2, line3);
    // The launcher's box with a button of radius 10 that keeps its own font;
    // only the button and Enter close it.
    mensajes::showInfo(line1, line2, line3,
                       {.owner = screen().window,
                        .radius = 10,
                        .buttonFont = true,
                        .style = [](const gui::RBtnP& ok) { BOTON_CONFIG(ok, "SALIR", true); },
                        .onlyEnter = true});
}

}  // namespace instalar
