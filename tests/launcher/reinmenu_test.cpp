/*
 * Drives the database repair-and-optimise routine through the GUI kit's show hook, which answers
 * its boxes and records what each one shows. A statement observer collects every SQL statement the
 * routine sends. The tests cover declining the question, the order of the REPAIR and OPTIMIZE
 * passes with the flush before each, recovering a damaged MyISAM index with its rows, an empty
 * data folder, the cancel question's end flag, and closing the program's DBF tables before the
 * work. SetUp installs the hook. TearDown removes the observer and restores the previous hook, so
 * each test leaves the kit as it found it.
 */
#include "launcher/reinmenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "fixture.h"
#include "launcher/helpers/utileria.h"
#include "launcher/menu.h"
#include "platform/dbkit/dbkit.h"
#include "platform/guikit/guikit.h"
#include "platform/guikit/testing.h"
#include "platform/os/os.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "platform/runtime/workarea.h"

namespace fs = std::filesystem;
using testing_drive::Drive;
using rt::W;

namespace {

// Only the pass or fail result is needed here, so the checker's report text is discarded.
bool myisamchkClean(const fs::path& myi)
{
    std::string output;
    return testing_drive::myisamchkClean(myi, output);
}

class Repair : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_drive::strictRunTime();
        // Wait boxes pass untouched, plain windows are closed at once, and the untitled dialog is
        // ignored. Every other box is recorded as its title followed by each TSay text, joined
        // with "|". The last TMeter seen is kept so tests can read its final total and position
        // after the routine returns.
        previous = gui::setShowHook([this](gui::Shown& s) {
            if (s.kind == gui::Shown::WaitBox) return;
            if (s.kind == gui::Shown::Window) {
                s.close();
                return;
            }
            if (s.kind == gui::Shown::Dialog && s.title.empty()) return;   // the backup window
            std::string seen = s.title;
            if (s.dialog)
                for (const auto& c : s.dialog->controls()) {
                    if (auto say = std::dynamic_pointer_cast<gui::TSay>(c)) seen += "|" + say->text();
                    if (auto m = std::dynamic_pointer_cast<gui::TMeter>(c)) meter = m;
                }
            boxes.push_back(seen);
            // The answer is read when the box appears, so a test must set yes before calling the
            // routine. DecliningChangesNothing sets it to false first.
            if (s.title == "Seleccione") s.press(yes ? "&Si" : "&No");
            else if (s.title == "Aviso") s.press("Aceptar");
        });
    }
    void TearDown() override
    {
        // The observer captures this fixture, so it must be removed before the fixture goes away;
        // otherwise a later statement would be pushed into a destroyed vector.
        db::setStatementObserver(nullptr);
        gui::setShowHook(previous);
    }
    void watch()
    {
        // Tests call this only after their setup calls, so statements holds just the routine's own
        // traffic.
        db::setStatementObserver([this](const std::string& sql) { statements.push_back(sql); });
    }

    Drive drive;
    // Both lists keep display or sending order; the tests compare positions in them.
    std::vector<std::string> boxes, statements;
    std::shared_ptr<gui::TMeter> meter;
    bool yes = true;
    gui::ShowHook previous;
};

// These are the entries the hook records for the opening question and the closing notice, in its
// title|text form.
const std::string kQuestion = W("Seleccione|¿ Desea reparar y optimizar la base de datos ?");
const std::string kDone = W("Aviso|Proceso concluído...");

}  // namespace

TEST_F(Repair, DecliningChangesNothing)
{
    CONECTAR();
    yes = false;
    watch();
    // With the answer No, no statement is sent and the question is the only box recorded.
    REINMENU();
    EXPECT_TRUE(statements.empty());
    EXPECT_EQ(boxes, std::vector<std::string>{kQuestion});
}

