/*
 * Maps fixed folder keys to paths, where company keys insert the number held in UDS_EMNU. The code
 * makes such a folder current or creates it, and ends the system through SALISIST when a needed
 * folder is missing. DIRSIS and VERIDIRE both read the one table below, though VERIDIRE acts only
 * on the keys it names. MSGINFOX and MSGYESNOX show message dialogs owned by the OWTARVE window,
 * with buttons styled by BOTON_CONFIG.
 */
#include "launcher/helpers/utileria.h"

#include "launcher/helpers/estilos.h"
#include "launcher/helpers/mensajes.h"

#include <algorithm>
#include <set>
#include <vector>

#include "platform/os/os.h"
#include "platform/runtime/error.h"
#include "platform/runtime/files.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "platform/runtime/workarea.h"

using estilos::estiloBoton;

namespace {

// The box DIRSIS shows for a missing folder: MSGINFOX for Own, otherwise a plain box titled Alerta
// or Error.
enum class Box { Own, Alerta, Error };

struct FolderKey {
    const char* key;
    const char* folder;   // before or around the company number
    const char* after;    // after the company number (company keys only)
    bool company;
    Box box;
};

// A company key's path is folder, then company number, then after. With UDS_EMNU "01", NOMINA
// becomes \TARVELON\EMPR01\NOMINA. USUARIOS maps here to the temporary folder, while VERIDIRE
// builds its own per-user path for it.
const FolderKey kFolders[] = {
    {"COPIA_LUNES", "\\TARVELON\\EMPRESAS\\COPIA_DE_SEGURIDAD\\LUNES", "", false, Box::Own},
    {"COPIA_MARTES", "\\TARVELON\\EMPRESAS\\COPIA_DE_SEGURIDAD\\MARTES", "", false, Box::Own},
    {"COPIA_MIERCOLES", "\\TARVELON\\EMPRESAS\\COPIA_DE_SEGURIDAD\\MIERCOLES", "", false, Box::Own},
    {"COPIA_JUEVES", "\\TARVELON\\EMPRESAS\\COPIA_DE_SEGURIDAD\\JUEVES", "", false, Box::Own},
    {"COPIA_VIERNES", "\\TARVELON\\EMPRESAS\\COPIA_DE_SEGURIDAD\\VIERNES", "", false, Box::Own},
    {"COPIA_SABADO", "\\TARVELON\\EMPRESAS\\COPIA_DE_SEGURIDAD\\SABADO", "", false, Box::Own},
    {"COPIA_DOMINGO", "\\TARVELON\\EMPRESAS\\COPIA_DE_SEGURIDAD\\DOMINGO", "", false, Box::Own},
    {"CIERRES", "\\TARVELON\\EMPRESA_", "_CONTABILIDAD\\COPIA_DE_SEGURIDAD\\CIERRES", true, Box::Own},
    {"KOVT", "\\KOVT", "", false, Box::Alerta},
    {"TEMPEWF", "\\TARVELON\\TEMPEWF", "", false, Box::Alerta},
    {"NOMINA", "\\TARVELON\\EMPR", "\\NOMINA", true, Box::Alerta},
    {"CONTAB", "\\TARVELON\\EMPR", "\\CONTAB", true, Box::Alerta},
    {"BANCOS", "\\TARVELON\\EMPR", "\\BANCOS", true, Box::Alerta},
    {"TARVELON", "\\TARVELON", "", false, Box::Error},
    {"COSTOS", "\\COSTOS", "", false, Box::Error},
    {"BITMAP", "\\TARVELON\\BitMap", "", false, Box::Error},
    {"HLP", "\\TARVELON\\HLP", "", false, Box::Error},
    {"ICO", "\\TARVELON\\ICO", "", false, Box::Error},
    {"TMP", "\\TARVELON\\TEMPORAL", "", false, Box::Error},
    {"USUARIOS", "\\TARVELON\\TEMPORAL", "", false, Box::Error},
    {"DLL", "\\TARVELON\\DLL", "", false, Box::Error},
    {"SIS", "\\TARVELON\\SIS", "", false, Box::Error},
    {"EMPRESAS", "\\TARVELON\\EMPRESAS", "", false, Box::Error},
};

const FolderKey* findKey(const std::string& key)
{
    for (const auto& k : kFolders)
        if (key == k.key) return &k;   // compared exactly
    return nullptr;
}

// Any non-text value reads as empty, so a company number held as a number adds nothing to the
// path.
std::string textOf(const rt::Value& v) { return v.isText() ? v.text() : std::string(); }

// Company keys read the company number; a missing UDS_EMNU is a run-time error.
std::string folderOf(const FolderKey& k)
{
    if (!k.company) return k.folder;
    return std::string(k.folder) + textOf(utileria::UDS_EMNU.value()) + k.after;
}

// Only the seven COPIA_ keys of the table pass. CIERRES is not one of them, so VERIDIRE ignores
// it.
bool isBackupKey(const std::string& key) { return key.rfind("COPIA_", 0) == 0 && findKey(key); }

}  // namespace

