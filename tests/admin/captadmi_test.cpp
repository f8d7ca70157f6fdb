/*
 * Exercises the administrator account screen opened through openAdministrator: its first opening
 * on an empty table, the checks that refuse a save or delete, how a save keeps a single row, how a
 * refused write ends through the error handler, and the confirmation code sent by mail and typed
 * back. Handlers in answers, keyed by dialog title, fill the screen's three edit fields with fill
 * and press its buttons; rows then shows the table as key|name|password|mail lines. Where a row is
 * stored, a login handler must come first, since the screen only opens after an accepted login.
 * FakeMail replaces the mail transport so sent mails and refusals can be inspected.
 */
#include "admin/captadmi.h"

#include "admin/acceadmi.h"
#include "launcher/errores.h"

#include "screens.h"
#include "platform/guikit/testing.h"
#include "layout.h"

using namespace admintest;
using rt::W;

class AccountScreen : public Screens {};

namespace {

// Fills the account screen's key, name and password and presses a button.
void fill(gui::Shown& s, const std::string& key, const std::string& name, const std::string& password)
{
    auto gets = controlsOf<gui::TGet>(s);
    // The screen must hold exactly three edit fields, taken in the order key, name, password.
    ASSERT_EQ(gets.size(), 3u);
    gets[0]->SetText(key);
    gets[1]->SetText(name);
    gets[2]->SetText(password);
}

// Stands in for the mail transport: it keeps every mail, even a refused one, and when ok is false
// it writes the refusal text into the caller's error string, if one is given, and returns false.
struct FakeMail : os::MailTransport {
    std::vector<os::Mail> sent;
    bool ok = true;
    bool send(const os::Mail& m, std::string* error) override
    {
        sent.push_back(m);
        if (!ok && error) *error = "rechazado";
        return ok;
    }
};

}  // namespace

TEST_F(AccountScreen, AnEmptyTableOpensAtOnceAndTheFirstSaveCreatesTheAdministrator)
{
    onTheDesktop([&](gui::Shown& desktop) {
        std::vector<std::string> blank;
        // With an empty table this handler runs without any login before it.
        answers[kScreen] = [&](gui::Shown& s) {
            EXPECT_EQ(s.width, 632);
            EXPECT_EQ(s.height, 226);
            std::vector<std::string> says;
            for (const auto& say : controlsOf<gui::TSay>(s)) says.push_back(say->text());
            EXPECT_EQ(says, (std::vector<std::string>{"Clave       ", "Nombre      ", W("Contraseña")}));
            for (const auto& g : controlsOf<gui::TGet>(s)) blank.push_back(g->text());
            auto buttons = controlsOf<gui::TRBtn>(s);
            ASSERT_EQ(buttons.size(), 4u);
            // The first button carries a picture and no caption; clicking it must change nothing
            // that the later checks see.
            EXPECT_EQ(buttons[0]->caption(), "") << "the help video's picture button";
            buttons[0]->Click();   // does nothing
            fill(s, "ADMIN", W("Soporte Técnico"), "secreto");
            s.press("&Guardar");
        };
        openAdministrator(desktop);
        EXPECT_EQ(shown(kLogin), 0) << "no administrator: no login";
        // The fields open as blanks at their widths: 20 for the key, 40 for the name, 20 for the
        // password.
        EXPECT_EQ(blank, (std::vector<std::string>{std::string(20, ' '), std::string(40, ' '), std::string(20, ' ')}));
        EXPECT_EQ(messages(), std::vector<std::string>{"Datos guardados."});
        // The mail part is empty, since the screen has only the three fields and writes no mail of
        // its own.
        EXPECT_EQ(rows(), std::vector<std::string>{W("ADMIN|Soporte Técnico|secreto|")});
        EXPECT_EQ(os::currentFolder(), (drive.tarvelon() / "BitMap").string()) << "the picture folder stays current";

        // The next opening asks for the login.
        seen.clear();
        // With a row now stored, the login comes first, and Salir there means the screen never
        // opens.
        answers[kLogin] = [](gui::Shown& s) { s.press("&Salir"); };
        openAdministrator(desktop);
        EXPECT_EQ(shown(kLogin), 1);
        EXPECT_EQ(shown(kScreen), 0);
    });
}

