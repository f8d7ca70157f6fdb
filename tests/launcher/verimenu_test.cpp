/*
 * Checks the start's table verification against an embedded server opened in SetUp. An observer
 * records every statement sent, and the show hook records each wait box. The tests compare the
 * CREATE and ALTER statements with verimenu's declarations and check how deliberate differences
 * are mended on a __cambio copy. A separate process, through peerSql, plants rows in older
 * structures and reads them back, with myisamchk and the index header counting them. After each
 * change, a second VERIMENU must send no structural statement, which shows that the mend lasts.
 */
#include "launcher/verimenu.h"

#include <gtest/gtest.h>

#include <sstream>

#include "fixture.h"
#include "launcher/helpers/utileria.h"
#include "launcher/menu.h"
#include "platform/guikit/testing.h"
#include "platform/runtime/error.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"

using testing_drive::Drive;

namespace {

class Tables : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_drive::strictRunTime();
        // The server is opened on the empresas database with the menu's arguments and published as
        // MENU_OSERVER before any test calls VERIMENU.
        server = db::TDbServer::Embedded("empresas", menu::serverArgs(), menu::serverGroups());
        ASSERT_TRUE(server);
        rt::setPublic("MENU_OSERVER", rt::Value::object(server));
        db::setStatementObserver([this](const std::string& sql) { statements.push_back(sql); });
        // Only wait boxes are recorded, as title|text; every other box passes through untouched.
        previousHook = gui::setShowHook([this](gui::Shown& s) {
            if (s.kind == gui::Shown::WaitBox) waits.push_back(s.title + "|" + s.text);
        });
    }
    void TearDown() override
    {
        db::setStatementObserver(nullptr);
        gui::setShowHook(previousHook);
    }
    // The statements that change a structure, in order (without the renames
    // that put a changed table in its place).
    std::vector<std::string> changes() const
    {
        std::vector<std::string> out;
        // A statement counts when it starts with CREATE or ALTER and does not contain " RENAME TO
        // ", so renames done with ALTER are left out.
        for (const auto& s : statements)
            if ((s.rfind("CREATE", 0) == 0 || s.rfind("ALTER", 0) == 0) && s.find(" RENAME TO ") == std::string::npos)
                out.push_back(s);
        return out;
    }
    void clear()
    {
        // Called between runs, so each check sees only the traffic of the VERIMENU call that
        // follows.
        statements.clear();
        waits.clear();
    }
    // Column name -> type, and index column -> unique, as the server reports them.
    std::vector<std::pair<std::string, std::string>> fields(const std::string& table)
    {
        std::vector<std::pair<std::string, std::string>> out;
        auto q = server->Query("SHOW FIELDS FROM " + table);
        // Rows are numbered from 1 to LastRec; GetRow moves to each before the fields are read,
        // and alltrim removes padding.
        for (long r = 1; r <= q->LastRec(); ++r) {
            q->GetRow(r);
            out.emplace_back(rt::alltrim(q->FieldGet("Field").text()), rt::alltrim(q->FieldGet("Type").text()));
        }
        q->End();
        return out;
    }
    std::vector<std::string> indexes(const std::string& table)
    {
        std::vector<std::string> out;
        auto q = server->Query("SHOW INDEX FROM " + table);
        for (long r = 1; r <= q->LastRec(); ++r) {
            q->GetRow(r);
            // Each entry reads as key name, column and uniqueness, as in "NUMERO:NUMERO:unique". A
            // true Non_unique gives "plain".
            out.push_back(rt::alltrim(q->FieldGet("Key_name").text()) + ":" +
                          rt::alltrim(q->FieldGet("Column_name").text()) + ":" +
                          (q->FieldGet("Non_unique").logical() ? "plain" : "unique"));
        }
        q->End();
        return out;
    }
    void sql(const std::string& s)
    {
        // A failed ASSERT here returns only from this helper; the calling test carries on past it.
        ASSERT_TRUE(server->SqlQuery(s)) << s;
    }

    Drive drive{false};
    std::shared_ptr<db::TDbServer> server;
    std::vector<std::string> statements, waits;
    gui::ShowHook previousHook;
};

// These are the four statements that must follow each CREATE or ALTER, in this order.
const std::vector<std::string> kFlush = {"BEGIN", "FLUSH TABLES WITH READ LOCK", "UNLOCK TABLES", "COMMIT"};

}  // namespace

