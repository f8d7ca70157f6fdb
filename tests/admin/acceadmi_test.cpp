/*
 * Drives the administrator login through openAdministrator and checks what each attempt leads to:
 * whether the account screen opens, which single box appears, where the focus lands, and that the
 * public password is left blank afterwards. Each test plants a stored administrator, then puts
 * handlers in answers, keyed by a dialog's title, that type into the dialog and press its buttons
 * when it is shown; after the opening, shown and messages report what appeared. Each handler
 * leaves its dialog through Salir, Esc, the close box or an accepted login. Further tests check
 * the login's geometry, its single reading of the stored row, and the recovery mail's escaping.
 */
#include "admin/acceadmi.h"

#include "screens.h"
#include "platform/guikit/testing.h"
#include "layout.h"

using namespace admintest;
using rt::W;

namespace {

// Each case expects at most one of these box texts, compared whole; the focus check also picks its
// branch by which of them the case names.
const std::string kWrongKey = W("í Clave incorrecta !");
const std::string kWrongPassword = W("! Contraseña invalida !");
const std::string kEmptyKey = W("La clave esta vac¡a");

// What the user does in the login.
enum class Act { Ingresar, EnterInKey, EnterInPassword, Esc, Salir, CloseBox };

// One login attempt: what is typed, what the user then does, and what must follow, namely the
// screen opened or not and the single box or none.
struct Case {
    const char* what;
    std::string key, password;
    Act act;
    bool screen;                 // the account screen opened
    std::string message;         // the box shown, "" for none
};

}  // namespace

class Login : public Screens {};

TEST_F(Login, OnlyTheWholeKeyAndPasswordOpenTheScreen)
{
    // Taken together, the cases show the key is matched in full and with its case, a trailing
    // blank is ignored but a leading one is not, the password is matched in full too, and only the
    // Ingresar button submits.
    const std::vector<Case> cases = {
        {"exact", "ADMINISTRA12", "secreto", Act::Ingresar, true, ""},
        {"the first 8 characters only", "ADMINIST", "secreto", Act::Ingresar, false, kWrongKey},
        {"the key and more text", "ADMINISTRA12XYZ", "secreto", Act::Ingresar, false, kWrongKey},
        {"another case", "administra12", "secreto", Act::Ingresar, false, kWrongKey},
        {"a leading blank", " ADMINISTRA12", "secreto", Act::Ingresar, false, kWrongKey},
        {"a trailing blank", "ADMINISTRA12 ", "secreto", Act::Ingresar, true, ""},
        {"blank key, filled password", "   ", "secreto", Act::Ingresar, false, kEmptyKey},
        {"wrong password", "ADMINISTRA12", "secret", Act::Ingresar, false, kWrongPassword},
        {"password's first 8 only", "ADMINISTRA12", "secretoX", Act::Ingresar, false, kWrongPassword},
        {"Enter in the key", "ADMINISTRA12", "secreto", Act::EnterInKey, false, ""},
        {"Enter in the password", "ADMINISTRA12", "secreto", Act::EnterInPassword, false, ""},
        {"Esc", "ADMINISTRA12", "secreto", Act::Esc, false, ""},
        {"Salir", "ADMINISTRA12", "secreto", Act::Salir, false, ""},
        {"close box", "ADMINISTRA12", "secreto", Act::CloseBox, false, ""},
    };
    onTheDesktop([&](gui::Shown& desktop) {
        // One stored administrator serves every case; the loop opens the administrator afresh for
        // each.
        plant("ADMINISTRA12", "Soporte", "secreto");
        for (const auto& c : cases) {
            // Each case starts with nothing recorded, so the counts and boxes checked below belong
            // to it alone.
            seen.clear();
            // Stays true for the cases that check no focus, so their final expectation passes
            // trivially.
            bool focusRight = true;
            // The handler is reassigned on each pass, so through its reference to c it always sees
            // the current case.
            answers[kLogin] = [&](gui::Shown& s) {
                typeLogin(s, c.key, c.password);
                auto gets = controlsOf<gui::TGet>(s);
                switch (c.act) {
                case Act::Ingresar:
                    s.press("&Ingresar");
                    // A refused login stays open with the focus where the fault is.
                    if (c.message == kWrongPassword)
                        focusRight = gets[1]->hasFocus() && gets[1]->selectedText() == c.password;
                    else if (c.message == kWrongKey)
                        focusRight = gets[0]->hasFocus() && gets[1]->selectedText() == c.password;
                    else if (c.message == kEmptyKey)
                        focusRight = gets[0]->hasFocus();
                    // A refused login stays open, so Salir closes it to let openAdministrator
                    // return; an accepted one needs nothing more from the handler.
                    if (!c.screen) s.press("&Salir");
                    break;
                case Act::EnterInKey:
                case Act::EnterInPassword:
                    // Enter in either field neither submits nor shows a box: the login stays open,
                    // and Salir must close it.
                    gets[c.act == Act::EnterInKey ? 0 : 1]->SetFocus();
                    s.key(gui::K_ENTER);
                    s.press("&Salir");
                    break;
                case Act::Esc: s.key(gui::K_ESC); break;
                case Act::Salir: s.press("&Salir"); break;
                case Act::CloseBox: s.close(); break;
                }
            };
            // The screen, when reached, is left at once so the opening returns to the loop.
            answers[kScreen] = [](gui::Shown& s) { s.press("&Salir"); };
            openAdministrator(desktop);
            EXPECT_EQ(shown(kLogin), 1) << c.what;
            EXPECT_EQ(shown(kScreen), c.screen ? 1 : 0) << c.what;
            // An empty message in the case means no box at all, not one blank box.
            EXPECT_EQ(messages(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message})
                << c.what;
            EXPECT_TRUE(focusRight) << "focus and selection: " << c.what;
            // After every case, accepted or not, the public password is blank at its width of 20.
            EXPECT_EQ(rt::textVar("USUA_CPWD"), std::string(20, ' ')) << c.what << ": the password goes with the login";
        }
    });
}

