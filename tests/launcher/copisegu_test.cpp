/*
 * Tests the launcher's close-time backup against a test drive, by checking what it shows and
 * comparing the weekday folder with the database folder file by file. The Backup fixture installs
 * a GUI show hook. The hook records the untitled backup dialog's texts, size and progress wheel,
 * turns every other box into a "title|text|..." string and dismisses it, and hands the desktop
 * window to onDesktop so a test can change the drive before the close. CutBackup instead runs the
 * backup in a separate process, kills it at random moments, and checks that the weekday folder
 * still holds one consistent backup. TearDown undoes the copy fault, clock offset and hook, so no
 * test leaks state into the next.
 */
#include "launcher/copisegu.h"
#include "launcher/errores.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "copy_fault.h"
#include "fixture.h"
#include "peer.h"
#include "launcher/helpers/metrcirc.h"
#include "launcher/helpers/utileria.h"
#include "launcher/menu.h"
#include "platform/dbkit/dbkit.h"
#include "platform/guikit/guikit.h"
#include "platform/guikit/testing.h"
#include "platform/os/os.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/error.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"

namespace fs = std::filesystem;
using testing_drive::Drive;
using rt::W;

namespace {

// What the backup window showed.
struct BackupWindow {
    // The hook overwrites these fields at each showing, so they describe the last backup window,
    // while shown counts them all.
    int shown = 0;
    std::vector<std::string> says;
    // Held by shared_ptr, so a test can still read nMax and GetPos after MAIN has returned.
    std::shared_ptr<TProgressWheel> wheel;
    int width = 0, height = 0;
};

using testing_drive::myisamchkClean;

class Backup : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_drive::strictRunTime();
        // The clock fixes the weekday, which selects the MIERCOLES folder and the "Miércoles" text
        // that the first test expects.
        ASSERT_TRUE(rt::setClock("16/12/2026 10:00:00"));   // a Wednesday
        // The replaced hook is kept so TearDown can restore it.
        previous = gui::setShowHook([this](gui::Shown& s) {
            // Wait boxes are neither counted nor recorded.
            if (s.kind == gui::Shown::WaitBox) return;
            // Without onDesktop the desktop window closes at once, so MAIN goes straight on to its
            // close and backup.
            if (s.kind == gui::Shown::Window) {
                if (onDesktop) onDesktop(s);
                else s.close();
                return;
            }
            // An untitled dialog is taken as the backup window; counting it lets tests check that
            // it appeared once or not at all.
            if (s.kind == gui::Shown::Dialog && s.title.empty()) {
                ++window.shown;
                window.width = s.width;
                window.height = s.height;
                // Cleared so that a second showing replaces the texts instead of appending to
                // them.
                window.says.clear();
                for (const auto& c : s.dialog->controls()) {
                    if (auto say = std::dynamic_pointer_cast<gui::TSay>(c)) window.says.push_back(say->text());
                    if (auto w = std::dynamic_pointer_cast<TProgressWheel>(c)) window.wheel = w;
                }
                return;
            }
            // Each TSay text is appended as well, so a message shown inside a dialog control is
            // still found with find.
            boxes.push_back(s.title + "|" + s.text);
            if (s.dialog)
                for (const auto& c : s.dialog->controls())
                    if (auto say = std::dynamic_pointer_cast<gui::TSay>(c)) boxes.back() += "|" + say->text();
            // Message boxes are answered with "Aceptar"; anything else is closed if it offers
            // close.
            if (s.kind == gui::Shown::MessageBox) s.press("Aceptar");
            else if (s.close) s.close();
        });
    }
    void TearDown() override
    {
        // -1 turns the copy fault off; resetting it here covers a test that failed before its own
        // reset.
        os::setCopyFault(-1);
        rt::setClockOffset(0);
        gui::setShowHook(previous);
    }
    // The weekday copies live under COPIA_DE_SEGURIDAD inside this folder, one subfolder per day
    // name.
    fs::path database() const { return drive.tarvelon() / "empresas"; }
    fs::path wednesday() const { return database() / "COPIA_DE_SEGURIDAD" / "MIERCOLES"; }
    // The table files of a folder, by name.
    static std::vector<std::string> tableFiles(const fs::path& dir)
    {
        std::vector<std::string> out;
        // A missing folder gives an empty list, so callers can compare without checking that it
        // exists.
        if (!fs::exists(dir)) return out;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_regular_file()) out.push_back(e.path().filename());
        // Sorted, so two folders compare equal whatever order the directory listing returns.
        std::sort(out.begin(), out.end());
        return out;
    }
    long rows(const std::string& table)
    {
        auto q = MENU_OSERVER()->Query("SELECT * FROM " + table);
        const long n = q->LastRec();
        q->End();
        return n;
    }

    Drive drive;
    BackupWindow window;
    std::vector<std::string> boxes;
    // Runs while the desktop window is open, after connecting and before the close; it must close
    // the window itself.
    std::function<void(gui::Shown&)> onDesktop;
    gui::ShowHook previous;
};

}  // namespace