TEST_F(Tables, FreshDatabaseGetsTheSevenTablesAsDeclared)
{
    VERIMENU();
    std::vector<std::string> expected;
    for (const auto& t : verimenu::tableDeclarations()) {
        // The expected CREATE holds the lower-cased table name, then the columns joined by ","
        // with columnType after each name, then " ) ". Index statements keep the declared name and
        // use " ADD UNIQUE ( " for kind 'U', otherwise " ADD INDEX  ( " with two spaces.
        std::string create = "CREATE TABLE " + rt::lower(t.name) + " ( ";
        for (std::size_t i = 0; i < t.columns.size(); ++i)
            create += (i ? "," : "") + t.columns[i].name + verimenu::columnType(t.columns[i]);
        expected.push_back(create + " ) ");
        for (const auto& ix : t.indexes)
            expected.push_back("ALTER TABLE " + t.name + (ix.kind == 'U' ? " ADD UNIQUE ( " : " ADD INDEX  ( ") +
                               ix.column + " ) ");
    }
    EXPECT_EQ(changes(), expected);
    EXPECT_EQ(changes().front(),
              "CREATE TABLE impresoras ( CLAVE char(10) ,DESCRIPCIO char(30) ,SALTHOJA char(200) ,LETRNORM "
              "char(200) ,LETRCHIC char(200)  ) ");

    // Each changing statement is followed by the flush.
    for (std::size_t i = 0; i < statements.size(); ++i) {
        // rfind returns 0 on a match, so a non-zero result for both prefixes means neither matched
        // and the statement is skipped.
        if (statements[i].rfind("CREATE", 0) && statements[i].rfind("ALTER", 0)) continue;
        // i + 4 must be a valid position, so the four flush statements are all present before they
        // are compared.
        ASSERT_LE(i + 4, statements.size() - 1);
        EXPECT_EQ(std::vector<std::string>(statements.begin() + long(i) + 1, statements.begin() + long(i) + 5), kFlush)
            << statements[i];
    }
    // Wait texts: the table's generation, then one per index.
    ASSERT_GE(waits.size(), 3u);
    // The first table gets a generation text, then one text for its index, before the second
    // table's generation text.
    EXPECT_EQ(waits[0], "Espere por favor.|Generando tabla Catalogo de impresoras convencionales ... ");
    EXPECT_EQ(waits[1], "Espere por favor.|Creando indice Catalogo de impresoras convencionales ... ");
    EXPECT_EQ(waits[2], "Espere por favor.|Generando tabla Equipos ... ... ");

    // The server shows the declared columns, types and indexes.
    for (const auto& t : verimenu::tableDeclarations()) {
        auto f = fields(t.name);
        ASSERT_EQ(f.size(), t.columns.size()) << t.name;
        for (std::size_t i = 0; i < f.size(); ++i) {
            EXPECT_EQ(f[i].first, t.columns[i].name);
            // A prefix match lets extra detail the server appends to a type still pass, as long as
            // it starts with the expected type.
            EXPECT_EQ(rt::upper(f[i].second).rfind(verimenu::expectedType(t.columns[i]), 0), 0u)
                << t.name << "." << f[i].first << " " << f[i].second;
        }
    }
    // Position 17 is the eighteenth column of empresas as the server reports it.
    EXPECT_EQ(fields("empresas")[17], (std::pair<std::string, std::string>{"REGIMEN", "double(3,0)"}));
    EXPECT_EQ(fields("respaldos_automaticos")[1], (std::pair<std::string, std::string>{"DESRAU", "tinyint(1)"}));
    EXPECT_EQ(indexes("empresas"), (std::vector<std::string>{"NUMERO:NUMERO:unique", "NOMBRE:NOMBRE:plain"}));
    EXPECT_EQ(indexes("equipos"),
              (std::vector<std::string>{"CMP1:CMP1:plain", "CMP2:CMP2:plain", "CMP5:CMP5:plain"}));
    auto q = server->Query("SHOW CREATE TABLE empresas");
    // The second column of SHOW CREATE TABLE holds the statement text, where the engine is named.
    EXPECT_NE(q->FieldGet(2).text().find("ENGINE=MyISAM"), std::string::npos) << q->FieldGet(2).text();
    q->End();

    // A second pass changes nothing.
    clear();
    VERIMENU();
    EXPECT_TRUE(changes().empty());
    EXPECT_TRUE(waits.empty());
}

