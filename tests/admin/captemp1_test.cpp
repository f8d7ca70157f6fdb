/*
 * Tests the company form opened from the company list with Agregar or Modificar, reaching its
 * controls through the public EMP1_O array by field number and its four-page folder through
 * EMP1_OFLD. The tests cover the defaults of a new company, the uniqueness check on the number
 * when its field is left or the form is saved, the structure field's reset, the RFC-against-regime
 * and password-against-confirmation checks, and what a save writes, keeps and copies. They also
 * cover the conversion of chosen file paths, the logo picture, the help video and the layout.
 * Values read inside a form handler are checked after the form closes, and numbers lists the
 * stored company numbers.
 */
#include "admin/captemp1.h"

#include <filesystem>
#include <fstream>
#include <thread>

#include "admin/captempr.h"
#include "bmp_file.h"
#include "companies.h"
#include "platform/guikit/testing.h"
#include "layout.h"

using namespace admintest;
using rt::W;

namespace {

// Title of the company form, the key under which its handler is set in answers.
const std::string kForm = "Registrar y modificar datos de empresas";

// Field numbers index EMP1_O; get gives an empty pointer when that field is not an edit field,
// which the layout test relies on to try a combo box next.
gui::GetP get(int field) { return rt::var("EMP1_O").at(field).as<gui::TGet>(); }
// The form's combo boxes, the regime at 34 and the risk at 24.
std::shared_ptr<gui::TComboBox> list(int field) { return rt::var("EMP1_O").at(field).as<gui::TComboBox>(); }
// The four-page folder; SetOption and nOption count pages from 1, while aDialogs counts them from
// 0.
std::shared_ptr<gui::TFolder> folder() { return rt::var("EMP1_OFLD").as<gui::TFolder>(); }

// A file dialog that records each request as mask|title and returns answer; an empty answer acts
// as a cancelled choice.
struct Chooser : gui::FileChooser {
    std::string answer;
    std::vector<std::string> asked;
    std::string open(const std::string& mask, const std::string& title, const std::string&) override
    {
        asked.push_back(mask + "|" + title);
        return answer;
    }
};

}  // namespace

class CompanyForm : public Companies {
protected:
    // Opens the list, selects a row and opens the form with a button; the
    // body runs on the form, which is then left with "&Salir" unless closed.
    void onTheForm(const std::string& button, int row, std::function<void(gui::Shown&)> body)
    {
        fromTheMenu(button, row, std::move(body));
    }
    // Inserts a full row straight into the table: the number and REPLEG as given and quoted, the
    // regime and risk as numbers, and the remaining columns fixed, among them the password sello
    // and the structure 4444.
    void plantFull(const std::string& number, const std::string& repleg, int regime, int risk)
    {
        ASSERT_TRUE(MENU_OSERVER()->SqlQuery(
            "INSERT INTO empresas (NUMERO, NOMBRE, RFC, CLVEMP, REPLEG, REGIMEN17, RIESGO, PAC, EMAIL_PROVEEDOR, "
            "ESTRUCTURA) VALUES (" + db::quote(number) + ", 'GUARDADA', 'AAA010101AAA', 'sello', " + db::quote(repleg) +
            ", " + std::to_string(regime) + ", " + std::to_string(risk) + ", 2, 1, '4444')"));
    }
};

TEST_F(CompanyForm, OpensForANewCompanyWithItsPagesListsAndLabels)
{
    onTheDesktop([&](gui::Shown&) {
        std::vector<std::string> says, prompts, regimes, risks;
        std::string number;
        bool focused = false;
        // Agregar on row 1 opens the form empty, for a new company.
        onTheForm("&Agregar", 1, [&](gui::Shown& s) {
            EXPECT_EQ(s.width, 970);
            EXPECT_EQ(s.height, 552);
            number = get(1)->text();
            focused = get(1)->hasFocus();
            prompts = folder()->prompts();
            regimes = list(34)->items();
            risks = list(24)->items();
            for (auto& page : folder()->aDialogs)
                for (const auto& c : page->controls())
                    if (auto say = std::dynamic_pointer_cast<gui::TSay>(c)) says.push_back(say->text());
            // The name is 200 characters wide and field 28 is 250; the structure starts as 4444
            // followed by a blank, and the regime at position 1.
            EXPECT_EQ(get(2)->text().size(), 200u);
            EXPECT_EQ(get(28)->text().size(), 250u);
            EXPECT_EQ(get(18)->text(), "4444 ");
            EXPECT_EQ(list(34)->position(), 1);
        });
        EXPECT_EQ(number, "1") << "digits, shown right-aligned";
        EXPECT_TRUE(focused);
        EXPECT_EQ(prompts, (std::vector<std::string>{"Domicilio fiscal", "Registros fiscales", "Logotipo",
                                                     "Datos diversos"}));
        // There are 23 regimes, from index 0 for 601 to index 22 for 626; Select and the stored
        // REGIMEN17 count from 1, so position 18 is index 17.
        ASSERT_EQ(regimes.size(), 23u);
        EXPECT_EQ(regimes[17], W("607 Régimen de Enajenación o Adquisición de Bienes"));
        EXPECT_EQ(regimes[0], "601 General de Ley Personas Morales");
        EXPECT_EQ(regimes[22], W("626 Régimen Simplificado de Confianza"));
        EXPECT_EQ(risks, (std::vector<std::string>{"Clave   I", "Clave  II", "Clave III", "Clave  IV", "Clave   V"}));
        // Each label must appear on one of the four pages.
        for (const std::string& label : {W("Regimén fiscal"), W("código postal"), std::string("Registro patronal IMSS."),
                                         W("Municipio/Delegación"), std::string("Cuenta de timbrado")})
            EXPECT_NE(std::find(says.begin(), says.end(), label), says.end()) << label;
    });
}

