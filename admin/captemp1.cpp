#include "admin/captemp1.h"

#include "admin/emp1grab.h"
#include "admin/facturacion.h"
#include "launcher/helpers/textos.h"
#include "launcher/helpers/utileria.h"
#include "platform/dbkit/dbkit.h"
#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"

namespace {

constexpr int kFields = 35;
constexpr int kReported = 31;   // EMP1_CMPS: the fields that report focus changes

// The list fields and their entries.
const std::vector<std::string>& riskClasses()
{
    static const std::vector<std::string> v{"Clave   I", "Clave  II", "Clave III", "Clave  IV", "Clave   V"};
    return v;
}

const std::vector<std::string>& regimes()
{
    static const std::vector<std::string> v{
        rt::W("601 General de Ley Personas Morales"),
        rt::W("603 Personas Morales con Fines no Lucrativos"),
        rt::W("605 Sueldos y Salarios e Ingresos Asimilados a Salarios"),
        rt::W("606 Arrendamiento"),
        rt::W("608 Demás ingresos"),
        rt::W("609 Consolidación"),
        rt::W("610 Residentes en el Extranjero sin Establecimiento Permanente en México"),
        rt::W("611 Ingresos por Dividendos (socios y accionistas)"),
        rt::W("612 Personas Físicas con Actividades Empresariales y Profesionales"),
        rt::W("614 Ingresos por intereses"),
        rt::W("616 Sin obligaciones fiscales"),
        rt::W("620 Sociedades Cooperativas de Producción que optan por diferir sus ingresos"),
        rt::W("621 Incorporación Fiscal"),
        rt::W("622 Actividades Agrícolas, Ganaderas, Silvícolas y Pesqueras"),
        rt::W("623 Opcional para Grupos de Sociedades"),
        rt::W("624 Coordinados"),
        rt::W("628 Hidrocarburos"),
        rt::W("607 Régimen de Enajenación o Adquisición de Bienes"),
        rt::W("629 De los Regímenes Fiscales Preferentes y de las Empresas Multinacionales"),
        rt::W("630 Enajenación de acciones en bolsa de valores"),
        rt::W("615 Régimen de los ingresos por obtención de premios"),
        rt::W("625 Régimen de las Actividades Empresariales con ingresos a través de Plataformas Tecnológicas"),
        rt::W("626 Régimen Simplificado de Confianza"),
    };
    return v;
}

// Characters of each text field when adding (0: not a text field).
int addWidth(int field)
{
    static const int w[kFields + 1] = {0,  4,  200, 33, 13, 15, 18, 15, 15, 30, 40, 5,  5,  5,   33,  24, 25, 250, 5,
                                       30, 30, 30,  13, 18, 0,  40, 40, 40, 250, 250, 40, 200, 200, 0,  0,  0};
    return w[field];
}

bool isList(int field) { return field == 24 || field == 33 || field == 34 || field == 35; }

rt::Value& values() { return rt::var("EMP1_V"); }

gui::GetP getOf(int field)
{
    const rt::Value* o = rt::findVar("EMP1_O");
    if (!o || !o->isArray() || field < 1 || field > static_cast<int>(o->len())) return nullptr;
    return o->at(field).as<gui::TGet>();
}

std::shared_ptr<gui::TFolder> folder()
{
    const rt::Value* v = rt::findVar("EMP1_OFLD");
    return v ? v->as<gui::TFolder>() : nullptr;
}

gui::DialogP formDialog()
{
    const rt::Value* v = rt::findVar("EMP1_OCAPT");
    return v ? v->as<gui::TDialog>() : nullptr;
}

void markers(int n)
{
    rt::setPublic("EMP1_CMP1", rt::Value(n));
    rt::setPublic("EMP1_CMP2", rt::Value(n));
}

void focusAtStart(int field)
{
    if (auto g = getOf(field)) g->SetFocus();
}

// A message from a check is one box: the focus changes it makes report nothing.
bool& checking()
{
    static bool on = false;
    return on;
}

// The program is moving the focus itself (EMP1_OWNMOVES).
bool& ownMoves()
{
    static bool on = false;
    return on;
}

std::string cell(const rt::Value& v, std::size_t width)
{
    return rt::padr(v.text(), width);
}

// The form's values of the selected company; false when the list's row is not
// a row of the table.
bool readCompany()
{
    const rt::Value* rows = rt::findVar("EMPR_AREGI");
    const rt::Value* list = rt::findVar("EMPR_OBRW");
    auto browse = list ? list->as<gui::TBrowse>() : nullptr;
    if (!rows || !rows->isArray() || !browse) return false;
    const int at = browse->nAt();
    if (at < 1 || at > static_cast<int>(rows->len())) return false;
    const std::string key = rows->at(at).at(1).text();
    auto server = MENU_OSERVER();
    UTILERIA_ACTUALIZAR_DB(server);
    auto q = server->Query("SELECT * FROM empresas WHERE NUMERO = " + db::quote(key));
    if (!q) return false;
    const long last = q->LastRec();
    if (last < 1) {
        q->End();
        return false;
    }
    q->GetRow(last);
    rt::setPublic("EMP1_CLAVE", rt::Value(key));
    rt::Value& v = values();
    v.at(1) = rt::Value(static_cast<int>(rt::val(q->FieldGet("NUMERO").text())));
    const char* columns[] = {nullptr,   nullptr,  "NOMBRE", "ACTIVIDAD", "RFC",     "IMSS",     "CURP",
                             "CIUDAD",  "ESTADO", "TELEFONOS", "CALLE",  "EXTERIOR", "INTERIOR", "CP",
                             "REFE1",   "MUNICIPIO", "COLONIA", "LOGO",  "ESTRUCTURA"};
    for (int f = 2; f <= 18; ++f) v.at(f) = rt::Value(q->FieldGet(columns[f]).text());
    v.at(25) = rt::Value(q->FieldGet("CLVEMP").text());
    v.at(26) = v.at(25);
    v.at(27) = rt::Value(q->FieldGet("CUENTA").text());
    // The paths hold at most the column's 250 characters in either mode.
    v.at(28) = rt::Value(cell(q->FieldGet("CER"), 250).substr(0, 250));
    v.at(29) = rt::Value(cell(q->FieldGet("LLAVE"), 250).substr(0, 250));
    v.at(30) = rt::Value(q->FieldGet("CIEC").text());
    v.at(31) = rt::Value(q->FieldGet("EMAIL_CUENTA").text());
    v.at(32) = rt::Value(q->FieldGet("EMAIL_PWD").text());
    const std::string repleg = cell(q->FieldGet("REPLEG"), 130);
    v.at(19) = rt::Value(repleg.substr(0, 30));
    v.at(20) = rt::Value(repleg.substr(30, 30));
    v.at(21) = rt::Value(repleg.substr(60, 30));
    v.at(22) = rt::Value(repleg.substr(90, 13));
    v.at(23) = rt::Value(repleg.substr(103, 18));
    rt::setPublic("EMP1_REPLEGX", rt::Value(repleg.substr(121)));
    v.at(24) = rt::Value(static_cast<int>(q->FieldGet("RIESGO").number()));
    v.at(33) = rt::Value(static_cast<int>(q->FieldGet("PAC").number()));
    v.at(34) = rt::Value(static_cast<int>(q->FieldGet("REGIMEN17").number()));
    v.at(35) = rt::Value(static_cast<int>(q->FieldGet("EMAIL_PROVEEDOR").number()));
    q->End();
    return true;
}

struct Layout {
    gui::DialogP page;
    gui::FontP labelFont, fieldFont;
};

gui::GetP addGet(const Layout& l, int field, int row, int col, int w, bool masked = false, bool system = false)
{
    gui::TGet::Options o;
    o.row = row;
    o.col = col;
    o.w = w;
    o.h = 10;
    o.font = l.fieldFont;
    o.password = masked;
    o.coloured = !system;
    o.fore = 0;
    o.back = 16777215;
    const rt::Value& v = values().at(field);
    std::string initial;
    if (field == 1) {
        o.picture = "####";
        o.centred = false;
        o.readOnly = rt::textVar("EMP1_ENT") == "CAMBIOS";
        initial = rt::padl(std::to_string(static_cast<int>(v.number())), 4);
    } else {
        // Adding offers the declared characters; changing, those of the value read.
        const bool adding = rt::textVar("EMP1_ENT") == "ALTAS";
        initial = adding ? rt::padr(v.text(), static_cast<std::size_t>(addWidth(field))) : v.text();
        if (initial.empty()) initial = rt::space(static_cast<std::size_t>(addWidth(field)));
    }
    auto get = gui::TGet::New(l.page, initial, o);
    rt::var("EMP1_O").at(field) = rt::Value::object(get);
    return get;
}

void addLabel(const Layout& l, const std::string& text, int row, int col)
{
    gui::TSay::Options o;
    o.row = row;
    o.col = col;
    o.fore = 0;
    o.back = 16777215;
    o.font = l.labelFont;
    gui::TSay::New(l.page, text, o);
}

void addList(const Layout& l, int field, const std::vector<std::string>& items, int row, int col, int w)
{
    gui::TComboBox::Options o;
    o.row = row;
    o.col = col;
    o.w = w;
    o.h = 10;
    o.font = l.fieldFont;
    // A stored position outside the entries shows none and stays stored
    // until the user picks one.
    auto list = gui::TComboBox::New(l.page, items, static_cast<int>(values().at(field).number()), o);
    std::weak_ptr<gui::TComboBox> weak = list;
    list->change = [weak, field] {
        if (auto c = weak.lock(); c && c->position() > 0) values().at(field) = rt::Value(c->position());
    };
    rt::var("EMP1_O").at(field) = rt::Value::object(list);
}

gui::RBtnP addButton(const gui::DialogP& page, const std::string& caption, int row, int col, int w, int h, int radius,
                     const std::string& style, std::function<void()> action)
{
    gui::TRBtn::Options o;
    o.row = row;
    o.col = col;
    o.w = w;
    o.h = h;
    o.radius = radius;
    o.centred = true;
    auto b = gui::TRBtn::New(page, caption, std::move(action), o);
    BOTON_CONFIG(b, style, true);
    return b;
}

// Enter in a field turns to a page and a field there.
void turnOnEnter(int field, int page, int target)
{
    if (auto g = getOf(field))
        g->keyDown = [page, target](int key) {
            if (key != gui::K_ENTER) return;
            if (auto f = folder()) f->SetOption(page);
            if (auto t = getOf(target)) t->SetFocus();
        };
}

std::string folderOf(const std::string& path)
{
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

}  // namespace

void CAPTEMP1(const std::string& mode, const std::shared_ptr<gui::TDialog>& owner)
{
    ROUTINE(mode, owner);
    // 1.
    rt::setPublic("EMP1_ENT", rt::Value(mode));
    markers(1);
    rt::setPublic("EMP1_CMPS", rt::Value(kReported));
    rt::Value v = rt::Value::array(kFields);
    for (int f = 1; f <= kFields; ++f)
        v.at(f) = isList(f) ? rt::Value(1) : rt::Value(rt::space(static_cast<std::size_t>(addWidth(f))));
    v.at(1) = rt::Value(1);
    v.at(18) = rt::Value("4444 ");
    rt::setPublic("EMP1_V", v);
    rt::setPublic("EMP1_O", rt::Value::array(kFields));
    rt::setPublic("EMP1_CLAVE", rt::Value(""));
    rt::setPublic("EMP1_REPLEGX", rt::Value(rt::space(9)));

    // 2.
    if (mode == "CAMBIOS") {
        if (!readCompany()) return;
        markers(2);
    }

    // 3.
    auto dialogFont = gui::TFont::New("Lucida Console", 0, -12, true);
    auto labelFont = gui::TFont::New("Lucida Console", 0, -13);
    auto buttonFont = gui::TFont::New("Arial Black", 0, -13, true);
    rt::setPublic("BTN_OFONT", rt::Value::object(buttonFont));

    // 4.
    gui::TDialog::Options o;
    o.title = "Registrar y modificar datos de empresas";
    o.pixels = true;
    o.bottom = 552;
    o.right = 970;
    o.fore = 0;
    o.back = 16777215;
    o.font = dialogFont;
    o.ownerDialog = owner;
    auto dlg = gui::TDialog::New(o);
    rt::setPublic("EMP1_OCAPT", rt::Value::object(dlg));

    // 5.
    Layout top{dlg, labelFont, dialogFont};
    addLabel(top, rt::W("Número"), 5, 10);
    addGet(top, 1, 15, 10, 40);
    addLabel(top, rt::W("Nombre o Razón social"), 5, 70);
    addGet(top, 2, 15, 70, 280);

    // 6. The folder and its pages.
    gui::TFolder::Options fo;
    fo.row = 30;
    fo.col = 8;
    fo.w = 470;
    fo.h = 210;
    if (const rt::Value* f = rt::findVar("EMPR_OFONT")) fo.font = f->as<gui::TFont>();
    auto fld = gui::TFolder::New(dlg, {"Domicilio fiscal", "Registros fiscales", "Logotipo", "Datos diversos"}, fo);
    rt::setPublic("EMP1_OFLD", rt::Value::object(fld));

    struct Field { int field; std::string label; int row, width; };
    Layout page{fld->aDialogs[0], labelFont, dialogFont};
    for (const Field& f : {Field{11, rt::W("Número exterior"), 11, 50}, Field{12, rt::W("Número interior"), 26, 50},
                           Field{13, rt::W("código postal"), 41, 50}, Field{14, "Referencias de calles", 57, 180},
                           Field{15, rt::cp850ToCp1252("Municipio/Delegaci\xA2n"), 73, 170},
                           Field{16, "Colonia", 89, 160}, Field{7, "Ciudad", 105, 100},
                           Field{8, "Entidad federativa", 121, 100}, Field{9, rt::W("Teléfono"), 137, 50},
                           Field{10, "Calle", 153, 180}}) {
        addLabel(page, f.label, f.row, 10);
        addGet(page, f.field, f.row, 110, f.width);
    }

    page.page = fld->aDialogs[1];
    gui::TGroup::Options go;
    go.top = 7;
    go.left = 10;
    go.bottom = 7 + 62;
    go.right = 10 + 315;
    go.font = labelFont;
    go.fore = 8388608;
    go.back = 16777215;
    gui::TGroup::New(page.page, "Datos del representante legal", go);
    struct Placed { int field; const char* label; int labelRow, row, col; };
    for (const Placed& p : {Placed{19, "Nombre", 17, 25, 15}, Placed{20, "Apellido paterno", 17, 25, 100},
                            Placed{21, "Apellido materno", 17, 25, 190}, Placed{22, "R.F.C.", 44, 54, 15},
                            Placed{23, "C.U.R.P.", 44, 54, 100}}) {
        addLabel(page, p.label, p.labelRow, p.col);
        addGet(page, p.field, p.row, p.col, 80);
    }
    addLabel(page, rt::W("Regimén fiscal"), 81, 10);
    addList(page, 34, regimes(), 81, 130, 320);
    for (const Field& f : {Field{3, "Actividad preponderante", 95, 180}, Field{4, "RFC del contribuyente", 110, 100},
                           Field{5, "Registro patronal IMSS.", 125, 100}}) {
        addLabel(page, f.label, f.row, 10);
        addGet(page, f.field, f.row, 130, f.width);
    }
    addLabel(page, "Tipo de riesgo laboral IMSS", 141, 10);
    addList(page, 24, riskClasses(), 141, 130, 70);
    addLabel(page, "CURP del contribuyente", 157, 10);
    addGet(page, 6, 157, 130, 100);

    page.page = fld->aDialogs[2];
    addLabel(page, "Archivo Mapa de bits", 13, 5);
    addGet(page, 17, 11, 99, 300);
    gui::TBitmap::Options bo;
    bo.row = 30;
    bo.col = 99;
    bo.w = 140;
    bo.h = 140;
    bo.border = true;
    auto logo = gui::TBitmap::New(page.page, os::resolve(rt::alltrim(values().at(17).text())), bo);
    rt::setPublic("EMP1_OBMP", rt::Value::object(logo));
    addButton(page.page, "&Examinar", 11, 404, 42, 10, 10, "MAGEN", [] { BUSCARBMP(); });

    page.page = fld->aDialogs[3];
    for (const Field& f : {Field{25, rt::W("Contraseña de los sellos"), 8, 100},
                           Field{26, rt::W("Confirmación contraseña"), 23, 100},
                           Field{27, rt::cp850ToCp1252("Cuenta de timbrado"), 38, 100},
                           Field{28, rt::W("Ubicación del archivo .CER"), 53, 250},
                           Field{29, rt::W("Ubicación del archivo .KEY"), 68, 250},
                           Field{30, rt::W("Contraseña (Antes CIEC)"), 83, 100}}) {
        addLabel(page, f.label, f.row, 10);
        addGet(page, f.field, f.row, 120, f.width, f.field == 25 || f.field == 26 || f.field == 30);
    }
    addLabel(page, "Proveedor del correo", 100, 10);
    addList(page, 35, {"Outlook"}, 100, 120, 80);
    addLabel(page, "Cuenta de correo", 113, 10);
    addGet(page, 31, 113, 120, 150);
    addLabel(page, rt::W("Contraseña del correo"), 128, 10);
    addGet(page, 32, 128, 120, 100, true);
    addLabel(page, "PAC para timbrado", 143, 10);
    addList(page, 33, {"Virtual PAC", "Conectia"}, 143, 120, 80);
    addLabel(page, "Estructura de la cuenta", 158, 10);
    addGet(page, 18, 158, 120, 40, false, true);
    DIRSIS("BITMAP");
    {
        gui::TRBtn::Options yo;
        yo.row = 158;
        yo.col = 165;
        yo.w = 16;
        yo.h = 10;
        yo.radius = 10;
        yo.picture = os::resolve("YOUTUBE2.BMP");
        gui::TRBtn::New(page.page, "",
                        [] { UTILERIA_YOUTUBE(os::setting("VIDEO_EMPRESA", "https://www.youtube.com/@tarvelon")); },
                        yo);
    }
    addButton(page.page, "Examinar", 53, 376, 42, 10, 10, "MAGEN",
              [] { EMP1_EXAMINAR(28, "*.cer", "Seleccione el archivo .cer"); });
    addButton(page.page, "Examinar", 67, 376, 42, 10, 10, "MAGEN",
              [] { EMP1_EXAMINAR(29, "*.KEY", "Seleccione el archivo .key"); });
    addButton(page.page, "Verificar que el CSD,Key y el password del key sean correctos", 180, 120, 288, 10, 10,
              "MAGEN", [] {
                  EMP1_COMMIT();
                  EMP1_VERIFICAR_CSDKEYPWD();
              });

    turnOnEnter(10, 2, 19);
    turnOnEnter(6, 3, 17);
    turnOnEnter(17, 4, 25);

    // 7.
    addButton(dlg, "&Guardar", 255, 180, 55, 13, 20, "AMBAR", [] { EMP1GRAB(); });
    addButton(dlg, "&Salir", 255, 240, 55, 13, 20, "SALIR", [] { CAPTEMP1_SALIR(); });

    // 8.
    dlg->initAction = [] { EMP1NUEVO(); };
    dlg->valid = [mode] { return EMP1SALIR(mode); };
    dlg->Activate(true, true);
    // The values stay for the next opening; the controls go with the dialog.
    rt::setPublic("EMP1_O", rt::Value::array(kFields));
    rt::setPublic("EMP1_OCAPT");
    rt::setPublic("EMP1_OFLD");
    rt::setPublic("EMP1_OBMP");
}

void EMP1NUEVO()
{
    ROUTINE();
    for (int f = 1; f <= kReported; ++f)
        if (auto g = getOf(f)) {
            g->gotFocus = [f] { EMP1GOTFOCUS(f); };
            g->lostFocus = [f] { EMP1LOSFOCUS(f); };
        }
    if (rt::textVar("EMP1_ENT") == "CAMBIOS") {
        markers(2);
        focusAtStart(2);
    } else {
        focusAtStart(1);
    }
}

EMP1_OWNMOVES::EMP1_OWNMOVES() : outer_(!ownMoves()) { ownMoves() = true; }

EMP1_OWNMOVES::~EMP1_OWNMOVES()
{
    if (!outer_) return;
    ownMoves() = false;
    if (!settle_) return;
    int focused = 0;
    for (int f = 1; f <= kReported && !focused; ++f)
        if (auto g = getOf(f); g && g->hasFocus()) focused = f;
    markers(focused);
}

void EMP1GOTFOCUS(int field)
{
    ROUTINE(field);
    if (ownMoves()) return;
    rt::setPublic("EMP1_CMP2", rt::Value(field));
    EMP1CTRLFOCUS();
}

void EMP1LOSFOCUS(int field)
{
    ROUTINE(field);
    if (ownMoves()) return;
    rt::setPublic("EMP1_CMP1", rt::Value(field));
    EMP1CTRLFOCUS();
}

void EMP1CTRLFOCUS()
{
    ROUTINE();
    if (checking()) return;
    const int left = static_cast<int>(rt::var("EMP1_CMP1").number());
    const int entered = static_cast<int>(rt::var("EMP1_CMP2").number());
    if (left == 1 && entered != 1) {
        bool stored = false;
        if (EMP1_CHECKNUMERO(&stored) && !stored) {
            // A new number: taken, and on to the name; the stored company's
            // own number in mode "CAMBIOS" leaves the focus where it went.
            checking() = true;
            if (auto g = getOf(2)) g->SetFocus();
            checking() = false;
        }
    } else if (left == 18 && entered != 18) {
        EMP1_CHECKESTRUCTURA();
    }
}

bool EMP1_CHECKNUMERO(bool* stored)
{
    ROUTINE(stored);
    auto number = getOf(1);
    if (!number) return true;
    checking() = true;
    auto refuse = [&](const std::string& message) {
        MSGINFOX(message);
        number->SetFocus();
        number->SelectAll();
        markers(1);
        checking() = false;
        return false;
    };
    if (rt::alltrim(number->text()).empty()) return refuse(rt::W("El número de empresa esta vacía."));
    const int typed = static_cast<int>(number->value());
    auto server = MENU_OSERVER();
    UTILERIA_ACTUALIZAR_DB(server);
    auto q = server->Query("SELECT NUMERO FROM empresas WHERE NUMERO + 0 = " + db::quote(rt::strzero(typed, 4)));
    const bool exists = q && q->LastRec() > 0;
    if (q) q->End();
    if (stored) *stored = exists;
    if (!exists) {
        values().at(1) = rt::Value(typed);
        checking() = false;
        return true;
    }
    if (rt::textVar("EMP1_ENT") == "ALTAS") return refuse(rt::W("Este número de empresa ya existe."));
    checking() = false;
    return true;
}

bool EMP1_CHECKESTRUCTURA()
{
    ROUTINE();
    auto structure = getOf(18);
    if (!structure || VERIESCA(structure->text())) return true;
    checking() = true;
    MSGINFOX(rt::W("¡ La estructura de la cuenta es incorrecta !"));
    markers(20);
    structure->SetText("4444 ");
    values().at(18) = rt::Value("4444 ");
    structure->Refresh();
    if (auto f = folder()) f->SetOption(4);
    structure->SetFocus();
    markers(20);
    checking() = false;
    return false;
}

void EMP1_COMMIT()
{
    ROUTINE();
    for (int f = 1; f <= kFields; ++f) {
        if (isList(f)) continue;
        auto g = getOf(f);
        if (!g) continue;
        values().at(f) = f == 1 ? rt::Value(static_cast<int>(g->value())) : rt::Value(g->text());
    }
}

namespace {

// A file chosen for a field, as the program's own path ("C:\\..." in
// Windows-1252, as the user would type it); "" when none was chosen or it
// does not fit the field, which is then said. The dialog starts in the folder
// of the path the field holds, when it holds one.
std::string chooseFor(const gui::GetP& g, const std::string& mask, const std::string& title)
{
    const std::string held = rt::alltrim(g->text());
    const std::string chosen = gui::cGetFile(mask, title, held.empty() ? std::string() : folderOf(os::resolve(held)));
    if (chosen.empty()) return "";
    const std::string path = os::programPath(chosen);
    if (path.empty()) {
        MSGINFOX(rt::W("El archivo no está en la unidad C:,"), rt::W("elija uno que esté en ella."));
        return "";
    }
    const std::size_t width = g->text().size();
    if (path.size() > width) {
        MSGINFOX(rt::W("La ubicación del archivo es demasiado larga,"),
                 "no debe pasar de " + std::to_string(width) + " caracteres.");
        return "";
    }
    return path;
}

void takeInto(int field, const gui::GetP& g, const std::string& path)
{
    g->SetText(path);
    values().at(field) = rt::Value(g->text());
    g->Refresh();
}

}  // namespace

void EMP1_EXAMINAR(int field, const std::string& mask, const std::string& title)
{
    ROUTINE(field, mask, title);
    auto g = getOf(field);
    if (!g) return;
    const std::string chosen = chooseFor(g, mask, title);
    if (!chosen.empty()) takeInto(field, g, chosen);
}

void BUSCARBMP()
{
    ROUTINE();
    auto g = getOf(17);
    if (!g) return;
    const std::string chosen = chooseFor(g, "*.bmp", "Seleccione un archivo de Mapa de bits");
    if (!chosen.empty()) takeInto(17, g, chosen);
    const rt::Value* bmp = rt::findVar("EMP1_OBMP");
    if (auto picture = bmp ? bmp->as<gui::TBitmap>() : nullptr)
        picture->LoadBitmap(os::resolve(rt::alltrim(g->text())));
}

void CAPTEMP1_SALIR()
{
    ROUTINE();
    rt::setPublic("EMP1_CMP1", rt::Value(2));
    if (auto d = formDialog()) d->End();
}

bool EMP1SALIR(const std::string& mode)
{
    ROUTINE(mode);
    (void)mode;
    const rt::Value* list = rt::findVar("EMPR_OBRW");
    if (auto b = list ? list->as<gui::TBrowse>() : nullptr) {
        b->Refresh();
        b->SetFocus();
    }
    return true;
}

void EMP1ELIM()
{
    ROUTINE();
    gui::MsgYesNo(rt::W("¿ Desea eliminar este registro ?"), "Seleccione");
    EMP1SALIR(rt::textVar("EMP1_ENT"));
}

void COMBOKEY(int key)
{
    ROUTINE(key);
    if (key == gui::K_ENTER)
        if (auto g = getOf(20)) g->SetFocus();
}

std::string EMP1_NUMERO()
{
    return rt::strzero(values().at(1).number(), 4);
}

std::string EMP1_REPLEG()
{
    const rt::Value& v = values();
    return rt::padr(v.at(19).text(), 30).substr(0, 30) + rt::padr(v.at(20).text(), 30).substr(0, 30) +
           rt::padr(v.at(21).text(), 30).substr(0, 30) + rt::padr(v.at(22).text(), 13).substr(0, 13) +
           rt::padr(v.at(23).text(), 18).substr(0, 18) + rt::textVar("EMP1_REPLEGX");
}
