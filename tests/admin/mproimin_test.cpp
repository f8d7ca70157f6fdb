// The import of the older company catalog into empresas, on the real server,
// as a host program calls it: "EMPRESAS.REG" written by the DBF layer and read
// back independently by Debian's python3-dbfread, every row of empresas read
// through the server.
#include "admin/mproimin.h"

#include <QLocale>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "admin/seleempr.h"
#include "comma_locale.h"
#include "companies.h"
#include "platform/guikit/testing.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/workarea.h"

namespace fs = std::filesystem;
using namespace admintest;
using rt::Value;
using rt::W;

namespace {

// The question text the "Seleccione" box must show, the title of the wait dialog and the one
// message expected after an import.
const std::string kQuestion = W("¿ Desea importar datos de empresas ?");
const std::string kWait = "Espere,por favor";
const std::string kDone = W("Transferencia concluída...");

// The catalog's fields as the older programs made them (texts shorter than
// the table's columns), and the optional ones.
const std::vector<rt::DbField> kAlways = {
    {"NUMERO", 'C', 4, 0},    {"NOMBRE", 'C', 60, 0},     {"ACTIVIDAD", 'C', 33, 0}, {"RFC", 'C', 13, 0},
    {"IMSS", 'C', 15, 0},     {"CURP", 'C', 18, 0},       {"CIUDAD", 'C', 15, 0},    {"ESTADO", 'C', 15, 0},
    {"TELEFONOS", 'C', 30, 0}, {"CALLE", 'C', 40, 0},     {"EXT", 'C', 5, 0},        {"INT", 'C', 5, 0},
    {"CP", 'C', 5, 0},        {"REFE1", 'C', 33, 0},      {"MUNICIPIO", 'C', 24, 0}, {"COLONIA", 'C', 25, 0},
    {"LOGO", 'C', 120, 0},    {"REGIMEN", 'N', 3, 0},     {"ESTRUCTURA", 'C', 5, 0}, {"REPLEG", 'C', 130, 0},
    {"CTASCTRL", 'C', 100, 0}};
// Appended after kAlways in most tests; one case leaves them out, and another gives some of them a
// different type.
const std::vector<rt::DbField> kOptional = {{"RIESGO", 'N', 1, 0}, {"CLVEMP", 'C', 40, 0}, {"CUENTA", 'C', 40, 0},
                                            {"IDPTIM", 'C', 20, 0}, {"CER", 'C', 120, 0},   {"KEY", 'C', 120, 0},
                                            {"CIEC", 'C', 40, 0}};

// Column of empresas <- field of the catalog.
const std::vector<std::pair<std::string, std::string>> kMapping = {
    {"NUMERO", "NUMERO"},       {"NOMBRE", "NOMBRE"},   {"ACTIVIDAD", "ACTIVIDAD"}, {"RFC", "RFC"},
    {"IMSS", "IMSS"},           {"CURP", "CURP"},       {"CIUDAD", "CIUDAD"},       {"ESTADO", "ESTADO"},
    {"TELEFONOS", "TELEFONOS"}, {"CALLE", "CALLE"},     {"EXTERIOR", "EXT"},        {"INTERIOR", "INT"},
    {"CP", "CP"},               {"REFE1", "REFE1"},     {"MUNICIPIO", "MUNICIPIO"}, {"COLONIA", "COLONIA"},
    {"LOGO", "LOGO"},           {"REGIMEN", "REGIMEN"}, {"ESTRUCTURA", "ESTRUCTURA"}, {"REPLEG", "REPLEG"},
    {"CTASCTRL", "CTASCTRL"},   {"RIESGO", "RIESGO"},   {"CLVEMP", "CLVEMP"},       {"CUENTA", "CUENTA"},
    {"IDPTIM", "IDPTIM"},       {"CER", "CER"},         {"LLAVE", "KEY"},           {"CIEC", "CIEC"}};
// Expected values and defaults for these columns are "N:" numbers. EMAIL_PROVEEDOR, REGIMEN17 and
// PAC have no mapping, so only their earlier values count.
const std::vector<std::string> kNumberColumns = {"REGIMEN", "RIESGO", "EMAIL_PROVEEDOR", "REGIMEN17", "PAC"};
// Every column table() reads and expectImported checks on each imported row.
const std::vector<std::string> kAllColumns = {
    "NUMERO", "NOMBRE",  "ACTIVIDAD", "RFC",      "IMSS",   "CURP",   "CIUDAD",     "ESTADO",  "TELEFONOS",
    "CALLE",  "EXTERIOR", "INTERIOR", "CP",       "REFE1",  "MUNICIPIO", "COLONIA", "LOGO",    "REGIMEN",
    "ESTRUCTURA", "REPLEG", "CTASCTRL", "RIESGO", "CLVEMP", "CUENTA", "IDPTIM",     "CER",     "LLAVE",
    "CIEC", "EMAIL_CUENTA", "EMAIL_PWD", "EMAIL_PROVEEDOR", "REGIMEN17", "PAC"};

// True only for the columns listed in kNumberColumns.
bool isNumberColumn(const std::string& c)
{
    return std::find(kNumberColumns.begin(), kNumberColumns.end(), c) != kNumberColumns.end();
}

// One catalog record to write. writeCatalog skips values whose field the table lacks, so one
// Record fits catalogs with or without the optional fields.
struct Record {
    bool deleted = false;
    std::map<std::string, Value> values;
};

// dbfread's view of the catalog's records that are not deleted: per record
// its fields, a text as "S:" and its bytes trimmed of blanks at both ends in
// hex, a number as "N:" and its value.
const char* kDbfread = R"(
import sys
from dbfread import DBF
t = DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict')
for r in t.records:
    out = []
    for k, v in r.items():
        if isinstance(v, str): out.append('%s=S:%s' % (k, v.strip(' ').encode('cp1252').hex()))
        elif isinstance(v, (int, float)) and not isinstance(v, bool): out.append('%s=N:%r' % (k, float(v)))
        else: out.append('%s=-' % k)
    print('|'.join(out))
)";

