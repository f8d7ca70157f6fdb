/*
 * Tests the companies list that CAPTEMPR opens, with the test driving the desktop. Each test
 * plants rows in the empresas table through the Companies fixture, registers callbacks in answers
 * for the screens it expects, then opens the list and checks what the callbacks recorded. A
 * callback runs while its screen is shown, copies what it sees into captured locals, and ends by
 * pressing a button or key that closes the screen. The checks on those locals run only after the
 * call that opened the screen returns. shown() counts how often a screen appeared, and seen is
 * cleared before a later opening whose counts are checked.
 */
#include "admin/captempr.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "companies.h"
#include "platform/guikit/testing.h"
#include "layout.h"

using namespace admintest;
using rt::W;

// An empty subclass, so these tests run under their own name with the Companies fixture's setup
// and helpers.
class CompaniesList : public Companies {};

TEST_F(CompaniesList, ShowsTheCompaniesInNumberOrderWithItsButtonsAndLeavesThePictureFolderCurrent)
{
    onTheDesktop([&](gui::Shown& desktop) {
        emptyCompanies();
        // Planted out of number order, so the 0001, 0002, 0003 order expected below can only come
        // from the screen's own ordering.
        plantCompany("0003", "TERCERA");
        plantCompany("0001", W("PRIMERA Y CÍA"));
        plantCompany("0002", "SEGUNDA");
        std::vector<std::string> lines, headers, captions;
        std::string name;
        // The list's callback reads everything while the screen is up and presses &Salir last, so
        // openCompanies returns with the locals filled.
        answers[kCompanies] = [&](gui::Shown& s) {
            EXPECT_EQ(s.width, 890);
            EXPECT_EQ(s.height, 550);
            auto list = listOf(s);
            ASSERT_TRUE(list);
            lines = listed(list);
            headers = list->headers();
            // Row 1, column 2 is the first company's name as the cell holds it, padded to the
            // column's width, which is why its size is checked rather than its text.
            name = list->cellText(1, 2);
            // Captions in control order; the sixth, empty one is the picture button that the video
            // test reaches as buttons[5].
            for (const auto& b : controlsOf<gui::TRBtn>(s)) captions.push_back(b->caption());
            s.press("&Salir");
        };
        openCompanies(desktop);
        EXPECT_EQ(shown(kLogin), 0) << "no administrator: no login";
        EXPECT_EQ(shown(kCompanies), 1);
        EXPECT_EQ(lines, (std::vector<std::string>{"0001|" + W("PRIMERA Y CÍA"), "0002|SEGUNDA", "0003|TERCERA"}));
        EXPECT_EQ(name.size(), 200u) << "the name as the column holds it";
        EXPECT_EQ(headers, (std::vector<std::string>{W("Número"), "Nombre"}));
        EXPECT_EQ(captions, (std::vector<std::string>{"&Agregar", "&Modificar", "&Eliminar", "&Generar reporte",
                                                      "&Salir", ""}));
        EXPECT_EQ(os::currentFolder(), (drive.tarvelon() / "BitMap").string()) << "the picture folder stays current";
    });
}

TEST_F(CompaniesList, ARefusedLoginShowsNothing)
{
    onTheDesktop([&](gui::Shown&) {
        // With a user planted, CAPTEMPR asks for a login before the list; the first test, with
        // none planted, saw no login.
        plant("JEFE", "Soporte", "clave");
        answers[kLogin] = [](gui::Shown& s) { s.press("&Salir"); };
        // Leaving the login with &Salir makes CAPTEMPR return false, and the list is never shown.
        EXPECT_FALSE(CAPTEMPR(OWTARVE()));
        EXPECT_EQ(shown(kLogin), 1);
        EXPECT_EQ(shown(kCompanies), 0);

        // This second opening in the same test answers the login with the planted user's key and
        // password, so the list is reached and shown() counts it once.
        answers[kLogin] = [](gui::Shown& s) {
            typeLogin(s, "JEFE", "clave");
            s.press("&Ingresar");
        };
        answers[kCompanies] = [](gui::Shown& s) { s.key(gui::K_ESC); };
        EXPECT_TRUE(CAPTEMPR(OWTARVE())) << "Esc in the list closes the screen";
        EXPECT_EQ(shown(kCompanies), 1);
    });
}