TEST_F(Tables, StructuralDifferencesAreMendedAsDeclared)
{
    // The first pass builds the declared tables, so every case starts from them.
    VERIMENU();
    struct Case {
        std::vector<std::string> setup;
        std::vector<std::string> statements;
        std::vector<std::string> waits;
    };
    const std::string E = "Espere por favor.|";
    // Each change is made on an empty table like the old one, which then
    // takes the old one's rows and its name.
    const std::vector<Case> cases = {
        {{"ALTER TABLE empresas MODIFY COLUMN PAC char(3)"},
         {"CREATE TABLE empresas__cambio LIKE EMPRESAS", "ALTER TABLE empresas__cambio MODIFY COLUMN PAC  double(3,0) "},
         {E + "Actualizando tabla Catalogo de empresas ... "}},
        {{"ALTER TABLE administrador DROP COLUMN CELADM"},
         {"CREATE TABLE administrador__cambio LIKE ADMINISTRADOR",
          "ALTER TABLE administrador__cambio ADD COLUMN CELADM  char(90) "},
         {E + "Actualizando tabla Administrador ... ... "}},
        {{"ALTER TABLE empresas DROP INDEX NUMERO", "ALTER TABLE empresas ADD INDEX (NUMERO)"},
         {"CREATE TABLE empresas__cambio LIKE EMPRESAS", "ALTER TABLE empresas__cambio DROP INDEX  NUMERO",
          "ALTER TABLE empresas__cambio ADD UNIQUE ( NUMERO ) "},
         {E + "Eliminando indice Catalogo de empresas ... ", E + "Actualizando indice Catalogo de empresas ... "}},
        {{"ALTER TABLE impresoras MODIFY COLUMN CLAVE char(1)"},
         {"CREATE TABLE impresoras__cambio LIKE IMPRESORAS",
          "ALTER TABLE impresoras__cambio MODIFY COLUMN CLAVE  char(10) "},
         {E + "Actualizando tabla Catalogo de impresoras convencionales ... "}},
        {{"ALTER TABLE impresoras MODIFY COLUMN CLAVE char(100)"}, {}, {}},
        {{"ALTER TABLE equipos ADD COLUMN EXTRA char(5)", "ALTER TABLE equipos ADD INDEX XTRA (EXTRA)",
          "ALTER TABLE equipos ADD UNIQUE OTRO (CMP6)"},
         {}, {}},
        {{"ALTER TABLE equipos DROP INDEX CMP2"},
         {"CREATE TABLE equipos__cambio LIKE EQUIPOS", "ALTER TABLE equipos__cambio ADD INDEX  ( CMP2 ) "},
         {E + "Creando indice Equipos ... ... "}},
    };
    for (const auto& c : cases) {
        // Setup statements are sent directly and then cleared, so only VERIMENU's own statements
        // are compared.
        for (const auto& s : c.setup) sql(s);
        clear();
        VERIMENU();
        EXPECT_EQ(changes(), c.statements) << c.setup.front();
        EXPECT_EQ(waits, c.waits) << c.setup.front();
        clear();
        // A second pass after each mend must change nothing, or the mend would repeat at every
        // start.
        VERIMENU();
        EXPECT_TRUE(changes().empty()) << "mended for good: " << c.setup.front();
    }
    // The administrator's new column comes last; extra columns and indexes stay.
    EXPECT_EQ(fields("administrador").back().first, "CELADM");
    // The case that widens CLAVE to char(100) expects no statements, and the column keeps its
    // width.
    EXPECT_EQ(fields("impresoras")[0].second, "char(100)") << "a wider column is never narrowed";
    EXPECT_EQ(fields("equipos").back().first, "EXTRA");
    auto ix = indexes("equipos");
    EXPECT_NE(std::find(ix.begin(), ix.end(), "XTRA:EXTRA:plain"), ix.end());
    EXPECT_NE(std::find(ix.begin(), ix.end(), "OTRO:CMP6:unique"), ix.end());
}

TEST_F(Tables, AMissingDateColumnIsAddedAsDate)
{
    sql("CREATE TABLE prueba ( A char(3) )");
    clear();
    // Each missing column gets its own copy-and-alter round in declaration order. 'D' becomes date
    // and 'L' becomes boolean, as the expected statements show.
    VERIARCH({{"A", 'C', 3, 0}, {"FECHA", 'D', 8, 0}, {"ACTIVO", 'L', 1, 0}}, "PRUEBA", {}, "Prueba", server);
    EXPECT_EQ(changes(), (std::vector<std::string>{"CREATE TABLE prueba__cambio LIKE PRUEBA",
                                                   "ALTER TABLE prueba__cambio ADD COLUMN FECHA  date ",
                                                   "CREATE TABLE prueba__cambio LIKE PRUEBA",
                                                   "ALTER TABLE prueba__cambio ADD COLUMN ACTIVO  boolean "}));
    EXPECT_EQ(fields("prueba")[1].second, "date");
}

