/*
 * Runs the modal company form in mode "ALTAS" (a new company) or "CAMBIOS" (the company selected
 * in the EMPR_ browse). startValues fills EMP1_V, indexed by field number, with a new company's
 * values; for "CAMBIOS", readCompany then overwrites them from the last matching row of empresas.
 * placeFields builds each table of Placed fields on the dialog or on a folder page, storing every
 * field's control in EMP1_O at its field number. getOf looks controls up there for the focus
 * handlers, the file pickers and commit. Focus moves are recorded by EMP1GOTFOCUS and EMP1LOSFOCUS
 * in EMP1_CMP2 and EMP1_CMP1, and EMP1CTRLFOCUS checks the number on leaving Numero and the
 * account structure on leaving Estructura, while the checking and ownMoves flags mute these
 * reports during the program's own moves.
 */
#include "admin/captemp1.h"

#include "admin/captempr.h"
#include "admin/emp1grab.h"
#include "admin/empresa.h"
#include "admin/facturacion.h"
#include "launcher/helpers/formas.h"
#include "launcher/helpers/textos.h"
#include "launcher/helpers/utileria.h"
#include "platform/dbkit/dbkit.h"
#include "platform/os/os.h"
#include "platform/runtime/text.h"

using namespace empresa;

namespace {

// Fields numbered 1 to EmailCuenta receive the focus handlers in EMP1NUEVO and are scanned by
// OwnMoves; fields numbered after it report no focus changes.
constexpr int kReported = EmailCuenta;   // EMP1_CMPS: the fields that report focus changes
constexpr gui::RGB kBlack = 0, kWhite = 16777215;

// The list fields and their entries.
const std::vector<std::string>& riskClasses()
{
    static const std::vector<std::string> v{"Clave   I", "Clave  II", "Clave III", "Clave  IV", "Clave   V"};
    return v;
}

// The entries stay in this order, which is not sorted by number. A list field stores the picked
// position, so reordering them changes what stored companies show.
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

const std::vector<std::string>& entriesOf(Field field)
{
    // Any field that is not a list gets the empty list.
    static const std::vector<std::string> pacs{"Virtual PAC", "Conectia"}, mail{"Outlook"}, none;
    switch (field) {
    case Riesgo: return riskClasses();
    case Regimen17: return regimes();
    case Pac: return pacs;
    case EmailProveedor: return mail;
    default: return none;
    }
}

// ---- the screen -----------------------------------------------------------------

// A field on the form: its label, then its control (a get, or a drop-down
// list for a list field), 10 high. Positions in pixels of the page.
enum class Look { Plain, Masked, System };
// labelRow and labelCol place the label, while row, col and w place the control. Masked hides the
// typed text, and System drops the black-on-white colours.
struct Placed {
    Field field;
    int labelRow, labelCol;
    int row, col, w;
    Look look = Look::Plain;
};

constexpr Placed kTop[] = {{Numero, 5, 10, 15, 10, 40}, {Nombre, 5, 70, 15, 70, 280}};
constexpr Placed kDomicilio[] = {
    {Exterior, 11, 10, 11, 110, 50}, {Interior, 26, 10, 26, 110, 50},   {Cp, 41, 10, 41, 110, 50},
    {Refe1, 57, 10, 57, 110, 180},   {Municipio, 73, 10, 73, 110, 170}, {Colonia, 89, 10, 89, 110, 160},
    {Ciudad, 105, 10, 105, 110, 100}, {Estado, 121, 10, 121, 110, 100}, {Telefonos, 137, 10, 137, 110, 50},
    {Calle, 153, 10, 153, 110, 180},
};
constexpr Placed kRegistros[] = {
    {RepNombre, 17, 15, 25, 15, 80},   {RepPaterno, 17, 100, 25, 100, 80}, {RepMaterno, 17, 190, 25, 190, 80},
    {RepRfc, 44, 15, 54, 15, 80},      {RepCurp, 44, 100, 54, 100, 80},    {Regimen17, 81, 10, 81, 130, 320},
    {Actividad, 95, 10, 95, 130, 180}, {Rfc, 110, 10, 110, 130, 100},      {Imss, 125, 10, 125, 130, 100},
    {Riesgo, 141, 10, 141, 130, 70},   {Curp, 157, 10, 157, 130, 100},
};
constexpr Placed kLogotipo[] = {{Logo, 13, 5, 11, 99, 300}};
constexpr Placed kDiversos[] = {
    {Clvemp, 8, 10, 8, 120, 100, Look::Masked},   {ClvempConfirmacion, 23, 10, 23, 120, 100, Look::Masked},
    {Cuenta, 38, 10, 38, 120, 100},                {Cer, 53, 10, 53, 120, 250},
    {Llave, 68, 10, 68, 120, 250},                 {Ciec, 83, 10, 83, 120, 100, Look::Masked},
    {EmailProveedor, 100, 10, 100, 120, 80},       {EmailCuenta, 113, 10, 113, 120, 150},
    {EmailPwd, 128, 10, 128, 120, 100, Look::Masked}, {Pac, 143, 10, 143, 120, 80},
    {Estructura, 158, 10, 158, 120, 40, Look::System},
};

// EMP1_V must already be declared, as startValues does, before any helper indexes it.
rt::Value& values() { return EMP1_V.value(); }

// Returns null when EMP1_O is missing or not an array, or when field falls outside 1 to its
// length.
gui::GetP getOf(int field)
{
    const rt::Value* o = EMP1_O.find();
    if (!o || !o->isArray() || field < 1 || field > static_cast<int>(o->len())) return nullptr;
    return o->at(field).as<gui::TGet>();
}

// CMP1 is the field last left and CMP2 the field last entered; setting both to the same field
// means no move is pending for EMP1CTRLFOCUS.
void markers(int n)
{
    EMP1_CMP1.declare(n);
    EMP1_CMP2.declare(n);
}

// The edit text a field starts with: the number right-aligned in four
// characters; adding, a text of the characters the field offers; changing,
// the value as read.
std::string initialText(Field field)
{
    // The number is right-aligned in four characters, so 7 shows as "   7".
    const rt::Value& v = values().at(field);
    if (field == Numero) return rt::padl(std::to_string(static_cast<int>(v.number())), 4);
    const auto width = static_cast<std::size_t>(of(field).width);
    // When adding, the text is padded to the column's width, and chooseFor later takes that text's
    // length as the field's room. When changing, the stored text is kept, and an empty text
    // becomes blanks of the width.
    const std::string initial = EMP1_ENT.get() == "ALTAS" ? rt::padr(v.text(), width) : v.text();
    return initial.empty() ? rt::space(width) : initial;
}

struct Fonts {
    gui::FontP dialog, label, button;
};

formas::Control fieldControl(const Placed& p, const Fonts& fonts)
{
    if (of(p.field).kind == Kind::List)
        // A stored position outside the entries shows none and stays stored
        // until the user picks one.
        return formas::Combo{entriesOf(p.field), static_cast<int>(values().at(p.field).number()),
                             {.row = p.row, .col = p.col, .w = p.w, .h = 10, .font = fonts.dialog}};
    // Numero gets the "####" picture and is read-only when changing, so a stored company keeps its
    // number.
    const bool number = p.field == Numero;
    return formas::Get{initialText(p.field),
                       {.row = p.row, .col = p.col, .w = p.w, .h = 10, .font = fonts.dialog,
                        .picture = number ? "####" : "", .password = p.look == Look::Masked,
                        .readOnly = number && EMP1_ENT.get() == "CAMBIOS",
                        .coloured = p.look != Look::System, .fore = kBlack, .back = kWhite}};
}

// A list field keeps the position the user picks.
void keepPicks(Field field, const std::shared_ptr<gui::TComboBox>& list)
{
    // The handler lives inside the list, so it holds a weak pointer; position 0 (nothing picked)
    // is ignored and the stored value stays.
    std::weak_ptr<gui::TComboBox> weak = list;
    list->change = [weak, field] {
        if (auto c = weak.lock(); c && c->position() > 0) values().at(field) = rt::Value(c->position());
    };
}

// The fields of a table on a page, each after its label, into EMP1_O; the
// controls given after them follow them on the page.
template <std::size_t N>
std::vector<gui::ControlP> placeFields(const gui::DialogP& page, const Placed (&fields)[N], const Fonts& fonts,
                 std::vector<formas::Control> after = {})
{
    // Each field adds a Say and then its control, so field i's control sits at index 2*i+1 and the
    // extra controls start at 2*N.
    std::vector<formas::Control> controls;
    for (const Placed& p : fields) {
        controls.push_back(formas::Say{rt::W(of(p.field).label),
                                       {.row = p.labelRow, .col = p.labelCol, .fore = kBlack, .back = kWhite,
                                        .font = fonts.label}});
        controls.push_back(fieldControl(p, fonts));
    }
    controls.insert(controls.end(), std::make_move_iterator(after.begin()), std::make_move_iterator(after.end()));
    const auto made = formas::build(page, controls);
    rt::Value& slots = EMP1_O.value();
    for (std::size_t i = 0; i < N; ++i) {
        // Every field's control, whether a get or a list, goes into its field's slot in EMP1_O.
        slots.at(fields[i].field) = rt::Value::object(made[2 * i + 1]);
        // Only lists get a change handler; gets are read back later by emp1::commit.
        if (auto list = formas::as<gui::TComboBox>(made, 2 * i + 1)) keepPicks(fields[i].field, list);
    }
    return made;
}

formas::RButton pageButton(const std::string& caption, int row, int col, int w, std::function<void()> action)
{
    return {caption, std::move(action), {.row = row, .col = col, .w = w, .h = 10, .radius = 10},
            "MAGEN"};
}

// Enter in a field turns to a page and a field there.
void turnOnEnter(int field, int page, int target)
{
    // Replaces the field's keyDown handler, and the target must already be in EMP1_O. SetOption
    // counts pages from 1, so Calle, on aDialogs[0], turns to page 2, where RepNombre is.
    if (auto g = getOf(field))
        g->keyDown = [page, target](int key) {
            if (key != gui::K_ENTER) return;
            if (auto f = EMP1_OFLD.get()) f->SetOption(page);
            if (auto t = getOf(target)) t->SetFocus();
        };
}

// ---- opening --------------------------------------------------------------------

// 1. The variables, with a new company's values.
void startValues(const std::string& mode)
{
    EMP1_ENT.declare(mode);
    // Both markers start at Numero, meaning no move is pending.
    markers(Numero);
    EMP1_CMPS.declare(kReported);
    rt::Value v = rt::Value::array(kFields);
    for (const Column& c : kColumns) {
        if (c.field == 0) continue;
        // Numbers and lists start at 1, which is a list's first entry; text fields start with the
        // column's initial text, or blanks of its width when it has none. Columns with field 0
        // have no slot in EMP1_V.
        if (c.kind == Kind::Number || c.kind == Kind::List) v.at(c.field) = rt::Value(1);
        else v.at(c.field) = rt::Value(c.initial ? std::string(c.initial) : rt::space(static_cast<std::size_t>(c.width)));
    }
    EMP1_V.declare(v);
    EMP1_O.declare(rt::Value::array(kFields));
    EMP1_CLAVE.declare("");
    // EMP1_REPLEGX holds the REPLEG characters beyond the representative's parts; a new company
    // gets nine blanks there.
    EMP1_REPLEGX.declare(rt::space(9));
}

std::string cell(const rt::Value& v, std::size_t width)
{
    return rt::padr(v.text(), width);
}

// A field's value from the stored row. The representative's parts are cut
// from REPLEG padded with blanks to its 130 characters; the paths hold at
// most their column's characters in either mode.
void readField(const Column& c, db::TDbQuery& q, std::string& repleg)
{
    rt::Value& v = values();
    const auto length = static_cast<std::size_t>(c.length);
    // The column whose part starts at 1 fills repleg, and the later parts are cut from it, so
    // kColumns must list that column before any other column with from above 0.
    if (c.from == 1) repleg = cell(q.FieldGet(c.column), length);
    if (c.from > 0) v.at(c.field) = rt::Value(repleg.substr(static_cast<std::size_t>(c.from - 1), c.width));
    else if (c.kind == Kind::Number) v.at(c.field) = rt::Value(static_cast<int>(rt::val(q.FieldGet(c.column).text())));
    else if (c.kind == Kind::List) v.at(c.field) = rt::Value(static_cast<int>(q.FieldGet(c.column).number()));
    else if (c.kind == Kind::Path) v.at(c.field) = rt::Value(cell(q.FieldGet(c.column), length).substr(0, length));
    else v.at(c.field) = rt::Value(q.FieldGet(c.column).text());
}

// 2. The form's values of the selected company; false when the list's row is
// not a row of the table.
bool readCompany()
{
    const rt::Value* rows = EMPR_AREGI.find();
    auto browse = EMPR_OBRW.get();
    if (!rows || !rows->isArray() || !browse) return false;
    // nAt is the browse's 1-based row, and that row's first cell is the company key.
    const int at = browse->nAt();
    if (at < 1 || at > static_cast<int>(rows->len())) return false;
    const std::string key = rows->at(at).at(1).text();
    auto server = MENU_OSERVER();
    UTILERIA_ACTUALIZAR_DB(server);
    // Several rows may match the key; the last of them is the one read.
    auto q = server->Query("SELECT * FROM empresas" + whereNumber(db::quote(key)));
    if (!q) return false;
    const long last = q->LastRec();
    if (last < 1) {
        q->End();
        return false;
    }
    q->GetRow(last);
    EMP1_CLAVE.declare(key);
    std::string repleg;
    for (const Column& c : kColumns)
        if (c.field != 0 && c.column) readField(c, *q, repleg);
    // The confirmation starts as the password it confirms.
    values().at(ClvempConfirmacion) = values().at(Clvemp);
    // The part of REPLEG past kRepresentativeLength is kept, so emp1::repleg writes it back
    // unchanged.
    EMP1_REPLEGX.declare(repleg.substr(kRepresentativeLength));
    q->End();
    return true;
}

// 3-4. The fonts and the dialog.
gui::DialogP makeDialog(const Fonts& fonts, const gui::DialogP& owner)
{
    // The button font is declared before any button is built.
    utileria::BTN_OFONT.declare(fonts.button);
    auto dlg = gui::TDialog::New({.title = "Registrar y modificar datos de empresas", .bottom = 552,
                                  .right = 970, .fore = kBlack, .back = kWhite, .font = fonts.dialog,
                                  .ownerDialog = owner});
    EMP1_OCAPT.declare(dlg);
    return dlg;
}

// 6. The folder and its pages.
void placePages(const gui::DialogP& dlg, const Fonts& fonts)
{
    auto fld = gui::TFolder::New(dlg, {"Domicilio fiscal", "Registros fiscales", "Logotipo", "Datos diversos"},
                                 {.row = 30, .col = 8, .w = 470, .h = 210, .font = EMPR_OFONT.get()});
    // EMP1_OFLD lets the Enter handlers and checkStructure turn pages.
    EMP1_OFLD.declare(fld);

    placeFields(fld->aDialogs[0], kDomicilio, fonts);
    // The group frame is built in its own call before placeFields, so placeFields' indexes count
    // only its own list.
    formas::build(fld->aDialogs[1], {formas::Group{"Datos del representante legal",
                                                   {.top = 7, .left = 10, .bottom = 7 + 62, .right = 10 + 315,
                                                    .font = fonts.label, .fore = 8388608, .back = kWhite}}});
    placeFields(fld->aDialogs[1], kRegistros, fonts);
    const auto logo = placeFields(fld->aDialogs[2], kLogotipo, fonts,
                {formas::Bitmap{os::resolve(rt::alltrim(values().at(Logo).text())),
                                {.row = 30, .col = 99, .w = 140, .h = 140, .border = true}},
                 pageButton("&Examinar", 11, 404, 42, [] { BUSCARBMP(); })});
    // Index 2 is the Bitmap, after the one field's Say (0) and control (1); it starts with the
    // stored logo path, resolved.
    EMP1_OBMP.declare(formas::as<gui::TBitmap>(logo, 2));
    // The help video's picture comes from the picture folder, which stays current.
    DIRSIS("BITMAP");
    placeFields(fld->aDialogs[3], kDiversos, fonts,
                {formas::RButton{"",
                                 [] { UTILERIA_YOUTUBE(os::setting("VIDEO_EMPRESA", "https://www.youtube.com/@tarvelon")); },
                                 {.row = 158, .col = 165, .w = 16, .h = 10, .radius = 10,
                                  .picture = os::resolve("YOUTUBE2.BMP")},
                                 ""},
                 pageButton("Examinar", 53, 376, 42, [] { EMP1_EXAMINAR(Cer, "*.cer", "Seleccione el archivo .cer"); }),
                 pageButton("Examinar", 67, 376, 42, [] { EMP1_EXAMINAR(Llave, "*.KEY", "Seleccione el archivo .key"); }),
                 pageButton("Verificar que el CSD,Key y el password del key sean correctos", 180, 120, 288, [] {
                     // The form's texts must be in EMP1_V before the check reads them.
                     emp1::commit();
                     EMP1_VERIFICAR_CSDKEYPWD();
                 })});
    // These handlers are attached only after every page is built, because their targets must
    // already be in EMP1_O.
    turnOnEnter(Calle, 2, RepNombre);
    turnOnEnter(Curp, 3, Logo);
    turnOnEnter(Logo, 4, Clvemp);
}

formas::RButton formButton(const std::string& caption, int col, const std::string& style, std::function<void()> action)
{
    return {caption, std::move(action), {.row = 255, .col = col, .w = 55, .h = 13, .radius = 20},
            style};
}

}  // namespace

