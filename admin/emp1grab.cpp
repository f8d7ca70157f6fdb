#include "admin/emp1grab.h"

#include <filesystem>

#include "admin/captemp1.h"
#include "admin/captempr.h"
#include "admin/empresa.h"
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

const rt::Value& field(int n) { return EMP1_V.value().at(static_cast<std::size_t>(n)); }
std::string text(int n) { return rt::alltrim(field(n).text()); }
int position(int n) { return static_cast<int>(field(n).number()); }

void turnTo(int page)
{
    if (auto f = EMP1_OFLD.get()) f->SetOption(page);
}

void focus(int n)
{
    const rt::Value* o = EMP1_O.find();
    if (!o || !o->isArray() || n > static_cast<int>(o->len())) return;
    if (auto c = o->at(static_cast<std::size_t>(n)).as<gui::TControl>()) c->SetFocus();
}

// The statement's columns in the table's order, every text as a string
// literal: the columns the form shows.
std::string assignments()
{
    std::string s;
    for (const empresa::Column& c : empresa::kColumns) {
        if (!empresa::declares(c) || c.field == 0) continue;
        std::string value;
        if (c.kind == empresa::Kind::Number) value = db::quote(emp1::number());
        else if (c.from == 1) value = db::quote(rt::trim(emp1::repleg()));
        else if (c.kind == empresa::Kind::List) value = std::to_string(position(c.field));
        else value = db::quote(text(c.field));
        s += (s.empty() ? "" : ", ") + std::string(c.column) + " = " + value;
    }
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

// 1-3. The RFC against its length and the regime; false, on the field at
// fault, when they do not go together.
bool rfcFitsRegime(emp1::OwnMoves& ownMoves)
{
    using namespace empresa;
    const std::string rfc = text(Rfc);
    if (rfc.size() < 12) {
        MSGINFOX("El RFC no es correcto.");
        turnTo(2);
        focus(Rfc);
        ownMoves.settle();
        return false;
    }
    const int at = position(Regimen17);
    const Regime& regime = kRegimes[at >= 1 && at <= 23 ? at - 1 : 0];
    const bool person = rfc.size() == 13;
    if ((person && !regime.person) || (rfc.size() == 12 && !regime.company)) {
        turnTo(2);
        MSGINFOX("La clave " + std::string(regime.code) + " del regimen para 2017 no es para personas " +
                 (person ? "fisicas." : "morales."));
        focus(Regimen17);
        ownMoves.settle();
        return false;
    }
    return true;
}

// 6-8. The row written: false when it was not (the row read at opening is
// gone, or the number is another company's).
bool writeRow(emp1::OwnMoves& ownMoves)
{
    auto server = MENU_OSERVER();
    const bool adding = EMP1_ENT.get() == "ALTAS";
    if (!adding) {
        // The row read at opening must still be there.
        UTILERIA_ACTUALIZAR_DB(server);
        auto q = server->Query(std::string("SELECT ") + empresa::kNumero + " FROM empresas" +
                               empresa::whereNumber(db::quote(EMP1_CLAVE.get())));
        const bool there = q && q->LastRec() == 1;
        if (q) q->End();
        if (!there) {
            MSGINFOX(rt::W("La empresa ya no está en el catálogo;"), "no se grabó ningún cambio.");
            return false;
        }
    }
    const std::string statement =
        adding ? "INSERT INTO empresas SET " + assignments()
               : "UPDATE empresas SET " + assignments() + empresa::whereNumber(db::quote(EMP1_CLAVE.get()));
    bool duplicate = false;
    rt::protect([&] { server->SqlQuery(statement); },
                [&](const rt::ErrorObject& e) {
                    if (e.SUBSYSTEM == "MYSQL" && e.SUBCODE == 1062) duplicate = true;
                    else rt::raise(e);
                });
    UTILERIA_ACTUALIZAR_DB(server);
    if (!duplicate) return true;
    MSGINFOX(rt::W("Este número de empresa ya existe."));
    focus(empresa::Numero);
    ownMoves.settle();
    return false;
}

// 9.4-9.6. The company's folders, then its certificate and key in them.
void companyFolders(int value, const std::string& number)
{
    if (value < 0 || value > 9999) return;
    const std::string company = "\\Tarvelon\\Empr" + number;
    for (const std::string& f : {std::string("\\Tarvelon"), company, company + "\\Nomina", company + "\\Nomina\\CerKey"})
        if (!os::folderExists(f)) os::makeDir(f);
    const std::string cerKey = company + "\\Nomina\\CerKey";
    copyInto(cerKey, text(empresa::Cer));
    copyInto(cerKey, text(empresa::Llave));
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
    emp1::OwnMoves ownMoves;
    emp1::commit();
    if (static_cast<int>(EMP1_CMP2.value().number()) == empresa::Numero && !emp1::checkNumber()) return;
    if (!emp1::checkStructure()) return;
    emp1::commit();
    if (!rfcFitsRegime(ownMoves)) return;
    // 5. A blank password is not compared.
    if (!text(empresa::Clvemp).empty() && text(empresa::Clvemp) != text(empresa::ClvempConfirmacion)) {
        MSGINFOX(rt::W("La contraseña y la confirmación no coinciden."));
        return;
    }
    const std::string number = emp1::number();
    const int value = position(empresa::Numero);
    if (!writeRow(ownMoves)) return;

    // 9. The list rebuilt on its first row, the form closed.
    MSGINFOX("El registro ha sido grabado.");
    empr::readList();
    const rt::Value* rows = EMPR_AREGI.find();
    if (auto list = EMPR_OBRW.get()) {
        list->SetRows(rows ? static_cast<int>(rows->len()) : 0);
        list->GoTop();
    }
    if (auto d = EMP1_OCAPT.get()) d->End();
    companyFolders(value, number);
}
