#include "admin/emp1grab.h"

#include <filesystem>

#include "admin/captemp1.h"
#include "admin/captempr.h"
#include "launcher/helpers/utileria.h"
#include "platform/dbkit/dbkit.h"
#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"

namespace {

// The regimes in the order of the form's list: code, allowed for a person
// (RFC of 13), allowed for a company (RFC of 12).
struct Regime { const char* code; bool person, company; };
const Regime kRegimes[23] = {
    {"601", false, true}, {"603", false, true}, {"605", true, false}, {"606", true, false}, {"608", true, false},
    {"609", false, true}, {"610", false, false}, {"611", true, false}, {"612", true, false}, {"614", true, false},
    {"616", true, false}, {"620", false, true}, {"621", true, false}, {"622", true, true}, {"623", false, true},
    {"624", false, true}, {"628", false, true}, {"607", false, true}, {"629", true, false}, {"630", true, false},
    {"615", true, false}, {"625", true, true}, {"626", true, true},
};

const rt::Value& field(int n) { return rt::var("EMP1_V").at(static_cast<std::size_t>(n)); }
std::string text(int n) { return rt::alltrim(field(n).text()); }
int position(int n) { return static_cast<int>(field(n).number()); }

std::shared_ptr<rt::Object> object(const char* name, int n = 0)
{
    const rt::Value* v = rt::findVar(name);
    if (!v) return nullptr;
    if (n == 0) return v->object();
    return v->isArray() && n <= static_cast<int>(v->len()) ? v->at(static_cast<std::size_t>(n)).object() : nullptr;
}

void turnTo(int page)
{
    if (auto f = std::dynamic_pointer_cast<gui::TFolder>(object("EMP1_OFLD"))) f->SetOption(page);
}

void focus(int n)
{
    if (auto c = std::dynamic_pointer_cast<gui::TControl>(object("EMP1_O", n))) c->SetFocus();
}

// The statement's columns in order, every text as a string literal.
std::string assignments()
{
    static const char* kText[] = {nullptr,     nullptr,     "NOMBRE",   "ACTIVIDAD", "RFC",    "IMSS",
                                  "CURP",      "CIUDAD",    "ESTADO",   "TELEFONOS", "CALLE",  "EXTERIOR",
                                  "INTERIOR",  "CP",        "REFE1",    "MUNICIPIO", "COLONIA", "LOGO",
                                  "ESTRUCTURA"};
    std::string s = "NUMERO = " + db::quote(EMP1_NUMERO());
    for (int f = 2; f <= 18; ++f) s += ", " + std::string(kText[f]) + " = " + db::quote(text(f));
    s += ", REPLEG = " + db::quote(rt::trim(EMP1_REPLEG()));
    s += ", RIESGO = " + std::to_string(position(24));
    s += ", CLVEMP = " + db::quote(text(25));
    s += ", CUENTA = " + db::quote(text(27));
    s += ", CER = " + db::quote(text(28));
    s += ", LLAVE = " + db::quote(text(29));
    s += ", CIEC = " + db::quote(text(30));
    s += ", EMAIL_CUENTA = " + db::quote(text(31));
    s += ", EMAIL_PWD = " + db::quote(text(32));
    s += ", EMAIL_PROVEEDOR = " + std::to_string(position(35));
    s += ", REGIMEN17 = " + std::to_string(position(34));
    s += ", PAC = " + std::to_string(position(33));
    return s;
}

std::string lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// One file copied into the company's CerKey folder under its own name,
// unless it is that file already.
void copyInto(const std::string& cerKey, const std::string& source)
{
    if (source.empty() || !os::fileExists(source)) return;
    const std::string from = os::resolve(source);
    // The name as the disk spells it: the copy is made between host paths, so
    // that a name with accents is not read as Windows-1252 a second time (a
    // copy there already under another case is the one written over).
    const std::string name = std::filesystem::path(from).filename().string();
    const std::string to = os::resolve(os::resolve(cerKey) + "/" + name);
    std::error_code ec;
    if (std::filesystem::exists(to) && std::filesystem::equivalent(from, to, ec)) return;
    if (lower(from) == lower(to)) return;
    if (!os::copyFile(from, to)) {
        rt::ErrorObject e;
        e.GENCODE = 24;
        e.SUBSYSTEM = "BASE";
        e.DESCRIPTION = "Error al copiar el archivo";
        e.OPERATION = "COPY FILE";
        e.FILENAME = to;
        rt::raise(e);
    }
}

}  // namespace