TEST_F(Repair, EachTableIsRepairedThenOptimisedEachAfterAFlush)
{
    MAIN();
    watch();
    REINMENU();
    std::vector<std::string> work;
    for (std::size_t i = 0; i < statements.size(); ++i) {
        const std::string& s = statements[i];
        // rfind with position 0 succeeds only at the start of the string, so this is a starts-with
        // test.
        if (s.rfind("REPAIR", 0) == 0 || s.rfind("OPTIMIZE", 0) == 0) {
            work.push_back(s);
            // The four statements before each REPAIR or OPTIMIZE must be BEGIN, FLUSH TABLES WITH
            // READ LOCK, one unchecked statement, then COMMIT. So the flush completes just before
            // the work. Requiring i >= 4 keeps i - 4 in range.
            ASSERT_GE(i, 4u);
            EXPECT_EQ(statements[i - 4], "BEGIN") << s;
            EXPECT_EQ(statements[i - 3], "FLUSH TABLES WITH READ LOCK") << s;
            EXPECT_EQ(statements[i - 1], "COMMIT") << s;
        }
    }
    // 14 is 7 tables times 2 passes, and all repairs come before all optimises.
    ASSERT_EQ(work.size(), 14u);
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(work[i].rfind("REPAIR TABLE `", 0), 0u) << work[i];
        EXPECT_EQ(work[i + 7].rfind("OPTIMIZE TABLE `", 0), 0u) << work[i + 7];
        // substr(13) drops "REPAIR TABLE " and substr(15) drops "OPTIMIZE TABLE ". For "REPAIR
        // TABLE `x`" and "OPTIMIZE TABLE `x`", both leave "`x`", so table k of each pass must
        // match.
        EXPECT_EQ(work[i].substr(13), work[i + 7].substr(15)) << "the same order in both passes";
    }
    ASSERT_TRUE(meter);
    // The meter advances one step per statement of work, so 14 steps end at position 14 and show
    // "100%".
    EXPECT_EQ(meter->total(), 14);
    EXPECT_EQ(meter->position(), 14);
    EXPECT_EQ(meter->text(), "100%");
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0], kQuestion);
    // Only the title prefix is checked, because the text after it comes from whatever TSay
    // controls the progress window holds.
    EXPECT_EQ(boxes[1].rfind("Reindexando archivos|", 0), 0u) << "the progress window";
    EXPECT_EQ(boxes[2], kDone);
}

TEST_F(Repair, ATableWithADamagedIndexIsHealthyAfterwardsWithItsRows)
{
    MAIN();
    auto server = MENU_OSERVER();
    // The inserts give NUMERO values "0001" to "0050", padded to four digits with '0'. The test
    // expects 51 rows afterwards, so one row is already present from MAIN.
    for (int i = 1; i <= 50; ++i)
        ASSERT_TRUE(server->SqlQuery("INSERT INTO empresas (NUMERO, NOMBRE) VALUES (" +
                                     db::quote(rt::padl(std::to_string(i), 4, '0')) + ", 'EMPRESA')"));
    UTILERIA_ACTUALIZAR_DB(server);
    const fs::path myi = drive.tarvelon() / "empresas" / "empresas.MYI";
    {
        // The index blocks after the header are overwritten.
        std::fstream f(myi, std::ios::in | std::ios::out | std::ios::binary);
        // Writing from offset 1024 leaves the first 1024 bytes, which the comment above calls the
        // header, untouched. The 2048 bytes after them are overwritten.
        f.seekp(1024);
        const std::string junk(2048, '\x5a');
        f.write(junk.data(), std::streamsize(junk.size()));
    }
    // This precondition matters: if the write had not damaged the index, the clean check after the
    // routine would prove nothing.
    ASSERT_FALSE(myisamchkClean(myi)) << "the index is damaged";
    REINMENU();
    EXPECT_TRUE(myisamchkClean(myi));
    auto q = server->Query("SELECT * FROM empresas");
    EXPECT_EQ(q->LastRec(), 51) << "every row is kept";
    q->End();
    // The row count is read both through the server and from the index file itself, so a repair
    // that dropped or lost count of rows fails one of the two checks.
    EXPECT_EQ(testing_drive::myisamRecords(myi), 51) << "and counted in the index file's header";
}

