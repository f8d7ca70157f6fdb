#include "launcher/verimenu.h"

#include <functional>
#include <optional>

#include "admin/empresa.h"
#include "launcher/helpers/utileria.h"
#include "platform/guikit/guikit.h"
#include "platform/runtime/error.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"

using verimenu::TableColumn;
using verimenu::TableDeclaration;
using verimenu::TableIndex;

namespace {

std::string num(int n) { return std::to_string(n); }

// A declared column of each kind: character, numeric, logical.
TableColumn character(const char* name, int len) { return {name, 'C', len, 0}; }
TableColumn numeric(const char* name, int len, int dec) { return {name, 'N', len, dec}; }
TableColumn logical(const char* name) { return {name, 'L', 1, 0}; }

// Runs one changing statement under its wait text and flushes after it.
void runStatement(const std::shared_ptr<db::TDbServer>& server, const std::string& sql, const std::string& text)
{
    gui::MsgRun(text, "Espere por favor.", [&] { server->SqlQuery(sql); });
    UTILERIA_ACTUALIZAR_DB(server);
}

std::string addIndexClause(const TableIndex& index)
{
    if (index.kind == 'U') return "ADD UNIQUE ( " + index.column + " ) ";
    return "ADD INDEX  ( " + index.column + " ) ";
}


// While a table's structure changes, its new form is built as this table and
// the old one is kept under the second name until the new one has its place.
std::string workTable(const std::string& table) { return rt::lower(table) + "__cambio"; }
std::string keptTable(const std::string& table) { return rt::lower(table) + "__anterior"; }

// Runs body; when a statement in it is refused, the unfinished work table is
// dropped and the refusal goes on to the error handler, the table untouched.
void guarded(const std::shared_ptr<db::TDbServer>& server, const std::string& table,
             const std::function<void()>& body)
{
    std::optional<rt::ErrorObject> refused;
    rt::protect(body, [&](const rt::ErrorObject& e) { refused = e; });
    if (!refused) return;
    rt::protect([&] {
        server->SqlQuery("UNLOCK TABLES");
        server->SqlQuery("DROP TABLE IF EXISTS " + workTable(table));
    }, [](const rt::ErrorObject&) {});
    rt::raise(*refused);
}

// A structure change of table T. The server rebuilds a table with rows for
// ALTER TABLE, and a rebuilt table whose files other programs may lock
// (external locking) is left with a record count of zero in its index file:
// its rows are there but no longer read. So the change is made on an empty
// table like T, which takes T's rows by INSERT ... SELECT while both are
// locked, and then takes T's name. Each change runs under its wait text and
// is followed by the flush; cut at any moment, T holds its rows (or, between
// the two renames, the kept table does, and the next start puts it back).
struct Change {
    std::string clause;   // what follows "ALTER TABLE <table> "
    std::string text;     // the wait text
};

void restructure(const std::shared_ptr<db::TDbServer>& server, const std::string& T,
                 const std::vector<Change>& changes)
{
    const std::string work = workTable(T), kept = keptTable(T);
    std::string columns;
    if (auto f = server->Query("SHOW FIELDS FROM " + T)) {
        for (long r = 1; r <= f->LastRec(); ++r) {
            f->GetRow(r);
            columns += (columns.empty() ? "" : ", ") + utileria::identifier(rt::alltrim(f->FieldGet("Field").text()));
        }
        f->End();
    }
    long nextNumber = 0;   // an auto-increment counter goes over as it stood
    if (auto s = server->Query("SHOW TABLE STATUS LIKE " + db::quote(rt::lower(T)))) {
        if (s->LastRec() > 0) nextNumber = long(s->FieldGet("Auto_increment").number());
        s->End();
    }
    for (std::size_t i = 0; i < changes.size(); ++i) {
        gui::MsgRun(changes[i].text, "Espere por favor.", [&] {
            guarded(server, T, [&] {
                if (i == 0) {
                    server->SqlQuery("DROP TABLE IF EXISTS " + work);
                    server->SqlQuery("CREATE TABLE " + work + " LIKE " + T);
                }
                server->SqlQuery("ALTER TABLE " + work + " " + changes[i].clause);
                if (i + 1 < changes.size()) return;
                if (nextNumber > 0) server->SqlQuery("ALTER TABLE " + work + " AUTO_INCREMENT = " + std::to_string(nextNumber));
                server->SqlQuery("LOCK TABLES " + T + " WRITE, " + work + " WRITE");
                if (!columns.empty())
                    server->SqlQuery("INSERT INTO " + work + " ( " + columns + " ) SELECT " + columns + " FROM " + T);
                server->SqlQuery("ALTER TABLE " + T + " RENAME TO " + kept);
                server->SqlQuery("ALTER TABLE " + work + " RENAME TO " + rt::lower(T));
                server->SqlQuery("UNLOCK TABLES");
            });
            if (i + 1 == changes.size()) server->SqlQuery("DROP TABLE " + kept);
        });
        UTILERIA_ACTUALIZAR_DB(server);
    }
}

// What a change cut short left behind: an unfinished work table goes; a kept
// table is dropped once the table has its new form, and takes the table's
// place again when the cut came between the two renames.
void finishInterruptedChange(const std::shared_ptr<db::TDbServer>& server, const std::string& T)
{
    if (server->TableExist(workTable(T))) server->SqlQuery("DROP TABLE " + workTable(T));
    if (server->TableExist(keptTable(T))) {
        if (server->TableExist(T)) server->SqlQuery("DROP TABLE " + keptTable(T));
        else server->SqlQuery("ALTER TABLE " + keptTable(T) + " RENAME TO " + rt::lower(T));
    }
}

}  // namespace

