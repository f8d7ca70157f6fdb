/*
 * Builds and runs the user form: a new user, or the current record of MNCATAUSUA, with a list of
 * the companies in CAUSEMUSUA that shows each company's access as a picture. CAPTUSU1 first adds
 * any missing company to the access table, loads the values into USU1_V, places the controls and
 * keeps them by place in USU1_O, then opens the dialog. USU1NUEVO hooks the five data controls to
 * the shared form code through kForm, so that every focus move runs the key check. Enter or a
 * double click switches one company's access, the second check box sets every company's access,
 * and "&Aceptar" writes the record. All the form's variables are program-wide and are released
 * when the form closes or when there are no companies.
 */
#include "admin/captusu1.h"

#include "admin/captusua.h"
#include "admin/catadbf.h"
#include "launcher/helpers/formas.h"
#include "launcher/helpers/utileria.h"
#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "platform/runtime/workarea.h"

using catadbf::DbfForm;
using catadbf::controlAt;
using catadbf::dbfDeleteCurrent;
using catadbf::dbfFormFocus;
using catadbf::dbfFormHooks;
using catadbf::dbfFormKeyCheck;
using catadbf::dbfFormSave;

namespace {

constexpr int kDataControls = 5;   // key, name, password and the two check boxes
// The value and control arrays have this many places, and only places 1 to 5 are filled here.
constexpr int kSlots = 30;

// The form's values and controls, its dialog, its two lists, the controls
// last left and entered, the mode, the count of data controls, the two
// access pictures, the first label and its text.
constexpr rt::Var<rt::Value> USU1_V{"USU1_V"};
constexpr rt::Var<rt::Value> USU1_O{"USU1_O"};
constexpr rt::Var<gui::DialogP> USU1_OCAPT{"USU1_OCAPT"};
constexpr rt::Var<gui::BrowseP> USU1_OBRW1{"USU1_OBRW1"};
constexpr rt::Var<gui::BrowseP> USU1_OBRW2{"USU1_OBRW2"};
constexpr rt::Var<int> USU1_CMP1{"USU1_CMP1"};
constexpr rt::Var<int> USU1_CMP2{"USU1_CMP2"};
constexpr rt::Var<int> USU1_ALT{"USU1_ALT"};
constexpr rt::Var<int> USU1_CMB{"USU1_CMB"};
constexpr rt::Var<std::string> USU1_ENT{"USU1_ENT"};
constexpr rt::Var<int> USU1_CMPS{"USU1_CMPS"};
constexpr rt::Var<rt::Value> ABMP{"ABMP"};
constexpr rt::Var<gui::SayP> OSAY{"OSAY"};
constexpr rt::Var<std::string> VSAY{"VSAY"};

// Every variable the form declares, so that one loop releases them all on both ways out: no
// companies, or the dialog's close.
const char* const kFormVars[] = {USU1_V.name(),    USU1_O.name(),    USU1_OCAPT.name(), USU1_OBRW1.name(),
                                 USU1_OBRW2.name(), USU1_CMP1.name(), USU1_CMP2.name(),  USU1_ALT.name(),
                                 USU1_CMB.name(),   USU1_ENT.name(),  USU1_CMPS.name(),  ABMP.name(),
                                 OSAY.name(),       VSAY.name()};

void releaseFormVars()
{
    for (const char* name : kFormVars) rt::releasePublic(name);
}

// The user form and its parts, by name.
const rt::RoutineRegistrar kCaptusu1("CAPTUSU1", rt::routineOf(CAPTUSU1));
const rt::RoutineRegistrar kUsu1salir("USU1SALIR", rt::routineOf(USU1SALIR));
const rt::RoutineRegistrar kUsu1nuevo("USU1NUEVO", rt::routineOf(USU1NUEVO));
const rt::RoutineRegistrar kUsu1gotfocus("USU1GOTFOCUS", rt::routineOf(USU1GOTFOCUS));
const rt::RoutineRegistrar kUsu1losfocus("USU1LOSFOCUS", rt::routineOf(USU1LOSFOCUS));
const rt::RoutineRegistrar kUsu1ctrlfocus("USU1CTRLFOCUS", rt::routineOf(USU1CTRLFOCUS));
const rt::RoutineRegistrar kUsu1grab("USU1GRAB", rt::routineOf(USU1GRAB));
const rt::RoutineRegistrar kUsu1elim("USU1ELIM", rt::routineOf(USU1ELIM));
const rt::RoutineRegistrar kUsu1ledu("USU1LEDU", rt::routineOf(USU1LEDU));
const rt::RoutineRegistrar kEdulee("EDULEE", rt::routineOf(EDULEE));
const rt::RoutineRegistrar kCamaccemp("CAMACCEMP", rt::routineOf(CAMACCEMP));
const rt::RoutineRegistrar kCamaccempg("CAMACCEMPG", rt::routineOf(CAMACCEMPG));

gui::CheckBoxP checkAt(int n) { return controlAt<gui::TCheckBox>(USU1_O, std::size_t(n)); }
gui::ControlP controlOf(int n) { return controlAt<gui::TControl>(USU1_O, std::size_t(n)); }

// Any mode other than "ALTAS" is treated as a change of an existing user.
bool adding() { return USU1_ENT.get() == "ALTAS"; }

bool allCompanies()
{
    // Control 5 is the "Acceso en todas las empresas" check box; while it is not yet placed this
    // gives false.
    auto box = checkAt(5);
    return box && box->checked();
}

// Users whose keys share their first four characters count as one.
const DbfForm kForm = {"MNCATAUSUA", USU1_OCAPT, USU1_V, USU1_O, USU1_ENT, USU1_CMP1, USU1_CMP2,
                       kDataControls, 4, "La clave del usuario esta vacia", "Esta empresa ya existe.", false};

void refreshCompanies()
{
    // Does nothing before the list exists or after its variable has been released.
    if (auto list = USU1_OBRW2.get()) list->Refresh();
}

// 1. The form's variables and the access pictures.
std::vector<gui::PictureP> startVariables(const std::string& mode)
{
    // Each array has thirty empty places; the user's fields go into places 1 to 5 of USU1_V, and
    // their controls go into the same places of USU1_O.
    USU1_V.declare(rt::Value::array(kSlots));
    USU1_O.declare(rt::Value::array(kSlots));
    USU1_OCAPT.declare();
    USU1_OBRW1.declare();
    USU1_OBRW2.declare();
    // Both control numbers start at the key field, so the first move out of it is seen as leaving
    // control 1.
    USU1_CMP1.declare(1);
    USU1_CMP2.declare(1);
    USU1_ALT.declare(0);
    USU1_CMB.declare(0);
    USU1_ENT.declare(mode);
    USU1_CMPS.declare(kDataControls);
    OSAY.declare();
    VSAY.declare("Clave");
    // Index 0 is the total-access picture and index 1 the denied one; placeCompanies maps the
    // access texts "1" and "2" to them in that order.
    std::vector<gui::PictureP> pictures = {gui::TPicture::Load(os::resolve("\\FW20\\BITMAPS\\ON.BMP")),
                                           gui::TPicture::Load(os::resolve("\\FW20\\BITMAPS\\OFF.BMP"))};
    ABMP.declare(rt::Value::array(rt::Array{rt::Value::object(pictures[0]), rt::Value::object(pictures[1])}));
    return pictures;
}

// A shaded frame with its caption.
formas::Group frame(int row, int col, int w, int h, const std::string& caption, const gui::FontP& font)
{
    return {caption, {.top = row, .left = col, .bottom = row + h, .right = col + w, .font = font}};
}

formas::Say say(int row, int col, const std::string& text, const gui::FontP& font)
{
    return {text, {.row = row, .col = col, .transparent = true, .font = font}};
}

// The key, name and password with their labels, then the system's options:
// a plain list of the users' fields.
void placeUser(const gui::DialogP& dlg, const gui::FontP& font, const std::string& mode, int users)
{
    const rt::Value& values = USU1_V.value();
    auto get = [&](int n, int col, int w, bool password = false) {
        return formas::Get{values.at(std::size_t(n)).text(),
                           {.row = 20, .col = col, .w = w, .h = 10, .font = font, .password = password,
                            .readOnly = n == 1 && mode == "CAMBIOS"}};
    };
    // build returns the made controls in the order given: 0 to 2 are the labels, 3 to 5 the three
    // gets and 6 the frame.
    const auto made = formas::build(dlg, {say(10, 10, VSAY.get(), font), say(10, 85, "Nombre", font),
                                          say(10, 288, rt::W("Contraseña"), font), get(1, 10, 40), get(2, 85, 150),
                                          get(3, 288, 40, true), frame(32, 10, 159, 14, "Opciones del sistema", font)});
    OSAY.declare(std::dynamic_pointer_cast<gui::TSay>(made[0]));
    rt::Value& controls = USU1_O.value();
    // Places 1 to 3 take made[3] to made[5], which are the gets for the key, the name and the
    // password.
    for (std::size_t i = 1; i <= 3; ++i) controls.at(i) = rt::Value::object(made[i + 2]);
    // The users list sits under the options frame and uses the users' work area number; it is
    // given no column reader.
    USU1_OBRW1.declare(gui::TBrowse::NewOnArea(
        dlg, {.row = 48, .col = 10, .w = 159, .h = 90, .font = font, .columns = {{" ", 180}}},
        users));
}

// The companies and their access, the access picture by the type of access,
// the first column fixed; the two check boxes in their frames.
void placeCompanies(const gui::DialogP& dlg, const gui::FontP& font, const std::vector<gui::PictureP>& pictures)
{
    const rt::Value& values = USU1_V.value();
    rt::Value& controls = USU1_O.value();
    auto check = [&](int col, const char* caption, int n) {
        return formas::Check{caption, values.at(std::size_t(n)).logical(),
                             {.row = 142, .col = col, .w = 100, .h = 9, .font = font}};
    };
    // options[1] is the all-options check box, control 4; the two frames are at indexes 0 and 2.
    auto options = formas::build(dlg, {frame(140, 10, 159, 14, "", font), check(13, " Acceso en todas las opciones ", 4),
                                       frame(32, 170, 159, 14, "Empresas", font)});
    controls.at(4) = rt::Value::object(options[1]);
    // Column 1 shows the picture named by the text EDULEE returns for it, "1" or "2".
    auto companies = gui::TBrowse::NewOnArea(
        dlg,
        {.row = 48, .col = 170, .w = 159, .h = 90, .font = font,
         .columns = {{" ", 20, true}, {"Numero", 40, false}, {"Nombre de la empresa", 100, false}},
         .pictures = {{"1", pictures[0]}, {"2", pictures[1]}}, .frozen = 1},
        EDULEE, rt::dbAreaOf("CAUSEMUSUA"));
    companies->keyDown = CAMACCEMP;
    companies->dblClick = [] { CAMACCEMP(gui::K_ENTER); };
    USU1_OBRW2.declare(companies);
    // all[1] is control 5; its change handler rewrites every company's access at once.
    auto all = formas::build(dlg, {frame(140, 170, 159, 14, "", font), check(173, " Acceso en todas las empresas ", 5)});
    formas::as<gui::TCheckBox>(all, 1)->change = CAMACCEMPG;
    controls.at(5) = rt::Value::object(all[1]);
}

// The instructions and the legend, the separator and the buttons.
void placeFoot(const gui::DialogP& dlg, const gui::FontP& font, long changed)
{
    // The Cancel action holds the dialog only weakly, because a shared capture inside the dialog's
    // own button would keep the dialog alive.
    std::weak_ptr<gui::TDialog> weak = dlg;
    // "&Aceptar" carries the record number taken when the form opened, which is 0 for a new user.
    formas::build(
        dlg, {frame(155, 10, 240, 30, "", font),
              say(158, 14, "INSTRUCCIONES : Para cambiar el tipo de acceso presione la tecla ENTER", font),
              say(166, 14, "o haga doble click en el boton izquierdo del raton", font),
              formas::Bitmap{os::resolve("ON.BMP"), {.row = 174, .col = 14, .w = 8, .h = 8}},
              say(175, 24, " Acceso total ", font),
              formas::Bitmap{os::resolve("OFF.BMP"), {.row = 174, .col = 90, .w = 8, .h = 8}},
              say(175, 100, " Acceso negado ", font), frame(195, 10, 320, 1, "", font),
              formas::Button{"&Aceptar", [changed] { USU1GRAB(changed); }, {.row = 200, .col = 239, .w = 40, .h = 10}},
              formas::Button{"&Cancelar", [weak] { if (auto d = weak.lock()) d->End(); },
                             {.row = 200, .col = 289, .w = 40, .h = 10}}});
}

}  // namespace