TEST_F(Backup, ClosingOnAWednesdayCopiesEveryTableIntoItsFolderAndShowsTheDay)
{
    // MAIN opens the launcher, and closing it runs the backup.
    MAIN();
    ASSERT_EQ(window.shown, 1);
    EXPECT_EQ(window.width, 700);
    EXPECT_EQ(window.height, 260);
    EXPECT_EQ(window.says, (std::vector<std::string>{"PROCESO   :", "Realizando copia de ", "seguridad", "FECHA     :",
                                                     W("Miércoles"), "16/12/2026"}));
    ASSERT_TRUE(window.wheel);
    // One wheel step per table: seven tables give a maximum of 7, and a position of 7 means every
    // table was copied.
    EXPECT_EQ(window.wheel->nMax, 7);
    EXPECT_EQ(window.wheel->GetPos(), 7);

    const std::vector<std::string> source = tableFiles(database());
    // Three files for each of the seven tables give 21.
    ASSERT_EQ(source.size(), 21u);
    EXPECT_EQ(tableFiles(wednesday()), source) << "three files of each of the seven tables, under their own names";
    for (const auto& f : source) {
        EXPECT_EQ(drive.read(wednesday() / f), drive.read(database() / f)) << f;
        // Only the .MYI index files are checked with myisamchk.
        if (f.size() > 4 && f.substr(f.size() - 4) == ".MYI") {
            std::string out;
            EXPECT_TRUE(myisamchkClean(wednesday() / f, out)) << f << "\n" << out;
        }
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    // A second close the same day overwrites the same copies.
    ASSERT_TRUE(MENU_OSERVER()->SqlQuery("INSERT INTO empresas (NUMERO, NOMBRE) VALUES ('0001', 'OTRA')"));
    MAIN();
    EXPECT_EQ(tableFiles(wednesday()), source);
    EXPECT_EQ(drive.read(wednesday() / "empresas.MYD"), drive.read(database() / "empresas.MYD"));
    // No plain file and exactly one entry, MIERCOLES: the second close reused that folder and left
    // nothing beside it.
    EXPECT_EQ(tableFiles(database() / "COPIA_DE_SEGURIDAD"), std::vector<std::string>{});
    EXPECT_EQ(std::distance(fs::directory_iterator(database() / "COPIA_DE_SEGURIDAD"), fs::directory_iterator()), 1);
}

TEST_F(Backup, AWeekdayCopyRestoredIntoAnEmptyDatabaseFolderStartsWithTheSameCompanies)
{
    MAIN();
    ASSERT_TRUE(MENU_OSERVER()->SqlQuery("INSERT INTO empresas (NUMERO, NOMBRE) VALUES ('0007', 'SIETE')"));
    MAIN();   // closes with the backup of both companies
    UTILERIA_ACTUALIZAR_DB(MENU_OSERVER());
    // The database folder is emptied and refilled with the copy's files alone, so the next MAIN
    // sees only what the backup held.
    for (const auto& f : tableFiles(database())) fs::remove(database() / f);
    for (const auto& f : tableFiles(wednesday())) fs::copy_file(wednesday() / f, database() / f);
    std::vector<std::string> companies;
    onDesktop = [&](gui::Shown& s) {
        auto q = MENU_OSERVER()->Query("SELECT NUMERO FROM empresas ORDER BY NUMERO");
        for (long r = 1; r <= q->LastRec(); ++r) {
            q->GetRow(r);
            companies.push_back(q->FieldGet("NUMERO").text());
        }
        q->End();
        s.close();
    };
    MAIN();
    // 0000 is the drive's own company and 0007 the one inserted before the backup.
    EXPECT_EQ(companies, (std::vector<std::string>{"0000", "0007"}));
}

TEST_F(Backup, AnEmptyDatabaseFolderShowsZeroAndCopiesNothing)
{
    // Without MAIN no tables exist yet, so the wheel's maximum and position stay 0 and COPISEGU
    // still returns true.
    CONECTAR();
    ASSERT_TRUE(MENU_OSERVER());
    EXPECT_TRUE(COPISEGU());
    ASSERT_EQ(window.shown, 1);
    ASSERT_TRUE(window.wheel);
    EXPECT_EQ(window.wheel->nMax, 0);
    EXPECT_EQ(window.wheel->GetPos(), 0);
    EXPECT_TRUE(tableFiles(wednesday()).empty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Backup, AMissingDatabaseFolderAtCloseGivesOneMessageAndNoCopy)
{
    // The folder is removed while the desktop window is open, after the connection, so the close
    // finds it gone.
    onDesktop = [&](gui::Shown& s) {
        UTILERIA_ACTUALIZAR_DB(MENU_OSERVER());
        fs::remove_all(database());
        s.close();
    };
    MAIN();
    // Exactly one message, and no backup window was shown.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("El directorio \\TARVELON\\EMPRESAS no existe."), std::string::npos) << boxes[0];
    EXPECT_EQ(window.shown, 0);
    EXPECT_FALSE(fs::exists(database()));
}

TEST_F(Backup, ATableThatLostItsIndexFileLeavesNoStaleCopyAndAFailedCopyKeepsTheOldOne)
{
    MAIN();
    const std::string before = drive.read(wednesday() / "empresas.MYD");
    ASSERT_TRUE(fs::exists(wednesday() / "empresas.MYI"));

    // The index file is gone from the database: its old copy goes too.
    onDesktop = [&](gui::Shown& s) {
        UTILERIA_ACTUALIZAR_DB(MENU_OSERVER());
        // Only the index file is removed; its copy must vanish while the other two files stay.
        fs::remove(database() / "empresas.MYI");
        s.close();
    };
    MAIN();
    EXPECT_FALSE(fs::exists(wednesday() / "empresas.MYI"));
    EXPECT_TRUE(fs::exists(wednesday() / "empresas.MYD"));
    EXPECT_TRUE(fs::exists(wednesday() / "empresas.frm"));

    // A copy that fails half-way (the disk fills up) is an error; the old copy stays whole.
    const std::string oldFrm = drive.read(wednesday() / "administrador.frm");
    std::vector<rt::ErrorObject> errors;
    // The error is recorded and BlockExit is thrown to leave COPISEGU instead of exiting; the
    // catch below absorbs it.
    rt::setErrorAction([&](rt::ErrorObject& e) -> rt::Value {
        errors.push_back(e);
        throw rt::BlockExit{e};
    });
    CONECTAR();
    // The fault is on for this one call only and is turned off before the assertions read any
    // files.
    os::setCopyFault(100);
    try {
        COPISEGU();
    } catch (const rt::BlockExit&) {
    }
    os::setCopyFault(-1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].GENCODE, rt::EG_CREATE);
    EXPECT_EQ(errors[0].OSCODE, 112) << "the cause: the disk is full";
    // rfind from position 0 returning 0 is a prefix test.
    EXPECT_EQ(ERRORMESSAGE(errors[0]).rfind("(DOS Error 112) BASE/", 0), 0u) << "as the report says it";
    EXPECT_EQ(drive.read(wednesday() / "administrador.frm"), oldFrm) << "the previous copy is intact";
    EXPECT_EQ(drive.read(wednesday() / "empresas.MYD"), before);
    // Files starting with '.' would be leftovers, so none may remain.
    for (const auto& f : tableFiles(wednesday())) EXPECT_NE(f[0], '.') << "no temporary file is left: " << f;
}

namespace {

// A backup cut at any moment: the weekday folder holds each table's three
// files from one and the same backup, and all tables from the same one.
struct CutBackup : ::testing::Test {
    Drive drive;
    fs::path wednesday() const { return drive.tarvelon() / "empresas" / "COPIA_DE_SEGURIDAD" / "MIERCOLES"; }
    std::vector<std::string> peer(const std::vector<std::string>& statements)
    {
        return testing_drive::peerSql(drive.root, statements);
    }
    // Runs the close's backup in a program of its own, cut with kill -9
    // `after` seconds after it began (never, when negative); its seconds.
    double backup(double after)
    {
        // The runner prints "listo" once connected, so timing starts at the backup itself.
        testing_peer::Peer runner((testing_drive::buildDir() / "tests/launcher/backup_runner").string(),
                                  {drive.root.string()});
        EXPECT_EQ(runner.line(), "listo");
        const auto start = std::chrono::steady_clock::now();
        if (after >= 0) {
            // Seconds become microseconds: for example, 0.25 becomes 250000.
            std::this_thread::sleep_for(std::chrono::microseconds(long(after * 1e6)));
            runner.kill(SIGKILL);
            // Reaps the killed process; its exit status is not checked.
            runner.finish();
        } else {
            EXPECT_EQ(runner.line(), "hecho");
            EXPECT_EQ(runner.finish(), 0);
        }
        // The caller uses this duration as the range for its random cut moments.
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

}  // namespace

TEST_F(CutBackup, KilledAtAnyMomentTheWeekdayFolderHoldsOneWholeBackup)
{
    setenv("TARVELON_CLOCK", "16/12/2026 10:00:00", 1);   // a Wednesday
    // A table of 134 MB (131072 rows of 1021 bytes) and a small one.
    std::vector<std::string> make = {"CREATE TABLE grande (a char(255), b char(255), c char(255), d char(255))",
                                     "INSERT INTO grande VALUES (REPEAT('a', 255), 'b', 'c', 'd')",
                                     "CREATE TABLE marca (n int)", "INSERT INTO marca VALUES (1)"};
    // Seventeen doublings of one row give 2^17 = 131072 rows, and 131072 rows of 1021 bytes come
    // to about 134 MB.
    for (int i = 0; i < 17; ++i) make.push_back("INSERT INTO grande SELECT * FROM grande");
    ASSERT_EQ(peer(make), std::vector<std::string>{});
    // An uncut run records state 1 and measures how long a whole backup takes.
    const double whole = backup(-1);   // the first backup: 131072 rows and one mark
    // The second state: more rows and a second mark.
    ASSERT_EQ(peer({"INSERT INTO grande SELECT * FROM grande LIMIT 1000", "INSERT INTO marca VALUES (2)"}),
              std::vector<std::string>{});
    // 131072 + 1000 = 132072 rows of grande come with 2 rows of marca; any other pairing means
    // tables from different backups.
    const std::map<long, long> states = {{131072, 1}, {132072, 2}};   // rows of grande -> rows of marca

    // A fixed seed makes the cut moments the same on every run.
    std::mt19937 random(20261216);
    // Reaching 1.2 times the whole duration lets some cuts fall after the backup has finished.
    std::uniform_real_distribution<double> moment(0, whole * 1.2);
    std::set<long> seen;
    for (int cut = 0; cut < 20; ++cut) {
        const double at = moment(random);
        SCOPED_TRACE("cut at " + std::to_string(at) + " s of " + std::to_string(whole));
        backup(at);
        // The row count is read from the copied index file itself.
        const long big = testing_drive::myisamRecords(wednesday() / "grande.MYI");
        const long mark = testing_drive::myisamRecords(wednesday() / "marca.MYI");
        ASSERT_TRUE(states.count(big)) << big;
        EXPECT_EQ(mark, states.at(big)) << "both tables from one backup";
        seen.insert(big);
        for (const char* t : {"grande.MYI", "marca.MYI"}) {
            std::string report;
            EXPECT_TRUE(testing_drive::myisamchkClean(wednesday() / t, report)) << t << report;
        }
        // Restored into the database folder of another drive, the copy gives its rows.
        char tmpl[] = "/tmp/tarvelon-restored-XXXXXX";
        // mkdtemp replaces the XXXXXX in tmpl with a unique name and creates that directory.
        const fs::path restored = ::mkdtemp(tmpl);
        fs::create_directories(restored / "TARVELON" / "empresas");
        for (const auto& e : fs::directory_iterator(wednesday()))
            fs::copy_file(e.path(), restored / "TARVELON" / "empresas" / e.path().filename());
        // The counts served by the restored copy must match what its index files report.
        EXPECT_EQ(testing_drive::peerSql(restored, {"SELECT COUNT(*) FROM grande", "SELECT COUNT(*) FROM marca"}),
                  (std::vector<std::string>{std::to_string(big), std::to_string(mark)}));
        fs::remove_all(restored);
    }
    // After the cuts, a whole run leaves nothing beside the weekday folders.
    backup(-1);
    // The uncut run leaves the newest state, 132072 rows.
    EXPECT_EQ(testing_drive::myisamRecords(wednesday() / "grande.MYI"), 132072);
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(wednesday().parent_path())) beside.push_back(e.path().filename());
    // Only MIERCOLES may remain: the cut runs left no temporary files or folders beside it.
    EXPECT_EQ(beside, std::vector<std::string>{"MIERCOLES"});
    // Which states the cuts hit depends on timing, so the count is printed, not asserted.
    std::cout << "cut backups: " << seen.size() << " of the two states seen" << std::endl;
    // Unset so that later tests in the same process do not inherit the forced day.
    unsetenv("TARVELON_CLOCK");
}