// Turns each pair of hex digits into one byte, for example "4142" into "AB". An odd last digit is
// ignored, and a non-hex pair makes stoi throw.
std::string unhex(const std::string& h)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < h.size(); i += 2) out += char(std::stoi(h.substr(i, 2), nullptr, 16));
    return out;
}

// Returns the command's whole standard output. A failed popen gives the text "popen failed", and a
// nonzero exit adds a last line "failed".
std::string run(const std::string& command)
{
    FILE* p = popen(command.c_str(), "r");
    if (!p) return "popen failed";
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (pclose(p) != 0) out += "\nfailed";
    return out;
}

// A row of empresas as the server gives it: texts trimmed, numbers as "N:" values.
using Row = std::map<std::string, std::string>;

// Records what the hooks see during one MPROIMIN call: the wait dialog, whether it stayed open,
// its first line of text and the statements that changed data.
class Import : public Companies {
protected:
    // The host path of the catalog that dbfread is given.
    fs::path catalog() const { return drive.tarvelon() / "EMPRESAS.REG"; }

    // The catalog written by the DBF layer.
    void writeCatalog(const std::vector<rt::DbField>& fields, const std::vector<Record>& records)
    {
        // The DBF layer's own name for the catalog.
        const std::string file = "\\TARVELON\\EMPRESAS.REG";
        ASSERT_TRUE(rt::dbCreate(file, fields));
        // The area selected before is selected again at the end, so the caller's current area does
        // not change.
        const int before = rt::dbSelect();
        ASSERT_TRUE(rt::dbUseArea(true, file, "ESCRITO", false));
        for (const Record& r : records) {
            ASSERT_TRUE(rt::dbAppend());
            for (const auto& [name, v] : r.values)
                if (rt::dbFieldPos(name) > 0) rt::dbReplace(name, v);
            // Deleted after its values are written: the record still holds data, but dbfread's
            // records leave it out.
            if (r.deleted) rt::dbDelete();
        }
        // Closed here so that the import opens the catalog by itself.
        rt::dbCloseArea();
        rt::dbSelectArea(before);
    }

