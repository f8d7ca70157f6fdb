/*
 * Drives MAIN, the launcher's start-up, end to end on a test drive and checks what it shows and
 * what it sends to the database. The Launcher fixture's show hook sorts everything shown: wait
 * boxes go into waits, the untitled dialog shown while the main window closes into backups, the
 * main window into a Desktop snapshot, and any other box into boxes as title, text and TSay lines.
 * A statement observer collects every SQL statement. Tests act on the desktop through onDesktop;
 * without it the window is closed at once. TearDown removes the observer and restores the previous
 * hook.
 */
#include "launcher/menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "fixture.h"
#include "launcher/helpers/utileria.h"
#include "platform/dbkit/dbkit.h"
#include "platform/guikit/testing.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"

namespace fs = std::filesystem;
using testing_drive::Drive;

namespace {

// What the main window showed when it came up.
struct Desktop {
    // Filled only when the main window comes up, so shown stays false when MAIN ends before that.
    bool shown = false;
    std::string caption;
    std::vector<std::string> bar, sistemas, procesos, capturas, icons;
    std::string status;
    std::string folder;   // the current folder when the desktop came up
};

class Launcher : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_drive::strictRunTime();
        db::setStatementObserver([this](const std::string& sql) { statements.push_back(sql); });
        previous = gui::setShowHook([this](gui::Shown& s) {
            if (s.kind == gui::Shown::WaitBox) {
                waits.push_back(s.text);
            } else if (s.kind == gui::Shown::Dialog && s.title.empty()) {
                ++backups;   // the backup window, shown while the window closes
            } else if (s.kind == gui::Shown::Window) {
                desktop.shown = true;
                desktop.folder = os::currentFolder();
                desktop.caption = s.window->caption();
                // An empty path reads the top menu bar; a caption path reads the items of that
                // menu.
                desktop.bar = gui::menuCaptions(*s.window, {});
                desktop.capturas = gui::menuCaptions(*s.window, {"&Capturas"});
                desktop.sistemas = gui::menuCaptions(*s.window, {"Sis&temas"});
                desktop.procesos = gui::menuCaptions(*s.window, {"&Procesos"});
                // OIGROUP1 is the public icon group, whose captions are read by 1-based index.
                if (auto g = rt::findVar("OIGROUP1")->as<gui::TIconGroup>())
                    for (int i = 1; i <= g->count(); ++i) desktop.icons.push_back(g->caption(i));
                // Without onDesktop the window is closed straight away, so MAIN returns right
                // after start-up.
                if (onDesktop) onDesktop(s);
                else s.close();
            } else {
                boxes.push_back(s.title + "|" + s.text);
                if (s.dialog)
                    for (const auto& c : s.dialog->controls())
                        if (auto say = std::dynamic_pointer_cast<gui::TSay>(c)) boxes.back() += "|" + say->text();
                // Other boxes are closed when they can be, so MAIN carries on past them.
                if (s.close) s.close();
            }
        });
    }
    void TearDown() override
    {
        db::setStatementObserver(nullptr);
        gui::setShowHook(previous);
    }
    // The recorder's line is complete once it ends with a line feed.
    bool waitFor(const fs::path& p)
    {
        // A half-written line has no final line feed yet, so the file counts as complete only once
        // it ends in '\n'.
        auto done = [&] {
            const std::string text = fs::exists(p) ? drive.read(p) : std::string();
            return !text.empty() && text.back() == '\n';
        };
        // Polls up to 500 times at 10 ms each, about five seconds, then reports the result of one
        // last check.
        for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    }
    long count(const std::string& sql)
    {
        // Counts rows through the launcher's own server connection and closes the query before
        // returning.
        auto q = MENU_OSERVER()->Query(sql);
        long n = q->LastRec();
        q->End();
        return n;
    }

    Drive drive;
    Desktop desktop;
    std::function<void(gui::Shown&)> onDesktop;
    std::vector<std::string> statements, waits, boxes;
    int backups = 0;
    gui::ShowHook previous;
};

// Captions in the order both the Sistemas menu and the icons list them; the accented caption goes
// through rt::W to match the menus' text form.
const std::vector<std::string> kPrograms = {"Contabilidad 7.32", "Descargas XML Analitica", rt::W("Nómina 6.32.5"),
                                            "Ventas 7.32"};

}  // namespace