void CAPTUSU1(const std::string& mode)
{
    ROUTINE(mode);
    // 1.
    const std::vector<gui::PictureP> pictures = startVariables(mode);

    // 2-3.
    USU1LEDU();
    // The access table is completed first. With no companies at all the form is not shown, and its
    // variables, the loaded pictures included, are dropped.
    rt::dbSelectArea("MNCATAEMPR");
    rt::dbGoTop();
    if (rt::dbEof()) {
        gui::MsgInfo("No hay empresas disponibles", "AVISO");
        releaseFormVars();
        return;
    }

    // 4. The values.
    rt::dbSelectArea("MNCATAUSUA");
    // The users' work area number, for the users list inside the form.
    const int users = rt::dbSelect();
    rt::Value& values = USU1_V.value();
    // Blank values of the fields' widths: key 5, name 30 and password 5; both check boxes start
    // checked.
    values.at(1) = rt::Value(std::string(5, ' '));
    values.at(2) = rt::Value(std::string(30, ' '));
    values.at(3) = rt::Value(std::string(5, ' '));
    values.at(4) = rt::Value(true);
    values.at(5) = rt::Value(true);
    // The user being changed stays the one written, wherever the list moves meanwhile.
    long changed = 0;
    if (mode == "CAMBIOS") {
        // The current record's first five fields, taken in order with the key first.
        for (int i = 1; i <= kDataControls; ++i) values.at(std::size_t(i)) = rt::dbFieldGet(i);
        changed = rt::dbRecNo();
        // A change starts with the key as the control last left.
        USU1_CMP1.declare(1);
    }

    // 5. The form.
    const gui::FontP font = utileria::OFONT.get();
    // 30 rows by 86 columns in text units, not pixels.
    auto dlg = gui::TDialog::New(
        {.title = "REGISTRAR Y MODIFICAR USUARIOS", .pixels = false, .bottom = 30, .right = 86, .font = font,
         .owner = OWTARVE()});
    USU1_OCAPT.declare(dlg);
    placeUser(dlg, font, mode, users);
    placeCompanies(dlg, font, pictures);
    placeFoot(dlg, font, changed);

    // 6. Non-modal.
    dlg->initAction = USU1NUEVO;
    dlg->valid = USU1SALIR;
    dlg->Activate(true, false);
}