    // The undeleted records as dbfread reads them: field -> tag.
    std::vector<std::map<std::string, std::string>> dbfread()
    {
        // Written again on each call, at the drive's root.
        const fs::path script = drive.root / "dump.py";
        std::ofstream(script) << kDbfread;
        // The catalog path is quoted for the shell, and "-W ignore" keeps Python warnings out of
        // the output that is parsed.
        std::istringstream lines(run("/usr/bin/python3 -W ignore " + script.string() + " '" + catalog().string() + "'"));
        std::vector<std::map<std::string, std::string>> out;
        for (std::string line; std::getline(lines, line);) {
            std::map<std::string, std::string> fields;
            std::istringstream parts(line);
            for (std::string part; std::getline(parts, part, '|');) {
                const auto eq = part.find('=');
                // Splits at the first '=' only, so the tag keeps any '=' of its own.
                fields[part.substr(0, eq)] = part.substr(eq + 1);
            }
            out.push_back(fields);
        }
        return out;
    }

    // Keys each row by its trimmed NUMERO, so two rows with the same number would collapse into
    // the later one. Non-text values are formatted with %.0f, so 620.4 reads as "N:620".
    std::map<std::string, Row> table()
    {
        std::map<std::string, Row> out;
        auto q = MENU_OSERVER()->Query("SELECT * FROM empresas ORDER BY NUMERO");
        for (long r = 1; r <= q->LastRec(); ++r) {
            q->GetRow(r);
            Row row;
            for (const auto& c : kAllColumns) {
                const Value v = q->FieldGet(c);
                char buf[64];
                std::snprintf(buf, sizeof buf, "N:%.0f", v.number());
                row[c] = v.isText() ? rt::alltrim(v.text()) : std::string(buf);
            }
            out[row["NUMERO"]] = row;
        }
        q->End();
        return out;
    }

    // What a column of a row must hold after the import of the record dbfread read.
    static std::string expected(const std::string& column, const std::string& tag)
    {
        // Text columns take the unhexed bytes of an "S:" tag; any other tag gives "?" + tag, which
        // never matches a row.
        const std::string kind = tag.substr(0, 2);
        if (!isNumberColumn(column)) return kind == "S:" ? unhex(tag.substr(2)) : "?" + tag;
        // Number columns read an "S:" text with rt::val, so " 21" gives 21; an "N:" tag is read
        // with stod, and "-" counts as 0.
        const double n = kind == "S:" ? rt::val(unhex(tag.substr(2))) : kind == "N:" ? std::stod(tag.substr(2)) : 0;
        char buf[64];
        std::snprintf(buf, sizeof buf, "N:%.0f", std::round(n));   // the columns hold whole numbers
        return buf;
    }

    // Every mapped column whose field the catalog has equals dbfread's value;
    // every other column is what it was before the import (or, for a company
    // that was not there, the table's default).
    void expectImported(const std::map<std::string, Row>& before, const std::set<std::string>& notTaken = {})
    {
        // The catalog is read through dbfread, not the DBF layer, so the check does not depend on
        // the code that wrote it.
        const auto records = dbfread();
        const auto after = table();
        ASSERT_FALSE(records.empty());
        Row defaults;
        // Matches how table() formats an empty row: "N:0" for number columns and "" for the
        // others.
        for (const auto& c : kAllColumns) defaults[c] = isNumberColumn(c) ? "N:0" : "";
        std::size_t imported = 0;
        for (const auto& record : records) {
            const std::string number = unhex(record.at("NUMERO").substr(2));
            const auto it = after.find(number);
            ASSERT_NE(it, after.end()) << number;
            ++imported;
            const Row& row = it->second;
            const auto was = before.find(number);
            // For a company that is new, "unchanged" means the defaults.
            Row untouched = was == before.end() ? defaults : was->second;
            for (const auto& c : kAllColumns) {
                std::string field;
                for (const auto& [column, f] : kMapping)
                    if (column == c) field = f;
                // A column with no mapping is left with field "", which no record has, so it falls
                // back to the unchanged value. The same happens to fields in notTaken.
                const auto tag = notTaken.count(field) ? record.end() : record.find(field);
                const std::string want = tag != record.end() ? expected(c, tag->second) : untouched.at(c);
                EXPECT_EQ(row.at(c), want) << number << " " << c;
            }
        }
        // Companies that the catalog does not hold are left as they were.
        for (const auto& [number, row] : before)
            if (std::none_of(records.begin(), records.end(),
                             [&](const auto& r) { return unhex(r.at("NUMERO").substr(2)) == number; })) {
                ASSERT_TRUE(after.count(number)) << number;
                EXPECT_EQ(after.at(number), row) << number;
            }
        // New rows are the imported records minus those that already existed. For example,
        // importing 0000 and 0007 over a table that had 0000 adds one row.
        EXPECT_EQ(after.size(), before.size() + imported - [&] {
                      std::size_t n = 0;
                      for (const auto& r : records) n += before.count(unhex(r.at("NUMERO").substr(2)));
                      return n;
                  }());
    }

