// The embedded server starts once per process: every case here runs in its
// own process (gtest_discover_tests) on a drive root of its own.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/dbkit/dbkit.h"
#include "platform/os/os.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/error.h"
#include "platform/runtime/text.h"

#include "comma_locale.h"

namespace fs = std::filesystem;

namespace {

// The launcher's own argument list and option groups.
const std::vector<std::string> kArgs = {"Servidor_tarvelon_menu", "--datadir=/tarvelon",
                                        "--language=/tarvelon/sysdir/spanish/", "--skip-innodb",
                                        "--key-buffer-size=64MB", "--console"};
// The only option group passed to the server. OptionFilesAreReadOnlyForTheProgramsGroup shows that
// settings under [mysqld], [server], [embedded] or [client-server] in an option file are not read,
// and this group's settings are.
const std::vector<std::string> kGroups = {"Servidor_tarvelon_menu"};

// Gives each case a fresh temporary drive root holding a TARVELON/empresas database folder and the
// Spanish message file. Errors are recorded instead of raised, and the connection is made lazily
// on the first server() call.
class Dbkit : public ::testing::Test {
protected:
    // The drive root must be set before any connection, because the /tarvelon paths in the
    // arguments are mapped under it, as ArgumentsMapProgramPathsAndAddWhatTheServerNeeds shows.
    void SetUp() override
    {
        // mkdtemp rewrites the XXXXXX in place, so the template has to be a writable array rather
        // than a string literal.
        char tmpl[] = "/tmp/dbkit-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        // The empresas folder under the data folder is the database that connect() asks for by
        // default. AMissingDatabaseFailsWithTheServersError shows a name without a folder fails.
        fs::create_directories(root / "TARVELON" / "empresas");
        fs::create_directories(root / "TARVELON" / "sysdir" / "spanish");
        // The --language argument points at sysdir/spanish. Without this file the server does not
        // start, as TheFailuresMessageIsTheServersOwn relies on.
        fs::copy_file("/usr/share/mysql/spanish/errmsg.sys", root / "TARVELON" / "sysdir" / "spanish" / "errmsg.sys");
        os::setDriveRoot(root.string());
        // Each raised error is appended to errors, and the action returns an empty value. A
        // refused call then comes back with its failure result (false or null), and the case
        // inspects errors afterwards.
        previous = rt::setErrorAction([this](rt::ErrorObject& e) {
            errors.push_back(e);
            return rt::Value();
        });
    }
    // Undoes SetUp in reverse: observer, error action, then the temporary tree.
    void TearDown() override
    {
        // Observers set by cases capture the case's locals by reference. Clearing the observer
        // here keeps it from being called once those locals are gone.
        db::setStatementObserver({});
        rt::setErrorAction(previous);
        std::error_code ec;
        // This overload reports through ec, so a tree that cannot be removed does not throw out of
        // TearDown.
        fs::remove_all(root, ec);
    }

    // Each call asks for a new connection. The server itself starts once per process, so args only
    // counts on the first start (see AStartBegunEarlyIsTheOneTheConnectionWaitsFor).
    std::shared_ptr<db::TDbServer> connect(const std::string& database = "empresas",
                                           const std::vector<std::string>& args = kArgs)
    {
        return db::TDbServer::Embedded(database, args, kGroups);
    }

    // A server on empresas that the case cannot go on without.
    db::TDbServer& server()
    {
        // Connects only once per case. A case that already stored its own connection in srv keeps
        // it.
        if (!srv) srv = connect();
        // gtest streams the message only when the check fails, so errors.front() is read only when
        // errors is non-empty.
        EXPECT_TRUE(errors.empty()) << errors.front().DESCRIPTION;
        // An exception ends the case, and gtest reports it as a failure instead of letting a null
        // connection be dereferenced.
        if (!srv) throw std::runtime_error("no connection");
        return *srv;
    }

    std::shared_ptr<db::TDbQuery> query(const std::string& sql)
    {
        auto q = server().Query(sql);
        // Query gives null on a refused statement. Throwing here spares every case a null check.
        if (!q) throw std::runtime_error("refused: " + sql);
        return q;
    }

    // The temporary directory made in SetUp, used as the drive root and removed in TearDown.
    fs::path root;
    // The error action in place before SetUp, restored in TearDown.
    rt::ErrorAction previous;
    // Every error raised through the fixture's action, in the order raised.
    std::vector<rt::ErrorObject> errors;
    // The connection shared by server() and query(). It is null until the first connect.
    std::shared_ptr<db::TDbServer> srv;
};

// Checks the shape every refused statement's error has: subsystem MYSQL, the server's error number
// as SUBCODE, error severity, no operation, and a description ending in exactly one space, such as
// "Tabla 'empresas.nada' no reconocida ".
void expectServerError(const rt::ErrorObject& e, int code)
{
    EXPECT_EQ(e.SUBSYSTEM, "MYSQL");
    EXPECT_EQ(e.SUBCODE, code);
    EXPECT_EQ(e.SEVERITY, rt::ES_ERROR);
    EXPECT_TRUE(e.OPERATION.empty());
    // ASSERT first, so that indexing size() - 2 below cannot go below zero on a short description.
    ASSERT_GE(e.DESCRIPTION.size(), 2u);
    // Together with the next check: the last character is a space and the one before it is not, so
    // there is exactly one trailing space.
    EXPECT_EQ(e.DESCRIPTION.back(), ' ') << e.DESCRIPTION;
    EXPECT_NE(e.DESCRIPTION[e.DESCRIPTION.size() - 2], ' ') << e.DESCRIPTION;
}

}  // namespace

