/*
 * Installs an error action that writes a text report on most run-time errors and then ends the
 * program. ERRORSYS registers a lambda whose frame guard adds one call level before ERRORDIALOG
 * runs. ERRORDIALOG first writes a marker file and hands zero-division and lock errors back to the
 * failing code. For any other error it builds the report part by part in a fixed order, writes it,
 * shows a modal dialog, runs the optional post-error action and quits. One function-local Settings
 * holds the folder, the file name and the action that the getters, setters and reportPath share.
 */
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

using errores::PostErrorAction;

namespace {

const char* const kEol = "\r\n";

// An empty postError means ERRORDIALOG runs no action after the dialog.
struct Settings {
    std::string folder = "\\TARVELON\\ERRORES\\";
    std::string fileName = "Conterror.txt";
    PostErrorAction postError;
};

// Function-local static, built on first use, so the defaults hold whether a setter or the handler
// runs first.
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
    // Works on the magnitude and puts the sign back afterwards; e.g. 1234567 gets commas before
    // digit 1 and digit 4 (7-1 and 7-4 divisible by 3), giving "1,234,567", which at 9 characters
    // is returned unpadded.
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
    // Built in a local string: if build raises, whatever it already appended stays, followed by
    // the "(no disponible)" line, and the whole text is then added to the report.
    std::string text;
    rt::protect([&] { build(text); }, [&](const rt::ErrorObject&) { text += "   (no disponible)" + std::string(kEol); });
    report += text;
}

// No separator is inserted, so a folder set through SETERRORPATH must end with one for the default
// name to land inside it.
std::string reportPath() { return settings().folder + settings().fileName; }

void writeMarker()
{
    // Written for every error that reaches ERRORDIALOG, including the ones handed back to the
    // failing code.
    rt::writeWholeFile(os::resolve("MENU732.ERR"), rt::W("Error en el sistema de menú general") + "\x1a");
}

void showDialog()
{
    ROUTINE();
    // The system's dialog font of the Windows the dialog was laid out for
    // (MS Sans Serif, 8 points): in a wider face the notice takes a third
    // line, which runs through the frame below it.
    const gui::TDialog::Options o{.title = rt::W("TARVELON Contabilidad electrónica"),
                                  .bottom = 350,
                                  .right = 450,
                                  .font = gui::TFont::New("MS Sans Serif", 0, -11)};
    auto dlg = gui::TDialog::New(o);
    // The close closure lives in buttons the dialog owns; holding the dialog weakly keeps that
    // closure from holding the dialog.
    std::weak_ptr<gui::TDialog> weak = dlg;
    auto close = [weak] {
        if (auto d = weak.lock()) d->End();
    };
    // Captures dlg and o by reference, so it is only valid while showDialog runs.
    auto text = [&](int row, int col, int w, int h, const std::string& t) {
        gui::TSay::New(dlg, t, {.row = row, .col = col, .w = w, .h = h, .centred = true, .back = o.back,
                                .transparent = true});
    };
    auto button = [&](int row, int col, int w, int h, const char* caption, std::function<void()> action) {
        gui::TButton::New(dlg, caption, std::move(action), {.row = row, .col = col, .w = w, .h = h});
    };

    text(3, 52, 168 - 52, 25 - 3, rt::W("TARVELON Contabilidad electrónica ha detectado un problema y debe cerrarse."));
    gui::TGroup::New(dlg, "", {.top = 20, .left = 5, .bottom = 80, .right = 220});
    text(35, 10, 200, 20, "INFORME A TARVELON DE ESTE PROBLEMA");
    text(55, 10, 200, 20,
         rt::W("Se ha creado un archivo de texto con el informe que puede enviarnos.Lo consideraremos "
               "como confidencial y anónimo."));
    button(130, 5, 80, 11, "&Salir y no enviar", close);
    // Opens the report with Notepad and leaves this dialog open.
    button(90, 174, 46, 10, "&Ver informe", [] { os::WinExec("Notepad.exe " + reportPath(), os::SW_SHOWNORMAL); });
    // Sends the report first and closes the dialog only once ERR_ENVIAR returns.
    button(130, 140, 80, 10, "&Enviar informe", [close] {
        ERR_ENVIAR();
        close();
    });
    // Modal: showDialog returns only after a button or the window has ended the dialog.
    dlg->Activate(true, true);
}

