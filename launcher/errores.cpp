#include "launcher/errores.h"

#include <cstdlib>
#include <ctime>
#include <random>

#include "launcher/actualizar.h"
#include "launcher/helpers/utileria.h"
#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/files.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"

namespace {

const char* const kEol = "\r\n";

struct Settings {
    std::string folder = "\\TARVELON\\ERRORES\\";
    std::string fileName = "Conterror.txt";
    PostErrorAction postError;
};

Settings& settings()
{
    static Settings s;
    return s;
}

// A number right-aligned in the width.
std::string num(long long n, std::size_t width) { return rt::padl(std::to_string(n), width); }

// A number with thousands separators, right-aligned in the width of the
// picture "9,999,999".
std::string thousands(long long n)
{
    std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    if (n < 0) out = "-" + out;
    // A number too long for the picture is shown whole rather than cut.
    return out.size() < 9 ? rt::padl(out, 9) : out;
}

// A part of the report built inside a protected block: an error raised while
// it is being built leaves the part out instead of reaching the handler again.
void part(std::string& report, const std::function<void(std::string&)>& build)
{
    std::string text;
    rt::protect([&] { build(text); }, [&](const rt::ErrorObject&) { text += "   (no disponible)" + std::string(kEol); });
    report += text;
}

std::string reportPath() { return settings().folder + settings().fileName; }

void writeMarker()
{
    rt::writeWholeFile(os::resolve("MENU732.ERR"), rt::W("Error en el sistema de menú general") + "\x1a");
}

void showDialog()
{
    ROUTINE();
    gui::TDialog::Options o;
    o.title = rt::W("TARVELON Contabilidad electrónica");
    o.pixels = true;
    o.right = 450;
    o.bottom = 350;
    // The system's dialog font of the Windows the dialog was laid out for
    // (MS Sans Serif, 8 points): in a wider face the notice takes a third
    // line, which runs through the frame below it.
    o.font = gui::TFont::New("MS Sans Serif", 0, -11);
    auto dlg = gui::TDialog::New(o);
    std::weak_ptr<gui::TDialog> weak = dlg;

    gui::TSay::Options say;
    say.row = 3;
    say.col = 52;
    say.w = 168 - 52;
    say.h = 25 - 3;
    say.centred = true;
    say.back = o.back;
    say.transparent = true;
    gui::TSay::New(dlg, rt::W("TARVELON Contabilidad electrónica ha detectado un problema y debe cerrarse."), say);

    gui::TGroup::Options frame;
    frame.top = 20;
    frame.left = 5;
    frame.bottom = 80;
    frame.right = 220;
    gui::TGroup::New(dlg, "", frame);

    say.row = 35;
    say.col = 10;
    say.w = 200;
    say.h = 20;
    gui::TSay::New(dlg, "INFORME A TARVELON DE ESTE PROBLEMA", say);
    say.row = 55;
    gui::TSay::New(dlg,
                   rt::W("Se ha creado un archivo de texto con el informe que puede enviarnos.Lo consideraremos "
                         "como confidencial y anónimo."),
                   say);

    gui::TButton::Options b;
    b.row = 130;
    b.col = 5;
    b.w = 80;
    b.h = 11;
    gui::TButton::New(dlg, "&Salir y no enviar", [weak] { if (auto d = weak.lock()) d->End(); }, b);
    b.row = 90;
    b.col = 174;
    b.w = 46;
    b.h = 10;
    gui::TButton::New(dlg, "&Ver informe", [] { os::WinExec("Notepad.exe " + reportPath(), os::SW_SHOWNORMAL); }, b);
    b.row = 130;
    b.col = 140;
    b.w = 80;
    b.h = 10;
    gui::TButton::New(dlg, "&Enviar informe", [weak] {
        ERR_ENVIAR();
        if (auto d = weak.lock()) d->End();
    }, b);
    dlg->Activate(true, true);
}

}  // namespace

void ERRORSYS()
{
    rt::setErrorAction([](rt::ErrorObject& e) -> rt::Value {
        // The error block: one call level between the handler and the failing routine.
        rt::FrameGuard block("(b)ERRORSYS", __FILE__, __LINE__);
        return ERRORDIALOG(e);
    });
}