    // "0000" holds mail, passwords and a provider that no catalog carries,
    // and values of its own in the mapped columns.
    void prepareDemo()
    {
        // Gives "0000" values in both mapped and unmapped columns: the import must overwrite the
        // first kind and keep the second.
        ASSERT_TRUE(MENU_OSERVER()->SqlQuery(
            "UPDATE empresas SET NOMBRE = 'DEMO VIEJA', RIESGO = 5, CLVEMP = 'clave vieja', CUENTA = 'cta vieja', "
            "IDPTIM = 'id viejo', CER = 'C:\\\\viejo.cer', LLAVE = 'C:\\\\viejo.key', CIEC = 'ciec vieja', "
            "EMAIL_CUENTA = 'demo@correo.mx', EMAIL_PWD = 'secreta', EMAIL_PROVEEDOR = 1, REGIMEN17 = 18, PAC = 2 "
            "WHERE NUMERO = '0000'"));
    }

    // The answer to the question, and the wait dialog held for a look afterwards.
    void answerWith(std::function<void(gui::Shown&)> answer)
    {
        // The "Seleccione" question gets the test's answer. The wait dialog's hook keeps the
        // dialog and records what it looked like when it was shown.
        answers["Seleccione"] = std::move(answer);
        answers[kWait] = [this](gui::Shown& s) {
            wait = s.dialog;
            s.close();   // refused while the import has not run
            const auto titles = gui::shownTitles();
            // True when the close attempt just above was refused.
            waitStayed = std::find(titles.begin(), titles.end(), kWait) != titles.end();
            // The first line of text at the moment the dialog is shown, before the import writes
            // into it.
            sayBefore = controlsOf<gui::TSay>(s).at(0)->text();
        };
    }
    void watchStatements()
    {
        // Only statements starting with INSERT, UPDATE or DELETE are kept, so the SELECTs of
        // table() are never counted.
        db::setStatementObserver([this](const std::string& sql) {
            const std::string head = sql.substr(0, 6);
            if (head == "INSERT" || head == "UPDATE" || head == "DELETE") changes.push_back(sql);
        });
    }
    void TearDown() override
    {
        // Cleared before the base teardown, because the observer captures this fixture.
        db::setStatementObserver(nullptr);
        Companies::TearDown();
    }