const std::vector<TableDeclaration>& verimenu::tableDeclarations()
{
    static const std::vector<TableDeclaration> tables = {
        {"IMPRESORAS", "Catalogo de impresoras convencionales",
         {character("CLAVE", 10), character("DESCRIPCIO", 30), character("SALTHOJA", 200), character("LETRNORM", 200),
          character("LETRCHIC", 200)},
         {{"CLAVE", 'U'}}},
        {"EQUIPOS", "Equipos ...",
         {character("CMP1", 40), character("CMP2", 40), character("CMP3", 40), character("CMP4", 40),
          character("CMP5", 40), character("CMP6", 40)},
         {{"CMP1", 'I'}, {"CMP2", 'I'}, {"CMP5", 'I'}}},
        {"EMPRESAS", "Catalogo de empresas",
         [] {   // the company's columns as admin/empresa.h declares them
             std::vector<TableColumn> columns;
             for (const empresa::Column& c : empresa::kColumns)
                 if (empresa::declares(c)) columns.push_back({c.column, c.type, c.length, c.decimals});
             return columns;
         }(),
         {{empresa::kNumero, 'U'}, {empresa::kNombre, 'I'}}},
        {"RESPALDOS_AUTOMATICOS", "Respaldos automaticos ...",
         {character("USUACT", 3), logical("DESRAU"), numeric("TDURAU", 1, 0), character("UNIRAU", 1),
          numeric("TDHRAU", 1, 0), character("HORRAU", 8), numeric("TDERAU", 1, 0), logical("ACTRAU")},
         {{"USUACT", 'U'}}},
        {"ADMINISTRADOR", "Administrador ...",
         {character("CLVADM", 20), character("NOMADM", 40), character("PWDADM", 20), character("CELADM", 90)},
         {{"CLVADM", 'U'}}},
        {"SERVIDOR", "Servidor ...",
         {character("SERV_CUENTA_CLAVE", 20), character("SERV_CUENTA_PWD", 20), character("SERV_EQUIPO_ID", 20),
          character("SERV_EQUIPO_PUERTO", 6), character("SERV_EQUIPO_SERIE", 60), character("SERV_EQUIPO_TIPO", 60),
          character("SERV_USUARIO_CLAVE", 25), character("SERV_USUARIO_PWD", 25)},
         {{"SERV_CUENTA_CLAVE", 'I'}}},
        {"ubicaciones_respaldos_externos", "Ubicaciones respaldos externos ...",
         {character("UBEX_EQUIPO_SERIE", 100), character("UBEX_UBICACION_UNO", 250),
          character("UBEX_UBICACION_DOS", 250), character("UBEX_UBICACION_TRES", 250), logical("UBEX_AUTOMATICO")},
         {{"UBEX_EQUIPO_SERIE", 'I'}}},
    };
    return tables;
}