// Backquotes inside are doubled, so a`b becomes `a``b`.
std::string utileria::identifier(const std::string& name) { return "`" + rt::strtran(name, "`", "``") + "`"; }

gui::WindowP OWTARVE() { return utileria::OWTARVE.get(); }

std::string utileria::dirsisFolder(const std::string& key)
{
    ROUTINE(key);
    const FolderKey* k = findKey(key);
    return k ? folderOf(*k) : std::string();
}

void DIRSIS(const std::string& key)
{
    ROUTINE(key);
    const FolderKey* k = findKey(key);
    if (!k) return;
    const std::string folder = folderOf(*k);
    // An unknown key above does nothing. On failure the box named by the key's box field is shown
    // and the system is left.
    if (os::setCurrentFolder(folder)) return;
    const std::string msg = "El directorio " + folder + " no existe.";
    switch (k->box) {
    case Box::Own: MSGINFOX(msg); break;
    case Box::Alerta: gui::MsgInfo(msg, "Alerta"); break;
    case Box::Error: gui::MsgInfo(msg, "Error"); break;
    }
    SALISIST();
}

void utileria::addProgramFonts()
{
    // A font file once added stays available: adding it again adds nothing.
    static std::set<std::string> added;
    for (const char* file : {"SAMBA.TTF", "ZenDots-Regular.TTF"}) {
        if (!os::fileExists(file)) continue;
        const std::string host = os::resolve(file);
        // The resolved path is recorded before the add and removed when the add fails, so a later
        // call tries that file again.
        if (added.insert(host).second && !gui::AddFontResource(host)) added.erase(host);
    }
}

void VERIDIRE(const std::string& key)
{
    ROUTINE(key);
    if (isBackupKey(key)) {
        const std::string folder = utileria::dirsisFolder(key);
        if (os::setCurrentFolder(folder)) return;
        // Each level below is made and entered relative to the one before, so the walk starts at
        // the root. Starting at i = 1 skips the leading backslash: TARVELON is made first, then
        // EMPRESAS inside it, and so on.
        os::setCurrentFolder("\\");
        std::string path = rt::alltrim(rt::strtran(folder, "\\\\", "\\"));
        // Level by level from the drive's root; a level that cannot be made is
        // left to the writing test below.
        std::string level;
        for (std::size_t i = 1; i <= path.size(); ++i) {
            if (i == path.size() || path[i] == '\\') {
                std::string name = rt::alltrim(level);
                if (!name.empty()) {
                    os::makeDir(name);
                    os::setCurrentFolder(name);
                }
                level.clear();
            } else {
                level += path[i];
            }
        }
        // Writing and erasing an empty TEMP$ file proves the folder can be written. A failure only
        // warns and does not leave the system.
        const std::string probe = folder + "\\TEMP$";
        if (!rt::writeWholeFile(os::resolve(probe), "") || !os::eraseFile(probe))
            MSGINFOX("No es posible crear el directorio " + folder, "Aviso");
        return;
    }

    std::string folder;
    if (key == "USUARIOS") {
        // For example, UDS_CSIS "CONT" and UDS_CCLV "U1" give \TARVELON\USUARIOS\CONT\U1. With no
        // user name, the system's own folder is used.
        folder = "\\TARVELON\\USUARIOS\\" + rt::alltrim(textOf(utileria::UDS_CSIS.value()));
        const std::string user = rt::alltrim(utileria::UDS_CCLV.get());
        if (!user.empty()) folder += "\\" + user;
    } else if (key == "TEMPEWF" || key == "NOMINA" || key == "CONTAB" || key == "BANCOS") {
        folder = utileria::dirsisFolder(key);
    } else {
        return;   // not a key of this map
    }
    if (os::setCurrentFolder(folder)) return;
    // Here the whole path is made by a single makeDir call, and a failure ends the system.
    if (os::makeDir(folder)) return;
    gui::MsgInfo("El directorio " + folder + " no puede crearse", "Error");
    SALISIST();
}