TEST_F(Launcher, ShowsTheDesktopOfTheInstalledPrograms)
{
    // With ACTIACTU.NOM present, the nómina item offers Activar, while the other three offer
    // Desactivar.
    std::ofstream(drive.tarvelon() / "ACTIACTU.NOM") << " \x1a";
    MAIN();
    ASSERT_TRUE(desktop.shown);
    EXPECT_EQ(desktop.caption, "LAUNCHER Tarvelon");
    EXPECT_EQ(desktop.bar, (std::vector<std::string>{"&Capturas", "Sis&temas", "&Procesos", "&Salir"}));
    EXPECT_EQ(desktop.capturas, (std::vector<std::string>{"&Empresas", "&Administrador"}));
    EXPECT_EQ(desktop.sistemas, kPrograms);
    EXPECT_EQ(desktop.icons, kPrograms);
    EXPECT_EQ(desktop.procesos,
              (std::vector<std::string>{
                  "&Optimizar y reparar la base de datos",
                  rt::W("Desactivar actualizaciones automáticas del sistema de contabilidad"),
                  rt::W("Activar actualizaciones automáticas del sistema de nómina"),
                  rt::W("D&esactivar actualizaciones automáticas del sistema de ventas"),
                  rt::W("D&esactivar actualizaciones automáticas del sistema para descargas XML Analitica")}));
    EXPECT_EQ(waits.front(), "Conectando servidor SQL ");
    // The demonstration company: the statement as it always was, and the row it left.
    EXPECT_NE(std::find(statements.begin(), statements.end(),
                        "INSERT INTO empresas (NUMERO, NOMBRE, CTASCTRL, ESTRUCTURA) VALUES ('0000', 'EMPRESA DEMO', "
                        "'5150', '4444')"),
              statements.end());
    // The demo company's row: NOMBRE comes back padded to 200 characters, and the other text
    // fields are trimmed before comparing.
    auto q = MENU_OSERVER()->Query("SELECT * FROM empresas");
    ASSERT_EQ(q->LastRec(), 1);
    EXPECT_EQ(q->FieldGet("NUMERO").text(), "0000");
    EXPECT_EQ(q->FieldGet("NOMBRE").text(), rt::padr("EMPRESA DEMO", 200));
    EXPECT_EQ(rt::alltrim(q->FieldGet("CTASCTRL").text()), "5150");
    EXPECT_EQ(rt::alltrim(q->FieldGet("ESTRUCTURA").text()), "4444");
    q->End();
    // The desktop comes up with TARVELON as the current folder.
    EXPECT_EQ(desktop.folder, (drive.root / "TARVELON").string());
    EXPECT_EQ(backups, 1) << "the close box ran the backup";
}

TEST_F(Launcher, ProgramsStartFromTheMenuAndTheIconsWithoutWaiting)
{
    drive.program("QUIRNEL.EXE");
    drive.program("FESTORI.EXE");
    onDesktop = [&](gui::Shown& s) {
        // The programs write their name and a line feed to RAN.TXT; the file is removed between
        // runs, so the second check sees only the icon's program.
        ASSERT_TRUE(gui::chooseMenu(*s.window, {"Sis&temas", "Ventas 7.32"}));
        ASSERT_TRUE(waitFor(drive.tarvelon() / "RAN.TXT"));
        EXPECT_NE(drive.read(drive.tarvelon() / "RAN.TXT").find("QUIRNEL.EXE\n"), std::string::npos);
        fs::remove(drive.tarvelon() / "RAN.TXT");
        rt::findVar("OIGROUP1")->as<gui::TIconGroup>()->Run(3);
        ASSERT_TRUE(waitFor(drive.tarvelon() / "RAN.TXT"));
        EXPECT_NE(drive.read(drive.tarvelon() / "RAN.TXT").find("FESTORI.EXE\n"), std::string::npos)
            << "no argument is passed";
        // A program that is not there: nothing visible happens.
        ASSERT_TRUE(gui::chooseMenu(*s.window, {"Sis&temas", "Contabilidad 7.32"}));
        // Contabilidad's program was never placed on the drive, so neither way of starting it
        // shows anything, and the window stays.
        rt::findVar("OIGROUP1")->as<gui::TIconGroup>()->Run(1);
        EXPECT_TRUE(s.window->exists());
        ASSERT_TRUE(gui::chooseMenu(*s.window, {"&Salir"}));
    };
    MAIN();
    // No box of any kind was shown during the whole run.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(backups, 1) << "leaving ran the backup once";
}

TEST_F(Launcher, EmptySisFolderGivesAnEmptyDesktop)
{
    // With no descriptors in Sis, the bar keeps its four entries, but Sistemas and the icon group
    // are empty.
    for (const auto& e : fs::directory_iterator(drive.tarvelon() / "Sis")) fs::remove(e.path());
    MAIN();
    ASSERT_TRUE(desktop.shown);
    EXPECT_TRUE(desktop.sistemas.empty());
    EXPECT_TRUE(desktop.icons.empty());
    EXPECT_EQ(desktop.bar.size(), 4u);
}

