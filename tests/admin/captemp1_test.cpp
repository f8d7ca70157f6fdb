#include "admin/captemp1.h"

#include "admin/captempr.h"
#include "companies.h"

using namespace admintest;
using rt::W;

namespace {

const std::string kForm = "Registrar y modificar datos de empresas";

gui::GetP get(int field) { return rt::var("EMP1_O").at(field).as<gui::TGet>(); }
std::shared_ptr<gui::TComboBox> list(int field) { return rt::var("EMP1_O").at(field).as<gui::TComboBox>(); }
std::shared_ptr<gui::TFolder> folder() { return rt::var("EMP1_OFLD").as<gui::TFolder>(); }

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
        answers[kForm] = [body](gui::Shown& s) {
            body(s);
            if (rt::findVar("EMP1_OCAPT") && rt::var("EMP1_OCAPT").as<gui::TDialog>() == s.dialog) s.close();
        };
        answers[kCompanies] = [button, row](gui::Shown& s) {
            auto l = listOf(s);
            ASSERT_TRUE(l);
            l->Select(row);
            s.press(button);
            s.press("&Salir");
        };
        CAPTEMPR(OWTARVE());
    }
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
            EXPECT_EQ(get(2)->text().size(), 200u);
            EXPECT_EQ(get(28)->text().size(), 250u);
            EXPECT_EQ(get(18)->text(), "4444 ");
            EXPECT_EQ(list(34)->position(), 1);
        });
        EXPECT_EQ(number, "1") << "digits, shown right-aligned";
        EXPECT_TRUE(focused);
        EXPECT_EQ(prompts, (std::vector<std::string>{"Domicilio fiscal", "Registros fiscales", "Logotipo",
                                                     "Datos diversos"}));
        ASSERT_EQ(regimes.size(), 23u);
        EXPECT_EQ(regimes[17], W("607 Régimen de Enajenación o Adquisición de Bienes"));
        EXPECT_EQ(regimes[0], "601 General de Ley Personas Morales");
        EXPECT_EQ(regimes[22], W("626 Régimen Simplificado de Confianza"));
        EXPECT_EQ(risks, (std::vector<std::string>{"Clave   I", "Clave  II", "Clave III", "Clave  IV", "Clave   V"}));
        for (const std::string& label : {W("Regimén fiscal"), W("código postal"), std::string("Registro patronal IMSS."),
                                         W("Municipio/Delegación"), std::string("Cuenta de timbrado")})
            EXPECT_NE(std::find(says.begin(), says.end(), label), says.end()) << label;
    });
}

TEST_F(CompanyForm, TheNumberIsCheckedWhenAnotherFieldGainsTheFocus)
{
    struct Case { const char* typed; std::vector<std::string> messages; int focusedField; };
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
                for (int f : {1, 2, 3})
                    if (get(f)->hasFocus()) focusedAt = f;
            });
            EXPECT_EQ(messages(), c.messages) << c.typed << ": one box, no second check";
            EXPECT_EQ(focusedAt, c.focusedField) << c.typed;
        }
    });
}

TEST_F(CompanyForm, AStructureThatIsNoValidStructureIsResetWhenTheFieldIsLeft)
{
    struct Case { const char* typed; std::string kept; int messages; };
    onTheDesktop([&](gui::Shown&) {
        for (const Case& c : {Case{"4444 ", "4444 ", 0}, Case{"44   ", "44   ", 0}, Case{"4404 ", "4444 ", 1},
                              Case{" 444 ", "4444 ", 1}}) {
            seen.clear();
            std::string after;
            onTheForm("&Agregar", 1, [&](gui::Shown&) {
                get(2)->SetFocus();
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
        plantFull("0004", name30 + std::string(60, ' ') + rfc13 + std::string(18, ' ') + "XYZ", 18, 3);
        std::vector<int> pages;
        onTheForm("&Modificar", 1, [&](gui::Shown& s) {
            EXPECT_TRUE(get(2)->hasFocus()) << "the focus starts in the name";
            EXPECT_EQ(get(1)->text(), "4");
            get(1)->SetFocus();
            s.key('9');
            EXPECT_EQ(get(1)->text(), "4") << "the number is read-only";
            EXPECT_EQ(get(19)->text(), name30);
            EXPECT_EQ(get(22)->text(), rfc13);
            EXPECT_EQ(rt::trim(get(26)->text()), "sello") << "the confirmation holds the password";
            EXPECT_EQ(list(34)->text(), W("607 Régimen de Enajenación o Adquisición de Bienes"));
            EXPECT_EQ(list(24)->text(), "Clave III");
            EXPECT_EQ(get(25)->text().size(), 40u);
            for (int f : {10, 6, 17}) {
                get(f)->SetFocus();
                get(f)->keyDown(gui::K_ENTER);
                pages.push_back(folder()->nOption());
            }
        });
        EXPECT_EQ(pages, (std::vector<int>{2, 3, 4}));
    });
}