TEST_F(Login, ATwentyCharacterKeyNeedsAllTwenty)
{
    // Exactly as long as the key field, which opens as 20 blanks; the loop tries its first 19
    // characters and then all 20, so no prefix of the stored key passes.
    const std::string key = "ABCDEFGHIJKLMNOPQRST";
    onTheDesktop([&](gui::Shown& desktop) {
        plant(key, "Soporte", "secreto");
        for (const auto& typed : {key.substr(0, 19), key}) {
            seen.clear();
            answers[kLogin] = [&](gui::Shown& s) {
                typeLogin(s, typed, "secreto");
                s.press("&Ingresar");
                // Only the refused 19-character attempt leaves the login open and needs Salir.
                if (typed.size() < 20) s.press("&Salir");
            };
            answers[kScreen] = [](gui::Shown& s) { s.press("&Salir"); };
            openAdministrator(desktop);
            EXPECT_EQ(shown(kScreen), typed.size() == 20 ? 1 : 0) << typed;
        }
    });
}

TEST_F(Login, TheLoginReadsTheStoredAdministratorAfreshAndLooksLikeItsDescription)
{
    onTheDesktop([&](gui::Shown& desktop) {
        plant("JEFE", "Soporte", "clave");
        answers[kLogin] = [&](gui::Shown& s) {
            EXPECT_EQ(s.width, 315);
            EXPECT_EQ(s.height, 180);
            std::vector<std::string> says;
            for (const auto& say : controlsOf<gui::TSay>(s)) says.push_back(say->text());
            EXPECT_EQ(says, (std::vector<std::string>{"Clave", W("Contraseña")}));
            auto gets = controlsOf<gui::TGet>(s);
            ASSERT_EQ(gets.size(), 2u);
            EXPECT_EQ(gets[0]->text(), std::string(20, ' ')) << "the fields start blank";
            EXPECT_EQ(gets[0]->x(), 200);
            EXPECT_EQ(gets[0]->y(), 12);
            EXPECT_EQ(gets[0]->w(), 100);
            auto buttons = controlsOf<gui::TRBtn>(s);
            ASSERT_EQ(buttons.size(), 2u);
            EXPECT_EQ(buttons[0]->caption(), "&Ingresar");
            EXPECT_EQ(buttons[0]->x(), 108);
            EXPECT_EQ(buttons[0]->y(), 100);
            EXPECT_EQ(buttons[1]->caption(), "&Salir");
            EXPECT_EQ(buttons[1]->resting(), 1340927u);
            // A password changed by another program meanwhile: the login
            // compares with what it read when it opened; the screen reads afresh.
            ASSERT_TRUE(MENU_OSERVER()->SqlQuery("UPDATE administrador SET PWDADM = 'nueva'"));
            typeLogin(s, "JEFE", "clave");
            s.press("&Ingresar");
        };
        std::string password;
        answers[kScreen] = [&](gui::Shown& s) {
            // Edit field index 2 of the account screen is its password.
            password = controlsOf<gui::TGet>(s)[2]->text();
            s.press("&Salir");
        };
        openAdministrator(desktop);
        EXPECT_TRUE(messages().empty());
        // The screen shows the changed stored password padded to 20, while the login had accepted
        // the old one.
        EXPECT_EQ(password, rt::padr("nueva", 20));
    });
    // After the desktop closes, the key that logged in stays in the public ADMI_CLV, padded to 20.
    EXPECT_EQ(rt::findVar("ADMI_CLV")->text(), rt::padr("JEFE", 20));
}