void CAPTEMP1(const std::string& mode, const std::shared_ptr<gui::TDialog>& owner)
{
    ROUTINE(mode, owner);
    // 1-2.
    startValues(mode);
    // In "CAMBIOS" nothing opens when the selected company cannot be read; otherwise the markers
    // start at Nombre, because Numero is read-only.
    if (mode == "CAMBIOS") {
        if (!readCompany()) return;
        markers(Nombre);
    }
    // 3-4.
    const Fonts fonts{gui::TFont::New("Lucida Console", 0, -12, true), gui::TFont::New("Lucida Console", 0, -13),
                      gui::TFont::New("Arial Black", 0, -13, true)};
    auto dlg = makeDialog(fonts, owner);
    // 5-6.
    placeFields(dlg, kTop, fonts);
    placePages(dlg, fonts);
    // 7.
    formas::build(dlg, {formButton("&Guardar", 180, "AMBAR", [] { EMP1GRAB(); }),
                        formButton("&Salir", 240, "SALIR", [] { CAPTEMP1_SALIR(); })});
    // 8.
    dlg->initAction = [] { EMP1NUEVO(); };
    dlg->valid = [mode] { return EMP1SALIR(mode); };
    dlg->Activate(true, true);
    // The values stay for the next opening; the controls go with the dialog.
    EMP1_O.declare(rt::Value::array(kFields));
    EMP1_OCAPT.declare();
    EMP1_OFLD.declare();
    EMP1_OBMP.declare();
}

