#include "admin/captusu1.h"

#include "admin/catadbf.h"
#include "launcher/helpers/utileria.h"
#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "platform/runtime/workarea.h"

namespace {

constexpr int kDataControls = 5;   // key, name, password and the two check boxes
constexpr int kSlots = 30;

const char* const kFormVars[] = {"USU1_V",    "USU1_O",    "USU1_OCAPT", "USU1_OBRW1", "USU1_OBRW2", "USU1_CMP1",
                                 "USU1_CMP2", "USU1_ALT",  "USU1_CMB",   "USU1_ENT",   "USU1_CMPS",  "ABMP",
                                 "OSAY",      "VSAY"};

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

gui::CheckBoxP checkAt(int n) { return controlAt<gui::TCheckBox>("USU1_O", std::size_t(n)); }
gui::ControlP controlOf(int n) { return controlAt<gui::TControl>("USU1_O", std::size_t(n)); }

bool adding() { return rt::textVar("USU1_ENT") == "ALTAS"; }

bool allCompanies()
{
    auto box = checkAt(5);
    return box && box->checked();
}

// Users whose keys share their first four characters count as one.
const DbfForm kForm = {"MNCATAUSUA", "USU1_OCAPT", "USU1_V", "USU1_O", "USU1_ENT", "USU1_CMP1", "USU1_CMP2",
                       kDataControls, 4, "La clave del usuario esta vacia", "Esta empresa ya existe.", false};

void refreshCompanies()
{
    if (auto list = browseVar("USU1_OBRW2")) list->Refresh();
}

// A shaded frame with its caption.
void frame(const gui::DialogP& dlg, int row, int col, int w, int h, const std::string& caption, const gui::FontP& font)
{
    gui::TGroup::Options g;
    g.top = row;
    g.left = col;
    g.bottom = row + h;
    g.right = col + w;
    g.font = font;
    gui::TGroup::New(dlg, caption, g);
}

std::shared_ptr<gui::TSay> say(const gui::DialogP& dlg, int row, int col, const std::string& text, const gui::FontP& font)
{
    gui::TSay::Options s;
    s.row = row;
    s.col = col;
    s.font = font;
    s.transparent = true;
    return gui::TSay::New(dlg, text, s);
}

}  // namespace