TEST_F(CompanyForm, TheNumberIsCheckedWhenAnotherFieldGainsTheFocus)
{
    struct Case { const char* typed; std::vector<std::string> messages; int focusedField; };
    // With 0001 and 0007 stored, typing 1 or 7 clashes by value though not by text; 12 is free,
    // and an empty number has its own box.
    const Case cases[] = {
        {"1", {W("Este número de empresa ya existe.")}, 1},
        {"7", {W("Este número de empresa ya existe.")}, 1},
        {"12", {}, 2},
        {"", {W("El número de empresa esta vacía.")}, 1},
    };
    onTheDesktop([&](gui::Shown&) {
        plantCompany("0001", "PRIMERA");
        plantCompany("0007", "SEPTIMA");
        for (const Case& c : cases) {
            seen.clear();
            int focusedAt = 0;
            onTheForm("&Agregar", 1, [&](gui::Shown&) {
                get(1)->SetText(c.typed);
                get(3)->SetFocus();   // the user leaves the number for another field
                // Records which of the first three fields ends up with the focus.
                for (int f : {1, 2, 3})
                    if (get(f)->hasFocus()) focusedAt = f;
            });
            EXPECT_EQ(messages(), c.messages) << c.typed << ": one box, no second check";
            // A refused number takes the focus back to field 1; an accepted one leaves it on field
            // 2, the name, not on field 3 where the test moved it.
            EXPECT_EQ(focusedAt, c.focusedField) << c.typed;
        }
    });
}

TEST_F(CompanyForm, AStructureThatIsNoValidStructureIsResetWhenTheFieldIsLeft)
{
    struct Case { const char* typed; std::string kept; int messages; };
    onTheDesktop([&](gui::Shown&) {
        // Leaving field 18 for field 25 runs the check: 4444 and 44 followed by blanks are kept,
        // while 4404 and a leading blank are replaced by the default with one box.
        for (const Case& c : {Case{"4444 ", "4444 ", 0}, Case{"44   ", "44   ", 0}, Case{"4404 ", "4444 ", 1},
                              Case{" 444 ", "4444 ", 1}}) {
            seen.clear();
            std::string after;
            onTheForm("&Agregar", 1, [&](gui::Shown&) {
                get(2)->SetFocus();
                // Field 18 is on page 4, so the folder turns there before the field gets the
                // focus.
                folder()->SetOption(4);
                get(18)->SetFocus();
                get(18)->SetText(c.typed);
                get(25)->SetFocus();
                after = get(18)->text();
            });
            EXPECT_EQ(after, c.kept) << c.typed;
            EXPECT_EQ(static_cast<int>(messages().size()), c.messages) << c.typed;
        }
    });
}

TEST_F(CompanyForm, ChangingShowsTheStoredCompanyAndEnterTurnsThePages)
{
    onTheDesktop([&](gui::Shown&) {
        emptyCompanies();
        const std::string name30(30, 'N'), rfc13 = "ROAJ800101AB1";
        // REPLEG is laid out as 30 characters of name, 60 blanks, the 13-character RFC from offset
        // 90, 18 blanks, and XYZ from offset 121; the regime is 18 and the risk 3.
        plantFull("0004", name30 + std::string(60, ' ') + rfc13 + std::string(18, ' ') + "XYZ", 18, 3);
        std::vector<int> pages;
        onTheForm("&Modificar", 1, [&](gui::Shown& s) {
            EXPECT_TRUE(get(2)->hasFocus()) << "the focus starts in the name";
            EXPECT_EQ(get(1)->text(), "4");
            get(1)->SetFocus();
            s.key('9');
            EXPECT_EQ(get(1)->text(), "4") << "the number is read-only";
            // Field 19 shows REPLEG's first 30 characters, and field 22 the 13 from offset 90 (30
            // + 60).
            EXPECT_EQ(get(19)->text(), name30);
            EXPECT_EQ(get(22)->text(), rfc13);
            EXPECT_EQ(rt::trim(get(26)->text()), "sello") << "the confirmation holds the password";
            // Stored regime 18 selects index 17, and stored risk 3 selects the third entry.
            EXPECT_EQ(list(34)->text(), W("607 Régimen de Enajenación o Adquisición de Bienes"));
            EXPECT_EQ(list(24)->text(), "Clave III");
            EXPECT_EQ(get(25)->text().size(), 40u);
            // Enter in each of these fields moves the folder on: field 10 to page 2, field 6 to
            // page 3, and field 17 to page 4.
            for (int f : {10, 6, 17}) {
                get(f)->SetFocus();
                get(f)->keyDown(gui::K_ENTER);
                pages.push_back(folder()->nOption());
            }
        });
        EXPECT_EQ(pages, (std::vector<int>{2, 3, 4}));
    });
}

// ---- saving ----------------------------------------------------------------------