TEST_F(AccountScreen, FailedChecksChangeNothingAndDeletingEmptiesTheTable)
{
    struct Case { const char* what; std::string key, name, password, button, message; };
    onTheDesktop([&](gui::Shown& desktop) {
        plant("JEFE", "Soporte", "clave", "jefe@empresa.mx");
        // Set once, this handler logs in for every case of the loop and for the deleting opening
        // after it.
        answers[kLogin] = [](gui::Shown& s) {
            typeLogin(s, "JEFE", "clave");
            s.press("&Ingresar");
        };
        // Each check refuses with its own box before anything is written; the third case shows
        // Eliminar also checks for a blank name.
        for (const auto& c : {Case{"blank key", "  ", "Otro", "x", "&Guardar", W("Clave de administrador vacía")},
                              Case{"blank password", "OTRO", "Otro", " ", "&Guardar", W("Contrseña vacía.")},
                              Case{"blank name", "JEFE", "", "clave", "&Eliminar", "Nombre de administrador vacio."}}) {
            seen.clear();
            answers[kScreen] = [&](gui::Shown& s) {
                fill(s, c.key, c.name, c.password);
                s.press(c.button);
                // A refused button leaves the screen open, so Salir closes it.
                s.press("&Salir");
            };
            openAdministrator(desktop);
            EXPECT_EQ(messages(), std::vector<std::string>{c.message}) << c.what;
            EXPECT_EQ(rows(), std::vector<std::string>{"JEFE|Soporte|clave|jefe@empresa.mx"}) << c.what;
        }
        seen.clear();
        // The fields are loaded from the stored row, so the checks pass and Eliminar deletes it.
        answers[kScreen] = [](gui::Shown& s) { s.press("&Eliminar"); };
        openAdministrator(desktop);
        EXPECT_EQ(messages(), std::vector<std::string>{"La cuenta de administrador ya fue borrada."});
        EXPECT_TRUE(rows().empty());
        seen.clear();
        answers[kScreen] = [](gui::Shown& s) { s.press("&Salir"); };
        openAdministrator(desktop);
        // An empty table again skips the login and opens the screen directly.
        EXPECT_EQ(shown(kLogin), 0) << "after deleting, no login";
        EXPECT_EQ(shown(kScreen), 1);
    });
}

TEST_F(AccountScreen, SavingKeepsOneRowTheOtherProgramsMailAndAwkwardKeys)
{
    onTheDesktop([&](gui::Shown& desktop) {
        plant("UNO", "Uno", "1");
        plant("DOS", "Dos", "2", "dos@empresa.mx");
        plant("TRES", "Tres", "3");
        // The login reads row 1 of the table as the server returns it.
        ASSERT_TRUE(MENU_OSERVER()->SqlQuery("DELETE FROM administrador WHERE CLVADM <> 'DOS'"));
        // Planted after the delete, TRES follows DOS, so the first row the login reads is DOS.
        plant("TRES", "Tres", "3");
        answers[kLogin] = [](gui::Shown& s) {
            typeLogin(s, "DOS", "2");
            s.press("&Ingresar");
        };
        // A quote and a backslash in the key must reach the table as typed, without breaking the
        // statement that stores it.
        const std::string awkward = W("O'Ha\\ña");
        answers[kScreen] = [&](gui::Shown& s) {
            fill(s, awkward, "Nuevo", "otra");
            s.press("&Guardar");
        };
        openAdministrator(desktop);
        EXPECT_EQ(rows(), std::vector<std::string>{awkward + "|Nuevo|otra|dos@empresa.mx"})
            << "one row; the mail address another program stored survives";

        // NULL columns read as blanks; saving the same key again updates it.
        ASSERT_TRUE(MENU_OSERVER()->SqlQuery("UPDATE administrador SET NOMADM = NULL, CELADM = NULL"));
        std::string name;
        answers[kLogin] = [&](gui::Shown& s) {
            typeLogin(s, awkward, "otra");
            s.press("&Ingresar");
        };
        answers[kScreen] = [&](gui::Shown& s) {
            name = controlsOf<gui::TGet>(s)[1]->text();
            fill(s, awkward, "Otra vez", "otra");
            s.press("&Guardar");
        };
        openAdministrator(desktop);
        // A NULL name is shown as 40 blanks, the field's width.
        EXPECT_EQ(name, std::string(40, ' '));
        // The same key saved again updates that row, and the NULL mail comes back empty.
        EXPECT_EQ(rows(), std::vector<std::string>{awkward + "|Otra vez|otra|"});
    });
}