bool USU1SALIR()
{
    ROUTINE();
    // The function always returns true, so the close is never refused. The variables are released
    // first, then the users list is redrawn to show any user added or changed.
    releaseFormVars();
    if (auto list = USUA_OBRW.get()) {
        list->Refresh();
        list->SetFocus();
    }
    return true;
}

void USU1NUEVO()
{
    ROUTINE();
    dbfFormHooks(kForm, USU1GOTFOCUS, USU1LOSFOCUS);
    if (!adding()) USU1_CMP1.declare(1);
    // A new user starts in the key field; a change starts in the name field, because the key is
    // read-only.
    if (auto first = controlOf(adding() ? 1 : 2)) first->SetFocus();
    refreshCompanies();
}

void USU1GOTFOCUS(int n)
{
    ROUTINE(n);
    dbfFormFocus(kForm, true, n);
}
void USU1LOSFOCUS(int n)
{
    ROUTINE(n);
    dbfFormFocus(kForm, false, n);
}
// Runs the check on the control numbers already kept, without recording a move.
void USU1CTRLFOCUS() { dbfFormKeyCheck(kForm); }

void USU1GRAB(long recno)
{
    ROUTINE(recno);
    rt::dbSelectArea("MNCATAUSUA");
    // A recno of 0 falls back to MNCATAUSUA's current record; for a new user the number is ignored
    // because the save appends a record.
    dbfFormSave(kForm, recno ? recno : rt::dbRecNo());
}

