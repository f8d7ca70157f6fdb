#include "launcher/copisegu.h"

#include "launcher/actualizar.h"
#include "launcher/helpers/metrcirc.h"
#include "launcher/helpers/utileria.h"
#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/error.h"
#include "platform/runtime/files.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"

namespace {

struct Weekday {
    const char* key;
    const char* name;   // UTF-8
};

// By the weekday of the date, 1 being Sunday.
const Weekday kWeekdays[] = {
    {"COPIA_DOMINGO", "Domingo"}, {"COPIA_LUNES", "Lunes"},   {"COPIA_MARTES", "Martes"},
    {"COPIA_MIERCOLES", "Miércoles"}, {"COPIA_JUEVES", "Jueves"}, {"COPIA_VIERNES", "Viernes"},
    {"COPIA_SABADO", "Sábado"},
};

constexpr gui::RGB kCyan = 16777041;     // (81, 255, 255)
constexpr gui::RGB kPetrol = 5258255;    // (15, 60, 80)
constexpr gui::RGB kSlate = 8877668;     // (100, 118, 135)
constexpr gui::RGB kWhite = 16777215;
constexpr gui::RGB kSilver = 12632256;   // (192, 192, 192)

void say(const gui::DialogP& dlg, int row, int col, const std::string& text, const gui::FontP& font, gui::RGB fore)
{
    gui::TSay::New(dlg, text, {.row = row, .col = col, .fore = fore, .back = kPetrol, .font = font});
}

bool& running()
{
    static bool flag = false;
    return flag;
}

// The backup window stays on the screen until the program ends.
gui::DialogP& shownWindow()
{
    static gui::DialogP window;
    return window;
}

// The backup window: the wheel, its two bars, the process and the date. It
// is shown before the copy starts.
std::shared_ptr<TProgressWheel> backupWindow(const Weekday& day, const std::string& date)
{
    // 6. Fonts.
    DIRSIS("TARVELON");
    utileria::addProgramFonts();
    auto wheelFont = gui::TFont::New("Samba is Dead", 0, -60, true);
    auto small = gui::TFont::New("Lucida Console", 0, -15);
    auto large = gui::TFont::New("Lucida Console", 0, -30);
    auto medium = gui::TFont::New("Lucida Console", 0, -23);

    // 7.
    auto dlg = gui::TDialog::New({.bottom = 260,
                                  .right = 700,
                                  .sizingBorder = true,
                                  .systemMenu = false,
                                  .closeBox = false,
                                  .fore = kCyan,
                                  .back = kPetrol});
    auto wheel = TProgressWheel::New(10, 10, rt::Value::object(dlg), 0, 100, 100, true, false, wheelFont, rt::Value(),
                                     false, rt::Value(double(kPetrol)), rt::Value(double(kSlate)),
                                     rt::Value(double(kCyan)), kWhite, 0, 0, 0.625);
    for (const auto& [col, frame] : {std::pair{125, kCyan}, std::pair{127, kSilver}})
        gui::TMeterEx::New(dlg, {.row = 10, .col = col, .w = 2, .h = 110, .vertical = true, .radius = 10,
                                 .frame1 = frame, .frame2 = frame});
    say(dlg, 15, 135, "PROCESO   :", small, kWhite);
    say(dlg, 25, 135, "Realizando copia de ", large, kCyan);
    say(dlg, 40, 135, "seguridad", large, kCyan);
    say(dlg, 78, 135, "FECHA     :", small, kWhite);
    say(dlg, 88, 135, rt::W(day.name), medium, kCyan);
    say(dlg, 100, 135, date, medium, kCyan);
    shownWindow() = dlg;
    dlg->Activate(true, false);
    gui::processEvents();
    return wheel;
}

void failed(const std::string& target)
{
    rt::ErrorObject e;
    e.GENCODE = rt::EG_CREATE;
    e.SUBSYSTEM = "BASE";
    e.DESCRIPTION = "Create error";
    e.OPERATION = "COPISEGU";
    e.FILENAME = target;
    e.OSCODE = rt::dosErrorCode(errno);
    rt::raise(std::move(e));
}

// 9-10. Each table's three files; the wheel moves after each table. The new
// set is made beside the weekday folder and takes its place in one step at
// the end, so the folder never holds one table's files from two backups, nor
// two days' tables, whenever the program or the machine stops.
void copyTables(const std::vector<std::string>& definitions, const std::string& source, const std::string& target,
                const std::shared_ptr<TProgressWheel>& wheel)
{
    os::FolderReplacement set(target);
    if (!set.ok()) failed(target);
    const std::string work = set.workFolder();
    wheel->nMax = double(definitions.size());
    wheel->SetPos(0);
    wheel->Refresh();
    int n = 0;
    for (const auto& definition : definitions) {
        const std::string table = definition.substr(0, definition.find('.'));
        std::vector<std::pair<std::string, std::string>> copies;
        for (const char* extension : {".FRM", ".MYD", ".MYI"}) {
            const std::string own = os::actualName(source + "\\" + table + extension);
            if (os::fileExists(work + "\\" + table + extension))
                os::eraseFile(work + "\\" + table + extension);   // no stale copy of a file that is gone
            if (!own.empty()) copies.emplace_back(source + "\\" + own, work + "\\" + own);
        }
        // The table's files are copied together, on their way to the disk;
        // the set reaches it whole before it takes the weekday folder's place.
        COPYFILES(copies, false);
        wheel->Set(++n);
        gui::processEvents();
    }
    if (!set.commit()) failed(target);
}

}  // namespace

bool COPISEGU()
{
    ROUTINE();
    // 1. A close asked for while the backup runs is allowed at once.
    if (running()) return true;
    running() = true;
    struct Done {
        ~Done() { running() = false; }
    } done;

    // 2-3.
    UTILERIA_ACTUALIZAR_DB(MENU_OSERVER());
    const std::string database = utileria::dirsisFolder("EMPRESAS");
    DIRSIS("EMPRESAS");
    if (!os::folderExists(database)) return true;   // the folder map has asked the program to end

    // 4-5.
    const std::vector<std::string> definitions = os::listFiles("*.FRM");
    const Weekday& day = kWeekdays[rt::DOW(rt::today()) - 1];
    const std::string date = rt::DTOC(rt::today());

    // 6-7. The backup window.
    const auto wheel = backupWindow(day, date);

    // 8. Source and target folders.
    DIRSIS("EMPRESAS");
    const std::string source = os::currentFolderProgram();
    VERIDIRE(day.key);
    const std::string target = utileria::dirsisFolder(day.key);
    DIRSIS(day.key);
    if (!os::folderExists(target)) return true;   // the folder map has asked the program to end

    copyTables(definitions, source, target, wheel);

    // 11. The window stays until the program ends, which follows at once.
    UTILERIA_ACTUALIZAR_DB(MENU_OSERVER());
    return true;
}