void EMP1GRAB()
{
    ROUTINE();
    // Every field's edit as the user left it, and the two field checks first:
    // "&Guardar" may be pressed straight from either field. The number's check
    // ran when another field gained the focus after it; it is made again only
    // when the number field was the last to gain the focus ("&Guardar" takes
    // none), that is when its value may not have been checked. The pages,
    // boxes and focus the save moves itself start no check.
    EMP1_OWNMOVES ownMoves;
    EMP1_COMMIT();
    if (static_cast<int>(rt::var("EMP1_CMP2").number()) == 1 && !EMP1_CHECKNUMERO()) return;
    if (!EMP1_CHECKESTRUCTURA()) return;
    EMP1_COMMIT();

    // 1-3. The RFC and the regime.
    const std::string rfc = text(4);
    if (rfc.size() < 12) {
        MSGINFOX("El RFC no es correcto.");
        turnTo(2);
        focus(4);
        ownMoves.settle();
        return;
    }
    const int at = position(34);
    const Regime& regime = kRegimes[at >= 1 && at <= 23 ? at - 1 : 0];
    if (rfc.size() == 13 && !regime.person) {
        turnTo(2);
        MSGINFOX("La clave " + std::string(regime.code) + " del regimen para 2017 no es para personas fisicas.");
        focus(34);
        ownMoves.settle();
        return;
    }
    if (rfc.size() == 12 && !regime.company) {
        turnTo(2);
        MSGINFOX("La clave " + std::string(regime.code) + " del regimen para 2017 no es para personas morales.");
        focus(34);
        ownMoves.settle();
        return;
    }
    // 5. A blank password is not compared.
    if (!text(25).empty() && text(25) != text(26)) {
        MSGINFOX(rt::W("La contraseña y la confirmación no coinciden."));
        return;
    }

    // 6-8. The row.
    const std::string number = EMP1_NUMERO();
    const int value = position(1);
    auto server = MENU_OSERVER();
    const bool adding = rt::textVar("EMP1_ENT") == "ALTAS";
    if (!adding) {
        // The row read at opening must still be there.
        UTILERIA_ACTUALIZAR_DB(server);
        auto q = server->Query("SELECT NUMERO FROM empresas WHERE NUMERO = " + db::quote(rt::textVar("EMP1_CLAVE")));
        const bool there = q && q->LastRec() == 1;
        if (q) q->End();
        if (!there) {
            MSGINFOX(rt::W("La empresa ya no está en el catálogo;"), "no se grabó ningún cambio.");
            return;
        }
    }
    const std::string statement =
        adding ? "INSERT INTO empresas SET " + assignments()
               : "UPDATE empresas SET " + assignments() + " WHERE NUMERO = " + db::quote(rt::textVar("EMP1_CLAVE"));
    bool duplicate = false;
    rt::protect([&] { server->SqlQuery(statement); },
                [&](const rt::ErrorObject& e) {
                    if (e.SUBSYSTEM == "MYSQL" && e.SUBCODE == 1062) duplicate = true;
                    else rt::raise(e);
                });
    UTILERIA_ACTUALIZAR_DB(server);
    if (duplicate) {
        MSGINFOX(rt::W("Este número de empresa ya existe."));
        focus(1);
        ownMoves.settle();
        return;
    }

    // 9. The list rebuilt on its first row, the form closed.
    MSGINFOX("El registro ha sido grabado.");
    EMPR_LEER();
    const rt::Value* rows = rt::findVar("EMPR_AREGI");
    if (auto list = std::dynamic_pointer_cast<gui::TBrowse>(object("EMPR_OBRW"))) {
        list->SetRows(rows ? static_cast<int>(rows->len()) : 0);
        list->GoTop();
    }
    if (auto d = std::dynamic_pointer_cast<gui::TDialog>(object("EMP1_OCAPT"))) d->End();

    // The company's folders, then its certificate and key in them.
    if (value < 0 || value > 9999) return;
    const std::string company = "\\Tarvelon\\Empr" + number;
    for (const std::string& f : {std::string("\\Tarvelon"), company, company + "\\Nomina", company + "\\Nomina\\CerKey"})
        if (!os::folderExists(f)) os::makeDir(f);
    const std::string cerKey = company + "\\Nomina\\CerKey";
    copyInto(cerKey, text(28));
    copyInto(cerKey, text(29));
}
