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
enum Column { LABEL = 1, KIND, LOOKUP, INITIAL, UNUSED1, UNUSED2, UNUSED3, WIDTH, STEP, LABEL_COL, LABEL_WIDTH };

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

std::shared_ptr<db::TDbServer> server()
{
    auto s = rt::var("MENU_OSERVER").as<db::TDbServer>();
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

// The controls' entries into SERV_V, the password left out: it is not kept
// once the form has gone.
void keepEntries()
{
    rt::Value& values = rt::var("SERV_V");
    const rt::Value& fields = rt::var("SERV_ACMPS");
    const rt::Value& controls = rt::var("SERV_O");
    for (std::size_t i = 1; i <= fields.len() && i <= controls.len() && i <= values.len(); ++i) {
        const std::string kind = fields.at(i).at(KIND).text();
        if (auto radio = controls.at(i).as<gui::TRadMenu>()) values.at(i) = rt::Value(radio->nOption());
        else if (auto get = controls.at(i).as<gui::TGet>(); get && kind != "Pswd") values.at(i) = rt::Value(get->text());
    }
}

// A password typed into the form goes with it: its control, which the dialog
// left behind in SERV_OPROC still holds, is emptied, and SERV_O lets it go.
void dropPasswords()
{
    const rt::Value& fields = rt::var("SERV_ACMPS");
    rt::Value& controls = rt::var("SERV_O");
    for (std::size_t i = 1; i <= fields.len() && i <= controls.len(); ++i) {
        if (fields.at(i).at(KIND).text() != "Pswd") continue;
        if (auto get = controls.at(i).as<gui::TGet>()) get->SetText("");
        controls.at(i) = rt::Value();
    }
}

}  // namespace

int remoteFieldWidth(int tableWidth) { return std::max(tableWidth, 20) + 35; }

std::vector<gui::RBtnP> remoteFormButtons(const gui::DialogP& dlg, int row, const std::string& caption,
                                          std::function<void()> leave, const gui::FontP& font)
{
    gui::TRBtn::Options b;
    b.row = row;
    b.col = 5;
    b.w = 155;
    b.h = 15;
    b.font = font;
    auto action = gui::TRBtn::New(dlg, caption, [] {}, b);
    BOTON_CONFIG(action, "AMBAR", true);
    b.col = 165;
    b.w = 55;
    auto salir = gui::TRBtn::New(dlg, "&Salir", std::move(leave), b);
    BOTON_CONFIG(salir, "VERDE", true);
    return {action, salir};
}

void remoteFormLeave(const char* endFlag, const char* dialog)
{
    rt::setPublic(endFlag, rt::Value(true));
    if (auto dlg = rt::var(dialog).as<gui::TDialog>()) dlg->End();
}

bool remoteFormMayClose(const char* endFlag)
{
    const rt::Value* leave = rt::findVar(endFlag);
    return leave && leave->logical();
}

