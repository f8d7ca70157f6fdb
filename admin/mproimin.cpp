#include "admin/mproimin.h"

#include <string>
#include <vector>

#include "admin/empresa.h"
#include "launcher/helpers/utileria.h"
#include "platform/dbkit/dbkit.h"
#include "platform/guikit/guikit.h"
#include "platform/runtime/error.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "platform/runtime/workarea.h"

namespace {

// Host programs call the import by name.
const rt::RoutineRegistrar kMproimin("MPROIMIN", [](rt::Args&) {
    MPROIMIN();
    return rt::Value();
});
const rt::RoutineRegistrar kImpoinfo1("IMPOINFO1", [](rt::Args&) {
    IMPOINFO1();
    return rt::Value();
});
const rt::RoutineRegistrar kImpoinfo2("IMPOINFO2", [](rt::Args&) {
    IMPOINFO2();
    return rt::Value();
});

// A column of empresas and the catalog field it takes (admin/empresa.h). A
// number column takes the field's number (a text field's number read from
// its text); an optional column is written only when the catalog has the
// field with the type given.
struct Mapped {
    const char* column;
    const char* field;
    bool number;
    char optionalType;   // 0: always written
};

// The columns the catalog fills, in the table's order; the number first.
const std::vector<Mapped>& mapping()
{
    static const std::vector<Mapped> m = [] {
        std::vector<Mapped> columns;
        for (const empresa::Column& c : empresa::kColumns)
            if (empresa::declares(c) && c.imported)
                columns.push_back({c.column, c.imported, c.type == 'N', c.importedWhenThere ? c.type : '\0'});
        return columns;
    }();
    return m;
}

// Whether the current record's table has the column's field.
bool present(const Mapped& m)
{
    if (!m.optionalType) return true;
    const int pos = rt::dbFieldPos(m.field);
    return pos > 0 && rt::dbFieldType(pos) == m.optionalType;
}

rt::Value argumentError(const char* operation, const rt::Value& v)
{
    rt::ErrorObject e = rt::errorOf(rt::EG_ARG, 1100, "BASE", "Argument error", operation);
    e.ARGS = {v};
    return rt::raise(e);
}

// The field's value as it goes into a statement: a text trimmed of blanks at
// both ends as a string literal, a number as a plain number.
std::string literal(const Mapped& m)
{
    const rt::Value v = rt::dbField(m.field);
    if (!m.number) {
        if (v.isText()) return db::quote(rt::alltrim(v.text()));
        const rt::Value answer = argumentError("ALLTRIM", v);
        return db::quote(answer.isText() ? rt::alltrim(answer.text()) : std::string());
    }
    double n = 0;
    if (v.isNumber()) n = v.number();
    else if (v.isText()) n = rt::val(v.text());
    else if (const rt::Value answer = argumentError("VAL", v); answer.isNumber()) n = answer.number();
    // Written with a full stop whatever the locale (ntoc does not follow it).
    return rt::ntoc(n);
}

// The import's dialog, its line of text, its bar and whether it ended: private
// variables of the dialog's routine, which the loop reaches.
constexpr rt::Var<gui::DialogP> IMPO_ODLG{"IMPO_ODLG"};
constexpr rt::Var<std::shared_ptr<gui::TSay>> IMPO_OSAY{"IMPO_OSAY"};
constexpr rt::Var<gui::MeterP> IMPO_OMET{"IMPO_OMET"};
constexpr rt::Var<bool> IMPO_LFIN{"IMPO_LFIN"};

}  // namespace

void MPROIMIN()
{
    ROUTINE();
    // 1.
    if (gui::MsgNoYes(rt::W("¿ Desea importar datos de empresas ?"), "Seleccione")) IMPOINFO1();
    // 3.
    rt::dbCloseAll();
}

void IMPOINFO1()
{
    ROUTINE();
    // 10 text rows by 40 text columns.
    const gui::FontP font = gui::TFont::New("MS Sans Serif", 0, -8, true);
    auto dlg = gui::TDialog::New({.title = "Espere,por favor",
                                  .pixels = false,
                                  .bottom = 10,
                                  .right = 40,
                                  .font = font});
    // The line of text and the bar under it, centred.
    auto say = gui::TSay::New(dlg, "", {.row = 18, .col = 9, .w = 140, .h = 10, .transparent = true, .font = font});
    auto meter = gui::TMeter::New(dlg, {.row = 32, .col = 9, .w = 140, .h = 10, .font = font});
    // The loop reaches its dialog through these.
    IMPO_ODLG.declarePrivate(dlg);
    IMPO_OSAY.declarePrivate(say);
    IMPO_OMET.declarePrivate(meter);
    IMPO_LFIN.declarePrivate(false);
    dlg->valid = [] { return IMPO_LFIN.get(); };
    dlg->shownAction = [] { IMPOINFO2(); };
    dlg->Activate(true, true);
}

void IMPOINFO2()
{
    ROUTINE();
    auto dlg = IMPO_ODLG.get();
    auto say = IMPO_OSAY.get();
    auto meter = IMPO_OMET.get();
    // 1.
    DIRSIS("TARVELON");
    rt::dbUseArea(false, "EMPRESAS.REG", "PREMPRIMIN", true);
    rt::dbGoTop();
    if (meter) {
        meter->SetTotal(double(rt::dbLastRec()));
        meter->Set(0);
    }
    if (say) say->SetText("Importando datos de empresas ...");

    // 2. Record by record; the deleted ones are not companies of the catalog.
    auto server = MENU_OSERVER();
    for (; rt::dbUsed() && !rt::dbEof(); rt::dbSkip(1)) {
        const long recno = rt::dbRecNo();
        if (!rt::dbDeleted()) {
            UTILERIA_ACTUALIZAR_DB(server);
            const std::string number = literal(mapping().front());
            auto q = server->Query("SELECT * FROM empresas" + empresa::whereNumber(number) + " ORDER BY " + empresa::kNumero);
            const bool exists = q && q->LastRec() > 0;
            if (q) q->End();
            std::string columns, values, assignments;
            for (const Mapped& m : mapping()) {
                if (!present(m)) continue;
                const std::string value = literal(m);
                const char* comma = columns.empty() ? "" : ", ";
                columns += comma + std::string(m.column);
                values += comma + value;
                assignments += comma + std::string(m.column) + " = " + value;
            }
            server->SqlQuery(exists ? "UPDATE empresas SET " + assignments + empresa::whereNumber(number)
                                    : "INSERT INTO empresas (" + columns + ") VALUES (" + values + ")");
            UTILERIA_ACTUALIZAR_DB(server);
        }
        if (meter) meter->Set(double(recno));
    }

    // 3.
    IMPO_LFIN.set(true);
    if (dlg) dlg->End();
    rt::dbCloseAll();
    gui::MsgInfo(rt::W("Transferencia concluída..."), "Aviso");
}