TEST_F(Launcher, ADescriptorLackingATextTakesThePreviousOne)
{
    for (const auto& e : fs::directory_iterator(drive.tarvelon() / "Sis")) fs::remove(e.path());
    // Descriptors give caption, icon and command. A has no caption and is skipped; C has no
    // command and takes B's, so choosing Dos starts QUIRNEL; lower-case d.sis7 is still read.
    drive.descriptor("A.SIS7", "", "", "\\Tarvelon\\X.EXE");              // no caption: skipped
    drive.descriptor("B.SIS7", "Uno", "\\Tarvelon\\Ico\\U.ICO", "\\Tarvelon\\QUIRNEL.EXE");
    drive.descriptor("C.SIS7", "Dos", "", "");                          // command of "Uno"
    drive.descriptor("d.sis7", "Tres", "", "\\Tarvelon\\FESTORI.EXE");
    drive.program("QUIRNEL.EXE");
    onDesktop = [&](gui::Shown& s) {
        ASSERT_TRUE(gui::chooseMenu(*s.window, {"Sis&temas", "Dos"}));
        ASSERT_TRUE(waitFor(drive.tarvelon() / "RAN.TXT"));
        s.close();
    };
    MAIN();
    EXPECT_EQ(desktop.sistemas, (std::vector<std::string>{"Uno", "Dos", "Tres"}));
    EXPECT_EQ(desktop.icons, desktop.sistemas);
}

TEST_F(Launcher, ConnectionFailureEndsWithoutAMainWindow)
{
    // Without the empresas folder the connection fails: one Aviso dialog, exit code 1, and no
    // desktop.
    fs::remove_all(drive.tarvelon() / "empresas");
    int code = -1;
    try {
        MAIN();
    } catch (const rt::QuitCalled& q) {
        code = q.code;
    }
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(desktop.shown);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Aviso||Imposible conectarme a la base de datos empresas.|Alerta");
}

TEST_F(Launcher, StrayTableFilesInTheRootAreRepairedThenOptimised)
{
    // VIEJA.MYD sits in TARVELON itself and OTRA.MYD inside empresas; only the file in TARVELON is
    // repaired and optimised.
    std::ofstream(drive.tarvelon() / "VIEJA.MYD") << "";
    std::ofstream(drive.tarvelon() / "empresas/OTRA.MYD") << "";
    MAIN();
    std::vector<std::string> repairs;
    for (std::size_t i = 0; i < statements.size(); ++i)
        if (statements[i].find("VIEJA") != std::string::npos) {
            repairs.push_back(statements[i]);
            // Each VIEJA statement is followed, two statements later, by a FLUSH TABLES WITH READ
            // LOCK.
            EXPECT_EQ(statements[i + 2], "FLUSH TABLES WITH READ LOCK");
        }
    EXPECT_EQ(repairs, (std::vector<std::string>{"REPAIR TABLE `VIEJA`", "OPTIMIZE TABLE `VIEJA`"}));
    for (const auto& s : statements) EXPECT_EQ(s.find("OTRA"), std::string::npos) << s;
    EXPECT_NE(std::find(waits.begin(), waits.end(), "Optimizando tabla VIEJA"), waits.end());
    EXPECT_NE(std::find(waits.begin(), waits.end(), "Reparando tabla VIEJA"), waits.end());
}

TEST_F(Launcher, SecondStartChangesNoStructureAndKeepsTheCompanies)
{
    // The first start creates the structure and the demo company. Replacing that company with 0001
    // then shows that the second start creates, alters and inserts nothing, even though 0000 is
    // gone.
    MAIN();
    ASSERT_TRUE(MENU_OSERVER()->SqlQuery("DELETE FROM empresas"));
    ASSERT_TRUE(MENU_OSERVER()->SqlQuery("INSERT INTO empresas (NUMERO, NOMBRE) VALUES ('0001', 'OTRA')"));
    statements.clear();
    MAIN();
    for (const auto& s : statements) {
        // rfind(prefix, 0) returns 0 only when the statement starts with that prefix.
        EXPECT_NE(s.rfind("CREATE", 0), 0u) << s;
        EXPECT_NE(s.rfind("ALTER", 0), 0u) << s;
        EXPECT_NE(s.rfind("INSERT", 0), 0u) << s;
    }
    EXPECT_EQ(count("SELECT * FROM empresas"), 1);
    EXPECT_EQ(count("SELECT * FROM empresas WHERE NUMERO = '0000'"), 0);
}