TEST_F(CompaniesList, DeletesTheSelectedRowOnlyWhenTheAnswerIsYes)
{
    struct Case { const char* answer; std::vector<std::string> left; std::vector<std::string> messages; };
    // Enter on the confirmation is expected to act as &No: only &Si removes 0001, sends the DELETE
    // and shows the message.
    const Case cases[] = {
        {"&No", {"0000", "0001", "0002"}, {}},
        {"Enter", {"0000", "0001", "0002"}, {}},
        {"&Si", {"0000", "0002"}, {W("¡ Registro de la empresa eliminada !.")}},
    };
    onTheDesktop([&](gui::Shown&) {
        for (const Case& c : cases) {
            emptyCompanies();
            plantCompany("0000", "EMPRESA DEMO");
            plantCompany("0001", "PRIMERA");
            plantCompany("0002", "SEGUNDA");
            // A folder for company 0001 exists beforehand, so the test can check that the delete
            // removes only the table row.
            std::filesystem::create_directories(drive.tarvelon() / "Empr0001" / "Nomina");
            seen.clear();
            std::vector<std::string> after;
            int at = 0;
            bool focused = false;
            answers["Seleccione"] = [&](gui::Shown& s) {
                if (std::string(c.answer) == "Enter") s.key(gui::K_ENTER);
                else s.press(c.answer);
            };
            std::vector<std::string> kept;
            answers[kCompanies] = [&](gui::Shown& s) {
                auto list = listOf(s);
                ASSERT_TRUE(list);
                // Row 2 is 0001, the company named in the DELETE statement checked below.
                list->Select(2);
                const rt::Value copy = rt::var("EMPR_AREGI");   // shares the array read at opening
                s.press("&Eliminar");
                after = listed(list);
                // Rows of the copy count from 1 and column 1 is the number; all three numbers must
                // still be there after the delete and the list's re-read.
                for (std::size_t r = 1; r <= copy.len(); ++r) kept.push_back(copy.at(r).at(1).text());
                // Read after the delete, so the row pointer and focus checks describe the list as
                // the delete left it.
                at = list->nAt();
                focused = list->hasFocus();
                s.press("&Salir");
            };
            std::vector<std::string> statements;
            // The observer records each SQL text sent while the screen is open; it refers to this
            // case's local vector, so it is cleared before that vector goes out of scope.
            db::setStatementObserver([&](const std::string& sql) { statements.push_back(sql); });
            CAPTEMPR(OWTARVE());
            db::setStatementObserver(nullptr);
            // Counts exact matches, so a statement sent twice or written with other spacing fails
            // the check.
            const auto sent = [&](const std::string& sql) {
                return std::count(statements.begin(), statements.end(), sql);
            };
            EXPECT_EQ(sent("SELECT * FROM empresas ORDER BY NUMERO"), 1) << c.answer << ": the list read at opening";
            // A case with two rows left is the only one that deletes: there the DELETE and the
            // narrower re-read are each sent once, and in the other cases neither is sent.
            EXPECT_EQ(sent("DELETE FROM empresas WHERE NUMERO = '0001'"), c.left.size() == 2 ? 1 : 0) << c.answer;
            EXPECT_EQ(sent("SELECT NUMERO,NOMBRE FROM empresas ORDER BY NUMERO"), c.left.size() == 2 ? 1 : 0)
                << c.answer << ": the list read again after the delete";
            EXPECT_EQ(shown("Seleccione"), 1) << c.answer;
            // numbers() reads the table after the screen has closed, so it shows what the screen
            // left there.
            EXPECT_EQ(numbers(), c.left) << c.answer;
            EXPECT_EQ(messages(), c.messages) << c.answer;
            EXPECT_EQ(after.size(), c.left.size()) << c.answer << ": the list shows the table's rows";
            if (c.left.size() == 2) {
                EXPECT_EQ(after, (std::vector<std::string>{"0000|EMPRESA DEMO", "0002|SEGUNDA"}));
                EXPECT_EQ(at, 1) << "the list goes back to its first row";
                EXPECT_TRUE(focused);
            }
            EXPECT_TRUE(std::filesystem::is_directory(drive.tarvelon() / "Empr0001" / "Nomina"))
                << "the company's folders stay";
            EXPECT_EQ(kept, (std::vector<std::string>{"0000", "0001", "0002"}))
                << c.answer << ": a copy of the rows read before keeps them";
        }
    });
}