    // A full catalog: a company that is "0000", a name with an apostrophe, a
    // logo path with backslashes, Spanish letters, blanks at both ends, a
    // deleted record and a company that is new.
    std::vector<Record> fullCatalog() const
    {
        // The tests change these records by index: [0] is "0000", [1] is the deleted "0002", [2]
        // is the new "0007".
        return {
            {false,
             {{"NUMERO", "0000"}, {"NOMBRE", W("  CAÑADA O'HIGGINS, S.A. DE C.V. ")}, {"ACTIVIDAD", "COMERCIO"},
              {"RFC", "CAN010101AB1"}, {"IMSS", "12345678901"}, {"CURP", ""}, {"CIUDAD", "GUADALAJARA"},
              {"ESTADO", "JALISCO"}, {"TELEFONOS", "33 1234 5678"}, {"CALLE", W("AV. JUÁREZ")}, {"EXT", "120"},
              {"INT", "B"}, {"CP", "44100"}, {"REFE1", "ENTRE \"A\" Y 'B'"}, {"MUNICIPIO", W("ZAPOPAN")},
              {"COLONIA", "CENTRO"}, {"LOGO", "C:\\TARVELON\\LOGOS\\ca\\\\nada.bmp"}, {"REGIMEN", 601},
              {"ESTRUCTURA", "4444"}, {"REPLEG", W("MARÍA PEÑA")}, {"CTASCTRL", "1101\\2"}, {"RIESGO", 3},
              {"CLVEMP", "sello'1"}, {"CUENTA", "timbre"}, {"IDPTIM", "ID-1"}, {"CER", "C:\\CSD\\a.cer"},
              {"KEY", "C:\\CSD\\a.key"}, {"CIEC", W("contraseña\\")}}},
            {true, {{"NUMERO", "0002"}, {"NOMBRE", "BORRADA"}, {"REGIMEN", 603}}},
            {false,
             {{"NUMERO", "0007"}, {"NOMBRE", W("ÑANDÚ Y CÍA")}, {"ACTIVIDAD", "SERVICIOS"}, {"RFC", "NAN020202XY2"},
              {"LOGO", "\\\\SERVIDOR\\LOGOS\\n.bmp"}, {"REGIMEN", 612}, {"REPLEG", "JUAN"}, {"RIESGO", 1},
              {"CLVEMP", "x"}, {"KEY", "D:\\llave.key"}}},
        };
    }

    // Null until the wait dialog is shown.
    gui::DialogP wait;
    bool waitStayed = false;
    std::string sayBefore;
    // Filled by watchStatements; the fixture never clears it.
    std::vector<std::string> changes;
};

// Leaves the host's own table open in an area, as a host program has it.
int openHostTable()
{
    // Returns the area number, so the test can select that area later and check that the import
    // closed it.
    rt::dbCreate("\\TARVELON\\HOST.DBF", {{"X", 'C', 1, 0}});
    rt::dbUseArea(true, "\\TARVELON\\HOST.DBF", "HOST", true);
    return rt::dbSelect();
}

// Returns the first control of type T in the dialog's controls() list, or nullptr if there is
// none.
template <class T> std::shared_ptr<T> firstOf(const gui::DialogP& dialog)
{
    for (const auto& c : dialog->controls())
        if (auto t = std::dynamic_pointer_cast<T>(c)) return t;
    return nullptr;
}

}  // namespace