TEST_F(CompanyForm, SavingChecksTheRfcAgainstTheRegimeAndThePasswordAgainstItsConfirmation)
{
    struct Case { const char* rfc; int regime; const char* password; const char* confirmation; std::string message; int page; };
    const std::string person = " del regimen para 2017 no es para personas fisicas.";
    const std::string company = " del regimen para 2017 no es para personas morales.";
    const std::string saved = "El registro ha sido grabado.";
    // Select n picks regimes[n-1], so 1 is 601, 3 is 605 and 7 is 610. An 11-character RFC is
    // refused outright; a 13-character one (a person) is refused with 601 and 610, and a
    // 12-character one (a company) with 605 and 610. An empty password passes whatever the
    // confirmation holds.
    const Case cases[] = {
        {"ABCD010101A", 1, "", "", "El RFC no es correcto.", 2},
        {"ROAJ800101AB1", 1, "", "", "La clave 601" + person, 2},
        {"ABC010101AB1", 3, "", "", "La clave 605" + company, 2},
        {"ABC010101AB1", 7, "", "", "La clave 610" + company, 2},
        {"ROAJ800101AB1", 7, "", "", "La clave 610" + person, 2},
        {"ABC010101AB1", 14, "", "", saved, 0},
        {"ABC010101AB1", 22, "", "", saved, 0},
        {"ROAJ800101AB1", 23, "", "", saved, 0},
        {"ABC010101AB1", 1, "secreto", "secretx", W("La contraseña y la confirmación no coinciden."), 1},
        {"ABC010101AB1", 1, "", "cualquiera", saved, 0},
    };
    onTheDesktop([&](gui::Shown&) {
        for (const Case& c : cases) {
            emptyCompanies();
            seen.clear();
            int page = 0;
            onTheForm("&Agregar", 1, [&](gui::Shown& s) {
                get(1)->SetText("20");
                get(2)->SetText("NUEVA");
                get(4)->SetText(c.rfc);
                list(34)->Select(c.regime);
                get(25)->SetText(c.password);
                get(26)->SetText(c.confirmation);
                s.press("&Guardar");
                // The form is still up only after a refusal, and only then is the page it turned
                // to read.
                if (rt::var("EMP1_OCAPT").as<gui::TDialog>()) page = folder()->nOption();
            });
            EXPECT_EQ(messages(), std::vector<std::string>{c.message}) << c.rfc << " / " << c.regime;
            // The typed 20 is stored as four digits, 0020; a refusal stores nothing.
            EXPECT_EQ(numbers(), c.message == saved ? std::vector<std::string>{"0020"} : std::vector<std::string>{})
                << c.rfc << " / " << c.regime;
            // A page of 0 marks a saved case, for which no page is checked.
            if (c.page) {
                EXPECT_EQ(page, c.page) << c.rfc << " / " << c.regime;
            }
        }
    });
}

TEST_F(CompanyForm, ANewCompanyIsStoredListedAndGetsItsFolderWithCopiesOfTheCertificateAndKey)
{
    onTheDesktop([&](gui::Shown&) {
        plantCompany("0009", "NOVENA");
        // Source files for the two Examinar buttons on page 4.
        std::filesystem::create_directories(drive.tarvelon() / "CSD");
        std::ofstream(drive.tarvelon() / "CSD" / "Empresa.cer") << "CERTIFICADO";
        std::ofstream(drive.tarvelon() / "CSD" / "empresa.key") << "LLAVE";
        auto chooser = std::make_shared<Chooser>();
        auto previousChooser = gui::setFileChooser(chooser);
        std::vector<std::string> listedAfter;
        onTheForm("&Agregar", 1, [&](gui::Shown& s) {
            get(1)->SetText("7");
            get(2)->SetText(W("SÉPTIMA"));
            get(4)->SetText("ABC010101AB1");
            get(19)->SetText("JUAN");
            get(22)->SetText("ROAJ800101AB1");
            get(25)->SetText("sello");
            get(26)->SetText("sello");
            std::vector<gui::RBtnP> examinar;
            for (const auto& c : folder()->aDialogs[3]->controls())
                if (auto b = std::dynamic_pointer_cast<gui::TRBtn>(c); b && b->caption() == "Examinar") examinar.push_back(b);
            ASSERT_EQ(examinar.size(), 2u);
            chooser->answer = (drive.tarvelon() / "CSD" / "Empresa.cer").string();
            examinar[0]->Click();
            chooser->answer = (drive.tarvelon() / "CSD" / "empresa.key").string();
            examinar[1]->Click();
            s.press("&Guardar");
            listedAfter = listed(rt::var("EMPR_OBRW").as<gui::TBrowse>());
        });
        gui::setFileChooser(previousChooser);
        // The certificate is asked for with the *.cer mask, and the key with *.KEY.
        EXPECT_EQ(chooser->asked, (std::vector<std::string>{"*.cer|Seleccione el archivo .cer",
                                                            "*.KEY|Seleccione el archivo .key"}));
        EXPECT_EQ(messages(), std::vector<std::string>{"El registro ha sido grabado."});
        // The new 0007 joins the 0000 row and the planted 0009, and the list, read after the save,
        // shows them in that order.
        EXPECT_EQ(numbers(), (std::vector<std::string>{"0000", "0007", "0009"}));
        EXPECT_EQ(listedAfter, (std::vector<std::string>{"0000|EMPRESA DEMO", "0007|" + W("SÉPTIMA"), "0009|NOVENA"}));
        auto q = MENU_OSERVER()->Query("SELECT * FROM empresas WHERE NUMERO = '0007'");
        ASSERT_EQ(q->LastRec(), 1);
        q->GetRow(1);
        // The chosen path is stored as the program sees it, with the test drive's root as C: and
        // with backslashes.
        EXPECT_EQ(rt::trim(q->FieldGet("CER").text()), "C:\\TARVELON\\CSD\\Empresa.cer");
        EXPECT_EQ(rt::trim(q->FieldGet("CLVEMP").text()), "sello") << "stored as entered";
        // REPLEG holds the representative's name padded to 90 and the RFC right after it, from
        // offset 90.
        EXPECT_EQ(q->FieldGet("REPLEG").text().substr(0, 103), rt::padr("JUAN", 90) + "ROAJ800101AB1");
        // Left untouched, the regime and the risk are stored as their first positions, 1.
        EXPECT_EQ(q->FieldGet("REGIMEN17").number(), 1);
        EXPECT_EQ(q->FieldGet("RIESGO").number(), 1);
        q->End();
        const auto cerKey = drive.root / "Tarvelon" / "Empr0007" / "Nomina" / "CerKey";
        // The company folder is looked for under either spelling of the program folder.
        const auto found = std::filesystem::exists(cerKey) ? cerKey : drive.tarvelon() / "Empr0007" / "Nomina" / "CerKey";
        ASSERT_TRUE(std::filesystem::is_directory(found));
        // The copies carry the chosen files' names and contents.
        EXPECT_EQ(drive.read(found / "Empresa.cer"), "CERTIFICADO");
        EXPECT_EQ(drive.read(found / "empresa.key"), "LLAVE");
    });
}

