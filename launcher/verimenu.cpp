#include "launcher/verimenu.h"

#include "launcher/helpers/utileria.h"
#include "platform/guikit/guikit.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"

namespace {

std::string num(int n) { return std::to_string(n); }

TableColumn C(const char* name, int len) { return {name, 'C', len, 0}; }
TableColumn N(const char* name, int len, int dec) { return {name, 'N', len, dec}; }
TableColumn L(const char* name) { return {name, 'L', 1, 0}; }

// Runs one changing statement under its wait text and flushes after it.
void runStatement(const std::shared_ptr<db::TDbServer>& server, const std::string& sql, const std::string& text)
{
    gui::MsgRun(text, "Espere por favor.", [&] { server->SqlQuery(sql); });
    UTILERIA_ACTUALIZAR_DB(server);
}

std::string addIndexStatement(const std::string& table, const TableIndex& index)
{
    if (index.kind == 'U') return "ALTER TABLE " + table + " ADD UNIQUE ( " + index.column + " ) ";
    return "ALTER TABLE " + table + " ADD INDEX  ( " + index.column + " ) ";
}

}  // namespace

const std::vector<TableDeclaration>& TABLE_DECLARATIONS()
{
    static const std::vector<TableDeclaration> tables = {
        {"IMPRESORAS", "Catalogo de impresoras convencionales",
         {C("CLAVE", 10), C("DESCRIPCIO", 30), C("SALTHOJA", 200), C("LETRNORM", 200), C("LETRCHIC", 200)},
         {{"CLAVE", 'U'}}},
        {"EQUIPOS", "Equipos ...",
         {C("CMP1", 40), C("CMP2", 40), C("CMP3", 40), C("CMP4", 40), C("CMP5", 40), C("CMP6", 40)},
         {{"CMP1", 'I'}, {"CMP2", 'I'}, {"CMP5", 'I'}}},
        {"EMPRESAS", "Catalogo de empresas",
         {C("NUMERO", 4), C("NOMBRE", 200), C("ACTIVIDAD", 33), C("RFC", 13), C("IMSS", 15), C("CURP", 18),
          C("CIUDAD", 15), C("ESTADO", 15), C("TELEFONOS", 30), C("CALLE", 40), C("EXTERIOR", 5),
          C("INTERIOR", 5), C("CP", 5), C("REFE1", 33), C("MUNICIPIO", 24), C("COLONIA", 25), C("LOGO", 250),
          N("REGIMEN", 3, 0), C("ESTRUCTURA", 5), C("REPLEG", 130), C("CTASCTRL", 100), N("RIESGO", 1, 0),
          C("CLVEMP", 40), C("CUENTA", 40), C("IDPTIM", 20), C("CER", 250), C("LLAVE", 250), C("CIEC", 200),
          C("EMAIL_CUENTA", 200), C("EMAIL_PWD", 200), N("EMAIL_PROVEEDOR", 1, 0), N("REGIMEN17", 3, 0),
          N("PAC", 3, 0)},
         {{"NUMERO", 'U'}, {"NOMBRE", 'I'}}},
        {"RESPALDOS_AUTOMATICOS", "Respaldos automaticos ...",
         {C("USUACT", 3), L("DESRAU"), N("TDURAU", 1, 0), C("UNIRAU", 1), N("TDHRAU", 1, 0), C("HORRAU", 8),
          N("TDERAU", 1, 0), L("ACTRAU")},
         {{"USUACT", 'U'}}},
        {"ADMINISTRADOR", "Administrador ...",
         {C("CLVADM", 20), C("NOMADM", 40), C("PWDADM", 20), C("CELADM", 90)},
         {{"CLVADM", 'U'}}},
        {"SERVIDOR", "Servidor ...",
         {C("SERV_CUENTA_CLAVE", 20), C("SERV_CUENTA_PWD", 20), C("SERV_EQUIPO_ID", 20),
          C("SERV_EQUIPO_PUERTO", 6), C("SERV_EQUIPO_SERIE", 60), C("SERV_EQUIPO_TIPO", 60),
          C("SERV_USUARIO_CLAVE", 25), C("SERV_USUARIO_PWD", 25)},
         {{"SERV_CUENTA_CLAVE", 'I'}}},
        {"ubicaciones_respaldos_externos", "Ubicaciones respaldos externos ...",
         {C("UBEX_EQUIPO_SERIE", 100), C("UBEX_UBICACION_UNO", 250), C("UBEX_UBICACION_DOS", 250),
          C("UBEX_UBICACION_TRES", 250), L("UBEX_AUTOMATICO")},
         {{"UBEX_EQUIPO_SERIE", 'I'}}},
    };
    return tables;
}

std::string VERIARCH_COLUMN_TYPE(const TableColumn& c)
{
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
std::string VERIARCH_EXPECTED_TYPE(const TableColumn& c)
{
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
    DIRSIS("TARVELON");
    bool first = true;
    for (const auto& t : TABLE_DECLARATIONS()) {
        if (!first) DIRSIS("TARVELON");
        first = false;
        VERIARCH(t.columns, t.name, t.indexes, t.description, MENU_OSERVER());
    }
}

void VERIARCH(const std::vector<TableColumn>& columns, const std::string& table,
              const std::vector<TableIndex>& indexes, const std::string& description,
              const std::shared_ptr<db::TDbServer>& server)
{
    ROUTINE();
    const std::string& T = table;
    const std::string& D = description;

    if (!server->TableExist(T)) {
        std::string sql = "CREATE TABLE " + rt::lower(T) + " ( ";
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i) sql += ",";
            sql += columns[i].name + VERIARCH_COLUMN_TYPE(columns[i]);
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
                if (wrong) {
                    runStatement(server, "ALTER TABLE " + T + " DROP INDEX  " + index.column,
                                 "Eliminando indice " + D + " ... ");
                    runStatement(server, addIndexStatement(T, index), "Actualizando indice " + D + " ... ");
                }
            }
            if (!present) runStatement(server, addIndexStatement(T, index), "Creando indice " + D + " ... ");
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
            if (type.rfind(VERIARCH_EXPECTED_TYPE(column), 0) != 0)
                runStatement(server, "ALTER TABLE " + T + " MODIFY COLUMN " + column.name + " " +
                                         VERIARCH_COLUMN_TYPE(column),
                             "Actualizando tabla " + D + " ... ");
        }
        if (!present)
            runStatement(server, "ALTER TABLE " + T + " ADD COLUMN " + column.name + " " + VERIARCH_COLUMN_TYPE(column),
                         "Actualizando tabla " + D + " ... ");
    }
    fields->End();
}
