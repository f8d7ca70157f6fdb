#include "launcher/mproserv.h"

#include <algorithm>

#include "admin/acceadmi.h"
#include "launcher/helpers/utileria.h"
#include "platform/runtime/error.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"

namespace {

// Nothing of the launcher opens the form: the suite's programs call it by name.
const rt::RoutineRegistrar kMproserv("MPROSERV", [](rt::Args&) {
    MPROSERV();
    return rt::Value();
});

constexpr gui::RGB kBlack = 0, kWhite = 16777215, kNavy = 8388608;

// The field table's columns.
enum Column { Label = 1, Kind, Lookup, Initial, Unused1, Unused2, Unused3, Width, Step, LabelCol, LabelWidth };

rt::Value fieldRow(const std::string& label, const char* kind, rt::Value initial, int width, int step, int labelCol,
                   int labelWidth)
{
    return rt::Value::array({rt::Value(label), rt::Value(kind), rt::Value(" "), std::move(initial), rt::Value(""),
                             rt::Value(""), rt::Value(""), rt::Value(width), rt::Value(step), rt::Value(labelCol),
                             rt::Value(labelWidth)});
}

// The server form's fields in tab order; the first three lie in the group
// "Tipo de conexión remota", the last two in "Usuario de la base de datos".
rt::Value serverFields()
{
    return rt::Value::array({
        fieldRow("", "Rdbx", rt::Value(1), 100, 12, 15, 0),
        fieldRow("", "Getc", rt::Value(rt::space(15)), 100, 40, 15, 0),
        fieldRow("", "Getc", rt::Value(rt::space(200)), 165, 20, 15, 0),
        fieldRow("Clave de usuario", "Getc", rt::Value(rt::space(25)), 130, 40, 15, 100),
        fieldRow(rt::W("Contraseña"), "Pswd", rt::Value(rt::space(25)), 130, 20, 15, 100),
    });
}
constexpr std::size_t kFirstUserField = 4;
constexpr int kTop = 10;          // the row the steps count from
constexpr int kFieldHeight = 15;
constexpr int kRadioHeight = 36;  // three choices

int cell(const rt::Value& row, Column c) { return int(row.at(std::size_t(c)).number()); }

// The form's variables: its field table, the entries, the controls and their
// labels, the dialog, its buttons and its end flag.
constexpr rt::Var<rt::Value> SERV_ACMPS{"SERV_ACMPS"};
constexpr rt::Var<rt::Value> SERV_V{"SERV_V"};
constexpr rt::Var<rt::Value> SERV_O{"SERV_O"};
constexpr rt::Var<rt::Value> SERV_OTXT{"SERV_OTXT"};
constexpr rt::Var<gui::DialogP> SERV_OPROC{"SERV_OPROC"};
constexpr rt::Var<rt::Value> SERV_OBTN{"SERV_OBTN"};
constexpr rt::Var<bool> SERV_LEND{"SERV_LEND"};

std::shared_ptr<db::TDbServer> server()
{
    auto s = utileria::MENU_OSERVER.value().as<db::TDbServer>();
    if (!s) rt::raise(rt::errorOf(rt::EG_NOMETHOD, 1004, "BASE", "No exported method", "QUERY"));
    return s;
}

// Whether the administrator table holds a row.
bool administratorExists()
{
    auto q = server()->Query("SELECT * FROM administrador");
    if (!q) return false;
    const bool found = q->LastRec() > 0;
    q->End();
    return found;
}

// The form's variables, made again on every call.
void declareVariables(const rt::Value& fields)
{
    SERV_ACMPS.declare(fields);
    rt::Array initial;
    for (std::size_t i = 1; i <= fields.len(); ++i) initial.push_back(fields.at(i).at(Initial));
    SERV_V.declare(rt::Value::array(initial));
    SERV_O.declare(rt::Value::array(fields.len()));
    SERV_OTXT.declare(rt::Value::array(fields.len()));
    SERV_OPROC.declare();
    SERV_OBTN.declare(rt::Value::array(0));
    SERV_LEND.declare(false);
}

// The form's fonts: labels, entries, buttons.
struct Fonts {
    gui::FontP label, field, button;
};

// Where each field's control lies: its row and its height.
struct Placed {
    std::vector<int> rows, heights;
};

// A field's control to the right of its label: the radio menu of the
// connection kinds, or a text field (a password's masked).
std::shared_ptr<gui::TControl> fieldControl(const gui::DialogP& dlg, const rt::Value& f, int row, const Fonts& fonts)
{
    const std::string kind = f.at(Kind).text();
    const int col = cell(f, LabelCol) + cell(f, LabelWidth);
    if (kind == "Rdbx")
        return gui::TRadMenu::New(dlg, {rt::W("IP Pública"), "IP Privada", "Dominio Web"}, int(f.at(Initial).number()),
                                  {.row = row, .col = col, .w = cell(f, Width), .h = kRadioHeight,
                                   .font = fonts.field, .fore = kBlack, .back = kWhite});
    return gui::TGet::New(dlg, f.at(Initial).text(),
                          {.row = row, .col = col, .w = mproserv::remoteFieldWidth(cell(f, Width)), .h = kFieldHeight,
                           .font = fonts.field, .password = kind == "Pswd", .coloured = true,
                           .fore = kWhite, .back = kBlack});
}

// 5. Each field's label, then its control to the right of it, a step below the one before.
Placed fieldControls(const gui::DialogP& dlg, const rt::Value& fields, const Fonts& fonts)
{
    Placed placed;
    int row = kTop;
    for (std::size_t i = 1; i <= fields.len(); ++i) {
        const rt::Value& f = fields.at(i);
        row += cell(f, Step);
        SERV_OTXT.value().at(i) = rt::Value::object(
            gui::TSay::New(dlg, f.at(Label).text(),
                           {.row = row, .col = cell(f, LabelCol), .w = cell(f, LabelWidth), .h = kFieldHeight,
                            .fore = kBlack, .back = kWhite, .font = fonts.label}));
        SERV_O.value().at(i) = rt::Value::object(fieldControl(dlg, f, row, fonts));
        placed.rows.push_back(row);
        placed.heights.push_back(f.at(Kind).text() == "Rdbx" ? kRadioHeight : kFieldHeight);
    }
    return placed;
}

// 4. The two group boxes around their fields, one under the other, 310 wide.
void groupBoxes(const gui::DialogP& dlg, const Placed& placed, std::size_t fieldCount, const gui::FontP& font)
{
    auto group = [&](const std::string& label, std::size_t first, std::size_t last) {
        gui::TGroup::New(dlg, label,
                         {.top = placed.rows[first - 1] - 12, .left = 5, .bottom = placed.rows[last - 1] +
                                                                             placed.heights[last - 1] + 6,
                          .right = 315, .font = font, .fore = kNavy, .back = kWhite});
    };
    group(rt::W("Tipo de conexión remota"), 1, kFirstUserField - 1);
    group("Usuario de la base de datos", kFirstUserField, fieldCount);
}

// The controls' entries into SERV_V, the password left out: it is not kept
// once the form has gone.
void keepEntries()
{
    rt::Value& values = SERV_V.value();
    const rt::Value& fields = SERV_ACMPS.value();
    const rt::Value& controls = SERV_O.value();
    for (std::size_t i = 1; i <= fields.len() && i <= controls.len() && i <= values.len(); ++i) {
        const std::string kind = fields.at(i).at(Kind).text();
        if (auto radio = controls.at(i).as<gui::TRadMenu>()) values.at(i) = rt::Value(radio->nOption());
        else if (auto get = controls.at(i).as<gui::TGet>(); get && kind != "Pswd") values.at(i) = rt::Value(get->text());
    }
}

// A password typed into the form goes with it: its control, which the dialog
// left behind in SERV_OPROC still holds, is emptied, and SERV_O lets it go.
void dropPasswords()
{
    const rt::Value& fields = SERV_ACMPS.value();
    rt::Value& controls = SERV_O.value();
    for (std::size_t i = 1; i <= fields.len() && i <= controls.len(); ++i) {
        if (fields.at(i).at(Kind).text() != "Pswd") continue;
        if (auto get = controls.at(i).as<gui::TGet>()) get->SetText("");
        controls.at(i) = rt::Value();
    }
}

}  // namespace