void CAPTUSU1(const std::string& mode)
{
    ROUTINE(mode);
    // 1. The form's variables and the access pictures.
    rt::setPublic("USU1_V", rt::Value::array(kSlots));
    rt::setPublic("USU1_O", rt::Value::array(kSlots));
    rt::setPublic("USU1_OCAPT");
    rt::setPublic("USU1_OBRW1");
    rt::setPublic("USU1_OBRW2");
    rt::setPublic("USU1_CMP1", rt::Value(1));
    rt::setPublic("USU1_CMP2", rt::Value(1));
    rt::setPublic("USU1_ALT", rt::Value(0));
    rt::setPublic("USU1_CMB", rt::Value(0));
    rt::setPublic("USU1_ENT", rt::Value(mode));
    rt::setPublic("USU1_CMPS", rt::Value(kDataControls));
    rt::setPublic("OSAY");
    rt::setPublic("VSAY", rt::Value("Clave"));
    std::vector<gui::PictureP> pictures = {gui::TPicture::Load(os::resolve("\\FW20\\BITMAPS\\ON.BMP")),
                                           gui::TPicture::Load(os::resolve("\\FW20\\BITMAPS\\OFF.BMP"))};
    rt::setPublic("ABMP", rt::Value::array(rt::Array{rt::Value::object(pictures[0]), rt::Value::object(pictures[1])}));

    // 2-3.
    USU1LEDU();
    rt::dbSelectArea("MNCATAEMPR");
    rt::dbGoTop();
    if (rt::dbEof()) {
        gui::MsgInfo("No hay empresas disponibles", "AVISO");
        releaseFormVars();
        return;
    }

    // 4. The values.
    rt::dbSelectArea("MNCATAUSUA");
    const int users = rt::dbSelect();
    rt::Value& values = rt::var("USU1_V");
    values.at(1) = rt::Value(std::string(5, ' '));
    values.at(2) = rt::Value(std::string(30, ' '));
    values.at(3) = rt::Value(std::string(5, ' '));
    values.at(4) = rt::Value(true);
    values.at(5) = rt::Value(true);
    // The user being changed stays the one written, wherever the list moves meanwhile.
    long changed = 0;
    if (mode == "CAMBIOS") {
        for (int i = 1; i <= kDataControls; ++i) values.at(std::size_t(i)) = rt::dbFieldGet(i);
        changed = rt::dbRecNo();
        rt::setPublic("USU1_CMP1", rt::Value(1));
    }

    // 5. The form.
    const gui::FontP font = fontVar("OFONT");
    gui::TDialog::Options o;
    o.title = "REGISTRAR Y MODIFICAR USUARIOS";
    o.pixels = false;
    o.bottom = 30;
    o.right = 86;
    o.owner = OWTARVE();
    o.font = font;
    auto dlg = gui::TDialog::New(o);
    rt::setPublic("USU1_OCAPT", rt::Value::object(dlg));
    rt::Value& controls = rt::var("USU1_O");

    rt::setPublic("OSAY", rt::Value::object(say(dlg, 10, 10, rt::textVar("VSAY"), font)));
    say(dlg, 10, 85, "Nombre", font);
    say(dlg, 10, 288, rt::W("Contraseña"), font);
    struct Field { int col, width; bool password; };
    const Field fields[3] = {{10, 40, false}, {85, 150, false}, {288, 40, true}};
    for (int i = 0; i < 3; ++i) {
        gui::TGet::Options g;
        g.row = 20;
        g.col = fields[i].col;
        g.w = fields[i].width;
        g.h = 10;
        g.font = font;
        g.password = fields[i].password;
        g.readOnly = i == 0 && mode == "CAMBIOS";
        controls.at(std::size_t(i + 1)) =
            rt::Value::object(gui::TGet::New(dlg, values.at(std::size_t(i + 1)).text(), g));
    }

    // The system's options: a plain list of the users' fields.
    frame(dlg, 32, 10, 159, 14, "Opciones del sistema", font);
    gui::TBrowse::Options bo;
    bo.row = 48;
    bo.col = 10;
    bo.w = 159;
    bo.h = 90;
    bo.font = font;
    bo.columns = {{" ", 180}};
    rt::setPublic("USU1_OBRW1", rt::Value::object(gui::TBrowse::NewOnArea(dlg, bo, users)));
    frame(dlg, 140, 10, 159, 14, "", font);
    gui::TCheckBox::Options c;
    c.row = 142;
    c.col = 13;
    c.w = 100;
    c.h = 9;
    c.font = font;
    controls.at(4) =
        rt::Value::object(gui::TCheckBox::New(dlg, " Acceso en todas las opciones ", values.at(4).logical(), c));

    // The companies and their access.
    frame(dlg, 32, 170, 159, 14, "Empresas", font);
    bo.col = 170;
    // The access picture by the type of access, the first column fixed.
    bo.columns = {{" ", 20, true}, {"Numero", 40, false}, {"Nombre de la empresa", 100, false}};
    bo.pictures = {{"1", pictures[0]}, {"2", pictures[1]}};
    bo.frozen = 1;
    auto companies = gui::TBrowse::NewOnArea(dlg, bo, EDULEE, rt::dbAreaOf("CAUSEMUSUA"));
    companies->keyDown = CAMACCEMP;
    companies->dblClick = [] { CAMACCEMP(gui::K_ENTER); };
    rt::setPublic("USU1_OBRW2", rt::Value::object(companies));
    frame(dlg, 140, 170, 159, 14, "", font);
    c.col = 173;
    auto all = gui::TCheckBox::New(dlg, " Acceso en todas las empresas ", values.at(5).logical(), c);
    all->change = CAMACCEMPG;
    controls.at(5) = rt::Value::object(all);

    // The instructions and the legend.
    frame(dlg, 155, 10, 240, 30, "", font);
    say(dlg, 158, 14, "INSTRUCCIONES : Para cambiar el tipo de acceso presione la tecla ENTER", font);
    say(dlg, 166, 14, "o haga doble click en el boton izquierdo del raton", font);
    gui::TBitmap::Options bm;
    bm.row = 174;
    bm.w = 8;
    bm.h = 8;
    bm.col = 14;
    gui::TBitmap::New(dlg, os::resolve("ON.BMP"), bm);
    say(dlg, 175, 24, " Acceso total ", font);
    bm.col = 90;
    gui::TBitmap::New(dlg, os::resolve("OFF.BMP"), bm);
    say(dlg, 175, 100, " Acceso negado ", font);

    // The separator and the buttons.
    frame(dlg, 195, 10, 320, 1, "", font);
    std::weak_ptr<gui::TDialog> weak = dlg;
    gui::TButton::Options b;
    b.row = 200;
    b.w = 40;
    b.h = 10;
    b.col = 239;
    gui::TButton::New(dlg, "&Aceptar", [changed] { USU1GRAB(changed); }, b);
    b.col = 289;
    gui::TButton::New(dlg, "&Cancelar", [weak] { if (auto d = weak.lock()) d->End(); }, b);

    // 6. Non-modal.
    dlg->initAction = USU1NUEVO;
    dlg->valid = USU1SALIR;
    dlg->Activate(true, false);
}