namespace {

// The rows and tables another program sees on the drive.
std::vector<std::string> peer(const Drive& d, const std::vector<std::string>& statements)
{
    // Runs the statements in a separate process on the drive's root and returns the lines it
    // prints.
    return testing_drive::peerSql(d.root, statements);
}

long records(const Drive& d, const std::string& table)
{
    // Reads the record count stored in the table's .MYI header, independently of the server.
    return testing_drive::myisamRecords(d.tarvelon() / "empresas" / (table + ".MYI"));
}

}  // namespace

// Rows that another program put into a table of an older structure are all
// there after the start's changes, for that program and for myisamchk.
TEST_F(Tables, RowsPlantedByAnotherProgramSurviveEveryStructureChange)
{
    VERIMENU();
    struct Case {
        const char* table;
        std::vector<std::string> older;   // the other program's structure and rows
        std::string read;                 // what it reads back afterwards
        std::vector<std::string> rows;
        std::vector<std::string> indexes;   // "column:Non_unique" after the start
    };
    const std::vector<Case> cases = {
        {"empresas",
         {"ALTER TABLE empresas MODIFY COLUMN PAC char(3)",
          "INSERT INTO empresas (NUMERO, NOMBRE, PAC) VALUES ('0001', 'UNO', '5'), ('0002', 'DOS', '17'), "
          "('0003', 'TRES', '')"},
         "SELECT NUMERO, NOMBRE, PAC FROM empresas ORDER BY NUMERO",
         {"0001\tUNO\t5", "0002\tDOS\t17", "0003\tTRES\t0"},
         {}},
        {"empresas",
         {"ALTER TABLE empresas DROP INDEX NUMERO", "ALTER TABLE empresas ADD INDEX (NUMERO)",
          "INSERT INTO empresas (NUMERO, NOMBRE) VALUES ('0001', 'UNO'), ('0002', 'DOS'), ('0003', 'TRES')"},
         "SELECT NUMERO, NOMBRE FROM empresas ORDER BY NUMERO",
         {"0001\tUNO", "0002\tDOS", "0003\tTRES"},
         {"NUMERO:0", "NOMBRE:1"}},
        {"administrador",
         {"ALTER TABLE administrador DROP COLUMN CELADM",
          "INSERT INTO administrador VALUES ('ADMIN', 'Administrador', 'clave'), ('OTRO', 'Otro', 'x')"},
         "SELECT * FROM administrador ORDER BY CLVADM",
         {"ADMIN\tAdministrador\tclave\t\\N", "OTRO\tOtro\tx\t\\N"},
         {"CLVADM:0"}},
        {"equipos",
         {"ALTER TABLE equipos DROP INDEX CMP1", "ALTER TABLE equipos ADD UNIQUE (CMP1)",
          "ALTER TABLE equipos ADD COLUMN EXTRA char(5)", "ALTER TABLE equipos ADD INDEX XTRA (EXTRA)",
          "INSERT INTO equipos (CMP1, CMP5, EXTRA) VALUES ('A', 'x', 'uno'), ('B', 'y', 'dos')"},
         "SELECT CMP1, CMP5, EXTRA FROM equipos ORDER BY CMP1",
         {"A\tx\tuno", "B\ty\tdos"},
         {"CMP2:1", "CMP5:1", "EXTRA:1", "CMP1:1"}},   // a re-made index comes last
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE labels every failure in this pass with the case's first setup statement.
        SCOPED_TRACE(c.older.front());
        // FLUSH TABLES closes the embedded server's tables, so the other process works on files
        // that are written out.
        sql("FLUSH TABLES");
        // TRUNCATE first, so the record count equals the rows this case plants.
        std::vector<std::string> plant = {std::string("TRUNCATE TABLE ") + c.table};
        plant.insert(plant.end(), c.older.begin(), c.older.end());
        // An empty result means the peer printed nothing: no rows and no error line.
        ASSERT_EQ(peer(drive, plant), std::vector<std::string>{});
        ASSERT_EQ(records(drive, c.table), long(c.rows.size())) << "planted";
        // The second flush makes the embedded server reopen the tables the peer changed before
        // VERIMENU reads them.
        sql("FLUSH TABLES");
        VERIMENU();
        EXPECT_EQ(peer(drive, {c.read}), c.rows);
        EXPECT_EQ(records(drive, c.table), long(c.rows.size()));
        std::string report;
        EXPECT_TRUE(testing_drive::myisamchkClean(drive.tarvelon() / "empresas" / (std::string(c.table) + ".MYI"),
                                                  report))
            << report;
        if (!c.indexes.empty()) {
            std::vector<std::string> ix;
            for (const auto& row : peer(drive, {std::string("SHOW INDEX FROM ") + c.table})) {
                std::vector<std::string> cells;
                std::stringstream in(row);
                for (std::string cell; std::getline(in, cell, '\t');) cells.push_back(cell);
                // In SHOW INDEX rows, column 4 is Column_name and column 1 is Non_unique, giving
                // entries such as "NUMERO:0".
                ix.push_back(cells.at(4) + ":" + cells.at(1));
            }
            EXPECT_EQ(ix, c.indexes);
        }
        // The LIKE pattern escapes the underscores, so it matches names holding two literal
        // underscores, such as any leftover copy.
        EXPECT_EQ(peer(drive, {"SHOW TABLES LIKE '%\\_\\_%'"}), std::vector<std::string>{}) << "nothing left over";
    }
    EXPECT_EQ(fields("administrador").back().first, "CELADM");
}