// serverArguments maps the program's paths under the drive root. It turns --language into a
// messages folder plus the locale name, and adds options after the one they belong with, followed
// by a fixed tail.
TEST_F(Dbkit, ArgumentsMapProgramPathsAndAddWhatTheServerNeeds)
{
    std::string r = root.string();
    // "--language=/tarvelon/sysdir/spanish/" becomes the folder above it, root/TARVELON/sysdir,
    // plus --lc-messages=es_ES. --default-storage-engine=MyISAM follows --skip-innodb.
    std::vector<std::string> expected = {"Servidor_tarvelon_menu",
                                         "--datadir=" + r + "/TARVELON",
                                         "--lc-messages-dir=" + r + "/TARVELON/sysdir",
                                         "--lc-messages=es_ES",
                                         "--skip-innodb",
                                         "--default-storage-engine=MyISAM",
                                         "--key-buffer-size=64MB",
                                         "--console",
                                         "--lower-case-table-names=1",
                                         "--skip-grant-tables",
                                         "--external-locking"};
    std::vector<std::string> got = db::serverArguments(kArgs);
    // The server's own logs lie in a folder of this process, outside the drive.
    ASSERT_EQ(got.size(), expected.size() + 2);
    // The log folder is chosen per process, so it is taken from the argument itself by stripping
    // the option's prefix.
    const std::string own = got[expected.size()].substr(std::string("--aria-log-dir-path=").size());
    EXPECT_EQ(got[expected.size()], "--aria-log-dir-path=" + own);
    // The DDL recovery log goes into the same folder.
    EXPECT_EQ(got[expected.size() + 1], "--log-ddl-recovery=" + own + "/ddl_recovery.log");
    EXPECT_TRUE(fs::is_directory(own));
    // rfind(r, 0) is 0 only when own starts with the drive root, so this checks the folder lies
    // outside it.
    EXPECT_NE(own.rfind(r, 0), 0u);
    // The two log options are checked, so they are dropped and the rest is compared in order.
    got.resize(expected.size());
    EXPECT_EQ(got, expected);
}

