// A company as the table `empresas` holds it: one row per column, in the
// order the table declares its columns (the order of its CREATE TABLE, of the
// save's and the import's statements), each with the company form's field
// that shows it. The table declaration, the form, its save, the import of
// the older catalog and the listing all read this table; a new column is one
// new row here (and its place on the form's screen).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace empresa {

// The form's fields by the number the form gives them (EMP1_V, EMP1_O).
enum Field : int {
    Numero = 1, Nombre, Actividad, Rfc, Imss, Curp, Ciudad, Estado, Telefonos, Calle, Exterior, Interior, Cp, Refe1,
    Municipio, Colonia, Logo, Estructura,
    RepNombre, RepPaterno, RepMaterno, RepRfc, RepCurp,   // the legal representative: parts of REPLEG
    Riesgo, Clvemp, ClvempConfirmacion, Cuenta, Cer, Llave, Ciec, EmailCuenta, EmailPwd, Pac, Regimen17,
    EmailProveedor,
};
inline constexpr int kFields = EmailProveedor;

// How the form holds a field's value.
enum class Kind {
    None,     // no field of the form
    Number,   // a number (the company number)
    Text,     // a text, in the form as the column gives it back
    Path,     // a text cut to its column's width
    List,     // the position of the entry chosen in a list
};

struct Column {
    const char* column;   // the column of empresas; nullptr for a field without one
    char type;            // as declared: 'C' text, 'N' number
    int length, decimals;
    Field field;          // the form's field (0: none)
    Kind kind;
    const char* label;    // the form's label (UTF-8)
    int width;            // characters the form offers when adding a company
    int from = 0;         // a part of the column: its first character (1-based; 0: the whole column)
    const char* imported = nullptr;   // the field of the older catalog that fills it (nullptr: none)
    bool importedWhenThere = false;   // imported only when the catalog has that field with the column's type
    // A new company's text: this one, else blanks of the width; a number
    // and a list start at 1.
    const char* initial = nullptr;
};

// "Número" and the like are spelled in UTF-8 here and shown in Windows-1252 (rt::W).
inline constexpr Column kColumns[] = {
    {"NUMERO", 'C', 4, 0, Numero, Kind::Number, "Número", 4, 0, "NUMERO"},
    {"NOMBRE", 'C', 200, 0, Nombre, Kind::Text, "Nombre o Razón social", 200, 0, "NOMBRE"},
    {"ACTIVIDAD", 'C', 33, 0, Actividad, Kind::Text, "Actividad preponderante", 33, 0, "ACTIVIDAD"},
    {"RFC", 'C', 13, 0, Rfc, Kind::Text, "RFC del contribuyente", 13, 0, "RFC"},
    {"IMSS", 'C', 15, 0, Imss, Kind::Text, "Registro patronal IMSS.", 15, 0, "IMSS"},
    {"CURP", 'C', 18, 0, Curp, Kind::Text, "CURP del contribuyente", 18, 0, "CURP"},
    {"CIUDAD", 'C', 15, 0, Ciudad, Kind::Text, "Ciudad", 15, 0, "CIUDAD"},
    {"ESTADO", 'C', 15, 0, Estado, Kind::Text, "Entidad federativa", 15, 0, "ESTADO"},
    {"TELEFONOS", 'C', 30, 0, Telefonos, Kind::Text, "Teléfono", 30, 0, "TELEFONOS"},
    {"CALLE", 'C', 40, 0, Calle, Kind::Text, "Calle", 40, 0, "CALLE"},
    {"EXTERIOR", 'C', 5, 0, Exterior, Kind::Text, "Número exterior", 5, 0, "EXT"},
    {"INTERIOR", 'C', 5, 0, Interior, Kind::Text, "Número interior", 5, 0, "INT"},
    {"CP", 'C', 5, 0, Cp, Kind::Text, "código postal", 5, 0, "CP"},
    {"REFE1", 'C', 33, 0, Refe1, Kind::Text, "Referencias de calles", 33, 0, "REFE1"},
    {"MUNICIPIO", 'C', 24, 0, Municipio, Kind::Text, "Municipio/Delegación", 24, 0, "MUNICIPIO"},
    {"COLONIA", 'C', 25, 0, Colonia, Kind::Text, "Colonia", 25, 0, "COLONIA"},
    {"LOGO", 'C', 250, 0, Logo, Kind::Text, "Archivo Mapa de bits", 250, 0, "LOGO"},
    {"REGIMEN", 'N', 3, 0, Field(0), Kind::None, "", 0, 0, "REGIMEN"},
    {"ESTRUCTURA", 'C', 5, 0, Estructura, Kind::Text, "Estructura de la cuenta", 5, 0, "ESTRUCTURA", false, "4444 "},
    {"REPLEG", 'C', 130, 0, RepNombre, Kind::Text, "Nombre", 30, 1, "REPLEG"},
    {"REPLEG", 'C', 130, 0, RepPaterno, Kind::Text, "Apellido paterno", 30, 31},
    {"REPLEG", 'C', 130, 0, RepMaterno, Kind::Text, "Apellido materno", 30, 61},
    {"REPLEG", 'C', 130, 0, RepRfc, Kind::Text, "R.F.C.", 13, 91},
    {"REPLEG", 'C', 130, 0, RepCurp, Kind::Text, "C.U.R.P.", 18, 104},
    {"CTASCTRL", 'C', 100, 0, Field(0), Kind::None, "", 0, 0, "CTASCTRL"},
    {"RIESGO", 'N', 1, 0, Riesgo, Kind::List, "Tipo de riesgo laboral IMSS", 0, 0, "RIESGO", true},
    {"CLVEMP", 'C', 40, 0, Clvemp, Kind::Text, "Contraseña de los sellos", 40, 0, "CLVEMP", true},
    {nullptr, 0, 0, 0, ClvempConfirmacion, Kind::Text, "Confirmación contraseña", 40},
    {"CUENTA", 'C', 40, 0, Cuenta, Kind::Text, "Cuenta de timbrado", 40, 0, "CUENTA", true},
    {"IDPTIM", 'C', 20, 0, Field(0), Kind::None, "", 0, 0, "IDPTIM", true},
    {"CER", 'C', 250, 0, Cer, Kind::Path, "Ubicación del archivo .CER", 250, 0, "CER", true},
    {"LLAVE", 'C', 250, 0, Llave, Kind::Path, "Ubicación del archivo .KEY", 250, 0, "KEY", true},
    {"CIEC", 'C', 200, 0, Ciec, Kind::Text, "Contraseña (Antes CIEC)", 40, 0, "CIEC", true},
    {"EMAIL_CUENTA", 'C', 200, 0, EmailCuenta, Kind::Text, "Cuenta de correo", 200},
    {"EMAIL_PWD", 'C', 200, 0, EmailPwd, Kind::Text, "Contraseña del correo", 200},
    {"EMAIL_PROVEEDOR", 'N', 1, 0, EmailProveedor, Kind::List, "Proveedor del correo", 0},
    {"REGIMEN17", 'N', 3, 0, Regimen17, Kind::List, "Regimén fiscal", 0},
    {"PAC", 'N', 3, 0, Pac, Kind::List, "PAC para timbrado", 0},
};