TEST_F(CompanyForm, ChangingKeepsWhatTheFormDoesNotShowAndNeedsTheRowItRead)
{
    onTheDesktop([&](gui::Shown&) {
        emptyCompanies();
        // 121 blanks, then text the form does not show, with regime 0 and risk 9.
        plantFull("0004", std::string(121, ' ') + "RESTO1234", 0, 9);
        onTheForm("&Modificar", 1, [&](gui::Shown& s) {
            EXPECT_EQ(list(34)->position(), 0) << "a stored position outside the entries shows none";
            get(2)->SetText("CAMBIADA");
            s.press("&Guardar");
        });
        EXPECT_EQ(messages(), std::vector<std::string>{"El registro ha sido grabado."});
        auto q = MENU_OSERVER()->Query("SELECT * FROM empresas");
        ASSERT_EQ(q->LastRec(), 1);
        q->GetRow(1);
        EXPECT_EQ(rt::trim(q->FieldGet("NOMBRE").text()), "CAMBIADA");
        // Saving rebuilds REPLEG from the fields yet keeps its part from offset 121.
        EXPECT_EQ(q->FieldGet("REPLEG").text().substr(121), "RESTO1234");
        EXPECT_EQ(q->FieldGet("REGIMEN17").number(), 0) << "checked as row 1, written back unchanged";
        EXPECT_EQ(q->FieldGet("RIESGO").number(), 9);
        // PAC, planted as 2, is kept even though the form shows no field for it.
        EXPECT_EQ(q->FieldGet("PAC").number(), 2);
        q->End();

        // The row deleted while the form is open: nothing is written.
        seen.clear();
        onTheForm("&Modificar", 1, [&](gui::Shown& s) {
            ASSERT_TRUE(MENU_OSERVER()->SqlQuery("DELETE FROM empresas"));
            s.press("&Guardar");
        });
        ASSERT_EQ(messages().size(), 1u);
        // The box names the missing company and nothing is inserted in its place, so the table
        // stays empty.
        EXPECT_EQ(messages()[0].rfind(W("La empresa ya no está"), 0), 0u) << messages()[0];
        EXPECT_TRUE(numbers().empty());
    });
}

TEST_F(CompanyForm, SavingStraightFromTheNumberFieldRepeatsTheNumberCheckAndOnlyThen)
{
    // An older short number has the typed number's value without being its four digits.
    struct Case { const char* stored; const char* typed; };
    onTheDesktop([&](gui::Shown&) {
        // 0001 against a typed 1, and a short 12 against a typed 12: both clash by value.
        for (const Case& c : {Case{"0001", "1"}, Case{"12", "12"}}) {
            emptyCompanies();
            plantCompany(c.stored, "GUARDADA");
            const std::vector<std::string> before = numbers();
            seen.clear();
            bool open = false, focused = false;
            onTheForm("&Agregar", 1, [&](gui::Shown& s) {
                get(1)->SetFocus();
                get(1)->SetText(c.typed);
                get(4)->SetText("ABC010101AB1");
                // Guardar pressed while the number field still has the focus runs the number check
                // that leaving the field would have run.
                s.press("&Guardar");
                open = rt::var("EMP1_OCAPT").as<gui::TDialog>() != nullptr;
                focused = get(1)->hasFocus();
            });
            EXPECT_EQ(messages(), std::vector<std::string>{W("Este número de empresa ya existe.")}) << c.stored;
            EXPECT_TRUE(open) << c.stored;
            EXPECT_TRUE(focused) << c.stored;
            // The refused save leaves the stored numbers as they were.
            EXPECT_EQ(numbers(), before) << c.stored;
        }

        // A number checked when its field was left is not checked again by the save.
        emptyCompanies();
        int checks = 0;
        // Counts statements holding NUMERO + 0, the comparison by value that the number check
        // sends.
        db::setStatementObserver([&](const std::string& sql) { checks += sql.find("NUMERO + 0") != std::string::npos; });
        onTheForm("&Agregar", 1, [&](gui::Shown& s) {
            get(1)->SetFocus();
            get(1)->SetText("20");
            get(2)->SetFocus();
            get(4)->SetText("ABC010101AB1");
            s.press("&Guardar");
        });
        db::setStatementObserver(nullptr);
        // There is one check, from leaving field 1; the save made from another field does not
        // repeat it.
        EXPECT_EQ(checks, 1);
        EXPECT_EQ(numbers(), std::vector<std::string>{"0020"});
    });
}