TEST_F(Import, EveryCompanyOfTheCatalogArrivesAsDbfreadReadsItAndTheRestOfEachRowIsKept)
{
    onTheDesktop([&](gui::Shown&) {
        prepareDemo();
        // A company the catalog does not hold, which must come through unchanged.
        plantCompany("0005", "AJENA AL CATALOGO");
        std::vector<rt::DbField> fields = kAlways;
        fields.insert(fields.end(), kOptional.begin(), kOptional.end());
        writeCatalog(fields, fullCatalog());
        // Read after the setup and before the import, as the base for expectImported.
        const auto before = table();
        const int host = openHostTable();
        answerWith([](gui::Shown& s) { s.press("S\xED"); });
        watchStatements();
        MPROIMIN();
        // Removed before the checks, so changes holds only the import's statements.
        db::setStatementObserver(nullptr);

        expectImported(before);
        const auto after = table();
        EXPECT_EQ(after.count("0002"), 0u) << "a deleted record is no company";
        EXPECT_EQ(after.at("0000").at("NOMBRE"), W("CAÑADA O'HIGGINS, S.A. DE C.V."));
        EXPECT_EQ(after.at("0000").at("LOGO"), "C:\\TARVELON\\LOGOS\\ca\\\\nada.bmp");
        EXPECT_EQ(after.at("0000").at("CIEC"), W("contraseña\\"));
        EXPECT_EQ(after.at("0000").at("EMAIL_CUENTA"), "demo@correo.mx");
        EXPECT_EQ(after.at("0000").at("PAC"), "N:2");
        EXPECT_EQ(after.at("0007").at("LLAVE"), "D:\\llave.key");

        // One update for the company that was there, one insert for the new one.
        ASSERT_EQ(changes.size(), 2u);
        // rfind at position 0 checks a prefix.
        EXPECT_EQ(changes[0].rfind("UPDATE empresas SET NUMERO = '0000', NOMBRE = 'CA", 0), 0u) << changes[0];
        EXPECT_NE(changes[0].find("REGIMEN = 601, ESTRUCTURA = '4444'"), std::string::npos) << changes[0];
        EXPECT_NE(changes[0].find(" WHERE NUMERO = '0000'"), std::string::npos);
        EXPECT_EQ(changes[1].rfind("INSERT INTO empresas (NUMERO, NOMBRE, ", 0), 0u) << changes[1];
        // Every column the catalog fills, in the table's order, in both statements.
        const std::string columns = "NUMERO, NOMBRE, ACTIVIDAD, RFC, IMSS, CURP, CIUDAD, ESTADO, TELEFONOS, CALLE, "
                                    "EXTERIOR, INTERIOR, CP, REFE1, MUNICIPIO, COLONIA, LOGO, REGIMEN, ESTRUCTURA, "
                                    "REPLEG, CTASCTRL, RIESGO, CLVEMP, CUENTA, IDPTIM, CER, LLAVE, CIEC";
        EXPECT_EQ(changes[1].rfind("INSERT INTO empresas (" + columns + ") VALUES (", 0), 0u) << changes[1];
        std::size_t at = changes[0].find("UPDATE empresas SET NUMERO = ");
        EXPECT_EQ(at, 0u) << changes[0];
        for (const char* column : {"NOMBRE", "ACTIVIDAD", "RFC", "IMSS", "CURP", "CIUDAD", "ESTADO", "TELEFONOS",
                                   "CALLE", "EXTERIOR", "INTERIOR", "CP", "REFE1", "MUNICIPIO", "COLONIA", "LOGO",
                                   "REGIMEN", "ESTRUCTURA", "REPLEG", "CTASCTRL", "RIESGO", "CLVEMP", "CUENTA",
                                   "IDPTIM", "CER", "LLAVE", "CIEC"}) {
            // Each search starts where the last column was found, so the columns must appear in
            // this order.
            at = changes[0].find(", " + std::string(column) + " = ", at);
            ASSERT_NE(at, std::string::npos) << column << " in its place: " << changes[0];
        }
        // The " = " after CIEC's must be the one of the WHERE clause: " WHERE NUMERO" is 13
        // characters long, so +13 lands on its " = ".
        EXPECT_EQ(changes[0].find(" = ", changes[0].find(" = ", at) + 3), changes[0].rfind(" WHERE NUMERO = ") + 13)
            << "nothing after CIEC but the condition: " << changes[0];

        // The wait dialog, its line and its bar; then the notice; every table closed.
        ASSERT_EQ(shown("Seleccione"), 1);
        for (const auto& b : seen)
            if (b.title == "Seleccione") {
                EXPECT_EQ(b.text, kQuestion);
            }
        ASSERT_TRUE(wait);
        EXPECT_TRUE(waitStayed) << "it closes only when the import has finished";
        EXPECT_EQ(sayBefore, "");
        EXPECT_EQ(firstOf<gui::TSay>(wait)->text(), "Importando datos de empresas ...");
        auto meter = firstOf<gui::TMeter>(wait);
        ASSERT_TRUE(meter);
        // The catalog has three records, the deleted one among them, and the bar counts to 3.
        EXPECT_EQ(meter->total(), 3);
        EXPECT_EQ(meter->position(), 3);
        EXPECT_EQ(meter->text(), "100%");
        EXPECT_EQ(wait->width(), 316);
        EXPECT_EQ(wait->height(), 151);
        EXPECT_EQ(messages(), (std::vector<std::string>{kDone}));
        // Area 0 means the import's catalog alias is no longer open.
        EXPECT_EQ(rt::dbAreaOf("PREMPRIMIN"), 0);
        rt::dbSelectArea(host);
        EXPECT_FALSE(rt::dbUsed()) << "the host's table is closed too";
        EXPECT_EQ(os::currentFolder(), drive.tarvelon().string());
    });
}

