#include "launcher/reinmenu.h"

#include "launcher/helpers/utileria.h"
#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "platform/runtime/workarea.h"

namespace {

// The caller's flag that CANCPRON raises.
constexpr rt::Var<bool> LEND{"LEND"};

}  // namespace

void REINMENU()
{
    ROUTINE();
    // 1.
    if (!MSGYESNOX("VERDE", rt::W("¿ Desea reparar y optimizar la base de datos ?"))) return;

    // 2. The progress window.
    const gui::FontP font = gui::TFont::New("MS Sans Serif", 0, -8, true);
    const gui::TDialog::Options o{.title = "Reindexando archivos",
                                  .pixels = false,
                                  .bottom = 10,
                                  .right = 40,
                                  .font = font};
    auto dlg = gui::TDialog::New(o);
    auto text = gui::TSay::New(
        dlg, " ", {.row = 10, .col = 10, .w = 140, .h = 20, .back = o.back, .transparent = true, .font = font});
    auto meter = gui::TMeter::New(dlg, {.row = 30, .col = 10, .w = 140, .h = 10, .font = font});
    dlg->Activate(true, false);

    // 3. Every DBF table the program has open.
    rt::dbCloseAll();
    // 4. The database folder, or the root when it is missing.
    DIRSIS("TARVELON");
    os::setCurrentFolder(utileria::dirsisFolder("EMPRESAS"));

    // 5.
    const std::vector<std::string> files = os::listFiles("*.MYD");
    const int count = int(files.size());
    meter->SetTotal(2 * count);
    auto server = MENU_OSERVER();

    // 6-7. The repair pass, then the optimise pass, the counter going on.
    // Table names are file names: they are quoted as identifiers.
    struct Pass { const char* statement; const char* text; };
    int n = 0;
    for (const Pass pass : {Pass{"REPAIR TABLE ", "Analizando y reparando la tabla "},
                            Pass{"OPTIMIZE TABLE ", "Optimizando la tabla "}}) {
        for (const auto& file : files) {
            const std::string name = file.substr(0, file.size() - 4);
            UTILERIA_ACTUALIZAR_DB(server);
            if (auto q = server->Query(pass.statement + utileria::identifier(name))) q->End();
            text->SetText(pass.text + name);
            text->Refresh();
            meter->Set(++n);
        }
    }

    // 8.
    dlg->End();
    MSGINFOX(rt::cp850ToCp1252("Proceso conclu\xA1" "do..."));
}

void CANCPRON()
{
    ROUTINE();
    if (gui::MsgYesNo(rt::cp850ToCp1252("\xA8 Desea cancelar el proceso ?"), "SELECCIONE")) LEND.set(true);
}