void MPROSERV()
{
    ROUTINE();
    // 1. The tables flushed; the administrator's login when there is one.
    UTILERIA_ACTUALIZAR_DB(server());
    if (administratorExists() && !ACCEADMI()) return;

    // The form's variables, made again on every call.
    const rt::Value fields = serverFields();
    rt::setPublic("SERV_ACMPS", fields);
    rt::Array initial;
    for (std::size_t i = 1; i <= fields.len(); ++i) initial.push_back(fields.at(i).at(INITIAL));
    rt::setPublic("SERV_V", rt::Value::array(initial));
    rt::setPublic("SERV_O", rt::Value::array(fields.len()));
    rt::setPublic("SERV_OTXT", rt::Value::array(fields.len()));
    rt::setPublic("SERV_OPROC");
    rt::setPublic("SERV_OBTN", rt::Value::array(0));
    rt::setPublic("SERV_LEND", rt::Value(false));

    // 2-3. Fonts and the dialog.
    const gui::FontP labelFont = gui::TFont::New("Lucida Console", 0, -20);
    const gui::FontP fieldFont = gui::TFont::New("Lucida Console", 0, -20, true);
    const gui::FontP buttonFont = gui::TFont::New("Arial Black", 0, -13, true);
    gui::TDialog::Options o;
    o.title = "Configurar este equipo como servidor remoto";
    o.pixels = true;
    o.bottom = 600;
    o.right = 640;
    o.fore = kBlack;
    o.back = kWhite;
    o.font = labelFont;
    auto dlg = gui::TDialog::New(o);
    rt::setPublic("SERV_OPROC", rt::Value::object(dlg));

    // 5. Each field's label, then its control to the right of it, a step below the one before.
    std::vector<int> rows;
    std::vector<int> heights;
    int row = kTop;
    for (std::size_t i = 1; i <= fields.len(); ++i) {
        const rt::Value& f = fields.at(i);
        row += cell(f, STEP);
        const std::string kind = f.at(KIND).text();
        gui::TSay::Options l;
        l.row = row;
        l.col = cell(f, LABEL_COL);
        l.w = cell(f, LABEL_WIDTH);
        l.h = kFieldHeight;
        l.fore = kBlack;
        l.back = kWhite;
        l.font = labelFont;
        rt::var("SERV_OTXT").at(i) = rt::Value::object(gui::TSay::New(dlg, f.at(LABEL).text(), l));
        const int col = cell(f, LABEL_COL) + cell(f, LABEL_WIDTH);
        std::shared_ptr<gui::TControl> control;
        if (kind == "Rdbx") {
            gui::TRadMenu::Options r;
            r.row = row;
            r.col = col;
            r.w = cell(f, WIDTH);
            r.h = kRadioHeight;
            r.font = fieldFont;
            r.fore = kBlack;
            r.back = kWhite;
            control = gui::TRadMenu::New(dlg, {rt::W("IP Pública"), "IP Privada", "Dominio Web"},
                                         int(f.at(INITIAL).number()), r);
            heights.push_back(kRadioHeight);
        } else {
            gui::TGet::Options g;
            g.row = row;
            g.col = col;
            g.w = remoteFieldWidth(cell(f, WIDTH));
            g.h = kFieldHeight;
            g.font = fieldFont;
            g.password = kind == "Pswd";
            g.coloured = true;
            g.fore = kWhite;
            g.back = kBlack;
            control = gui::TGet::New(dlg, f.at(INITIAL).text(), g);
            heights.push_back(kFieldHeight);
        }
        rt::var("SERV_O").at(i) = rt::Value::object(control);
        rows.push_back(row);
    }

    // 4. The two group boxes around their fields, one under the other, 310 wide.
    auto group = [&](const std::string& label, std::size_t first, std::size_t last) {
        gui::TGroup::Options g;
        g.top = rows[first - 1] - 12;
        g.left = 5;
        g.right = 315;
        g.bottom = rows[last - 1] + heights[last - 1] + 6;
        g.font = labelFont;
        g.fore = kNavy;
        g.back = kWhite;
        gui::TGroup::New(dlg, label, g);
    };
    group(rt::W("Tipo de conexión remota"), 1, kFirstUserField - 1);
    group("Usuario de la base de datos", kFirstUserField, fields.len());

    // 6. The buttons below the last field.
    const auto buttons = remoteFormButtons(dlg, rows.back() + heights.back() + 18,
                                           "&Aplicar configuracion y guardar cambios", [] { mproserv::RECUSALIR(); },
                                           buttonFont);
    rt::setPublic("SERV_OBTN", rt::Value::array({rt::Value::object(buttons[0]), rt::Value::object(buttons[1])}));

    // 7. Only "&Salir" lets the dialog close.
    dlg->valid = [] { return remoteFormMayClose("SERV_LEND"); };
    dlg->Activate(true, true);

    // 8. The fonts ended; the entries go nowhere.
    keepEntries();
    dropPasswords();
    for (const auto& f : {labelFont, fieldFont, buttonFont}) f->End();
}

namespace mproserv {

void RECUSALIR()
{
    ROUTINE();
    remoteFormLeave("SERV_LEND", "SERV_OPROC");
}

}  // namespace mproserv