TEST_F(Import, UnderACommaDecimalLocaleTheNumbersKeepTheirFullStop)
{
    onTheDesktop([&](gui::Shown&) {
        prepareDemo();
        // A regime with a fraction: a comma would break the statement.
        std::vector<rt::DbField> fields = kAlways;
        for (auto& f : fields)
            if (f.name == "REGIMEN") f = {"REGIMEN", 'N', 5, 1};
        fields.insert(fields.end(), kOptional.begin(), kOptional.end());
        auto records = fullCatalog();
        records[0].values["REGIMEN"] = 603.2;
        records[2].values["REGIMEN"] = 620.4;
        writeCatalog(fields, records);
        const auto before = table();
        testlocale::CommaDecimals comma;
        // The C-level comma locale must be active, or the case would pass without testing
        // anything. Qt's default locale is switched too, and restored after the call.
        ASSERT_TRUE(comma.active()) << "no comma locale: scripts/setup.sh generates de_DE.UTF-8";
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        answerWith([](gui::Shown& s) { s.press("S\xED"); });
        watchStatements();
        MPROIMIN();
        db::setStatementObserver(nullptr);
        QLocale::setDefault(previous);
        ASSERT_EQ(changes.size(), 2u);
        EXPECT_NE(changes[0].find("REGIMEN = 603.2, "), std::string::npos) << changes[0];
        // The ", " after the value shows it was not split by a decimal comma.
        EXPECT_NE(changes[1].find(", 620.4, "), std::string::npos) << changes[1];
        expectImported(before);
        // "N:620" whatever the column stores, because table() prints the value with %.0f.
        EXPECT_EQ(table().at("0007").at("REGIMEN"), "N:620");
    });
}

TEST_F(Import, ACatalogWithoutTheOptionalFieldsOrWithThemOfAnotherTypeLeavesThoseColumns)
{
    struct Case {
        const char* what;
        std::vector<rt::DbField> extra;       // fields beyond the ones always read
        std::set<std::string> notTaken;       // of them, the ones of another type
    };
    const std::vector<Case> cases = {
        {"without the optional fields", {}, {}},
        {"a text risk and a numeric seal password",
         {{"RIESGO", 'C', 1, 0}, {"CLVEMP", 'N', 4, 0}, {"CUENTA", 'C', 40, 0}, {"IDPTIM", 'C', 20, 0}},
         {"RIESGO", "CLVEMP"}},
    };
    onTheDesktop([&](gui::Shown&) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // Emptied in each case, so rows from an earlier case are not part of "before".
            emptyCompanies();
            ASSERT_TRUE(MENU_OSERVER()->SqlQuery(
                "INSERT INTO empresas (NUMERO, NOMBRE, RIESGO, CLVEMP, CUENTA, IDPTIM, CER, LLAVE, CIEC, PAC) "
                "VALUES ('0000', 'DEMO', 5, 'vieja', 'cta', 'id', 'a.cer', 'a.key', 'ciec', 2)"));
            std::vector<rt::DbField> fields = kAlways;
            // With REGIMEN as 3-character text, the records below give it texts.
            for (auto& f : fields)   // a regime stored as text is taken as its number
                if (f.name == "REGIMEN") f = {"REGIMEN", 'C', 3, 0};
            fields.insert(fields.end(), c.extra.begin(), c.extra.end());
            auto records = fullCatalog();
            records[0].values["REGIMEN"] = "605";
            records[2].values["REGIMEN"] = " 21";
            // The deleted record gets a text too, to match the field's type.
            records[1].values["REGIMEN"] = "603";
            // In the first case these fields do not exist and are skipped. In the second, RIESGO
            // is text and CLVEMP is a number, types the columns do not take, so notTaken expects
            // the old values.
            records[0].values["RIESGO"] = "4";
            records[0].values["CLVEMP"] = 1234;
            records[2].values["RIESGO"] = "2";
            records[2].values["CLVEMP"] = 77;
            writeCatalog(fields, records);
            const auto before = table();
            answerWith([](gui::Shown& s) { s.press("S\xED"); });
            MPROIMIN();
            expectImported(before, c.notTaken);
            const auto after = table();
            // Both cases must keep "0000"'s own RIESGO and CLVEMP, and its CIEC, which neither
            // catalog has.
            EXPECT_EQ(after.at("0000").at("RIESGO"), "N:5");
            EXPECT_EQ(after.at("0000").at("CLVEMP"), "vieja");
            EXPECT_EQ(after.at("0000").at("CIEC"), "ciec");
            EXPECT_EQ(after.at("0000").at("REGIMEN"), "N:605");
            // The blank-led text " 21" arrives as the number 21.
            EXPECT_EQ(after.at("0007").at("REGIMEN"), "N:21");
            EXPECT_EQ(after.at("0007").at("RIESGO"), "N:0") << "a new company gets the default";
        }
    });
}