// No fixture here: this process starts no server. Each run of the helper program DBKIT_INSERTER
// starts its own, and the two runs write one table's files at the same time.
TEST(DbkitProcesses, TwoProgramsInsertingIntoOneTableAtOnceLoseNoRowAndLeaveItClean)
{
    char tmpl[] = "/tmp/dbkit-two-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path root = tmpl;
    fs::create_directories(root / "TARVELON" / "empresas");
    fs::create_directories(root / "TARVELON" / "sysdir" / "spanish");
    fs::copy_file("/usr/share/mysql/spanish/errmsg.sys", root / "TARVELON" / "sysdir" / "spanish" / "errmsg.sys");
    // The helper's path and the root are single-quoted for the shell. Each run adds a label and a
    // count: "x 0" makes the table, and "a 3000" and "b 3000" are the two that insert at once.
    const std::string inserter = std::string("'") + DBKIT_INSERTER + "' '" + root.string() + "' ";
    ASSERT_EQ(std::system((inserter + "x 0").c_str()), 0);   // the table
    // Both runs go to the background of one subshell, which waits for them before system returns.
    ASSERT_EQ(std::system(("(" + inserter + "a 3000 & " + inserter + "b 3000 & wait)").c_str()), 0);
    // Every row of both is there: the file holds 6000 rows of 21 bytes.
    EXPECT_EQ(fs::file_size(root / "TARVELON" / "empresas" / "prueba.MYD"), 6000u * 21u);
    // An extended check (-e) of the table's index file. 2>&1 captures messages written to standard
    // error as well.
    const std::string check = "myisamchk -e '" + (root / "TARVELON" / "empresas" / "prueba.MYI").string() + "' 2>&1";
    FILE* p = ::popen(check.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    // pclose gives the command's exit status, so 0 means the check ended without error.
    EXPECT_EQ(::pclose(p), 0) << out;
    // "arning" matches both "Warning" and "warning".
    EXPECT_EQ(out.find("arning"), std::string::npos) << out;
    // This phrase shows the record-against-index pass of the extended check ran on the file.
    EXPECT_NE(out.find("check data record references index"), std::string::npos) << out;
    std::error_code ec;
    fs::remove_all(root, ec);
}

// Checks the settings every connection is made with: the empresas database, latin1 both ways, an
// empty sql_mode, case-folded table names and MyISAM.
TEST_F(Dbkit, ConnectsToTheDatabaseWithLatin1AndTheLenientMode)
{
    auto q = query("SELECT DATABASE() AS db, @@character_set_connection AS cs, @@character_set_results AS res, "
                   "@@sql_mode AS mode, @@lower_case_table_names AS lctn, @@default_storage_engine AS engine");
    // LastRec is the number of rows in the result.
    ASSERT_EQ(q->LastRec(), 1);
    // Text fields come back padded, so values are trimmed before comparing.
    EXPECT_EQ(rt::trim(q->FieldGet("db").text()), "empresas");
    EXPECT_EQ(rt::trim(q->FieldGet("cs").text()), "latin1");
    EXPECT_EQ(rt::trim(q->FieldGet("res").text()), "latin1");
    EXPECT_EQ(rt::trim(q->FieldGet("mode").text()), "");
    EXPECT_EQ(q->FieldGet("lctn").number(), 1);
    EXPECT_EQ(rt::trim(q->FieldGet("engine").text()), "MyISAM");
    // The tables go to the database's folder under the data folder.
    ASSERT_TRUE(server().SqlQuery("CREATE TABLE probe (a char(1))"));
    // A MyISAM table keeps its rows in a .MYD file named after the table.
    EXPECT_TRUE(fs::exists(root / "TARVELON" / "empresas" / "probe.MYD"));
}

TEST_F(Dbkit, TheConnectionSpeaksLatin1WhateverTheServersDefault)
{
    std::vector<std::string> args = kArgs;
    args.push_back("--character-set-server=utf8mb4");
    // Stored in srv, so server() and query() use this connection instead of making one with kArgs.
    srv = connect("empresas", args);
    ASSERT_NE(srv, nullptr);
    ASSERT_TRUE(server().SqlQuery("CREATE TABLE t (c char(6))"));
    // "año€" is four characters, so the char(6) column gives it back with two spaces of padding.
    std::string accented = rt::W("año€");
    ASSERT_TRUE(server().SqlQuery("INSERT INTO t VALUES (" + db::quote(accented) + ")"));
    auto q = query("SELECT c, @@character_set_client AS cs, @@character_set_server AS srv FROM t");
    EXPECT_EQ(rt::trim(q->FieldGet("srv").text()), "utf8mb4");
    EXPECT_EQ(rt::trim(q->FieldGet("cs").text()), "latin1");
    // Stored as UTF-8, read back as Windows-1252 and padded to six characters.
    EXPECT_EQ(q->FieldGet("c").text(), accented + "  ");
    auto f = query("SHOW FULL FIELDS FROM t");
    // The column takes the server's utf8mb4 default. The text is therefore stored as UTF-8 yet
    // read back as the program's text.
    EXPECT_EQ(rt::trim(f->FieldGet("Collation").text()).rfind("utf8mb4", 0), 0u);
}

TEST_F(Dbkit, OptionFilesAreReadOnlyForTheProgramsGroup)
{
    // An option file that the server would fail on in every group it reads
    // by default, and one setting in the program's own group.
    fs::path home = root / "home";
    // MYSQL_HOME below points the server's option-file search at this folder.
    fs::create_directories(home);
    std::FILE* f = std::fopen((home / "my.cnf").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("[client-server]\nbogus-option=1\n[server]\nbogus-option=1\n[embedded]\nbogus-option=1\n"
               "[mysqld]\nbogus-option=1\n[Servidor_tarvelon_menu]\ntmp-table-size=12M\n",
               f);
    std::fclose(f);
    setenv("MYSQL_HOME", home.c_str(), 1);
    // This is the case's first server() call, so the server starts here. MYSQL_HOME must be set
    // before this line, and it is cleared right after the start.
    auto q = query("SELECT @@tmp_table_size AS size");
    unsetenv("MYSQL_HOME");
    // 12M read as 12 * 1024 * 1024 = 12582912 bytes.
    EXPECT_EQ(q->FieldGet("size").number(), 12 * 1024 * 1024);
}

// Each column type maps to one value type. NULL, empty text and the zero date all come back as the
// type's empty value.
TEST_F(Dbkit, ColumnsComeBackAsTheProgramsValues)
{
    ASSERT_TRUE(server().SqlQuery("CREATE TABLE t (c char(10), v varchar(8), n double(6,2), i int, l boolean, "
                                  "d date, x text)"));
    ASSERT_TRUE(server().SqlQuery("INSERT INTO t VALUES ('ab', 'xy', 12.5, 7, 1, '2000-01-01', 'free')"));
    // Every column NULL: blanks of the column's width, 0, false and date 0.
    ASSERT_TRUE(server().SqlQuery("INSERT INTO t VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL)"));
    // '' and '0000-00-00' read the same as NULL in row 2.
    ASSERT_TRUE(server().SqlQuery("INSERT INTO t (c, l, d) VALUES ('', 0, '0000-00-00')"));
    auto q = query("SELECT * FROM t");
    ASSERT_EQ(q->LastRec(), 3);
    ASSERT_EQ(q->FCount(), 7);
    // Field positions count from 1.
    EXPECT_EQ(q->FieldName(1), "c");
    EXPECT_EQ(q->FieldName(7), "x");
    // A fresh result stands on its first row.
    EXPECT_EQ(q->RecNo(), 1);

    struct Case { long row; const char* column; rt::Value expected; };
    // Column names are looked up without regard to case ("C"). char and varchar are padded to
    // their declared widths (10 and 8), and text is not padded.
    const Case cases[] = {
        {1, "c", "ab        "}, {1, "C", "ab        "}, {1, "v", "xy      "}, {1, "x", "free"},
        {1, "n", 12.5},         {1, "i", 7},            {1, "l", true},       {1, "d", rt::Value::date(2451545)},
        {2, "c", "          "}, {2, "v", "        "},   {2, "x", ""},         {2, "n", 0},
        {2, "i", 0},            {2, "l", false},        {2, "d", rt::Value::date(0)},
        {3, "c", "          "}, {3, "l", false},        {3, "d", rt::Value::date(0)},
    };
    for (const auto& c : cases) {
        // GetRow moves the current row, and FieldGet reads from it.
        ASSERT_TRUE(q->GetRow(c.row));
        EXPECT_EQ(q->RecNo(), c.row);
        rt::Value v = q->FieldGet(c.column);
        std::string where = std::to_string(c.row) + "." + c.column;
        // The types must match first, so the switch compares through the right accessor.
        ASSERT_EQ(v.type(), c.expected.type()) << where;
        switch (v.type()) {
        case rt::Value::Type::Text: EXPECT_EQ(v.text(), c.expected.text()) << where; break;
        case rt::Value::Type::Number: EXPECT_EQ(v.number(), c.expected.number()) << where; break;
        case rt::Value::Type::Logical: EXPECT_EQ(v.logical(), c.expected.logical()) << where; break;
        case rt::Value::Type::Date: EXPECT_EQ(v.date(), c.expected.date()) << where; break;
        default: ADD_FAILURE() << where;
        }
    }
    ASSERT_TRUE(q->GetRow(1));
    // Width and decimals come from the declared double(6,2).
    EXPECT_EQ(q->FieldGet("n").width(), 6);
    EXPECT_EQ(q->FieldGet("n").decimals(), 2);
    EXPECT_EQ(q->FieldGet("i").decimals(), 0);
    EXPECT_EQ(q->FieldGet(1).text(), "ab        ");
    EXPECT_TRUE(errors.empty());

    // Outside the rows nothing moves.
    EXPECT_FALSE(q->GetRow(0));
    EXPECT_FALSE(q->GetRow(4));
    EXPECT_EQ(q->RecNo(), 1);
}

TEST_F(Dbkit, AResultSetReadsItsOwnRowsInAnyOrderWhileTheConnectionGoesOn)
{
    ASSERT_TRUE(server().SqlQuery("CREATE TABLE t (k int, s char(4))"));
    std::string values;
    // Builds "(1, 's1'), (2, 's2'), ...". The text is k % 7, so k = 300 gives 's6'.
    for (int k = 1; k <= 300; ++k) values += (k > 1 ? ", (" : "(") + std::to_string(k) + ", 's" + std::to_string(k % 7) + "')";
    ASSERT_TRUE(server().SqlQuery("INSERT INTO t VALUES " + values));
    auto q = query("SELECT * FROM t ORDER BY k");
    ASSERT_EQ(q->LastRec(), 300);
    EXPECT_EQ(q->FieldGet("k").number(), 1) << "on its first row";
    // Other statements and result sets on the same connection change nothing of it.
    ASSERT_TRUE(server().SqlQuery("INSERT INTO t VALUES (301, 'new')"));
    ASSERT_TRUE(server().SqlQuery("FLUSH TABLES"));
    EXPECT_EQ(query("SELECT * FROM t WHERE k > 290")->LastRec(), 11);
    EXPECT_EQ(q->LastRec(), 300);
    for (long row : {2L, 3L, 300L, 1L, 150L, 149L, 151L, 300L, 299L, 1L}) {
        ASSERT_TRUE(q->GetRow(row));
        EXPECT_EQ(q->FieldGet("k").number(), row);
        // s is char(4), so "s6" reads back as "s6  ".
        EXPECT_EQ(q->FieldGet(2).text(), "s" + std::to_string(row % 7) + "  ") << row;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(Dbkit, NumbersReadBackWholeUnderACommaLocale)
{
    ASSERT_TRUE(server().SqlQuery("CREATE TABLE t (n double(9,3), d decimal(6,2))"));
    ASSERT_TRUE(server().SqlQuery("INSERT INTO t VALUES (12.5, 3.25), (-0.125, -1.5)"));
    // Switched on after the inserts, so only the reading of the result runs under the comma
    // locale.
    testlocale::CommaDecimals comma;
    ASSERT_TRUE(comma.active()) << "no comma locale: scripts/setup.sh generates de_DE.UTF-8";
    auto q = query("SELECT * FROM t");
    ASSERT_EQ(q->LastRec(), 2);
    EXPECT_EQ(q->FieldGet("n").number(), 12.5);
    EXPECT_EQ(q->FieldGet("d").number(), 3.25);
    ASSERT_TRUE(q->GetRow(2));
    EXPECT_EQ(q->FieldGet("n").number(), -0.125);
    EXPECT_EQ(q->FieldGet("d").number(), -1.5);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Dbkit, TheLenientModeCutsLongValuesAndFillsDefaultsAndKeepsWindows1252)
{
    // No column has a default, and the inserts leave some out. The lenient mode fills in blanks
    // for char and 0 for double, and cuts values longer than the width.
    ASSERT_TRUE(server().SqlQuery("CREATE TABLE t (a char(4) NOT NULL, b char(3) NOT NULL, n double(3,0) NOT NULL)"));
    // accented.substr(0, 3) is "Nóm": three single-byte characters that fit char(3) exactly.
    std::string accented = rt::W("Nómina ñ€");
    ASSERT_TRUE(server().SqlQuery("INSERT INTO t (a) VALUES ('ABCDEFGH')"));
    ASSERT_TRUE(server().SqlQuery("INSERT INTO t (a, b) VALUES ('x', " + db::quote(accented.substr(0, 3)) + ")"));
    auto q = query("SELECT * FROM t");
    ASSERT_EQ(q->LastRec(), 2);
    // 'ABCDEFGH' cut to char(4).
    EXPECT_EQ(q->FieldGet("a").text(), "ABCD");
    EXPECT_EQ(q->FieldGet("b").text(), "   ");
    EXPECT_EQ(q->FieldGet("n").number(), 0);
    q->GetRow(2);
    EXPECT_EQ(q->FieldGet("b").text(), accented.substr(0, 3));
    EXPECT_TRUE(errors.empty());
}

TEST_F(Dbkit, ShowIndexGivesNonUniqueAsLogicalsAndShowFieldsTheTypeTexts)
{
    // Created lower case and altered upper case. This works because table names are case-folded
    // (--lower-case-table-names=1).
    ASSERT_TRUE(server().SqlQuery("CREATE TABLE empresas ( NUMERO char(4) , NOMBRE char(200) , REGIMEN double(3,0) "
                                  ", ALTA date , ACTIVO boolean ) "));
    ASSERT_TRUE(server().SqlQuery("ALTER TABLE EMPRESAS ADD UNIQUE ( NUMERO ) "));
    ASSERT_TRUE(server().SqlQuery("ALTER TABLE EMPRESAS ADD INDEX  ( NOMBRE ) "));

    auto idx = query("SHOW INDEX FROM EMPRESAS");
    ASSERT_EQ(idx->LastRec(), 2);
    EXPECT_EQ(rt::trim(idx->FieldGet("Column_name").text()), "NUMERO");
    // Non_unique is a logical, false for the UNIQUE index on NUMERO and true for the plain index
    // on NOMBRE.
    ASSERT_TRUE(idx->FieldGet("Non_unique").isLogical());
    EXPECT_FALSE(idx->FieldGet("Non_unique").logical());
    idx->GetRow(2);
    EXPECT_EQ(rt::trim(idx->FieldGet("Column_name").text()), "NOMBRE");
    ASSERT_TRUE(idx->FieldGet("Non_unique").isLogical());
    EXPECT_TRUE(idx->FieldGet("Non_unique").logical());

    auto cols = query("SHOW FIELDS FROM EMPRESAS");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"NUMERO", "char(4)"}, {"NOMBRE", "char(200)"}, {"REGIMEN", "double(3,0)"},
        {"ALTA", "date"},      {"ACTIVO", "tinyint(1)"}};
    ASSERT_EQ(cols->LastRec(), static_cast<long>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        cols->GetRow(static_cast<long>(i + 1));
        EXPECT_EQ(rt::trim(cols->FieldGet("Field").text()), expected[i].first);
        EXPECT_EQ(rt::trim(cols->FieldGet("Type").text()), expected[i].second);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(Dbkit, TableNamesAreTakenWithoutRegardToCase)
{
    ASSERT_TRUE(server().SqlQuery("CREATE TABLE impresoras (clave char(10))"));
    ASSERT_TRUE(server().SqlQuery("CREATE TABLE axb (a char(1))"));
    ASSERT_TRUE(server().SqlQuery("INSERT INTO IMPRESORAS VALUES ('EPSON')"));
    EXPECT_EQ(query("SELECT * FROM Impresoras")->LastRec(), 1);

    struct Case { const char* name; bool exists; };
    // TableExist matches the name literally. _ and % are not wildcards (a_b and a% do not find
    // axb), a quote in the name fails quietly, and case is ignored.
    for (auto c : {Case{"impresoras", true}, Case{"IMPRESORAS", true}, Case{"impresora", false},
                   Case{"impresoras2", false}, Case{"a_b", false}, Case{"a%", false}, Case{"axb", true},
                   Case{"a'b", false}})
        EXPECT_EQ(server().TableExist(c.name), c.exists) << c.name;
    EXPECT_TRUE(errors.empty());
}

TEST_F(Dbkit, ARefusedStatementRaisesTheServersErrorInSpanish)
{
    using Run = bool (*)(db::TDbServer&, const std::string&);
    // how labels the failure message, run calls one of the three statement entry points, and code
    // and words are the expected server number and a piece of its Spanish message.
    struct Case { const char* how; Run run; const char* sql; int code; const char* words; };
    const Case cases[] = {
        {"Query", [](db::TDbServer& s, const std::string& q) { return s.Query(q) != nullptr; },
         "SELECT * FROM nada", 1146, "no existe"},
        {"SqlQuery", [](db::TDbServer& s, const std::string& q) { return s.SqlQuery(q); },
         "INSERT INTO nada VALUES (1)", 1146, "no existe"},
        {"Execute", [](db::TDbServer& s, const std::string& q) { return s.Execute(q); },
         "ALTER TABLE nada ADD INDEX ( x )", 1146, "no existe"},
        {"SqlQuery", [](db::TDbServer& s, const std::string& q) { return s.SqlQuery(q); }, "", 1065, "vac"},
        {"Query", [](db::TDbServer& s, const std::string& q) { return s.Query(q) != nullptr; },
         "SELEC 1", 1064, "sintaxis"},
    };
    // Connecting before the loop keeps any start error in server()'s own check rather than in a
    // case's error count.
    server();
    for (const auto& c : cases) {
        // Each case counts only the error its own statement raised.
        errors.clear();
        EXPECT_FALSE(c.run(server(), c.sql)) << c.how << " " << c.sql;
        ASSERT_EQ(errors.size(), 1u) << c.how << " " << c.sql;
        expectServerError(errors[0], c.code);
        EXPECT_NE(errors[0].DESCRIPTION.find(c.words), std::string::npos) << errors[0].DESCRIPTION;
    }
    errors.clear();
    // A refused statement does not break the connection.
    EXPECT_NE(query("SELECT 1")->LastRec(), 0);   // the connection goes on
}

TEST_F(Dbkit, ARefusedStatementInAProtectedBlockLeavesIt)
{
    // Connected outside the block, so only the DROP's error can reach the handler.
    server();
    bool after = false;
    rt::ErrorObject seen;
    // Although the fixture's action records and returns, a raised error inside rt::protect leaves
    // the block and reaches the handler.
    rt::protect([&] {
        server().SqlQuery("DROP TABLE nada");
        after = true;
    }, [&](const rt::ErrorObject& e) { seen = e; });
    EXPECT_FALSE(after);
    expectServerError(seen, 1051);
    // 1051 is the server's code for the unknown table. The name comes qualified with the database,
    // and the description ends in one space.
    EXPECT_EQ(seen.DESCRIPTION, "Tabla 'empresas.nada' no reconocida ");
}

TEST_F(Dbkit, ErrorsAndTheObserverRunOnTheCallersThread)
{
    // The statements run on the kit's own thread; what the caller sees of
    // them happens on the caller's: an error action that throws leaves the
    // protected block, as it must.
    server();
    // The thread that runs the case, compared against where errors and observations happen.
    const auto caller = std::this_thread::get_id();
    std::vector<std::thread::id> observed;
    db::setStatementObserver([&](const std::string&) { observed.push_back(std::this_thread::get_id()); });
    std::thread::id raisedOn;
    bool after = false;
    // setErrorAction returns the fixture's recording action, so it can be put back after the
    // block.
    rt::ErrorAction inner = rt::setErrorAction([&](rt::ErrorObject& e) -> rt::Value {
        raisedOn = std::this_thread::get_id();
        errors.push_back(e);
        // The throw reaches EXPECT_THROW only if the action runs on this thread.
        throw std::runtime_error("thrown by the error action");
    });
    EXPECT_THROW(
        {
            server().SqlQuery("SELECT 1");
            server().SqlQuery("DROP TABLE nada");
            after = true;
        },
        std::runtime_error);
    rt::setErrorAction(inner);
    EXPECT_FALSE(after);
    EXPECT_EQ(raisedOn, caller);
    // Both statements are seen on the caller's thread, the refused DROP as well as SELECT 1.
    ASSERT_EQ(observed.size(), 2u);
    EXPECT_EQ(observed[0], caller);
    EXPECT_EQ(observed[1], caller);
    ASSERT_EQ(errors.size(), 1u);
    expectServerError(errors[0], 1051);
    errors.clear();
    EXPECT_EQ(query("SELECT 2 AS dos")->FieldGet("dos").number(), 2);   // the connection goes on
}

TEST_F(Dbkit, AStartBegunEarlyIsTheOneTheConnectionWaitsFor)
{
    // Begins the start without connecting. The connection below waits for this start instead of
    // starting another.
    db::TDbServer::StartEmbedded(kArgs, kGroups);
    db::TDbServer::StartEmbedded(kArgs, kGroups);   // once per process: a second call does nothing
    std::vector<std::string> args = kArgs;
    args.push_back("--character-set-server=utf8mb4");
    // The server started with the first arguments; a later list is not used.
    srv = connect("empresas", args);
    ASSERT_NE(srv, nullptr);
    EXPECT_TRUE(errors.empty());
    auto q = query("SELECT @@character_set_server AS srv, DATABASE() AS db");
    // The server did not take utf8mb4, which shows the first argument list was used.
    EXPECT_NE(rt::trim(q->FieldGet("srv").text()), "utf8mb4");
    EXPECT_EQ(rt::trim(q->FieldGet("db").text()), "empresas");
}

TEST_F(Dbkit, AnEarlyStartThatFailsIsReportedByTheConnection)
{
    std::vector<std::string> args = kArgs;
    // args[1] is the --datadir option.
    args[1] = "--datadir=/nowhere";
    db::TDbServer::StartEmbedded(args, kGroups);
    EXPECT_TRUE(errors.empty());   // nothing is raised until a connection is asked for
    // The failed early start is raised here as one MYSQL error with a non-zero code.
    EXPECT_EQ(connect(), nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].SUBSYSTEM, "MYSQL");
    EXPECT_NE(errors[0].SUBCODE, 0);
    ASSERT_GE(errors[0].DESCRIPTION.size(), 2u);
    EXPECT_EQ(errors[0].DESCRIPTION.back(), ' ');
}

// The console is a pipe while a case watches what reaches it.
class DbkitConsole : public Dbkit {
protected:
    // Sends standard error into a pipe whose read end the case drains. The original descriptor is
    // kept to be restored.
    void SetUp() override
    {
        Dbkit::SetUp();
        ASSERT_EQ(pipe(pipeFds), 0);
        // Saved so TearDown can put the real console back on descriptor 2.
        saved = dup(STDERR_FILENO);
        ASSERT_GE(saved, 0);
        // Flushed first, so output already buffered goes to the real console and not into the
        // pipe.
        std::fflush(stderr);
        ASSERT_GE(dup2(pipeFds[1], STDERR_FILENO), 0);
        // Descriptor 2 now holds the write end, so this duplicate is not needed.
        close(pipeFds[1]);
        // The write end stays open on descriptor 2, so the pipe never reports end of file.
        // Non-blocking reads return -1 when it is empty, which ends reachedConsole's loop.
        fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
        console = stderr;
    }
    void TearDown() override
    {
        // Flushed into the pipe before descriptor 2 goes back to the console.
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        // The read end is closed only after descriptor 2 no longer writes to the pipe, so no write
        // hits a pipe without a reader.
        close(pipeFds[0]);
        Dbkit::TearDown();
    }
    // Waits until the server's start has the standard error stream.
    bool startHasTheStream()
    {
        // The start is seen to hold the stream once the global stderr differs from the pointer
        // saved in SetUp. The loop waits up to 40000 sleeps of 25 microseconds, at least one
        // second.
        for (int i = 0; i < 40000 && stderr == console; ++i) usleep(25);
        return stderr != console;
    }
    std::string reachedConsole()
    {
        std::string got;
        char buf[4096];
        // Reads until read returns 0, or -1 once the non-blocking pipe is empty.
        for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
        return got;
    }
    // The pipe's read and write descriptors, as filled in by pipe().
    int pipeFds[2] = {-1, -1};
    // Descriptor of the real console, saved in SetUp.
    int saved = -1;
    // Value of stderr before the server's start, used to tell when the start holds the stream and
    // when it gives it back.
    FILE* console = nullptr;
};

TEST_F(DbkitConsole, WhatOtherThreadsWriteWhileTheServerStartsReachesTheConsoleAtOnce)
{
    db::TDbServer::StartEmbedded(kArgs, kGroups);
    ASSERT_TRUE(startHasTheStream());
    const std::string line = "a line from another thread\n";
    std::fputs(line.c_str(), stderr);
    // Nothing else writes to the pipe, so exactly this line has arrived.
    EXPECT_EQ(reachedConsole(), line);   // there when the write returns, not when the start is over
    auto connection = connect();
    EXPECT_NE(connection, nullptr);
    // Once the connection is made, stderr is the same pointer as before the start.
    EXPECT_EQ(stderr, console);   // the stream is given back
}

TEST_F(DbkitConsole, TheFailuresMessageIsTheServersOwn)
{
    std::vector<std::string> args = kArgs;
    args[2] = "--language=/tarvelon/nada/spanish/";   // no message file: the server does not start
    db::TDbServer::StartEmbedded(args, kGroups);
    ASSERT_TRUE(startHasTheStream());
    // A line shaped like a server failure, written by this thread while the start holds the
    // stream. It must not be taken as the server's error.
    std::fputs("Got ERROR: \"not the server\" errno: 77\n", stderr);
    EXPECT_EQ(connect(), nullptr);
    ASSERT_EQ(errors.size(), 1u);
    // 77 is the number in the line written above.
    EXPECT_NE(errors[0].SUBCODE, 77);
    EXPECT_EQ(errors[0].DESCRIPTION.find("not the server"), std::string::npos) << errors[0].DESCRIPTION;
    // Both reached the console: the other thread's line and the server's.
    const std::string console = reachedConsole();
    EXPECT_NE(console.find("not the server"), std::string::npos);
    // The description without its trailing space appears in the server's own "Got ERROR:" line.
    EXPECT_NE(console.find("Got ERROR: \"" + errors[0].DESCRIPTION.substr(0, errors[0].DESCRIPTION.size() - 1)),
              std::string::npos)
        << console;
}

TEST_F(Dbkit, AMissingDatabaseFailsWithTheServersError)
{
    EXPECT_EQ(connect("nodb"), nullptr);
    ASSERT_EQ(errors.size(), 1u);
    // 1049 is the server's code for the unknown database.
    expectServerError(errors[0], 1049);
    EXPECT_NE(errors[0].DESCRIPTION.find("nodb"), std::string::npos) << errors[0].DESCRIPTION;
    EXPECT_NE(errors[0].DESCRIPTION.find("desconocida"), std::string::npos) << errors[0].DESCRIPTION;
    // The server itself is up: the right database still connects.
    errors.clear();
    EXPECT_NE(connect("empresas"), nullptr);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Dbkit, KitErrorsComeFromTheKit)
{
    auto q = query("SELECT 1 AS uno");
    // An unknown field name gives nil and raises a DBKIT error, not a server one.
    EXPECT_TRUE(q->FieldGet("dos").isNil());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].SUBSYSTEM, "DBKIT");
    EXPECT_EQ(errors[0].DESCRIPTION.rfind("Internal Error:", 0), 0u) << errors[0].DESCRIPTION;

    // After End the result no longer serves rows. The three calls below raise two kit errors in
    // all.
    q->End();
    errors.clear();
    EXPECT_FALSE(q->GetRow(1));
    EXPECT_TRUE(q->FieldGet("uno").isNil());
    EXPECT_EQ(q->LastRec(), 0);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].SUBSYSTEM, "DBKIT");
    EXPECT_EQ(errors[1].SUBSYSTEM, "DBKIT");
}