// The demonstration company a catalog without companies gets: the columns
// it fills, in the order its statement names them.
struct Initial {
    const char* column;
    const char* value;
};
inline constexpr Initial kDemo[] = {
    {"NUMERO", "0000"}, {"NOMBRE", "EMPRESA DEMO"}, {"CTASCTRL", "5150"}, {"ESTRUCTURA", "4444"},
};

// The row of a field of the form.
constexpr const Column& of(Field field)
{
    for (const Column& c : kColumns)
        if (c.field == field) return c;
    return kColumns[0];
}

// The company's key and its name: the list shows them, the statements find a
// company by its number and the table is indexed on them.
inline constexpr const char* kNumero = of(Numero).column;
inline constexpr const char* kNombre = of(Nombre).column;
// " WHERE NUMERO = " and the number already quoted for the statement.
inline std::string whereNumber(const std::string& quoted)
{
    return std::string(" WHERE ") + kNumero + " = " + quoted;
}

// The first row of each column: the one that declares it (a column shown in
// parts has one row per part).
constexpr bool declares(const Column& c)
{
    return c.column && (c.from <= 1);
}

// The legal representative's parts as REPLEG holds them, 121 characters, then
// what follows them in the column.
inline constexpr int kRepresentativeLength = 121;

namespace detail {
constexpr bool numberedOnce()
{
    for (int f = 1; f <= kFields; ++f) {
        int rows = 0;
        for (const Column& c : kColumns) rows += c.field == f;
        if (rows != 1) return false;
    }
    return true;
}
constexpr bool partsFollowEachOther()
{
    int end = 0;
    for (const Column& c : kColumns)
        if (c.from > 0) {
            if (c.from != end + 1) return false;
            end = c.from + c.width - 1;
        }
    return end == kRepresentativeLength;
}
constexpr bool demoColumnsDeclared()
{
    for (const Initial& d : kDemo) {
        bool found = false;
        for (const Column& c : kColumns) found = found || (c.column && std::string_view(c.column) == d.column);
        if (!found) return false;
    }
    return true;
}
}  // namespace detail
static_assert(detail::demoColumnsDeclared(), "the demonstration company fills columns of the table");
static_assert(detail::numberedOnce(), "every field of the form has one row");
static_assert(detail::partsFollowEachOther(), "the representative's parts fill REPLEG's first 121 characters");

}  // namespace empresa