// Duplicates that keep an index from being made unique reach the error
// handler as the server's refusal; the table keeps every row and its index.
TEST_F(Tables, AUniqueIndexThatDuplicatesPreventIsRefusedWithEveryRowKept)
{
    VERIMENU();
    sql("FLUSH TABLES");
    ASSERT_EQ(peer(drive, {"ALTER TABLE empresas DROP INDEX NUMERO", "ALTER TABLE empresas ADD INDEX (NUMERO)",
                           "INSERT INTO empresas (NUMERO, NOMBRE) VALUES ('0001', 'UNA'), ('0001', 'OTRA'), "
                           "('0002', 'DOS')"}),
              std::vector<std::string>{});
    sql("FLUSH TABLES");
    std::vector<std::string> errors;
    // The handler records subsystem and subcode, then throws BlockExit so VERIMENU stops at the
    // first refusal.
    rt::setErrorAction([&](rt::ErrorObject& e) -> rt::Value {
        errors.push_back(e.SUBSYSTEM + "/" + std::to_string(e.SUBCODE));
        throw rt::BlockExit{e};
    });
    EXPECT_THROW(VERIMENU(), rt::BlockExit);
    // 1062 is the server's duplicate-entry error, raised when NUMERO '0001' appears twice.
    EXPECT_EQ(errors, std::vector<std::string>{"MYSQL/1062"});
    EXPECT_EQ(peer(drive, {"SELECT NUMERO, NOMBRE FROM empresas ORDER BY NOMBRE"}),
              (std::vector<std::string>{"0002\tDOS", "0001\tOTRA", "0001\tUNA"}));
    EXPECT_EQ(records(drive, "empresas"), 3);
    // Only empresas is left, so no copy or kept table remains after the refusal.
    EXPECT_EQ(peer(drive, {"SHOW TABLES LIKE 'empresas%'"}), std::vector<std::string>{"empresas"});
}

// A change cut between its two renames leaves the old table under its kept
// name: the next start puts it back, rows and all, and makes the change.
TEST_F(Tables, AChangeCutShortIsFinishedAtTheNextStart)
{
    VERIMENU();
    sql("FLUSH TABLES");
    // The last rename leaves administrador only under its kept __anterior name, next to an unused
    // copy, and a stray impresoras__cambio is added as well.
    ASSERT_EQ(peer(drive, {"ALTER TABLE administrador DROP COLUMN CELADM",
                           "INSERT INTO administrador VALUES ('ADMIN', 'Administrador', 'clave')",
                           "CREATE TABLE administrador__cambio LIKE administrador",
                           "RENAME TABLE administrador TO administrador__anterior",
                           "CREATE TABLE impresoras__cambio LIKE impresoras"}),
              std::vector<std::string>{});
    sql("FLUSH TABLES");
    VERIMENU();
    // The row is back and CELADM exists as NULL, so the table was restored and the column then
    // added.
    EXPECT_EQ(peer(drive, {"SELECT CLVADM, CELADM FROM administrador"}), std::vector<std::string>{"ADMIN\t\\N"});
    EXPECT_EQ(peer(drive, {"SHOW TABLES LIKE '%\\_\\_%'"}), std::vector<std::string>{});
}