TEST_F(Login, TheRecoveryMailCarriesTheKeyAndPasswordEscaped)
{
    // Captures each mail handed to it and always reports success; the error text is never written.
    struct Fake : os::MailTransport {
        std::vector<os::Mail> sent;
        bool send(const os::Mail& m, std::string*) override
        {
            sent.push_back(m);
            return true;
        }
    };
    auto fake = std::make_shared<Fake>();
    // setMailTransport hands back the transport in place before, which is put back once the mail
    // is taken.
    auto old = os::setMailTransport(fake);
    setenv("TARVELON_ONLINE_HOST", "localhost", 1);
    setenv("TARVELON_MAIL_FROM", "no-responder@tarvelon.com.mx", 1);
    // Characters that HTML treats specially, so the body can be checked for their escaped forms.
    rt::setPublic("ADMI_CLV", rt::padr("A<B&C", 20));
    rt::setPublic("ADMI_PWD", rt::padr("x>y", 20));
    // A leading blank and padding to 90: the recipient must come out trimmed.
    rt::setPublic("ADMI_CEL", rt::padr(" jefe@empresa.mx", 90));
    ACCEADMI_ENVIARCORREO();
    os::setMailTransport(old);
    ASSERT_EQ(fake->sent.size(), 1u);
    const os::Mail& m = fake->sent[0];
    EXPECT_EQ(m.to, "jefe@empresa.mx");
    EXPECT_EQ(m.subject, "RECUERACION DE CLAVES DEL ADMINISTRADOR");
    EXPECT_EQ(m.from, "no-responder@tarvelon.com.mx");
    EXPECT_NE(m.html.find("A&lt;B&amp;C"), std::string::npos);
    EXPECT_NE(m.html.find("x&gt;y"), std::string::npos);
    EXPECT_EQ(m.html.find("A<B"), std::string::npos);
    EXPECT_NE(m.html.find("Recuperci&oacute;n de Clave y contrase&ntilde;a del Administrador"), std::string::npos);
    // The send also reports success in one box naming the trimmed recipient.
    EXPECT_EQ(messages(), std::vector<std::string>{"Datos del admistrador enviados correctamente a jefe@empresa.mx"});
}

TEST_F(Login, ShowsTheSameControlsAsBefore)
{
    onTheDesktop([&](gui::Shown& desktop) {
        plant("JEFE", "Soporte", "clave");
        answers[kLogin] = [&](gui::Shown& s) {
            // Compares the login's controls with the stored description named acceadmi.
            layouttest::expectLayout(*s.dialog, "acceadmi");
            s.press("&Salir");
        };
        openAdministrator(desktop);
    });
}