void EMP1NUEVO()
{
    ROUTINE();
    // Fields numbered after kReported, and slots for which getOf returns null, get no focus
    // handlers.
    for (int f = 1; f <= kReported; ++f)
        if (auto g = getOf(f)) {
            g->gotFocus = [f] { EMP1GOTFOCUS(f); };
            g->lostFocus = [f] { EMP1LOSFOCUS(f); };
        }
    const bool changing = EMP1_ENT.get() == "CAMBIOS";
    if (changing) markers(Nombre);
    // The first focus goes to the name when changing and to the number when adding.
    if (auto g = getOf(changing ? Nombre : Numero)) g->SetFocus();
}

namespace {

// A message from a check is one box: the focus changes it makes report nothing.
bool checking = false;
// The program is moving the focus itself (emp1::OwnMoves).
bool ownMoves = false;

// Sets a flag for the lifetime of the guard and clears it after, on every path.
class Raised {
public:
    explicit Raised(bool& flag) : flag_(flag) { flag_ = true; }
    ~Raised() { flag_ = false; }
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;

private:
    bool& flag_;
};

}  // namespace

// Only the outermost guard, created while ownMoves was still clear, clears the flag again; nested
// guards leave that to the outer one.
emp1::OwnMoves::OwnMoves() : outer_(!ownMoves) { ownMoves = true; }