std::string verimenu::columnType(const TableColumn& c)
{
    ROUTINE(c);
    switch (c.type) {
    case 'C': return " char(" + num(c.length) + ") ";
    case 'N': return " double(" + num(c.length) + "," + num(c.decimals) + ") ";
    case 'D': return " date ";
    default: return " boolean ";
    }
}

// A character column is compared without its closing parenthesis, so a wider
// column (char(100) for a declared char(10)) counts as the same type and is
// never narrowed, which would cut its values.
std::string verimenu::expectedType(const TableColumn& c)
{
    ROUTINE(c);
    switch (c.type) {
    case 'C': return "CHAR(" + num(c.length) + (c.decimals > 0 ? "." + num(c.decimals) : "");
    case 'N': return "DOUBLE(" + num(c.length) + "," + num(c.decimals) + ")";
    case 'D': return "DATE";
    default: return "TINYINT(1)";
    }
}

void VERIMENU()
{
    ROUTINE();
    for (const auto& t : verimenu::tableDeclarations()) {
        DIRSIS("TARVELON");
        VERIARCH(t.columns, t.name, t.indexes, t.description, MENU_OSERVER());
    }
}

void VERIARCH(const std::vector<TableColumn>& columns, const std::string& table,
              const std::vector<TableIndex>& indexes, const std::string& description,
              const std::shared_ptr<db::TDbServer>& server)
{
    ROUTINE(columns, table, indexes, description, server);
    const std::string& T = table;
    const std::string& D = description;

    finishInterruptedChange(server, T);
    // A table made here has no rows yet: it takes its indexes directly.
    bool created = false;
    if (!server->TableExist(T)) {
        created = true;
        std::string sql = "CREATE TABLE " + rt::lower(T) + " ( ";
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i) sql += ",";
            sql += columns[i].name + verimenu::columnType(columns[i]);
        }
        sql += " ) ";
        runStatement(server, sql, "Generando tabla " + D + " ... ");
    }
    UTILERIA_ACTUALIZAR_DB(server);

    // Indexes: each declared one must exist with its uniqueness.
    if (auto rows = server->Query("SHOW INDEX FROM " + T)) {
        for (const auto& index : indexes) {
            bool present = false;
            for (long r = 1; r <= rows->LastRec(); ++r) {
                rows->GetRow(r);
                if (rt::alltrim(rows->FieldGet("Column_name").text()) != rt::alltrim(index.column)) continue;
                present = true;
                const rt::Value nonUnique = rows->FieldGet("Non_unique");
                const bool wrong = index.kind == 'U' ? !(nonUnique.isLogical() && !nonUnique.logical())
                                                     : !(nonUnique.isLogical() && nonUnique.logical());
                if (wrong)
                    restructure(server, T,
                                {{"DROP INDEX  " + index.column, "Eliminando indice " + D + " ... "},
                                 {addIndexClause(index), "Actualizando indice " + D + " ... "}});
            }
            if (!present && created)
                runStatement(server, "ALTER TABLE " + T + " " + addIndexClause(index), "Creando indice " + D + " ... ");
            else if (!present)
                restructure(server, T, {{addIndexClause(index), "Creando indice " + D + " ... "}});
        }
        rows->End();
    }

    UTILERIA_ACTUALIZAR_DB(server);
    auto fields = server->Query("SHOW FIELDS FROM " + T);
    if (!fields) return;
    if (fields->LastRec() == 0) {
        fields->End();
        return;
    }
    for (const auto& column : columns) {
        bool present = false;
        for (long r = 1; r <= fields->LastRec(); ++r) {
            fields->GetRow(r);
            if (rt::upper(rt::alltrim(fields->FieldGet("Field").text())) != rt::upper(rt::alltrim(column.name)))
                continue;
            present = true;
            const std::string type = rt::upper(rt::alltrim(fields->FieldGet("Type").text()));
            if (type.rfind(verimenu::expectedType(column), 0) != 0)
                restructure(server, T,
                            {{"MODIFY COLUMN " + column.name + " " + verimenu::columnType(column),
                              "Actualizando tabla " + D + " ... "}});
        }
        if (!present)
            restructure(server, T,
                        {{"ADD COLUMN " + column.name + " " + verimenu::columnType(column),
                          "Actualizando tabla " + D + " ... "}});
    }
    fields->End();
}
