/*
 * Runs the modal form for one printer of the MNCATAIMPR catalog, blank for "ALTAS" or filled from
 * the current record for "CAMBIOS". CAPTIMP1 fills the program-wide values, builds a label and
 * edit field per catalog field, records each edit control in IMP1_O and runs the dialog. IMP1NUEVO
 * runs when the dialog starts: it installs the focus hooks and places the first focus. The focus
 * reports, the key check and the save all go to catadbf's shared form routines through kForm,
 * which binds these variables together.
 */
#include "admin/captimp1.h"

#include "admin/captimpr.h"
#include "admin/catadbf.h"
#include "launcher/helpers/formas.h"
#include "launcher/helpers/utileria.h"
#include "platform/guikit/guikit.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "platform/runtime/workarea.h"

using catadbf::DbfForm;
using catadbf::controlAt;
using catadbf::dbfFormFocus;
using catadbf::dbfFormHooks;
using catadbf::dbfFormKeyCheck;
using catadbf::dbfFormSave;

namespace {

// The catalog's five fields: CLAVE, DESCRIPCIO, SALTHOJA, LETRNORM, LETRCHIC.
constexpr int kFields = 5;
// Each value starts as this many spaces; the first width, 10, is also the key length kForm checks.
constexpr std::size_t kWidths[kFields] = {10, 30, 200, 200, 200};

// The form's values and fields, its dialog, its mode and the fields last
// left and entered.
constexpr rt::Var<rt::Value> IMP1_V{"IMP1_V"};
constexpr rt::Var<rt::Value> IMP1_O{"IMP1_O"};
constexpr rt::Var<gui::DialogP> IMP1_OCAPT{"IMP1_OCAPT"};
constexpr rt::Var<std::string> IMP1_ENT{"IMP1_ENT"};
// Both markers start at 1, or at 2 in "CAMBIOS", where the key field is read-only and the focus
// starts on field 2.
constexpr rt::Var<int> IMP1_CMP1{"IMP1_CMP1"};
constexpr rt::Var<int> IMP1_CMP2{"IMP1_CMP2"};

// A new printer's key is sought in the catalog whole, all ten characters.
const DbfForm kForm = {"MNCATAIMPR", IMP1_OCAPT, IMP1_V, IMP1_O, IMP1_ENT, IMP1_CMP1, IMP1_CMP2,
                       kFields, kWidths[0], "La clave de impresora esta vacia", "Esta clave ya existe.", true};

// Field n's control (1 to 5) from IMP1_O; callers check it before use.
gui::GetP field(int n) { return controlAt<gui::TGet>(IMP1_O, std::size_t(n)); }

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
    IMP1_ENT.declare(cMode);
    IMP1_CMP1.declare(1);
    IMP1_CMP2.declare(1);
    if (cMode == "CAMBIOS") {
        rt::dbSelectArea("MNCATAIMPR");
        // The record's first five fields are read by position, so the table's field order must
        // match kWidths and the labels.
        for (int i = 1; i <= kFields; ++i) values[std::size_t(i - 1)] = rt::dbFieldGet(i);
        IMP1_CMP1.declare(2);
        IMP1_CMP2.declare(2);
    }
    IMP1_V.declare(rt::Value::array(std::move(values)));
    IMP1_O.declare(rt::Value::array(kFields));

    // 2. The form.
    const gui::FontP font = utileria::MENU_OFONT.get();
    auto dlg = gui::TDialog::New({.title = "Registrar y modificar impresoras convencionales",
                                  .bottom = 200, .right = 480, .font = font, .owner = OWTARVE()});
    struct Line { int row; const char* label; int width; };
    const Line lines[kFields] = {
        {5, "Clave", 40}, {20, "Descripcion", 150}, {35, "Brinco de hoja", 180}, {50, "Letra normal", 180},
        {65, "Letra chica", 180},
    };
    std::vector<formas::Control> controls;
    for (int i = 0; i < kFields; ++i) {
        controls.push_back(formas::Say{lines[i].label, {.row = lines[i].row, .col = 5, .transparent = true, .font = font}});
        // IMP1_V is 1-based, so line i takes value i + 1.
        controls.push_back(formas::Get{IMP1_V.value().at(std::size_t(i + 1)).text(),
                                       {.row = lines[i].row, .col = 50, .w = lines[i].width, .h = 10, .font = font,
                                        .readOnly = i == 0 && cMode == "CAMBIOS"}});
    }
    std::weak_ptr<gui::TDialog> weak = dlg;
    controls.push_back(formas::Button{"&Aceptar", IMP1GRAB, {.row = 85, .col = 140, .w = 40, .h = 10}});
    controls.push_back(formas::Button{"&Cancelar", [weak] { if (auto d = weak.lock()) d->End(); },
                                      {.row = 85, .col = 190, .w = 40, .h = 10}});
    const auto made = formas::build(dlg, controls);
    // build returns controls in the order given: each label comes before its Get, so field i's Get
    // is at 2i-1 (field 1 at 1, field 5 at 9). Adding or reordering controls above the buttons
    // breaks this mapping.
    for (std::size_t i = 1; i <= kFields; ++i) IMP1_O.value().at(i) = rt::Value::object(made[2 * i - 1]);
    IMP1_OCAPT.declare(dlg);

    // 3-4.
    dlg->initAction = IMP1NUEVO;
    dlg->valid = IMP1SALIR;
    dlg->Activate(true, true);
    // The dialog is only released after the modal run returns, so the hooks can still reach it
    // while the form is open.
    IMP1_OCAPT.release();
}

void IMP1NUEVO()
{
    ROUTINE();
    dbfFormHooks(kForm, IMP1GOTFOCUS, IMP1LOSFOCUS);
    // A new printer starts on the key field; a change starts on the description, since the key
    // cannot be edited.
    if (auto first = field(IMP1_ENT.get() == "ALTAS" ? 1 : 2)) first->SetFocus();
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
    // The save is handed the current record of the reselected area in both modes.
    dbfFormSave(kForm, rt::dbRecNo());
}

bool IMP1SALIR()
{
    ROUTINE();
    if (auto list = IMPR_OBRW.get()) {
        list->Refresh();
        list->SetFocus();
    }
    // Closing is never refused.
    return true;
}