emp1::OwnMoves::~OwnMoves()
{
    if (!outer_) return;
    ownMoves = false;
    // When settle_ is set, the markers move to the reported field that holds the focus after the
    // moves, or to 0 when none does, so no leave-and-enter pair is left pending.
    if (!settle_) return;
    int focused = 0;
    for (int f = 1; f <= kReported && !focused; ++f)
        if (auto g = getOf(f); g && g->hasFocus()) focused = f;
    markers(focused);
}

void EMP1GOTFOCUS(int field)
{
    ROUTINE(field);
    // Moves made inside an OwnMoves scope are not recorded.
    if (ownMoves) return;
    EMP1_CMP2.declare(field);
    EMP1CTRLFOCUS();
}

void EMP1LOSFOCUS(int field)
{
    ROUTINE(field);
    if (ownMoves) return;
    EMP1_CMP1.declare(field);
    EMP1CTRLFOCUS();
}

void EMP1CTRLFOCUS()
{
    ROUTINE();
    if (checking) return;
    // A check runs only for a move out of a field into a different one: leaving Numero for another
    // field, or leaving Estructura for another field.
    const int left = static_cast<int>(EMP1_CMP1.value().number());
    const int entered = static_cast<int>(EMP1_CMP2.value().number());
    if (left == Numero && entered != Numero) {
        bool stored = false;
        // checkNumber refuses by putting the focus back on the number. It does this under
        // checking, so the focus reports it causes are ignored.
        if (emp1::checkNumber(&stored) && !stored) {
            // A new number: taken, and on to the name; the stored company's
            // own number in mode "CAMBIOS" leaves the focus where it went.
            Raised during(checking);
            // The move to the name runs under checking too, so it triggers no further check.
            if (auto g = getOf(Nombre)) g->SetFocus();
        }
    } else if (left == Estructura && entered != Estructura) {
        emp1::checkStructure();
    }
}