void USU1ELIM()
{
    ROUTINE();
    // After a delete the users list is refreshed and focused at its first record.
    dbfDeleteCurrent("MNCATAUSUA",
                     {rt::W("¨ Desea eliminar este registro ?"), "SELECCIONE", "Registro eliminado", "AVISO",
                      "El registro no pudo ser eliminado", "AVISO"},
                     USUA_OBRW.get());
}

void USU1LEDU()
{
    ROUTINE();
    // Each company number is sought in CAUSEMUSUA under its open order; a company that is missing
    // is appended with access 2, denied.
    rt::dbSelectArea("MNCATAEMPR");
    for (rt::dbGoTop(); !rt::dbEof(); rt::dbSkip(1)) {
        const rt::Value number = rt::dbField("NUMEMP");
        rt::dbSelectArea("CAUSEMUSUA");
        // A refused append leaves that company out without any message; the lock the append takes
        // is released right after the write.
        if (!rt::dbSeek(number, false) && rt::dbAppend()) {
            rt::dbReplace("NUMEMP", number);
            rt::dbReplace("TDAEMP", rt::Value(2));
            rt::dbUnlock();
        }
        // The companies area is selected again before the skip, because dbSkip moves the selected
        // area.
        rt::dbSelectArea("MNCATAEMPR");
    }
}