TEST_F(CompanyForm, ASaveThatChangedNothingWritesTheStoredNumberBackAsItWas)
{
    struct Case { const char* stored; const char* shown; };
    onTheDesktop([&](gui::Shown&) {
        // The field shows the number as a value (-005 as -5, 0007 as 7); an unchanged save writes
        // back the stored text, not a reformatted one.
        for (const Case& c : {Case{"-005", "-5"}, Case{"0007", "7"}, Case{"-099", "-99"}}) {
            emptyCompanies();
            plantFull(c.stored, "", 1, 1);
            seen.clear();
            std::string shown;
            onTheForm("&Modificar", 1, [&](gui::Shown& s) {
                shown = rt::alltrim(get(1)->text());
                s.press("&Guardar");
            });
            EXPECT_EQ(shown, c.shown) << c.stored;
            EXPECT_EQ(messages(), std::vector<std::string>{"El registro ha sido grabado."}) << c.stored;
            EXPECT_EQ(numbers(), std::vector<std::string>{c.stored});
        }
    });
}

TEST_F(CompanyForm, AfterARefusedSaveWhatIsTypedGoesIntoTheFieldClicked)
{
    // The save refused for the regime (the RFC of a person with "601"), made
    // with the cursor on each page; then the RFC field is clicked and typed
    // into: no check runs, the name stays, the letters are the RFC's.
    onTheDesktop([&](gui::Shown&) {
        // One field from each page, placed as the page line below maps them: fields 2 and 11 on
        // page 1, 19 on page 2, 17 on page 3, and 25 on page 4.
        for (int lastField : {25, 11, 19, 17, 2}) {
            emptyCompanies();
            seen.clear();
            int numberChecks = 0;   // once, when the number field is left with Tab
            db::setStatementObserver(
                [&](const std::string& sql) { numberChecks += sql.find("NUMERO + 0") != std::string::npos; });
            std::string name, rfc;
            int focused = 0;
            onTheForm("&Agregar", 1, [&](gui::Shown& s) {
                get(1)->SetText("20");
                s.key(gui::K_TAB);   // the number check passes: on to the name
                typeKeys(s, "NUEVA");
                get(4)->SetText("ROAJ800101AB1");
                const int page = lastField == 2 ? 1 : lastField == 11 ? 1 : lastField == 19 ? 2 : lastField == 17 ? 3 : 4;
                folder()->SetOption(page);
                get(lastField)->SetFocus();
                // idle runs what is queued, so focus changes settle before the next step.
                gui::idle();
                s.press("&Guardar");
                gui::idle();
                get(4)->SetFocus();   // the click in the RFC
                gui::idle();
                // End, Backspace, then Z: the RFC's last character is replaced, so ROAJ800101AB1
                // becomes ROAJ800101ABZ, with the focus staying in the RFC field.
                s.key(gui::K_END);
                s.key(8);
                typeKeys(s, "Z");
                gui::idle();
                name = rt::trim(get(2)->text());
                rfc = rt::trim(get(4)->text());
                // Finds the first of fields 1 to 31 that holds the focus; fields that are not edit
                // fields give an empty pointer and are skipped.
                for (int f = 1; f <= 31 && !focused; ++f)
                    if (get(f) && get(f)->hasFocus()) focused = f;
            });
            EXPECT_EQ(messages(), std::vector<std::string>{"La clave 601 del regimen para 2017 no es para personas "
                                                           "fisicas."})
                << lastField;
            EXPECT_EQ(name, "NUEVA") << lastField;
            EXPECT_EQ(rfc, "ROAJ800101ABZ") << lastField;
            db::setStatementObserver(nullptr);
            // Neither the refused save nor the later typing runs another number check.
            EXPECT_EQ(numberChecks, 1) << lastField;
            EXPECT_EQ(focused, 4) << lastField;
            EXPECT_TRUE(numbers().empty()) << lastField;
        }
    });
}