// Returns true when there is no number field, when the number is new (it is then stored in
// EMP1_V), or when it exists and the mode is not "ALTAS". Returns false, with the focus back on
// the number, when the number is blank or, when adding, already taken.
bool emp1::checkNumber(bool* stored)
{
    ROUTINE(stored);
    auto number = getOf(Numero);
    if (!number) return true;
    Raised during(checking);
    auto refuse = [&](const std::string& message) {
        MSGINFOX(message);
        number->SetFocus();
        number->SelectAll();
        markers(Numero);
        return false;
    };
    if (rt::alltrim(number->text()).empty()) return refuse(rt::W("El número de empresa esta vacía."));
    const int typed = static_cast<int>(number->value());
    auto server = MENU_OSERVER();
    UTILERIA_ACTUALIZAR_DB(server);
    // The column is compared as a number ("+ 0") against the quoted four-digit text; 7 becomes
    // '0007', so stored values '7' and '0007' both match.
    auto q = server->Query(std::string("SELECT ") + kNumero + " FROM empresas WHERE " + kNumero + " + 0 = " +
                           db::quote(rt::strzero(typed, 4)));
    // A failed query counts as not found.
    const bool exists = q && q->LastRec() > 0;
    if (q) q->End();
    if (stored) *stored = exists;
    if (!exists) {
        // Only a new number is written into EMP1_V here; an existing number in "CAMBIOS" stays as
        // read.
        values().at(Numero) = rt::Value(typed);
        return true;
    }
    if (EMP1_ENT.get() == "ALTAS") return refuse(rt::W("Este número de empresa ya existe."));
    return true;
}