void SALISIST()
{
    ROUTINE();
    os::setCurrentFolder("\\");
    rt::dbCloseAll();   // every DBF table of the older screens, area 1 current
    auto window = OWTARVE();
    if (!window || !window->exists()) {
        // Nothing to close yet: a failure during start-up ends the program here.
        rt::quit(1);
    }
    window->End();
}

void MSGINFOX(const std::string& line1, const std::string& line2, const std::string& line3)
{
    ROUTINE(line1, line2, line3);
    mensajes::showInfo(line1, line2, line3,
                       {.owner = OWTARVE(), .style = [](const gui::RBtnP& ok) { BOTON_CONFIG(ok, "SALIR", true); }});
}

bool MSGYESNOX(const std::string& style, const std::string& line1, const std::string& line2,
               const std::string& line3)
{
    ROUTINE(style, line1, line2, line3);
    // Shared with the button and key handlers, which set it before ending the dialog. It is read
    // once Activate returns and stays false when the dialog closes any other way.
    auto answer = std::make_shared<bool>(false);
    const std::string siStyle = rt::alltrim(style);
    const mensajes::Lines lines = mensajes::countLines({&line1, &line2, &line3});
    auto dlg = mensajes::messageBox("Seleccione", lines, 190, OWTARVE());
    const int L = int(lines.shown.size()), M = int(lines.longest);
    // Handlers hold the dialog weakly, so its own buttons and key handler do not keep it alive.
    std::weak_ptr<gui::TDialog> weak = dlg;
    // Centres the pair under the text. With a longest line of 30, max(140, 73) / 2 - 25 gives 45
    // for Si and 84 for No. Short texts keep the 73 minimum, which gives 11.
    const int C = std::max(5 * M - 10, 73) / 2 - 25;
    gui::TRBtn::Options b{.row = 20 + 10 * L, .col = C, .w = 34, .h = 13, .radius = 20};
    auto si = gui::TRBtn::New(dlg, "&Si", [weak, answer] {
        *answer = true;
        if (auto d = weak.lock()) d->End();
    }, b);
    BOTON_CONFIG(si, siStyle, true);
    b.col = C + 39;
    auto no = gui::TRBtn::New(dlg, "&No", [weak, answer] {
        *answer = false;
        if (auto d = weak.lock()) d->End();
    }, b);
    BOTON_CONFIG(no, "SALIR", true);
    mensajes::offscreenGet(dlg, dlg->font());
    dlg->keyDown = [weak, answer](int key) {
        auto d = weak.lock();
        if (!d) return;
        // Enter ends the dialog with the answer still false, so Enter answers No.
        if (key == gui::K_ENTER) {
            d->End();
        } else if (key == 'S' || key == 's') {
            *answer = true;
            d->End();
        } else if (key == 'N' || key == 'n') {
            *answer = false;
            d->End();
        }
    };
    dlg->Activate(true, true);
    return *answer;
}

void BOTON_CONFIG(const gui::RBtnP& button, const std::string& style, bool enabled)
{
    ROUTINE(button, style, enabled);
    estiloBoton(button, style, enabled);
    // Each call makes a new font, and BTN_OFONT, declared again, holds only the latest one.
    auto font = gui::TFont::New("Arial Black", 0, 13, true);
    utileria::BTN_OFONT.declare(font);
    button->SetFont(font);
    button->Refresh();
}