TEST_F(CompanyForm, ExaminarGivesTheProgramsOwnPathInWindows1252AsATypedPathIs)
{
    onTheDesktop([&](gui::Shown&) {
        emptyCompanies();
        // Files on the disk with UTF-8 names, as the file dialog gives them.
        std::filesystem::create_directories(drive.root / "certs");
        // The chosen paths carry the name's UTF-8 bytes, while the shown ones below carry its
        // single Windows-1252 byte.
        std::ofstream(drive.root / "certs" / "C\xC3\xAD" "a.cer") << "CERTIFICADO";
        std::ofstream(drive.root / "certs" / "C\xC3\xAD" "a.key") << "LLAVE";
        // A file outside the test drive, which has no C: path.
        std::ofstream("/tmp/fuera_de_la_unidad.cer") << "FUERA";
        struct Case { int field; std::string chosen; std::string shown; bool refused; };
        // The third case is refused and leaves field 29 with the key path chosen before it.
        const Case cases[] = {
            {28, (drive.root / "certs" / "C\xC3\xAD" "a.cer").string(), "C:\\certs\\C\xED" "a.cer", false},
            {29, (drive.root / "certs" / "C\xC3\xAD" "a.key").string(), "C:\\certs\\C\xED" "a.key", false},
            {29, "/tmp/fuera_de_la_unidad.cer", "C:\\certs\\C\xED" "a.key", true},
        };
        auto chooser = std::make_shared<Chooser>();
        auto previousChooser = gui::setFileChooser(chooser);
        std::vector<std::string> shown;
        onTheForm("&Agregar", 1, [&](gui::Shown& s) {
            get(1)->SetText("30");
            get(2)->SetText("CON CERTIFICADO");
            get(4)->SetText("ABC010101AB1");
            for (const Case& c : cases) {
                chooser->answer = c.chosen;
                // Called directly with the field to fill, its mask and the dialog title.
                EMP1_EXAMINAR(c.field, c.field == 28 ? "*.cer" : "*.KEY", "Seleccione");
                shown.push_back(rt::trim(get(c.field)->text()));
            }
            s.press("&Guardar");
        });
        gui::setFileChooser(previousChooser);
        for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(shown[i], cases[i].shown) << i;
        const auto msgs = messages();
        ASSERT_EQ(msgs.size(), 2u);
        // Only the refusal and the save show boxes; the two accepted choices show none.
        EXPECT_EQ(msgs[0].rfind(W("El archivo no está en la unidad C:"), 0), 0u) << msgs[0];
        EXPECT_EQ(msgs[1], "El registro ha sido grabado.");
        // The columns' bytes, read by the server: Windows-1252, one byte for the "í".
        auto q = MENU_OSERVER()->Query("SELECT HEX(TRIM(CER)) AS C, HEX(TRIM(LLAVE)) AS K FROM empresas");
        ASSERT_EQ(q->LastRec(), 1);
        q->GetRow(1);
        EXPECT_EQ(rt::trim(q->FieldGet("C").text()), "433A5C63657274735C43ED612E636572");
        EXPECT_EQ(rt::trim(q->FieldGet("K").text()), "433A5C63657274735C43ED612E6B6579");
        q->End();
        // The copies are made from the files the paths name.
        const auto cerKey = drive.tarvelon() / "Empr0030" / "Nomina" / "CerKey";
        // The copies are read from the UTF-8 names on disk and keep those names.
        EXPECT_EQ(drive.read(cerKey / "C\xC3\xAD" "a.cer"), "CERTIFICADO");
        EXPECT_EQ(drive.read(cerKey / "C\xC3\xAD" "a.key"), "LLAVE");
        std::filesystem::remove("/tmp/fuera_de_la_unidad.cer");
    });
}

TEST_F(CompanyForm, ARefusedDuplicateNumberKeepsTheFormOpenOnTheNumberAndMakesNoFolder)
{
    onTheDesktop([&](gui::Shown&) {
        emptyCompanies();
        // An older row "12" beside "0012": writing it as four digits meets the unique index.
        plantCompany("0012", "DOCE");
        // A second row whose number 12 has the value of 0012.
        plantCompany("12", "DOCE ANTIGUA");
        bool open = false;
        // Row 2 is modified, and its save is refused by the server's unique index, reported with
        // the same box as the number check.
        onTheForm("&Modificar", 2, [&](gui::Shown& s) {
            get(4)->SetText("ABC010101AB1");
            get(18)->SetText("4444 ");
            s.press("&Guardar");
            open = rt::var("EMP1_OCAPT").as<gui::TDialog>() != nullptr;
        });
        EXPECT_EQ(messages(), std::vector<std::string>{W("Este número de empresa ya existe.")});
        EXPECT_TRUE(open);
        // Both rows remain as they were, and a refused save makes no company folder.
        EXPECT_EQ(numbers(), (std::vector<std::string>{"0012", "12  "}));
        EXPECT_FALSE(std::filesystem::exists(drive.tarvelon() / "Empr0012"));
    });
}