TEST_F(AccountScreen, ARefusedSaveEndsThroughTheErrorHandlerWithTheOldAdministratorStored)
{
    // Installs the program's error handler, through which the refused save must end.
    ERRORSYS();
    int code = -1;
    // The error dialog is answered by leaving without sending, which ends the run by throwing
    // rt::QuitCalled.
    answers[W("TARVELON Contabilidad electrónica")] = [](gui::Shown& s) { s.press("&Salir y no enviar"); };
    try {
        onTheDesktop([&](gui::Shown& desktop) {
            plant("JEFE", "Soporte", "clave");
            // Triggers make the server refuse any insert or update on the table, whichever one the
            // save uses.
            for (const char* when : {"INSERT", "UPDATE"})
                ASSERT_TRUE(MENU_OSERVER()->SqlQuery(std::string("CREATE TRIGGER no_") + when + " BEFORE " + when +
                                                     " ON administrador FOR EACH ROW SIGNAL SQLSTATE '45000' "
                                                     "SET MESSAGE_TEXT = 'cambio rechazado'"));
            answers[kLogin] = [](gui::Shown& s) {
                typeLogin(s, "JEFE", "clave");
                s.press("&Ingresar");
            };
            answers[kScreen] = [](gui::Shown& s) {
                fill(s, "NUEVO", "Nuevo", "MiClaveSecreta99");
                s.press("&Guardar");
            };
            openAdministrator(desktop);
        });
    } catch (const rt::QuitCalled& q) {
        // QuitCalled carries the exit code, which is expected to be 1.
        code = q.code;
    }
    EXPECT_EQ(code, 1);
    EXPECT_EQ(rows(), std::vector<std::string>{"JEFE|Soporte|clave|"}) << "the old administrator is still stored";
    // The handler's report must name the server's refusal text but never the password typed on the
    // screen.
    const std::string report = drive.read(drive.tarvelon() / "ERRORES" / "Conterror.txt");
    EXPECT_NE(report.find("cambio rechazado"), std::string::npos);
    EXPECT_EQ(report.find("MiClaveSecreta99"), std::string::npos) << "no typed password in the report";
    // And the old administrator still logs in.
    gui::init();
    // The ended run left its dialogs and handlers behind; they are reset before logging in again.
    answers.clear();
    answers[kLogin] = [](gui::Shown& s) {
        typeLogin(s, "JEFE", "clave");
        s.press("&Ingresar");
    };
    // With no error action set, ACCEADMI runs plainly and returns true for the accepted login.
    rt::setErrorAction(nullptr);
    EXPECT_TRUE(ACCEADMI());
}