// The report's parts, in its order. Call levels are counted from the
// handler (ERRORDIALOG, then the error block): the failing routine is level 2.
constexpr int kFirstLevel = 2, kLastLevel = 73;

void line(std::string& r, const std::string& text) { r += text + kEol; }

void applicationPart(std::string& r)
{
    line(r, rt::W("Aplicación"));
    line(r, "===========");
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
    line(r, "");
}

void errorPart(std::string& r, const rt::ErrorObject& e)
{
    line(r, "   Inicio : " + gui::TimeFromStart());
    // The account line appears only when CONT_CCUENTA exists and holds text.
    if (const rt::Value* account = utileria::CONT_CCUENTA.find(); account && account->isText())
        line(r, "   Cuenta : " + account->text());
    line(r, "   Error ocurrido : " + rt::DTOC(rt::today()) + ", " + rt::timeOfDay());
    line(r, rt::W("   descripción del error: ") + ERRORMESSAGE(e));
    if (e.ARGS.empty()) return;
    line(r, "   Args:");
    for (std::size_t i = 0; i < e.ARGS.size(); ++i) {
        std::string value;
        part(value, [&](std::string& t) { t += CGETINFO(e.ARGS[i]); });
        // Index right-aligned in 4, e.g. the first argument as text gives "[   1] = " then its
        // type letter and its quoted value.
        line(r, "     [" + num(long(i + 1), 4) + "] = " + e.ARGS[i].typeLetter() + "   " + value);
    }
}

void callListPart(std::string& r)
{
    line(r, "");
    line(r, "Llamadas al Stack");
    line(r, "===========");
    for (int level = kFirstLevel; level <= kLastLevel; ++level) {
        // Levels 2 through 73, at most 72 entries; the first level with no frame ends the list,
        // and levels without a name are skipped without ending it.
        const std::string name = rt::procName(level);
        if (!rt::frameAt(level)) break;
        if (name.empty()) continue;
        line(r, "   Llamada desde: " + rt::procModule(level) + " => " + name + "( " +
                    std::to_string(rt::procLine(level)) + " )");
    }
}

void systemPart(std::string& r)
{
    line(r, "");
    line(r, "Sistema");
    line(r, "======");
    part(r, [](std::string& t) {
        // The processor's line belongs to a 32-bit program only.
        if constexpr (sizeof(void*) == 4)
            t += "   CPU tipo: " + GETCPU() + " " + std::to_string(os::cpuMhz()) + " Mhz" + kEol;
        // The reported figure is os::totalMemoryMB() plus one.
        t += "   Hardware memory: " + std::to_string(os::totalMemoryMB() + 1) + " megs" + kEol;
        t += kEol;
        t += "   Free System resources: " + std::to_string(gui::GetFreeSystemResources(0)) + " %" + kEol;
        t += "        GDI    resources: " + std::to_string(gui::GetFreeSystemResources(1)) + " %" + kEol;
        t += "        User   resources: " + std::to_string(gui::GetFreeSystemResources(2)) + " %" + kEol;
        t += kEol;
        const std::vector<std::string> tasks = gui::GetTasks();
        t += "   Windows total applications running: " + std::to_string(tasks.size()) + kEol;
        // Tasks are numbered from 1, right-aligned in 3.
        for (std::size_t i = 0; i < tasks.size(); ++i) t += "    " + num(long(i + 1), 3) + " " + tasks[i] + kEol;
    });
}

// A routine's parameters or locals, numbered, each value as CGETINFO shows it.
void valueLines(std::string& r, const char* kind, const std::vector<rt::Value>& values)
{
    int j = 0;
    for (const rt::Value& value : values) {
        std::string shown;
        part(shown, [&](std::string& t) { t += CGETINFO(value); });
        // ++j numbers the values from 1 within each call, so parameters and locals each restart at
        // 1.
        line(r, std::string("     ") + kind + " " + num(++j, 3) + ":    " + value.typeLetter() + "    " + shown);
    }
}