bool emp1::checkStructure()
{
    ROUTINE();
    auto structure = getOf(Estructura);
    // VERIESCA decides; a valid structure, or no field at all, returns true without a message.
    if (!structure || VERIESCA(structure->text())) return true;
    Raised during(checking);
    MSGINFOX(rt::W("¡ La estructura de la cuenta es incorrecta !"));
    markers(RepPaterno);
    // The value is reset to "4444 " in both the edit and EMP1_V, and the folder turns to page 4,
    // where Estructura is.
    structure->SetText("4444 ");
    values().at(Estructura) = rt::Value("4444 ");
    structure->Refresh();
    if (auto f = EMP1_OFLD.get()) f->SetOption(4);
    structure->SetFocus();
    // Set again after SetFocus, whose report has already changed EMP1_CMP2 while the checks were
    // muted.
    markers(RepPaterno);
    return false;
}

void emp1::commit()
{
    ROUTINE();
    for (int f = 1; f <= kFields; ++f) {
        // Lists are skipped because keepPicks already stores their positions. Numero is stored as
        // a number, and every other get as its raw text, blanks included.
        if (of(Field(f)).kind == Kind::List) continue;
        auto g = getOf(f);
        if (!g) continue;
        values().at(f) = f == Numero ? rt::Value(static_cast<int>(g->value())) : rt::Value(g->text());
    }
}