rt::Value ERRORDIALOG(rt::ErrorObject& e)
{
    ROUTINE(e);
    // 1. The root is current and the marker says an error happened, for every error.
    DIRSIS("TARVELON");
    writeMarker();

    // 2. Errors handed back to the failing code.
    if (e.GENCODE == rt::EG_ZERODIV) return rt::Value(0);
    if ((e.GENCODE == rt::EG_OPEN && (e.OSCODE == 32 || e.OSCODE == 5) && e.CANDEFAULT) ||
        (e.GENCODE == rt::EG_APPENDLOCK && e.CANDEFAULT)) {
        gui::NetErr(true);
        return rt::Value(false);
    }

    // 3. An error raised while the handler itself runs ends the program at once.
    if (rt::textEq(rt::upper(rt::procName(7)), "ERRORDIALO")) rt::quit(1);

    // 4-5. The report, written when it can be.
    std::string report;
    rt::protect([&] { report = ERRORREPORT(e); }, [&](const rt::ErrorObject&) {});
    if (!os::folderExists("\\TARVELON\\ERRORES")) os::makeDir("\\TARVELON\\ERRORES");
    rt::protect([&] { rt::writeWholeFile(os::resolve(reportPath()), report + "\x1a"); },
                [](const rt::ErrorObject&) {});

    // 6-8. The dialog, the post-error action and the end.
    showDialog();
    if (settings().postError) {
        PostErrorAction action = settings().postError;
        action(reportPath(), e);
    }
    rt::quit(1);
}

std::string SETERRORPATH() { return settings().folder; }

std::string SETERRORPATH(const std::string& folder)
{
    ROUTINE(folder);
    const std::string previous = settings().folder;
    settings().folder = folder;
    return previous;
}

std::string SETERRORFILENAME() { return settings().fileName; }

PostErrorAction SETPOSTERRORACTION() { return settings().postError; }

PostErrorAction SETPOSTERRORACTION(PostErrorAction action)
{
    ROUTINE(action);
    PostErrorAction previous = settings().postError;
    settings().postError = std::move(action);
    return previous;
}

std::string ERRORMESSAGE(const rt::ErrorObject& e)
{
    ROUTINE(e);
    std::string m;
    if (e.OSCODE == 0) m = e.SEVERITY > rt::ES_WARNING ? "Error " : "Warning ";
    else m = "(DOS Error " + std::to_string(e.OSCODE) + ") ";
    m += e.SUBSYSTEM.empty() ? "???" : e.SUBSYSTEM;
    m += "/" + std::to_string(e.SUBCODE);
    if (!e.DESCRIPTION.empty()) m += "  " + e.DESCRIPTION;
    if (!e.FILENAME.empty()) m += ": " + e.FILENAME;
    else if (!e.OPERATION.empty()) m += ": " + e.OPERATION;
    return m;
}

std::string CGETINFO(const rt::Value& v)
{
    ROUTINE(v);
    switch (v.type()) {
    case rt::Value::Type::Text: return "\"" + v.text() + "\"";
    case rt::Value::Type::Object: return "Class: " + (v.object() ? v.object()->className() : std::string("NIL"));
    case rt::Value::Type::Array: return "Len: " + num(long(v.len()), 4);
    case rt::Value::Type::Number:
        return v.decimals() > 0 ? rt::alltrim(rt::str(v.number(), 30, v.decimals())) : rt::ntoc(v.number());
    case rt::Value::Type::Date: return rt::DTOC(v.date());
    case rt::Value::Type::DateTime: return rt::DTOC(long(v.dateTime()));
    case rt::Value::Type::Logical: return v.logical() ? ".T." : ".F.";
    case rt::Value::Type::Action: return "{|| ... }";
    case rt::Value::Type::Nil: break;
    }
    return "NIL";
}

std::string GETCPU()
{
    // The processor's name as the machine describes it (the registry's
    // ProcessorNameString on the suite's home system).
    return rt::utf8ToCp1252(os::cpuName());
}