void variablesPart(std::string& r)
{
    line(r, "");
    line(r, "Variables in use");
    line(r, "================");
    line(r, "   Procedure     Type   Value");
    line(r, "   ==========================");
    for (int level = kFirstLevel; level <= kLastLevel; ++level) {
        const rt::Frame* frame = rt::frameAt(level);
        if (!frame) break;
        // Frames whose routine name is empty are skipped but do not stop the walk.
        if (!*frame->routine) continue;
        line(r, std::string("   ") + frame->routine);
        valueLines(r, "Param", rt::frameParams(frame));
        std::vector<rt::Value> locals;
        // Only the values are kept; the private names are dropped, and the order is that of
        // framePrivates.
        for (const auto& [name, value] : rt::framePrivates(frame)) locals.push_back(value);
        valueLines(r, "Local", locals);
    }
}

void classesPart(std::string& r)
{
    line(r, "");
    line(r, "Classes in use:");
    line(r, "===============");
    const std::vector<std::string> classes = rt::classesInUse();
    for (std::size_t i = 0; i < classes.size(); ++i) line(r, "   " + num(long(i + 1), 3) + " " + classes[i]);
}

void memoryPart(std::string& r)
{
    line(r, "");
    line(r, "Memory Analysis");
    line(r, "===============");
    line(r, "      " + std::to_string(rt::visibleNames().size()) + " Static variables");
    line(r, "");
    line(r, "   Dynamic memory consume:");
    const os::MemoryUse memory = os::memoryUse();
    line(r, "      Actual  Value: " + std::to_string(memory.inUse) + " bytes");
    line(r, "      Highest Value: " + std::to_string(memory.highest) + " bytes");
}

// The report of an error, as written (lines ending in CR LF, no closing byte).
std::string errorReport(const rt::ErrorObject& e)
{
    // Only applicationPart, the argument values and systemPart run inside part(); an error raised
    // in any other part propagates out of errorReport.
    std::string r;
    applicationPart(r);
    errorPart(r, e);
    callListPart(r);
    systemPart(r);
    variablesPart(r);
    classesPart(r);
    memoryPart(r);
    return r;
}

}  // namespace

void ERRORSYS()
{
    // The lambda's return value goes back to the failing code in place of the failed operation's
    // result.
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
    // Open errors with a sharing or access failure, and append-lock errors, are handed back only
    // when the error allows a default. NetErr(true) is set and false is returned.
    if ((e.GENCODE == rt::EG_OPEN && (e.OSCODE == rt::kSharingViolation || e.OSCODE == rt::kAccessDenied) && e.CANDEFAULT) ||
        (e.GENCODE == rt::EG_APPENDLOCK && e.CANDEFAULT)) {
        gui::NetErr(true);
        return rt::Value(false);
    }

    // 3. An error raised while the handler itself runs ends the program at once.
    if (rt::textEq(rt::upper(rt::procName(7)), "ERRORDIALO")) rt::quit(1);

    // 4-5. The report, written when it can be.
    std::string report;
    // If errorReport raises, report stays empty and the file written below holds only the closing
    // byte.
    rt::protect([&] { report = errorReport(e); }, [&](const rt::ErrorObject&) {});
    // The folder checked and created here is the literal one, independent of SETERRORPATH.
    if (!os::folderExists("\\TARVELON\\ERRORES")) os::makeDir("\\TARVELON\\ERRORES");
    // A failed write is swallowed so the dialog and the post-error action still run.
    rt::protect([&] { rt::writeWholeFile(os::resolve(reportPath()), report + "\x1a"); },
                [](const rt::ErrorObject&) {});

    // 6-8. The dialog, the post-error action and the end.
    showDialog();
    if (settings().postError) {
        // A copy is called, so the action may replace itself through SETPOSTERRORACTION without
        // destroying the function object that is running.
        PostErrorAction action = settings().postError;
        action(reportPath(), e);
    }
    // The program always ends here; ERRORDIALOG never returns for errors past step 2.
    rt::quit(1);
}