TEST_F(Import, AnsweringNoImportsNothingAndClosesTheTables)
{
    struct Case {
        const char* what;
        std::function<void(gui::Shown&)> answer;
    };
    // Three ways to decline the question.
    const std::vector<Case> cases = {
        {"No", [](gui::Shown& s) { s.press("&No"); }},
        {"Enter: No is the default", [](gui::Shown& s) { s.key(gui::K_ENTER); }},
        {"the close box", [](gui::Shown& s) { s.close(); }},
    };
    onTheDesktop([&](gui::Shown&) {
        std::vector<rt::DbField> fields = kAlways;
        fields.insert(fields.end(), kOptional.begin(), kOptional.end());
        writeCatalog(fields, fullCatalog());
        // Read once: every case must leave the table exactly as it was.
        const auto before = table();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // Opened in each case, because each call closes it.
            const int host = openHostTable();
            // Cleared so that shown() counts only this case's dialogs.
            seen.clear();
            answerWith(c.answer);
            watchStatements();
            MPROIMIN();
            db::setStatementObserver(nullptr);
            EXPECT_TRUE(changes.empty());
            EXPECT_EQ(table(), before);
            EXPECT_EQ(shown("Seleccione"), 1);
            // Declining never reaches the wait dialog.
            EXPECT_EQ(shown(kWait), 0);
            EXPECT_TRUE(messages().empty());
            rt::dbSelectArea(host);
            EXPECT_FALSE(rt::dbUsed());
        }
    });
}

TEST_F(Import, AnEmptyCatalogImportsNothing)
{
    onTheDesktop([&](gui::Shown&) {
        writeCatalog(kAlways, {});
        const auto before = table();
        answerWith([](gui::Shown& s) { s.press("S\xED"); });
        watchStatements();
        MPROIMIN();
        db::setStatementObserver(nullptr);
        EXPECT_TRUE(changes.empty());
        EXPECT_EQ(table(), before);
        ASSERT_TRUE(wait);
        // With no records, the bar's total is 0, yet the closing message is still shown.
        EXPECT_EQ(firstOf<gui::TMeter>(wait)->total(), 0);
        EXPECT_EQ(messages(), (std::vector<std::string>{kDone}));
    });
}

// Nothing opens these routines: hosts call them by name, so the launcher
// must carry them although no code of its own calls them.
TEST(LegacyRoutines, AreFoundByNameAndLinkedIntoTheLauncher)
{
    for (const char* name : {"MPROIMIN", "IMPOINFO1", "IMPOINFO2", "SELEEMPR", "SEELEE", "SELEMPUSU", "SEEMFIN"}) {
        // Must be found both through rt::findRoutine and in the launcher program.
        EXPECT_NE(rt::findRoutine(name), nullptr) << name;
        EXPECT_TRUE(testing_drive::linkedIntoLauncher(name)) << name << " is not in " << testing_drive::launcherProgram();
    }
}