std::string EDULEE(int column)
{
    ROUTINE(column);
    // Every column reads the record the companies list is on in CAUSEMUSUA.
    rt::dbSelectArea("CAUSEMUSUA");
    switch (column) {
    case 1: {
        const double access = rt::dbField("TDAEMP").number();
        // Example: a TDAEMP of 2 gives "2", the denied picture, while a TDAEMP of 0 is rewritten
        // as 1 and gives "1".
        if (access == 1 || access == 2) return access == 1 ? "1" : "2";
        rt::dbReplace("TDAEMP", rt::Value(1));   // a value of no meaning is taken as total access
        return "1";
    }
    case 2: {
        const rt::Value number = rt::dbField("NUMEMP");
        // A numeric company number is turned into text with ntoc.
        return number.isText() ? number.text() : rt::ntoc(number.number());
    }
    case 3: {
        const rt::Value number = rt::dbField("NUMEMP");
        rt::dbSelectArea("MNCATAEMPR");
        // The companies table's record is kept and then restored, so the lookup does not move it;
        // this case ends with MNCATAEMPR selected.
        const long at = rt::dbRecNo();
        const std::string name = rt::dbSeek(number, false) ? rt::dbField("NOMEMP").text() : "Empresa inexistente";
        rt::dbGoto(at);
        return name;
    }
    // Any other column gives empty text.
    default: return "";
    }
}

void CAMACCEMP(int key)
{
    ROUTINE(key);
    // With every company allowed the list cannot be changed.
    if (key != gui::K_ENTER || allCompanies()) return;
    // The selected area is saved by number and restored at the end.
    const int before = rt::dbSelect();
    rt::dbSelectArea("CAUSEMUSUA");
    // An access of 1 becomes 2, and any other value becomes 1.
    rt::dbReplace("TDAEMP", rt::Value(rt::dbField("TDAEMP").number() == 1 ? 2 : 1));
    // The cursor moves down one record so that repeated presses of Enter walk the list; past the
    // end it stays on the last company.
    rt::dbSkip(1);
    if (rt::dbEof()) rt::dbGoBottom();
    rt::dbSelectArea(before);
    refreshCompanies();
}

void CAMACCEMPG()
{
    ROUTINE();
    // Checked gives every company total access, 1; unchecked gives every company denied access, 2.
    const int access = allCompanies() ? 1 : 2;
    const int before = rt::dbSelect();
    rt::dbSelectArea("CAUSEMUSUA");
    for (rt::dbGoTop(); !rt::dbEof(); rt::dbSkip(1)) rt::dbReplace("TDAEMP", rt::Value(access));
    // The list starts again at the first company.
    rt::dbGoTop();
    rt::dbSelectArea(before);
    refreshCompanies();
}
