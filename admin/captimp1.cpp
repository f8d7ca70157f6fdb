#include "admin/captimp1.h"

#include "admin/catadbf.h"
#include "launcher/helpers/utileria.h"
#include "platform/guikit/guikit.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "platform/runtime/workarea.h"

namespace {

// The catalog's five fields: CLAVE, DESCRIPCIO, SALTHOJA, LETRNORM, LETRCHIC.
constexpr int kFields = 5;
constexpr std::size_t kWidths[kFields] = {10, 30, 200, 200, 200};

// A new printer's key is sought in the catalog whole, all ten characters.
const DbfForm kForm = {"MNCATAIMPR", "IMP1_OCAPT", "IMP1_V", "IMP1_O", "IMP1_ENT", "IMP1_CMP1", "IMP1_CMP2",
                       kFields, kWidths[0], "La clave de impresora esta vacia", "Esta clave ya existe.", true};

gui::GetP field(int n) { return controlAt<gui::TGet>("IMP1_O", std::size_t(n)); }

// The form and its hooks, by name.
const rt::RoutineRegistrar kCaptimp1("CAPTIMP1", rt::routineOf(CAPTIMP1));
const rt::RoutineRegistrar kImp1nuevo("IMP1NUEVO", rt::routineOf(IMP1NUEVO));
const rt::RoutineRegistrar kImp1gotfocus("IMP1GOTFOCUS", rt::routineOf(IMP1GOTFOCUS));
const rt::RoutineRegistrar kImp1losfocus("IMP1LOSFOCUS", rt::routineOf(IMP1LOSFOCUS));
const rt::RoutineRegistrar kImp1ctrlfocus("IMP1CTRLFOCUS", rt::routineOf(IMP1CTRLFOCUS));
const rt::RoutineRegistrar kImp1grab("IMP1GRAB", rt::routineOf(IMP1GRAB));
const rt::RoutineRegistrar kImp1salir("IMP1SALIR", rt::routineOf(IMP1SALIR));

}  // namespace

void CAPTIMP1(const std::string& cMode)
{
    ROUTINE(cMode);
    // 1. The values: blank, or the current printer's.
    rt::Array values;
    for (std::size_t w : kWidths) values.emplace_back(std::string(w, ' '));
    rt::setPublic("IMP1_ENT", rt::Value(cMode));
    rt::setPublic("IMP1_CMP1", rt::Value(1));
    rt::setPublic("IMP1_CMP2", rt::Value(1));
    if (cMode == "CAMBIOS") {
        rt::dbSelectArea("MNCATAIMPR");
        for (int i = 1; i <= kFields; ++i) values[std::size_t(i - 1)] = rt::dbFieldGet(i);
        rt::setPublic("IMP1_CMP1", rt::Value(2));
        rt::setPublic("IMP1_CMP2", rt::Value(2));
    }
    rt::setPublic("IMP1_V", rt::Value::array(std::move(values)));
    rt::setPublic("IMP1_O", rt::Value::array(kFields));

    // 2. The form.
    const gui::FontP font = fontVar("MENU_OFONT");
    gui::TDialog::Options o;
    o.title = "Registrar y modificar impresoras convencionales";
    o.pixels = true;
    o.bottom = 200;
    o.right = 480;
    o.owner = OWTARVE();
    o.font = font;
    auto dlg = gui::TDialog::New(o);
    struct Line { int row; const char* label; int width; };
    const Line lines[kFields] = {
        {5, "Clave", 40}, {20, "Descripcion", 150}, {35, "Brinco de hoja", 180}, {50, "Letra normal", 180},
        {65, "Letra chica", 180},
    };
    rt::Value& controls = rt::var("IMP1_O");
    for (int i = 0; i < kFields; ++i) {
        gui::TSay::Options so;
        so.row = lines[i].row;
        so.col = 5;
        so.font = font;
        so.transparent = true;
        gui::TSay::New(dlg, lines[i].label, so);
        gui::TGet::Options go;
        go.row = lines[i].row;
        go.col = 50;
        go.w = lines[i].width;
        go.h = 10;
        go.font = font;
        go.readOnly = i == 0 && cMode == "CAMBIOS";
        controls.at(std::size_t(i + 1)) =
            rt::Value::object(gui::TGet::New(dlg, rt::var("IMP1_V").at(std::size_t(i + 1)).text(), go));
    }
    std::weak_ptr<gui::TDialog> weak = dlg;
    gui::TButton::Options b;
    b.row = 85;
    b.w = 40;
    b.h = 10;
    b.col = 140;
    gui::TButton::New(dlg, "&Aceptar", IMP1GRAB, b);
    b.col = 190;
    gui::TButton::New(dlg, "&Cancelar", [weak] { if (auto d = weak.lock()) d->End(); }, b);
    rt::setPublic("IMP1_OCAPT", rt::Value::object(dlg));

    // 3-4.
    dlg->initAction = IMP1NUEVO;
    dlg->valid = IMP1SALIR;
    dlg->Activate(true, true);
    rt::releasePublic("IMP1_OCAPT");
}

void IMP1NUEVO()
{
    ROUTINE();
    dbfFormHooks(kForm, IMP1GOTFOCUS, IMP1LOSFOCUS);
    if (auto first = field(rt::textVar("IMP1_ENT") == "ALTAS" ? 1 : 2)) first->SetFocus();
}

void IMP1GOTFOCUS(int field)
{
    ROUTINE(field);
    dbfFormFocus(kForm, true, field);
}
void IMP1LOSFOCUS(int field)
{
    ROUTINE(field);
    dbfFormFocus(kForm, false, field);
}
void IMP1CTRLFOCUS() { dbfFormKeyCheck(kForm); }

void IMP1GRAB()
{
    ROUTINE();
    rt::dbSelectArea("MNCATAIMPR");
    dbfFormSave(kForm, rt::dbRecNo());
}

bool IMP1SALIR()
{
    ROUTINE();
    if (auto list = browseVar("IMPR_OBRW")) {
        list->Refresh();
        list->SetFocus();
    }
    return true;
}