namespace mproserv {

int remoteFieldWidth(int tableWidth) { return std::max(tableWidth, 20) + 35; }

std::vector<gui::RBtnP> remoteFormButtons(const gui::DialogP& dlg, int row, const std::string& caption,
                                          std::function<void()> leave, const gui::FontP& font)
{
    auto action = gui::TRBtn::New(dlg, caption, [] {},
                                  {.row = row, .col = 5, .w = 155, .h = 15, .font = font});
    BOTON_CONFIG(action, "AMBAR", true);
    auto salir = gui::TRBtn::New(dlg, "&Salir", std::move(leave),
                                 {.row = row, .col = 165, .w = 55, .h = 15, .font = font});
    BOTON_CONFIG(salir, "VERDE", true);
    return {action, salir};
}

void remoteFormLeave(const rt::Var<bool>& endFlag, const rt::Var<gui::DialogP>& dialog)
{
    endFlag.declare(true);
    if (auto dlg = dialog.value().as<gui::TDialog>()) dlg->End();
}

bool remoteFormMayClose(const rt::Var<bool>& endFlag) { return endFlag.get(); }

void RECUSALIR()
{
    ROUTINE();
    remoteFormLeave(SERV_LEND, SERV_OPROC);
}

}  // namespace mproserv

void MPROSERV()
{
    ROUTINE();
    // 1. The tables flushed; the administrator's login when there is one.
    UTILERIA_ACTUALIZAR_DB(server());
    if (administratorExists() && !ACCEADMI()) return;
    const rt::Value fields = serverFields();
    declareVariables(fields);

    // 2-3. Fonts and the dialog.
    const Fonts fonts{.label = gui::TFont::New("Lucida Console", 0, -20),
                      .field = gui::TFont::New("Lucida Console", 0, -20, true),
                      .button = gui::TFont::New("Arial Black", 0, -13, true)};
    auto dlg = gui::TDialog::New({.title = "Configurar este equipo como servidor remoto",
                                  .bottom = 600,
                                  .right = 640,
                                  .fore = kBlack,
                                  .back = kWhite,
                                  .font = fonts.label});
    SERV_OPROC.declare(dlg);

    // 5, 4. The fields, then their group boxes.
    const Placed placed = fieldControls(dlg, fields, fonts);
    groupBoxes(dlg, placed, fields.len(), fonts.label);

    // 6. The buttons below the last field.
    const auto buttons = mproserv::remoteFormButtons(dlg, placed.rows.back() + placed.heights.back() + 18,
                                                     "&Aplicar configuracion y guardar cambios",
                                                     [] { mproserv::RECUSALIR(); }, fonts.button);
    SERV_OBTN.declare(rt::Value::array({rt::Value::object(buttons[0]), rt::Value::object(buttons[1])}));

    // 7. Only "&Salir" lets the dialog close.
    dlg->valid = [] { return mproserv::remoteFormMayClose(SERV_LEND); };
    dlg->Activate(true, true);

    // 8. The fonts ended; the entries go nowhere.
    keepEntries();
    dropPasswords();
    for (const auto& f : {fonts.label, fonts.field, fonts.button}) f->End();
}
