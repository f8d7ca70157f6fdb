#include "launcher/reinmenu.h"

#include "launcher/helpers/utileria.h"
#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "platform/runtime/workarea.h"

namespace {

// Table names are file names: they are quoted as identifiers.
std::string identifier(const std::string& name) { return "`" + rt::strtran(name, "`", "``") + "`"; }

}  // namespace

void REINMENU()
{
    ROUTINE();
    // 1.
    if (!MSGYESNOX("VERDE", rt::W("¿ Desea reparar y optimizar la base de datos ?"))) return;

    // 2. The progress window.
    gui::TDialog::Options o;
    o.title = "Reindexando archivos";
    o.pixels = false;
    o.bottom = 10;
    o.right = 40;
    o.font = gui::TFont::New("MS Sans Serif", 0, -8, true);
    auto dlg = gui::TDialog::New(o);
    gui::TSay::Options t;
    t.row = 10;
    t.col = 10;
    t.w = 140;
    t.h = 20;
    t.back = o.back;
    t.transparent = true;
    t.font = o.font;
    auto text = gui::TSay::New(dlg, " ", t);
    gui::TMeter::Options m;
    m.row = 30;
    m.col = 10;
    m.w = 140;
    m.h = 10;
    m.font = o.font;
    auto meter = gui::TMeter::New(dlg, m);
    dlg->Activate(true, false);

    // 3. Every DBF table the program has open.
    rt::dbCloseAll();
    // 4. The database folder, or the root when it is missing.
    DIRSIS("TARVELON");
    os::setCurrentFolder(DIRSIS_FOLDER("EMPRESAS"));

    // 5.
    const std::vector<std::string> files = os::listFiles("*.MYD");
    const int count = int(files.size());
    meter->SetTotal(2 * count);
    auto server = MENU_OSERVER();

    // 6. Repair pass.
    int n = 0;
    for (const auto& file : files) {
        const std::string name = file.substr(0, file.size() - 4);
        UTILERIA_ACTUALIZAR_DB(server);
        if (auto q = server->Query("REPAIR TABLE " + identifier(name))) q->End();
        text->SetText("Analizando y reparando la tabla " + name);
        text->Refresh();
        meter->Set(++n);
    }
    // 7. Optimise pass, the counter going on.
    for (const auto& file : files) {
        const std::string name = file.substr(0, file.size() - 4);
        UTILERIA_ACTUALIZAR_DB(server);
        if (auto q = server->Query("OPTIMIZE TABLE " + identifier(name))) q->End();
        text->SetText("Optimizando la tabla " + name);
        text->Refresh();
        meter->Set(++n);
    }

    // 8.
    dlg->End();
    MSGINFOX(rt::cp850ToCp1252("Proceso conclu\xA1" "do..."));
}

void CANCPRON()
{
    ROUTINE();
    if (gui::MsgYesNo(rt::cp850ToCp1252("\xA8 Desea cancelar el proceso ?"), "SELECCIONE")) rt::assignVar("LEND", true);
}