TEST_F(CompaniesList, ThePlaceholderOfAnEmptyTableAndAnEmptyListOfferNothingToChangeOrDelete)
{
    onTheDesktop([&](gui::Shown&) {
        emptyCompanies();
        std::vector<std::string> first, afterLast;
        answers[kCompanies] = [&](gui::Shown& s) {
            auto list = listOf(s);
            ASSERT_TRUE(list);
            first = listed(list);
            // With only the placeholder shown, &Eliminar, &Modificar and Enter must all do
            // nothing: no confirmation box and no company chosen.
            list->SetFocus();
            s.press("&Eliminar");
            s.press("&Modificar");
            s.key(gui::K_ENTER);
            EXPECT_FALSE(empr::hasCompany());
            s.press("&Salir");
        };
        CAPTEMPR(OWTARVE());
        // An empty table opens with this one placeholder row.
        EXPECT_EQ(first, std::vector<std::string>{"DEMO|Empresa demo"});
        EXPECT_EQ(shown("Seleccione"), 0) << "the placeholder is no row to delete";

        // After the last company is deleted the list stays empty, and offers nothing.
        plantCompany("0005", "UNICA");
        // Cleared so the count of confirmations below covers only this second opening.
        seen.clear();
        answers["Seleccione"] = [](gui::Shown& s) { s.press("&Si"); };
        answers[kCompanies] = [&](gui::Shown& s) {
            auto list = listOf(s);
            ASSERT_TRUE(list);
            s.press("&Eliminar");
            afterLast = listed(list);
            // After the last row is deleted, a second &Eliminar and Enter find no row: no second
            // confirmation appears, and EMPLEE(1) gives an empty string.
            s.press("&Eliminar");
            s.key(gui::K_ENTER);
            EXPECT_EQ(EMPLEE(1), "");
            s.press("&Salir");
        };
        CAPTEMPR(OWTARVE());
        EXPECT_EQ(shown("Seleccione"), 1);
        // Empty, not the placeholder: the placeholder appears only when the screen opens on an
        // empty table.
        EXPECT_TRUE(afterLast.empty());
        EXPECT_TRUE(numbers().empty());
    });
}