TEST(DbkitQuote, EscapesLikeTheServersClientLibrary)
{
    struct Case { std::string text, quoted; };
    const Case cases[] = {
        {"", "''"},
        {"abc", "'abc'"},
        {"O'Hara", "'O\\'Hara'"},
        {"say \"hi\"", "'say \\\"hi\\\"'"},
        {"a\\b", "'a\\\\b'"},
        {std::string("a\0b", 3), "'a\\0b'"},
        {"l1\nl2\r", "'l1\\nl2\\r'"},
        {"\x1a", "'\\Z'"},
        {"100% a_b", "'100% a_b'"},
        {rt::W("Nómina"), "'" + rt::W("Nómina") + "'"},
    };
    // Single quotes wrap the text. Backslash escapes the quote, double quote, backslash, NUL (\0),
    // newline, carriage return and 0x1A (\Z), while % and _ pass unchanged, as do non-ASCII bytes.
    for (const auto& c : cases) EXPECT_EQ(db::quote(c.text), c.quoted) << c.text;
}

TEST_F(Dbkit, QuotedValuesAreStoredAndReadBackVerbatim)
{
    ASSERT_TRUE(server().SqlQuery("CREATE TABLE t (id int, v text)"));
    std::string everyByte;
    // Bytes 1 to 255, then a NUL and "end", so text containing NUL must still come back at full
    // length.
    for (int b = 1; b < 256; ++b) everyByte += static_cast<char>(b);
    everyByte += std::string(1, '\0') + "end";
    const std::vector<std::string> values = {
        "x'); DROP TABLE t; -- ", "' OR '1'='1", "\\'; DELETE FROM t; #", "\"quoted\" \\n", everyByte};
    for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_TRUE(server().SqlQuery("INSERT INTO t VALUES (" + std::to_string(i + 1) + ", " + db::quote(values[i]) +
                                      ")"));
    auto q = query("SELECT v FROM t ORDER BY id");
    ASSERT_EQ(q->LastRec(), static_cast<long>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        q->GetRow(static_cast<long>(i + 1));
        EXPECT_EQ(q->FieldGet("v").text(), values[i]) << i;
    }
    // None of the injected texts dropped or changed the table.
    EXPECT_TRUE(server().TableExist("t"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(Dbkit, TheObserverSeesEveryStatementSent)
{
    std::vector<std::string> seen;
    db::setStatementObserver([&](const std::string& sql) { seen.push_back(sql); });
    // Connecting sends statements of its own, which are counted and then cleared.
    server();
    ASSERT_GE(seen.size(), 1u);
    seen.clear();
    server().SqlQuery("CREATE TABLE t (a char(1))");
    server().TableExist("T");
    server().BeginTransaction();
    server().Execute("FLUSH TABLES WITH READ LOCK");
    server().Execute("UNLOCK TABLES");
    server().CommitTransaction();
    query("SELECT * FROM t");
    // TableExist("T") is sent as a LIKE on the lower-cased name, and the transaction calls send
    // BEGIN and COMMIT.
    const std::vector<std::string> expected = {"CREATE TABLE t (a char(1))", "SHOW TABLES LIKE 't'", "BEGIN",
                                               "FLUSH TABLES WITH READ LOCK", "UNLOCK TABLES", "COMMIT",
                                               "SELECT * FROM t"};
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Dbkit, AStatementWithoutRowsThroughQueryGivesAnEmptyResult)
{
    ASSERT_TRUE(server().SqlQuery("CREATE TABLE t (a char(2), b boolean)"));
    // Query on a statement without rows gives an empty result, not null.
    auto q = query("INSERT INTO t VALUES ('x', 1)");
    EXPECT_EQ(q->LastRec(), 0);
    EXPECT_EQ(q->FCount(), 0);
    // A result without rows still knows its columns and gives their empty values.
    auto e = query("SELECT * FROM t WHERE a = 'none'");
    EXPECT_EQ(e->LastRec(), 0);
    EXPECT_EQ(e->RecNo(), 0);
    // No current row (RecNo 0), yet char(2) gives two blanks and boolean gives false.
    EXPECT_EQ(e->FieldGet("a").text(), "  ");
    EXPECT_FALSE(e->FieldGet("b").logical());
    // Statements giving rows through SqlQuery leave the connection usable.
    EXPECT_TRUE(server().SqlQuery("SELECT * FROM t"));
    EXPECT_EQ(query("SELECT * FROM t")->LastRec(), 1);
    EXPECT_TRUE(errors.empty());
}

// A server that cannot start: each case in its own process.
struct StartFailure {
    const char* name;
    // The option name is the text before '=', such as "--datadir".
    std::string arg;     // replaces the argument with the same option name
    const char* words;   // in the server's own message on its console
};

// gtest prints a parameter with this, so failures show the replaced argument.
void PrintTo(const StartFailure& f, std::ostream* out) { *out << f.arg; }

class DbkitStartFailure : public Dbkit, public ::testing::WithParamInterface<StartFailure> {};

TEST_P(DbkitStartFailure, FailsCleanlyAndStaysFailed)
{
    std::vector<std::string> args = kArgs;
    // find('=') giving npos makes substr take the whole argument as the option name.
    std::string option = GetParam().arg.substr(0, GetParam().arg.find('='));
    for (auto& a : args)
        if (a.rfind(option, 0) == 0) a = GetParam().arg;
    EXPECT_EQ(connect("empresas", args), nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].SUBSYSTEM, "MYSQL");
    EXPECT_NE(errors[0].SUBCODE, 0);
    ASSERT_GE(errors[0].DESCRIPTION.size(), 2u);
    EXPECT_EQ(errors[0].DESCRIPTION.back(), ' ');
    EXPECT_NE(errors[0].DESCRIPTION.find(GetParam().words), std::string::npos) << errors[0].DESCRIPTION;
    // The server is started only once per process: a second try fails the same way.
    EXPECT_EQ(connect(), nullptr);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1].SUBCODE, errors[0].SUBCODE);
    EXPECT_EQ(errors[1].DESCRIPTION, errors[0].DESCRIPTION);
}

// Each case's name comes from the name field, such as MissingDataFolder.
INSTANTIATE_TEST_SUITE_P(Cases, DbkitStartFailure,
                         ::testing::Values(
                             // The server's own logs lie elsewhere: it starts, and the database is not there.
                             StartFailure{"MissingDataFolder", "--datadir=/nowhere", "'empresas'"},
                                           StartFailure{"MissingMessageFolder", "--language=/tarvelon/nada/spanish/",
                                                        "messagefile"}),
                         [](const auto& info) { return std::string(info.param.name); });