std::string SETERRORPATH() { return settings().folder; }

std::string SETERRORPATH(const std::string& folder)
{
    ROUTINE(folder);
    // Returns the previous folder so a caller can restore it later.
    const std::string previous = settings().folder;
    settings().folder = folder;
    return previous;
}

std::string SETERRORFILENAME() { return settings().fileName; }

PostErrorAction SETPOSTERRORACTION() { return settings().postError; }

PostErrorAction SETPOSTERRORACTION(PostErrorAction action)
{
    ROUTINE(action);
    // Returns the previous action; an empty action turns the post-error step off.
    PostErrorAction previous = settings().postError;
    settings().postError = std::move(action);
    return previous;
}

std::string ERRORMESSAGE(const rt::ErrorObject& e)
{
    ROUTINE(e);
    std::string m;
    // E.g. OSCODE 0, severity above warning, subsystem "DBFNTX", subcode 1001, description "Open
    // error", file "X.DBF" gives "Error DBFNTX/1001  Open error: X.DBF".
    if (e.OSCODE == 0) m = e.SEVERITY > rt::ES_WARNING ? "Error " : "Warning ";
    else m = "(DOS Error " + std::to_string(e.OSCODE) + ") ";
    m += e.SUBSYSTEM.empty() ? "???" : e.SUBSYSTEM;
    m += "/" + std::to_string(e.SUBCODE);
    if (!e.DESCRIPTION.empty()) m += "  " + e.DESCRIPTION;
    // A file name takes precedence; the operation is shown only when there is no file name.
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
        // Numbers with decimals are formatted in width 30 with their decimals and then trimmed;
        // whole numbers go through ntoc.
        return v.decimals() > 0 ? rt::alltrim(rt::str(v.number(), 30, v.decimals())) : rt::ntoc(v.number());
    case rt::Value::Type::Date: return rt::DTOC(v.date());
    // The date-time's value is converted to long and shown as a date.
    case rt::Value::Type::DateTime: return rt::DTOC(long(v.dateTime()));
    case rt::Value::Type::Logical: return v.logical() ? ".T." : ".F.";
    case rt::Value::Type::Action: return "{|| ... }";
    // Nil, and any type not listed above, falls through to "NIL".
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

void ERR_ENVIAR()
{
    ROUTINE();
    // Without a connection the user is told and nothing is downloaded or sent.
    if (!os::IsInternet()) {
        gui::MsgInfo(rt::W("Verifique su conexión a internet."), "Aviso");
        return;
    }
    URLDOWNLOAD(descarga::makerUrl("/SERVIDOR/DATOS002.TXT"), "\\TARVELON\\DATOS002.TXT");
    std::string scrambled;
    rt::readWholeFile(os::resolve("\\TARVELON\\DATOS002.TXT"), scrambled);
    // The uploader's password goes to the uploader only.
    const std::string password = gui::Decrypt(scrambled, os::setting("UPLOADER_KEY", "#Tarvelon25"));

    // The date with its slashes removed, followed by the time of day with its colons removed.
    const std::string stamp = rt::strtran(rt::DTOC(rt::today()), "/", "") + rt::strtran(rt::timeOfDay(), ":", "");
    // Seeded once per process; each send draws the next value.
    static std::mt19937 random(std::random_device{}());
    // Three zero-padded digits from 000 to 999, e.g. 7 becomes "007".
    const std::string digits = rt::padl(std::to_string(random() % 1000), 3, '0');
    const std::string localCopy = settings().folder + stamp + "Conterror.txt";
    const std::string remoteName = stamp + digits + "Conterror.txt";
    // The copy is taken from the folder's "Conterror.txt" under the timestamped name. The remote
    // name adds the three random digits to that stamp.
    COPYFILE(settings().folder + "Conterror.txt", localCopy);
    // Waits for the uploader to finish, processing GUI events meanwhile so the window keeps
    // repainting.
    os::runHiddenAndWait("\\TARVELON\\TARVEFTP.EXE ERRORTARVELON " + localCopy + " " + remoteName + " " + password,
                         [] { gui::processEvents(); });
}