bool USU1SALIR()
{
    ROUTINE();
    releaseFormVars();
    if (auto list = browseVar("USUA_OBRW")) {
        list->Refresh();
        list->SetFocus();
    }
    return true;
}

void USU1NUEVO()
{
    ROUTINE();
    dbfFormHooks(kForm, USU1GOTFOCUS, USU1LOSFOCUS);
    if (!adding()) rt::setPublic("USU1_CMP1", rt::Value(1));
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
void USU1CTRLFOCUS() { dbfFormKeyCheck(kForm); }

void USU1GRAB(long recno)
{
    ROUTINE(recno);
    rt::dbSelectArea("MNCATAUSUA");
    dbfFormSave(kForm, recno ? recno : rt::dbRecNo());
}

void USU1ELIM()
{
    ROUTINE();
    dbfDeleteCurrent("MNCATAUSUA",
                     {rt::W("¨ Desea eliminar este registro ?"), "SELECCIONE", "Registro eliminado", "AVISO",
                      "El registro no pudo ser eliminado", "AVISO"},
                     browseVar("USUA_OBRW"));
}

void USU1LEDU()
{
    ROUTINE();
    rt::dbSelectArea("MNCATAEMPR");
    for (rt::dbGoTop(); !rt::dbEof(); rt::dbSkip(1)) {
        const rt::Value number = rt::dbField("NUMEMP");
        rt::dbSelectArea("CAUSEMUSUA");
        if (!rt::dbSeek(number, false) && rt::dbAppend()) {
            rt::dbReplace("NUMEMP", number);
            rt::dbReplace("TDAEMP", rt::Value(2));
            rt::dbUnlock();
        }
        rt::dbSelectArea("MNCATAEMPR");
    }
}

std::string EDULEE(int column)
{
    ROUTINE(column);
    rt::dbSelectArea("CAUSEMUSUA");
    switch (column) {
    case 1: {
        const double access = rt::dbField("TDAEMP").number();
        if (access == 1 || access == 2) return access == 1 ? "1" : "2";
        rt::dbReplace("TDAEMP", rt::Value(1));   // a value of no meaning is taken as total access
        return "1";
    }
    case 2: {
        const rt::Value number = rt::dbField("NUMEMP");
        return number.isText() ? number.text() : rt::ntoc(number.number());
    }
    case 3: {
        const rt::Value number = rt::dbField("NUMEMP");
        rt::dbSelectArea("MNCATAEMPR");
        const long at = rt::dbRecNo();
        const std::string name = rt::dbSeek(number, false) ? rt::dbField("NOMEMP").text() : "Empresa inexistente";
        rt::dbGoto(at);
        return name;
    }
    default: return "";
    }
}

void CAMACCEMP(int key)
{
    ROUTINE(key);
    // With every company allowed the list cannot be changed.
    if (key != gui::K_ENTER || allCompanies()) return;
    const int before = rt::dbSelect();
    rt::dbSelectArea("CAUSEMUSUA");
    rt::dbReplace("TDAEMP", rt::Value(rt::dbField("TDAEMP").number() == 1 ? 2 : 1));
    rt::dbSkip(1);
    if (rt::dbEof()) rt::dbGoBottom();
    rt::dbSelectArea(before);
    refreshCompanies();
}

void CAMACCEMPG()
{
    ROUTINE();
    const int access = allCompanies() ? 1 : 2;
    const int before = rt::dbSelect();
    rt::dbSelectArea("CAUSEMUSUA");
    for (rt::dbGoTop(); !rt::dbEof(); rt::dbSkip(1)) rt::dbReplace("TDAEMP", rt::Value(access));
    rt::dbGoTop();
    rt::dbSelectArea(before);
    refreshCompanies();
}