TEST_F(AccountScreen, TheConfirmationCodeMailAndItsEntry)
{
    auto fake = std::make_shared<FakeMail>();
    auto old = os::setMailTransport(fake);
    setenv("TARVELON_MAIL_FROM", "no-responder@tarvelon.com.mx", 1);
    // No code was sent yet: nothing passes, not even the field's 00000.
    answers[W("Código de confirmación")] = [](gui::Shown& s) { s.press("&Continuar"); };
    EXPECT_FALSE(CAPTADMI_INGRESAR_CODIGO());
    EXPECT_EQ(messages(), std::vector<std::string>{W("El código ingresado no es el correcto.")});

    rt::setPublic("ADMI_NOM", rt::padr("Soporte <Técnico>", 40));
    rt::setPublic("ADMI_CEL", rt::padr("jefe@empresa.mx", 90));
    // Sends a code to the public mail address and keeps it in ADMI_CODIGO for the entry dialog to
    // compare.
    MCAPADMI_ENVIAR();
    ASSERT_EQ(fake->sent.size(), 1u);
    const os::Mail& m = fake->sent[0];
    const std::string code = rt::findVar("ADMI_CODIGO")->text();
    // The code is five characters.
    ASSERT_EQ(code.size(), 5u);
    EXPECT_EQ(m.subject, "Tarvelon CODIGO DE CONFIRMACION ");
    EXPECT_EQ(m.to, "jefe@empresa.mx");
    // The name is cut at its first blank, so the greeting names only the part before it.
    EXPECT_NE(m.html.find("Hola Soporte </font>"), std::string::npos) << "the greeting: the name to its first blank";
    EXPECT_NE(m.html.find(">" + code + "<"), std::string::npos);
    EXPECT_NE(m.html.find("aling=\"center\""), std::string::npos);

    struct Typed { std::string number; bool passes; };
    // The code plus one, wrapped at 65536 and padded to five digits: 00042 gives 00043 and 99999
    // gives 100000 % 65536 = 34464, so it always differs from the code.
    const std::string other = rt::padl(std::to_string((std::stoi(code) + 1) % 65536), 5, '0');
    for (const auto& t : {Typed{other, false}, Typed{code, true}}) {
        seen.clear();
        answers[W("Código de confirmación")] = [&](gui::Shown& s) {
            controlsOf<gui::TGet>(s)[0]->SetText(t.number);
            s.press("&Continuar");
        };
        EXPECT_EQ(CAPTADMI_INGRESAR_CODIGO(), t.passes) << t.number;
    }

    // A refused send: the audit box, its parts on lines of their own.
    fake->ok = false;
    seen.clear();
    MCAPADMI_ENVIAR();
    ASSERT_EQ(seen.size(), 1u);
    // The box begins with the audit title and the error on its own line; the transport's refusal
    // text follows on a separate line too.
    EXPECT_EQ(seen[0].text.rfind("Error Auditoria ;\r\nError: ", 0), 0u) << seen[0].text;
    EXPECT_NE(seen[0].text.find(";\r\nMessage: rechazado"), std::string::npos);
    os::setMailTransport(old);
}

TEST_F(AccountScreen, ShowsTheSameControlsAsBefore)
{
    onTheDesktop([&](gui::Shown& desktop) {
        plant("JEFE", W("Soporte Técnico"), "clave", "jefe@empresa.mx");
        answers[kLogin] = [](gui::Shown& s) {
            typeLogin(s, "JEFE", "clave");
            s.press("&Ingresar");
        };
        answers[kScreen] = [&](gui::Shown& s) {
            // Compares the account screen with the stored description named captadmi.
            layouttest::expectLayout(*s.dialog, "captadmi");
            s.press("&Salir");
        };
        openAdministrator(desktop);
        EXPECT_EQ(shown(kScreen), 1);
    });
    // The code dialog is checked on its own, outside the desktop, against captadmi-codigo.
    answers[W("Código de confirmación")] = [](gui::Shown& s) {
        layouttest::expectLayout(*s.dialog, "captadmi-codigo");
        s.press("&Continuar");
    };
    CAPTADMI_INGRESAR_CODIGO();
}