namespace {

std::string folderOf(const std::string& path)
{
    // Cuts at the last slash or backslash, so "C:\\A\\B.BMP" gives "C:\\A", and a bare file name
    // gives an empty folder.
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// A file chosen for a field, as the program's own path ("C:\\..." in
// Windows-1252, as the user would type it); "" when none was chosen or it
// does not fit the field, which is then said. The dialog starts in the folder
// of the path the field holds, when it holds one.
std::string chooseFor(const gui::GetP& g, const std::string& mask, const std::string& title)
{
    const std::string held = rt::alltrim(g->text());
    const std::string chosen = gui::cGetFile(mask, title, held.empty() ? std::string() : folderOf(os::resolve(held)));
    if (chosen.empty()) return "";
    // programPath returns an empty path for a file it cannot express as a program path, and the
    // message tells the user to pick one on drive C:.
    const std::string path = os::programPath(chosen);
    if (path.empty()) {
        MSGINFOX(rt::W("El archivo no está en la unidad C:,"), rt::W("elija uno que esté en ella."));
        return "";
    }
    // The field's room is the length of its current text, which is padded to the column's width; a
    // field holding 250 characters refuses a path of 251.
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
    // EMP1_V takes the edit's text after SetText, not path itself, so it holds exactly what the
    // field shows.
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
    auto g = getOf(Logo);
    if (!g) return;
    const std::string chosen = chooseFor(g, "*.bmp", "Seleccione un archivo de Mapa de bits");
    if (!chosen.empty()) takeInto(Logo, g, chosen);
    // The picture reloads from the path the field holds, even when nothing new was chosen.
    if (auto picture = EMP1_OBMP.get()) picture->LoadBitmap(os::resolve(rt::alltrim(g->text())));
}

void CAPTEMP1_SALIR()
{
    ROUTINE();
    // Marks Nombre as the field left, so no number check is pending when the dialog ends.
    EMP1_CMP1.declare(Nombre);
    if (auto d = EMP1_OCAPT.get()) d->End();
}

bool EMP1SALIR(const std::string& mode)
{
    ROUTINE(mode);
    // Always allows closing, after refreshing and focusing the company browse when it exists.
    if (auto b = EMPR_OBRW.get()) {
        b->Refresh();
        b->SetFocus();
    }
    return true;
}

void EMP1ELIM()
{
    ROUTINE();
    gui::MsgYesNo(rt::W("¿ Desea eliminar este registro ?"), "Seleccione");
    EMP1SALIR(EMP1_ENT.get());
}

void COMBOKEY(int key)
{
    ROUTINE(key);
    // Enter moves the focus to RepPaterno; every other key does nothing.
    if (key == gui::K_ENTER)
        if (auto g = getOf(RepPaterno)) g->SetFocus();
}

std::string emp1::number()
{
    // The number is zero-filled to four digits, so 7 gives "0007".
    return rt::strzero(values().at(Numero).number(), 4);
}

std::string emp1::repleg()
{
    // Rebuilds REPLEG in kColumns order from each part, padded or cut to its width, and then
    // appends the kept rest. readField's cutting is the reverse, so both depend on the columns'
    // from values and widths agreeing.
    const rt::Value& v = values();
    std::string s;
    for (const Column& c : kColumns)
        if (c.from > 0) {
            const auto width = static_cast<std::size_t>(c.width);
            s += rt::padr(v.at(c.field).text(), width).substr(0, width);
        }
    return s + EMP1_REPLEGX.get();
}