TEST_F(CompanyForm, ACertificateChosenFromItsCopyIsNotCopiedOverItselfAndALongerPathIsRefused)
{
    onTheDesktop([&](gui::Shown&) {
        emptyCompanies();
        plantFull("0003", "", 1, 1);
        const auto cerKey = drive.tarvelon() / "Empr0003" / "Nomina" / "CerKey";
        std::filesystem::create_directories(cerKey);
        std::ofstream(cerKey / "Sello.cer") << "CERTIFICADO";
        auto chooser = std::make_shared<Chooser>();
        auto previousChooser = gui::setFileChooser(chooser);
        std::string afterLong;
        onTheForm("&Modificar", 1, [&](gui::Shown& s) {
            get(18)->SetText("4444 ");
            // 250 characters of x plus .cer and the drive path exceed field 28's 250 characters,
            // so the path is refused and the field stays blank.
            chooser->answer = (drive.root / (std::string(250, 'x') + ".cer")).string();
            EMP1_EXAMINAR(28, "*.cer", "Seleccione el archivo .cer");
            afterLong = get(28)->text();
            // The file already in the company's CerKey folder: the save must not copy it onto
            // itself.
            chooser->answer = (cerKey / "Sello.cer").string();
            EMP1_EXAMINAR(28, "*.cer", "Seleccione el archivo .cer");
            s.press("&Guardar");
        });
        gui::setFileChooser(previousChooser);
        EXPECT_EQ(afterLong, std::string(250, ' ')) << "the longer path is not taken";
        const auto msgs = messages();
        ASSERT_EQ(msgs.size(), 2u);
        EXPECT_EQ(msgs[0].rfind(W("La ubicación del archivo es demasiado larga"), 0), 0u) << msgs[0];
        EXPECT_EQ(msgs[1], "El registro ha sido grabado.");
        EXPECT_EQ(drive.read(cerKey / "Sello.cer"), "CERTIFICADO");
        // The folder still holds its one file, with its contents unchanged.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cerKey), std::filesystem::directory_iterator()), 1);
    });
}

TEST_F(CompanyForm, TheRoutinesNoControlCallsAskWithoutDeletingAndMoveToTheFathersSurname)
{
    onTheDesktop([&](gui::Shown&) {
        struct Case { const char* answer; };
        for (const Case& c : {Case{"S\xED"}, Case{"No"}}) {
            seen.clear();
            bool onSurname = false;
            // Both answers to the question box are tried, one per pass.
            answers["Seleccione"] = [&](gui::Shown& s) { s.press(c.answer); };
            onTheForm("&Modificar", 1, [&](gui::Shown&) {
                // EMP1ELIM asks the question but deletes no company, whatever the answer.
                EMP1ELIM();
                folder()->SetOption(2);
                // COMBOKEY with Enter, on page 2, moves the focus to field 20.
                COMBOKEY(gui::K_ENTER);
                onSurname = get(20)->hasFocus();
            });
            EXPECT_EQ(shown("Seleccione"), 1) << c.answer;
            EXPECT_EQ(numbers(), std::vector<std::string>{"0000"}) << c.answer << ": nothing is deleted";
            EXPECT_TRUE(onSurname);
        }
    });
}

// ---- layout, pictures and the help video ----------------------------------------------

TEST_F(CompanyForm, ControlsStandAtTheirPlacesAndTheLogoIsChosenAndShownInItsFrame)
{
    // Converts pixel position and size into control units, in the order row, column, width,
    // height.
    const auto units = [](const gui::ControlP& c) {
        return std::vector<int>{c->y() / gui::CONTROL_UNIT, c->x() / gui::CONTROL_UNIT, c->w() / gui::CONTROL_UNIT,
                                c->h() / gui::CONTROL_UNIT};
    };
    // The expected row, column and width of each field in units; heights are not compared.
    struct Place { int field, row, col, w; };
    const Place places[] = {
        {1, 15, 10, 40}, {2, 15, 70, 280}, {11, 11, 110, 50}, {10, 153, 110, 180}, {19, 25, 15, 80},
        {23, 54, 100, 80}, {34, 81, 130, 320}, {6, 157, 130, 100}, {24, 141, 130, 70}, {17, 11, 99, 300},
        {25, 8, 120, 100}, {28, 53, 120, 250}, {35, 100, 120, 80}, {33, 143, 120, 80}, {18, 158, 120, 40},
    };
    std::filesystem::create_directories(drive.tarvelon() / "Logos");
    const std::string logoFile = (drive.tarvelon() / "Logos" / "LOGO.BMP").string();
    // An 8 by 8 bitmap of one colour, so its pixels can be told apart from the frame's.
    testbmp::writeBmp(logoFile, 8, 8, gui::rgb(200, 10, 10));
    auto chooser = std::make_shared<Chooser>();
    auto previousChooser = gui::setFileChooser(chooser);
    onTheDesktop([&](gui::Shown&) {
        gui::DialogP listDialog;
        answers[kCompanies] = [&](gui::Shown& s) {
            listDialog = s.dialog;
            s.press("&Agregar");
            s.press("&Salir");
        };
        answers[kForm] = [&](gui::Shown& s) {
            EXPECT_TRUE(listDialog && s.dialog->ownedBy(*listDialog)) << "the list owns the form it opened";
            for (const Place& p : places) {
                const rt::Value& c = rt::var("EMP1_O").at(p.field);
                gui::ControlP control = c.as<gui::TGet>();
                // A field that is not an edit field gives an empty pointer and is tried as a combo
                // box.
                if (!control) control = c.as<gui::TComboBox>();
                ASSERT_TRUE(control) << p.field;
                const auto at = units(control);
                EXPECT_EQ(std::vector<int>(at.begin(), at.begin() + 3), (std::vector<int>{p.row, p.col, p.w})) << p.field;
            }
            EXPECT_EQ(units(folder()), (std::vector<int>{30, 8, 470, 210}));
            std::shared_ptr<gui::TGroup> group;
            for (const auto& c : folder()->aDialogs[1]->controls())
                if (auto g = std::dynamic_pointer_cast<gui::TGroup>(c)) group = g;
            ASSERT_TRUE(group);
            EXPECT_EQ(group->label(), "Datos del representante legal");
            EXPECT_EQ(group->fore(), 8388608u);
            EXPECT_EQ(units(group), (std::vector<int>{7, 10, 315, 62}));

            // The logo and its Examinar are on page 3, aDialogs[2].
            folder()->SetOption(3);
            auto logo = rt::var("EMP1_OBMP").as<gui::TBitmap>();
            ASSERT_TRUE(logo);
            EXPECT_EQ(units(logo), (std::vector<int>{30, 99, 140, 140}));
            EXPECT_FALSE(logo->loaded()) << "no logo named yet";
            gui::RBtnP examinar;
            for (const auto& c : folder()->aDialogs[2]->controls())
                if (auto b = std::dynamic_pointer_cast<gui::TRBtn>(c); b && b->caption() == "&Examinar") examinar = b;
            ASSERT_TRUE(examinar);
            chooser->answer = logoFile;
            examinar->Click();
            EXPECT_EQ(rt::trim(get(17)->text()), "C:\\TARVELON\\Logos\\LOGO.BMP");
            EXPECT_TRUE(logo->loaded());
            // The 8 by 8 bitmap is stretched over the 140-unit square inside a frame, so a corner
            // pixel shows the frame and the centre shows the bitmap.
            EXPECT_EQ(pixelAt(*logo, 0, 0), gui::rgb(0, 0, 0)) << "the frame";
            EXPECT_EQ(pixelAt(*logo, logo->w() / 2, logo->h() / 2), gui::rgb(200, 10, 10)) << "stretched inside it";
            chooser->answer.clear();
            examinar->Click();   // cancelled: the field and the picture stay
            EXPECT_EQ(rt::trim(get(17)->text()), "C:\\TARVELON\\Logos\\LOGO.BMP");
            EXPECT_EQ(pixelAt(*logo, logo->w() / 2, logo->h() / 2), gui::rgb(200, 10, 10));
            s.press("&Salir");
        };
        CAPTEMPR(OWTARVE());
    });
    gui::setFileChooser(previousChooser);
    // The cancelled choice still opened the dialog, so the chooser recorded two requests.
    EXPECT_EQ(chooser->asked, (std::vector<std::string>{"*.bmp|Seleccione un archivo de Mapa de bits",
                                                        "*.bmp|Seleccione un archivo de Mapa de bits"}));
}