TEST_F(Repair, AnEmptyDatabaseFolderEndsAtOnceWithItsMessage)
{
    CONECTAR();
    watch();
    REINMENU();
    for (const auto& s : statements) {
        EXPECT_NE(s.rfind("REPAIR", 0), 0u) << s;
        EXPECT_NE(s.rfind("OPTIMIZE", 0), 0u) << s;
    }
    ASSERT_TRUE(meter);
    // With no tables, the progress window still comes up, but its meter total is 0 and the notice
    // follows at once.
    EXPECT_EQ(meter->total(), 0);
    EXPECT_EQ(boxes.back(), kDone);
}

TEST_F(Repair, TheCancelQuestionSetsTheEndFlagOnYes)
{
    // LEND starts false. The first answer, No, must leave it false, and the second, Yes, must set
    // it to true.
    rt::setPublic("LEND", false);
    for (bool answer : {false, true}) {
        yes = answer;
        // This hook replaces the fixture's for the cancel question only. It records title and
        // text, presses the caption for the chosen answer, and is swapped back so TearDown still
        // restores the original.
        auto h = gui::setShowHook([&](gui::Shown& s) {
            boxes.push_back(s.title + "|" + s.text);
            s.press(answer ? "S\xED" : "No");
        });
        CANCPRON();
        gui::setShowHook(h);
        EXPECT_EQ(rt::findVar("LEND")->logical(), answer);
    }
    // Both runs show the same question, so only the last record is checked.
    EXPECT_EQ(boxes.back(), W("SELECCIONE|¿ Desea cancelar el proceso ?"));
}

// The program's DBF tables are closed by the time the first statement runs,
// with the progress window up: no work area holds one, and no descriptor of
// the process is open on its file (as the kernel lists them).
TEST_F(Repair, TheProgramsDbfTablesAreClosedBeforeTheWork)
{
    MAIN();
    const fs::path table = drive.tarvelon() / "USUARIOS.DBF";
    // One DBF is opened twice under two aliases, so before the routine two work areas and two
    // descriptors point at it.
    ASSERT_TRUE(rt::dbCreate("\\TARVELON\\USUARIOS.DBF", {{"CLVUSU", 'C', 5, 0}}));
    ASSERT_TRUE(rt::dbUseArea(true, "\\TARVELON\\USUARIOS.DBF", "MNCATAUSUA", true));
    ASSERT_TRUE(rt::dbUseArea(true, "\\TARVELON\\USUARIOS.DBF", "OTRA", true));
    // Reports how many of the two aliases still hold a work area, how many of this process's
    // descriptors link to the table's canonical path, and whether the progress window is showing.
    const auto held = [&table] {
        int areas = (rt::dbAreaOf("MNCATAUSUA") != 0) + (rt::dbAreaOf("OTRA") != 0), files = 0;
        for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            // The error_code form of read_symlink returns an empty path when a descriptor cannot
            // be read or has closed meanwhile. Such an entry compares unequal and counts as no
            // match instead of throwing.
            files += fs::read_symlink(fd.path(), ec) == fs::canonical(table);
        }
        const auto titles = gui::shownTitles();
        const bool window = std::find(titles.begin(), titles.end(), "Reindexando archivos") != titles.end();
        return std::to_string(areas) + " areas, " + std::to_string(files) + " files" + (window ? ", the window up" : "");
    };
    std::vector<std::string> steps{"before: " + held()};
    db::setStatementObserver([&](const std::string& sql) {
        // Only the first REPAIR takes a snapshot, since steps holds one entry until then.
        if (sql.rfind("REPAIR", 0) == 0 && steps.size() == 1) steps.push_back("first repair: " + held());
    });
    REINMENU();
    steps.push_back("end: " + held());
    EXPECT_EQ(steps, (std::vector<std::string>{"before: 2 areas, 2 files", "first repair: 0 areas, 0 files, the window up",
                                               "end: 0 areas, 0 files"}));
    // After the routine, work area 1 is the selected one.
    EXPECT_EQ(rt::dbSelect(), 1);
    EXPECT_EQ(boxes.back(), kDone);
}