std::string ERRORREPORT(const rt::ErrorObject& e)
{
    ROUTINE(e);
    std::string r;
    auto line = [&r](const std::string& text) { r += text + kEol; };

    line(rt::W("Aplicación"));
    line("===========");
    part(r, [](std::string& t) {
        const std::string program = os::programFile();
        t += rt::W("   Ubicación y nombre: ") + rt::utf8ToCp1252(program) + kEol;
        t += rt::W("   Tamaño: ") + thousands(os::programFileSize()) + " bytes" + " Fecha : " +
             rt::DTOC(os::programFileDate()) + kEol;
    });
    part(r, [](std::string& t) {
        const os::OsVersion v = os::osVersion();
        t += "   Windows version: " + std::to_string(v.major) + "." + std::to_string(v.minor) + ", Build " + v.build +
             " " + rt::utf8ToCp1252(v.servicePack) + kEol;
    });
    line("");
    line("   Inicio : " + gui::TimeFromStart());
    if (const rt::Value* account = rt::findVar("CONT_CCUENTA"); account && account->isText())
        line("   Cuenta : " + account->text());
    line("   Error ocurrido : " + rt::DTOC(rt::today()) + ", " + rt::timeOfDay());
    line(rt::W("   descripción del error: ") + ERRORMESSAGE(e));
    if (!e.ARGS.empty()) {
        line("   Args:");
        for (std::size_t i = 0; i < e.ARGS.size(); ++i) {
            std::string value;
            part(value, [&](std::string& t) { t += CGETINFO(e.ARGS[i]); });
            line("     [" + num(long(i + 1), 4) + "] = " + e.ARGS[i].typeLetter() + "   " + value);
        }
    }

    line("");
    line("Llamadas al Stack");
    line("===========");
    // Counted from this routine's caller, the handler (ERRORREPORT is one level more).
    for (int level = 3; level <= 74; ++level) {
        const std::string name = rt::procName(level);
        if (!rt::frameAt(level)) break;
        if (name.empty()) continue;
        line("   Llamada desde: " + rt::procModule(level) + " => " + name + "( " + std::to_string(rt::procLine(level)) +
             " )");
    }

    line("");
    line("Sistema");
    line("======");
    part(r, [](std::string& t) {
        // The processor's line belongs to a 32-bit program only.
        if constexpr (sizeof(void*) == 4)
            t += "   CPU tipo: " + GETCPU() + " " + std::to_string(os::cpuMhz()) + " Mhz" + kEol;
        t += "   Hardware memory: " + std::to_string(os::totalMemoryMB() + 1) + " megs" + kEol;
        t += kEol;
        t += "   Free System resources: " + std::to_string(gui::GetFreeSystemResources(0)) + " %" + kEol;
        t += "        GDI    resources: " + std::to_string(gui::GetFreeSystemResources(1)) + " %" + kEol;
        t += "        User   resources: " + std::to_string(gui::GetFreeSystemResources(2)) + " %" + kEol;
        t += kEol;
        const std::vector<std::string> tasks = gui::GetTasks();
        t += "   Windows total applications running: " + std::to_string(tasks.size()) + kEol;
        for (std::size_t i = 0; i < tasks.size(); ++i) t += "    " + num(long(i + 1), 3) + " " + tasks[i] + kEol;
    });

    line("");
    line("Variables in use");
    line("================");
    line("   Procedure     Type   Value");
    line("   ==========================");
    for (int level = 3; level <= 74; ++level) {
        const rt::Frame* frame = rt::frameAt(level);
        if (!frame) break;
        if (!*frame->routine) continue;
        line(std::string("   ") + frame->routine);
        int j = 0;
        for (const rt::Value& value : rt::frameParams(frame)) {
            std::string shown;
            part(shown, [&](std::string& t) { t += CGETINFO(value); });
            line("     Param " + num(++j, 3) + ":    " + value.typeLetter() + "    " + shown);
        }
        j = 0;
        for (const auto& [name, value] : rt::framePrivates(frame)) {
            std::string shown;
            part(shown, [&](std::string& t) { t += CGETINFO(value); });
            line("     Local " + num(++j, 3) + ":    " + value.typeLetter() + "    " + shown);
        }
    }

    line("");
    line("Classes in use:");
    line("===============");
    const std::vector<std::string> classes = rt::classesInUse();
    for (std::size_t i = 0; i < classes.size(); ++i) line("   " + num(long(i + 1), 3) + " " + classes[i]);

    line("");
    line("Memory Analysis");
    line("===============");
    line("      " + std::to_string(rt::visibleNames().size()) + " Static variables");
    line("");
    line("   Dynamic memory consume:");
    const os::MemoryUse memory = os::memoryUse();
    line("      Actual  Value: " + std::to_string(memory.inUse) + " bytes");
    line("      Highest Value: " + std::to_string(memory.highest) + " bytes");
    return r;
}

void ERR_ENVIAR()
{
    ROUTINE();
    if (!os::IsInternet()) {
        gui::MsgInfo(rt::W("Verifique su conexión a internet."), "Aviso");
        return;
    }
    URLDOWNLOAD(MAKER_URL("/SERVIDOR/DATOS002.TXT"), "\\TARVELON\\DATOS002.TXT");
    std::string scrambled;
    rt::readWholeFile(os::resolve("\\TARVELON\\DATOS002.TXT"), scrambled);
    // The uploader's password goes to the uploader only.
    const std::string password = gui::Decrypt(scrambled, os::setting("UPLOADER_KEY", "#Tarvelon25"));

    const std::string stamp = rt::strtran(rt::DTOC(rt::today()), "/", "") + rt::strtran(rt::timeOfDay(), ":", "");
    static std::mt19937 random(std::random_device{}());
    const std::string digits = rt::padl(std::to_string(random() % 1000), 3, '0');
    const std::string localCopy = settings().folder + stamp + "Conterror.txt";
    const std::string remoteName = stamp + digits + "Conterror.txt";
    COPYFILE(settings().folder + "Conterror.txt", localCopy);
    os::runHiddenAndWait("\\TARVELON\\TARVEFTP.EXE ERRORTARVELON " + localCopy + " " + remoteName + " " + password,
                         [] { gui::processEvents(); });
}