// The list is read again over the pairs of the list shown before: after
// rows added at either end and between, rows gone, names changed, more
// changes than are moved into place, an empty table and a table filled again,
// it shows the table as it is, as the test's own copy of it says.
TEST_F(CompaniesList, OpenedAgainItShowsTheTableAsItIsNowWhateverChangedSince)
{
    onTheDesktop([&](gui::Shown&) {
        emptyCompanies();
        // Keys are four-digit padded numbers, so the map's string order is number order; for
        // example "0005" sorts before "0041".
        std::map<std::string, std::string> table;   // the test's copy, in number order
        auto add = [&](int n, const std::string& name) {
            // padl fills on the left to four characters: 41 becomes "0041".
            const std::string number = rt::padl(std::to_string(n), 4, '0');
            plantCompany(number, name);
            table[number] = name;
        };
        auto drop = [&](int n) {
            const std::string number = rt::padl(std::to_string(n), 4, '0');
            // drop and rename change the table through SQL without the screen, so only the next
            // opening can show the change.
            ASSERT_TRUE(MENU_OSERVER()->SqlQuery("DELETE FROM empresas WHERE NUMERO = " + db::quote(number)));
            table.erase(number);
        };
        auto rename = [&](int n, const std::string& name) {
            const std::string number = rt::padl(std::to_string(n), 4, '0');
            ASSERT_TRUE(MENU_OSERVER()->SqlQuery("UPDATE empresas SET NOMBRE = " + db::quote(name) +
                                                 " WHERE NUMERO = " + db::quote(number)));
            table[number] = name;
        };
        struct Step {
            const char* what;
            std::function<void()> change;
        };
        // Steps run in order, each on the table the previous step left; the first, with n = 2, 4,
        // ..., 80, plants forty rows from 0002 to 0080.
        const Step steps[] = {
            {"forty companies", [&] { for (int n = 2; n <= 80; n += 2) add(n, "EMPRESA " + std::to_string(n)); }},
            {"added first, between and last; one gone; one renamed",
             [&] {
                 add(1, "PRIMERA");
                 add(41, "ENTRE DOS");
                 add(99, "ULTIMA");
                 drop(10);
                 rename(30, W("RENOMBRADA, S.A. DE C.V. ÑANDÚ"));
             }},
            {"two gone together, two added together",
             [&] {
                 drop(20);
                 drop(22);
                 add(51, "NUEVA 51");
                 add(53, "NUEVA 53");
             }},
            {"more changes than are moved into place",
             [&] {
                 // Drops the twenty rows 0032 to 0070, adds the nineteen odd rows 0003 to 0039 and
                 // renames the five rows 0072 to 0080, all before the list is opened again.
                 for (int n = 32; n <= 70; n += 2) drop(n);
                 for (int n = 3; n <= 39; n += 2) add(n, "IMPAR " + std::to_string(n));
                 for (int n = 72; n <= 80; n += 2) rename(n, "OTRO NOMBRE " + std::to_string(n));
             }},
            {"every name changed", [&] {
                 // Walks a copy of the map, so the writes that rename makes into table do not
                 // touch the map being iterated.
                 for (const auto& [number, name] : std::map<std::string, std::string>(table))
                     rename(std::stoi(number), name + " BIS");
             }},
            {"an empty table", [&] { emptyCompanies(); table.clear(); }},
            {"filled again", [&] {
                 add(7, "SIETE");
                 add(5, "CINCO");
             }},
        };
        // The list is opened once after each step's change.
        for (const Step& step : steps) {
            step.change();
            std::vector<std::string> lines;
            // lines is new for each step, so a callback that fails before reading leaves it empty
            // instead of holding the previous step's rows.
            answers[kCompanies] = [&](gui::Shown& s) {
                auto list = listOf(s);
                ASSERT_TRUE(list);
                lines = listed(list);
                s.press("&Salir");
            };
            ASSERT_TRUE(CAPTEMPR(OWTARVE())) << step.what;
            std::vector<std::string> expected;
            for (const auto& [number, name] : table) expected.push_back(number + "|" + name);
            // An empty table is expected to show the placeholder row alone.
            if (table.empty()) expected = {"DEMO|Empresa demo"};
            EXPECT_EQ(lines, expected) << step.what;
        }
    });
}

TEST_F(CompaniesList, ThePictureButtonOpensTheHelpVideoOfItsSetting)
{
    const std::filesystem::path opener = testing_drive::buildDir() / "tests/launcher/recorder";
    // Points the picture button at a recording program instead of a real opener and gives it the
    // address to open; openerRan returns the command line the recorder saw.
    setenv("TARVELON_OPENER", opener.c_str(), 1);
    setenv("TARVELON_VIDEO_EMPRESAS", "https://videos.example/empresas", 1);
    onTheDesktop([&](gui::Shown&) {
        answers[kCompanies] = [&](gui::Shown& s) {
            auto buttons = controlsOf<gui::TRBtn>(s);
            // Six buttons; index 5 is the one with the empty caption.
            ASSERT_EQ(buttons.size(), 6u);
            buttons[5]->Click();
            s.press("&Salir");
        };
        CAPTEMPR(OWTARVE());
    });
    EXPECT_EQ(openerRan(), opener.string() + " https://videos.example/empresas\n");
    // Removed so later tests run without these settings.
    unsetenv("TARVELON_OPENER");
    unsetenv("TARVELON_VIDEO_EMPRESAS");
}

TEST_F(CompaniesList, ShowsTheSameControlsAsBefore)
{
    onTheDesktop([&](gui::Shown& desktop) {
        emptyCompanies();
        plantCompany("0002", "SEGUNDA");
        plantCompany("0001", W("PRIMERA Y CÍA"));
        answers[kCompanies] = [&](gui::Shown& s) {
            // Compares the dialog's controls with the stored layout named "captempr".
            layouttest::expectLayout(*s.dialog, "captempr");
            s.press("&Salir");
        };
        openCompanies(desktop);
    });
}