TEST_F(CompanyForm, EnterOnTheListOpensTheFormWithoutAnOwnerAndItsPictureButtonOpensTheHelpVideo)
{
    // A recorder program stands in as the opener, so the command it received can be read back with
    // openerRan.
    const std::filesystem::path opener = testing_drive::buildDir() / "tests/launcher/recorder";
    setenv("TARVELON_OPENER", opener.c_str(), 1);
    setenv("TARVELON_VIDEO_EMPRESA", "https://videos.example/empresa", 1);
    onTheDesktop([&](gui::Shown&) {
        gui::DialogP listDialog;
        bool owned = true;
        answers[kCompanies] = [&](gui::Shown& s) {
            listDialog = s.dialog;
            listOf(s)->SetFocus();
            // Enter on the list opens the form for the selected row, this time with no owner
            // dialog.
            s.key(gui::K_ENTER);
            s.press("&Salir");
        };
        answers[kForm] = [&](gui::Shown& s) {
            owned = listDialog && s.dialog->ownedBy(*listDialog);
            gui::RBtnP video;
            for (const auto& c : folder()->aDialogs[3]->controls())
                if (auto b = std::dynamic_pointer_cast<gui::TRBtn>(c); b && b->caption().empty()) video = b;
            ASSERT_TRUE(video);
            EXPECT_EQ(std::vector<int>({video->y() / gui::CONTROL_UNIT, video->x() / gui::CONTROL_UNIT}),
                      (std::vector<int>{158, 165}));
            video->Click();
            s.press("&Salir");
        };
        CAPTEMPR(OWTARVE());
        EXPECT_FALSE(owned);
    });
    // The opener ran once, with the configured video address as its argument.
    EXPECT_EQ(openerRan(), opener.string() + " https://videos.example/empresa\n");
    unsetenv("TARVELON_OPENER");
    unsetenv("TARVELON_VIDEO_EMPRESA");
}

// ---- the form as it is shown -------------------------------------------------------

TEST_F(CompanyForm, ShowsTheSameControlsForANewCompanyAndForAStoredOne)
{
    onTheDesktop([&](gui::Shown&) {
        emptyCompanies();
        plantFull("0004", std::string(30, 'N') + std::string(60, ' ') + "ROAJ800101AB1" + std::string(18, ' ') + "XYZ",
                  18, 3);
        // Each form is compared with its own stored description, the new company's and then the
        // stored one's.
        onTheForm("&Agregar", 1, [](gui::Shown& s) { layouttest::expectLayout(*s.dialog, "captemp1-altas"); });
        onTheForm("&Modificar", 1, [](gui::Shown& s) { layouttest::expectLayout(*s.dialog, "captemp1-cambios"); });
    });
}
