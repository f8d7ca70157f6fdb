// The company form driven by real mouse and key events on an X server
// (scripts/xtest.sh): what a person types goes where they clicked after a
// refused save, a save that changed nothing keeps the stored number, and a
// file chosen in the desktop's file dialog is stored as the program's path.
#include <filesystem>
#include <fstream>

#include "admin/captemp1.h"
#include "companies.h"
#include "xdesk.h"
#include "platform/guikit/testing.h"

using namespace admintest;
using rt::W;

namespace {

gui::RBtnP formButton(const gui::Shown& s, const std::string& caption)
{
    for (const auto& b : controlsOf<gui::TRBtn>(s))
        if (b->caption() == caption) return b;
    return nullptr;
}

gui::RBtnP pageButton(int page, const std::string& caption, int nth = 0)
{
    for (const auto& c : formFolder()->aDialogs[std::size_t(page - 1)]->controls())
        if (auto b = std::dynamic_pointer_cast<gui::TRBtn>(c); b && b->caption() == caption && nth-- == 0) return b;
    return nullptr;
}

// A new company's number typed over the one proposed, Tab (the number is
// new: on to the name), its name, and the RFC on the second page.
void numberNameAndRfc(const std::string& win, const std::string& number, const std::string& name,
                      const std::string& rfc)
{
    xdesk::key("End");
    for (int i = 0; i < 4; ++i) xdesk::key("BackSpace");
    xdesk::type(number);
    xdesk::key("Tab");
    xdesk::type(name);
    xdesk::clickTab(win, *formFolder(), 2);
    xdesk::click(win, *formGet(4));
    xdesk::type(rfc);
}

// The boxes are answered by the person: Enter once the box is on the screen.
void answerBox() { xdesk::window("Aviso"), xdesk::key("Return"); }

}  // namespace

class CompanyFormOnTheDesktop : public Companies {
protected:
    void SetUp() override
    {
        Companies::SetUp();
        ASSERT_TRUE(gui::interactive()) << "run under scripts/xtest.sh";
        answers["Aviso"] = [](gui::Shown&) {};
    }
};

TEST_F(CompanyFormOnTheDesktop, AfterASaveRefusedForTheRegimeTheRfcClickedTakesWhatIsTyped)
{
    // The number is checked once, when the person leaves its field with Tab;
    // a tab clicked from a field of a page, and the save's own page turn, box
    // and focus, start no check of it.
    int numberChecks = 0;
    db::setStatementObserver([&](const std::string& sql) { numberChecks += sql.find("NUMERO + 0") != std::string::npos; });
    onTheDesktop([&](gui::Shown&) {
        fromTheMenu("&Agregar", 1, [&](gui::Shown& s) {
            const auto guardar = formButton(s, "&Guardar");
            ASSERT_TRUE(guardar);
            xdesk::drive([&] {
                const std::string win = xdesk::window(kCompanyForm);
                numberNameAndRfc(win, "20", "NUEVA", "ROAJ800101AB1");   // a person's; "601" is for companies
                xdesk::clickTab(win, *formFolder(), 4);
                xdesk::click(win, *formGet(25));
                xdesk::click(win, *guardar);
                answerBox();
                xdesk::click(win, *formGet(4));   // back on page 2, turned by the save
                xdesk::key("End");
                xdesk::key("BackSpace");
                xdesk::type("Z");
                xdesk::shot("company-after-refused-save");
                // "605", a regime for persons, and saved.
                xdesk::click(win, *formList(34));
                xdesk::key("Down");
                xdesk::key("Down");
                xdesk::key("Return");
                xdesk::click(win, *guardar);
                answerBox();
            });
        });
    });
    EXPECT_EQ(messages(), (std::vector<std::string>{"La clave 601 del regimen para 2017 no es para personas fisicas.",
                                                    "El registro ha sido grabado."}));
    db::setStatementObserver(nullptr);
    EXPECT_EQ(numberChecks, 1);
    auto stored = storedRow("WHERE NUMERO = '0020'");
    EXPECT_EQ(stored["NUMERO"], "0020");
    EXPECT_EQ(stored["NOMBRE"], "NUEVA");
    EXPECT_EQ(stored["RFC"], "ROAJ800101ABZ");
    EXPECT_EQ(stored["REGIMEN17"], "3");
}

TEST_F(CompanyFormOnTheDesktop, ASaveThatChangedNothingKeepsANegativeStoredNumber)
{
    onTheDesktop([&](gui::Shown&) {
        ASSERT_TRUE(MENU_OSERVER()->SqlQuery(
            "INSERT INTO empresas (NUMERO, NOMBRE, RFC, REGIMEN17, RIESGO, PAC, EMAIL_PROVEEDOR, ESTRUCTURA) "
            "VALUES ('-005', 'NEGATIVA', 'AAA010101AAA', 1, 1, 1, 1, '4444')"));
        fromTheMenu("&Modificar", 1, [&](gui::Shown& s) {
            const auto guardar = formButton(s, "&Guardar");
            ASSERT_TRUE(guardar);
            xdesk::drive([&] {
                const std::string win = xdesk::window(kCompanyForm);
                xdesk::shot("company-negative-number");
                xdesk::click(win, *guardar);
                answerBox();
            });
        });
    });
    EXPECT_EQ(messages(), std::vector<std::string>{"El registro ha sido grabado."});
    EXPECT_EQ(numbers(), (std::vector<std::string>{"-005", "0000"}));
}

TEST_F(CompanyFormOnTheDesktop, ACertificateChosenInTheFileDialogIsStoredAsTheProgramsPath)
{
    std::filesystem::create_directories(drive.root / "certs");
    std::ofstream(drive.root / "certs" / "C\xC3\xAD" "a.cer") << "CERTIFICADO";
    std::ofstream(drive.root / "certs" / "otro.txt") << "NO ES CERTIFICADO";
    onTheDesktop([&](gui::Shown&) {
        fromTheMenu("&Agregar", 1, [&](gui::Shown& s) {
            const auto guardar = formButton(s, "&Guardar");
            const auto examinar = pageButton(4, "Examinar");
            ASSERT_TRUE(guardar && examinar);
            xdesk::drive([&] {
                const std::string win = xdesk::window(kCompanyForm);
                numberNameAndRfc(win, "31", "CON CERTIFICADO", "ABC010101AB1");
                xdesk::clickTab(win, *formFolder(), 4);
                xdesk::click(win, *examinar);
                xdesk::window("Seleccione el archivo .cer");
                xdesk::type((drive.root / "certs").string());
                xdesk::key("Return");   // into the folder: the dialog lists what its mask offers
                xdesk::shot("company-file-dialog");
                xdesk::type("C\xC3\xAD" "a.cer");
                xdesk::key("Return");
                xdesk::shot("company-certificate-chosen");
                xdesk::click(win, *guardar);
                answerBox();
            });
        });
    });
    EXPECT_EQ(messages(), std::vector<std::string>{"El registro ha sido grabado."});
    auto q = MENU_OSERVER()->Query("SELECT HEX(TRIM(CER)) AS C FROM empresas WHERE NUMERO = '0031'");
    ASSERT_EQ(q->LastRec(), 1);
    q->GetRow(1);
    EXPECT_EQ(rt::trim(q->FieldGet("C").text()), "433A5C63657274735C43ED612E636572") << "C:\\certs\\C\xED" "a.cer";
    q->End();
    EXPECT_EQ(drive.read(drive.tarvelon() / "Empr0031" / "Nomina" / "CerKey" / "C\xC3\xAD" "a.cer"), "CERTIFICADO");
}
