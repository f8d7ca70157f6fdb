// The older users list and user form, with this test as the host program:
// it writes "ADMINIST.MEM", opens the users and companies tables as
// MNCATAUSUA and MNCATAEMPR; the screens open the access table themselves.
#include "admin/captusua.h"

#include <fstream>

#include "admin/captusu1.h"
#include "launcher/errores.h"
#include "legacy.h"
#include "platform/guikit/testing.h"
#include "layout.h"
#include "platform/os/os.h"
#include "platform/runtime/memvar.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/text.h"

using namespace legacytest;
using rt::Value;
using rt::W;

namespace {

// Titles of the list and the form, used as keys of keep, kept and answers and by isShown.
const std::string kList = "CAPTURA DE USUARIOS";
const std::string kForm = "REGISTRAR Y MODIFICAR USUARIOS";
// The box that boxes() records for a saved user, title and text joined by '|'.
const std::string kSaved = "AVISO|El registro ha sido grabado.";

// The users' table as the suite's other programs make it: the five fields
// the screens use by position, then the options of the system.
const std::vector<rt::DbField> kUserFields = {{"CLVUSU", 'C', 5, 0},   {"NOMUSU", 'C', 30, 0}, {"PWDUSU", 'C', 5, 0},
                                              {"TODOPC", 'L', 1, 0},   {"TODEMP", 'L', 1, 0},  {"CAPTURAS", 'L', 1, 0},
                                              {"REPORTES", 'L', 1, 0}};

// Builds the three tables each test starts from and opens the host's two areas, as the host
// program would before calling the screens.
class LegacyUsers : public Legacy {
protected:
    void SetUp() override
    {
        Legacy::SetUp();
        ERRORSYS();   // the launcher's error handler, as in the host program
        DIRSIS("TARVELON");
        // Writes ADMINIST.MEM; CAPTUSUA refuses to open without it, as the first test shows after
        // removing it.
        rt::memSave("ADMINIST.MEM", "*", true);
        // Two users, their values in kUserFields order: key, name, password, then the four logical
        // options.
        makeTable("\\TARVELON\\USUARIOS.DBF", kUserFields,
                  {{Value("ABCD1"), Value(W("MARÍA PÉREZ")), Value("m1 x"), Value(true), Value(false), Value(true),
                    Value(false)},
                   {Value("ZETA"), Value("JUAN ZETA"), Value("zz"), Value(false), Value(true), Value(false), Value(true)}},
                  "\\TARVELON\\USUARIOS.NTX");
        makeTable("\\TARVELON\\CATAEMPR.DBF", {{"NUMEMP", 'C', 4, 0}, {"NOMEMP", 'C', 40, 0}},
                  {{Value("0002"), Value(W("ÉXITO Y CÍA"))}, {Value("0001"), Value(W("CAÑADA"))}},
                  "\\TARVELON\\CATAEMPR.NTX");
        // One company's access total, a company that no longer exists with a value of no meaning.
        makeTable("\\TARVELON\\USUAEMPR.DBF", {{"NUMEMP", 'C', 4, 0}, {"TDAEMP", 'N', 1, 0}},
                  {{Value("0001"), Value(1)}, {Value("0009"), Value(7)}}, "\\TARVELON\\USUAEMPR.NTX");
        // Opened after the files are written, under the aliases the screens look for.
        openHostAreas();
        // Kept for the byte-for-byte checks that nothing was written.
        usersBefore = bytesOf(users());
    }
    void openHostAreas()
    {
        ASSERT_TRUE(rt::dbUseArea(true, "\\TARVELON\\CATAEMPR.DBF", "MNCATAEMPR", true,
                                  {{"\\TARVELON\\CATAEMPR.NTX", "NUMEMP"}}));
        ASSERT_TRUE(rt::dbUseArea(true, "\\TARVELON\\USUARIOS.DBF", "MNCATAUSUA", true,
                                  {{"\\TARVELON\\USUARIOS.NTX", "CLVUSU"}}));
    }
    std::filesystem::path users() const { return drive.tarvelon() / "USUARIOS.DBF"; }
    std::filesystem::path access() const { return drive.tarvelon() / "USUAEMPR.DBF"; }
    // The list opened and kept; the form kept when it opens.
    gui::Shown& openList()
    {
        // Both are marked before opening, so kept holds the list and the form once they appear;
        // the list is non-modal, and idle lets it show.
        keep(kList);
        keep(kForm);
        CAPTUSUA();
        gui::idle();
        return kept[kList];
    }
    gui::Shown& openForm(const std::string& button, int row = 1)
    {
        // Selected first, so &Cambiar opens the form on that row.
        userList()->Select(row);
        kept[kList].press(button);
        gui::idle();
        return kept[kForm];
    }
    // Closes the list answering yes: the access table is closed and can be read.
    void closeList()
    {
        // Closing asks whether to leave, and only the confirming answer closes the list and its
        // access table; an open form is cancelled first.
        answers["Seleccione"] = [](gui::Shown& s) { s.press("S\xED"); };
        if (isShown(kForm)) kept[kForm].press("&Cancelar");
        kept[kList].close();
        gui::idle();
    }
    // The controls are read from the screens' memory variables: USUA_OBRW is the users list,
    // USU1_OBRW2 the companies list and USU1_O the form's controls by position.
    static gui::BrowseP userList() { return rt::var("USUA_OBRW").as<gui::TBrowse>(); }
    static gui::BrowseP companyList() { return rt::var("USU1_OBRW2").as<gui::TBrowse>(); }
    static gui::GetP field(int n) { return rt::var("USU1_O").at(std::size_t(n)).as<gui::TGet>(); }
    static gui::CheckBoxP box(int n) { return rt::var("USU1_O").at(std::size_t(n)).as<gui::TCheckBox>(); }
    // The company list's rows: "picture|number|name", trimmed.
    static std::vector<std::string> companies()
    {
        std::vector<std::string> out;
        auto l = companyList();
        // With no form open, l is null and the result is empty.
        for (int r = 1; l && r <= l->rows(); ++r)
            out.push_back(l->cellText(r, 1) + "|" + rt::trim(l->cellText(r, 2)) + "|" + rt::trim(l->cellText(r, 3)));
        return out;
    }
    static void type(gui::Shown& s, const std::string& text)
    {
        // Each byte of the text is sent as one key.
        for (unsigned char c : text) s.key(c);
    }
    std::string usersBefore;
};

// Expected dbfread rows: the name converted from cp1252 to UTF-8, then the logical fields as T or
// F.
const std::vector<std::string> kTwoUsers = {
    rt::cp1252ToUtf8("ABCD1|" + W("MARÍA PÉREZ") + "|m1 x|T|F|T|F"),
    "ZETA|JUAN ZETA|zz|F|T|F|T",
};

}  // namespace

TEST_F(LegacyUsers, WithoutTheAdministratorsFileTheListDoesNotOpen)
{
    // Removed so CAPTUSUA finds no administrators file.
    std::filesystem::remove(drive.tarvelon() / "ADMINIST.MEM");
    CAPTUSUA();
    gui::idle();
    EXPECT_EQ(boxes(), std::vector<std::string>{"Aviso|Debe registrarse primero el administrador"});
    EXPECT_FALSE(isShown(kList));
    // CAUSEMUSUA is the access table's area, which is never opened here.
    EXPECT_EQ(rt::dbAreaOf("CAUSEMUSUA"), 0);
}

TEST_F(LegacyUsers, TheListShowsTheUsersAndClosesOnlyWhenTheAnswerIsYes)
{
    gui::Shown& list = openList();
    ASSERT_TRUE(list.dialog);
    EXPECT_EQ(list.width, 616);
    EXPECT_EQ(list.height, 362);
    EXPECT_EQ(userList()->headers(), (std::vector<std::string>{"Clave", "Nombre del usuario"}));
    ASSERT_EQ(userList()->rows(), 2);
    EXPECT_EQ(userList()->cellText(1, 1), "ABCD1");
    EXPECT_EQ(rt::trim(userList()->cellText(2, 2)), "JUAN ZETA");
    // The list opened the access table under CAUSEMUSUA.
    EXPECT_NE(rt::dbAreaOf("CAUSEMUSUA"), 0);
    EXPECT_EQ(rt::dbAlias(), "MNCATAUSUA") << "the users' area selected";
    // The access table is the list's alone while it is open.
    Peer other({"hold", "\\TARVELON\\USUAEMPR.DBF"});
    // The other process cannot take the table: it prints no line and exits with 2, whereas one
    // that gets the table prints "y" and exits with 0.
    EXPECT_EQ(other.line(), "");
    EXPECT_EQ(other.finish(), 2);

    // No first, which keeps the list, then the confirming answer, which closes it.
    for (const char* answer : {"No", "S\xED"}) {
        answers["Seleccione"] = [answer](gui::Shown& s) { s.press(answer); };
        list.close();
        gui::idle();
        EXPECT_EQ(isShown(kList), std::string(answer) == "No") << answer;
    }
    EXPECT_EQ(boxes(), (std::vector<std::string>{"Seleccione|" + W("¿ Desea salir ?"), "Seleccione|" + W("¿ Desea salir ?")}));
    EXPECT_EQ(rt::dbAreaOf("CAUSEMUSUA"), 0);
    // Closing releases the list's variables.
    EXPECT_EQ(rt::findVar("USUA_OBRW"), nullptr);
    EXPECT_NE(rt::dbAreaOf("MNCATAUSUA"), 0) << "the host's areas stay open";
}

TEST_F(LegacyUsers, AnAccessTableHeldByAnotherProgramDeniesTheList)
{
    // Held before CAPTUSUA runs, so the list is refused.
    Peer other({"hold", "\\TARVELON\\USUAEMPR.DBF"});
    ASSERT_EQ(other.line(), "y");
    CAPTUSUA();
    gui::idle();
    EXPECT_EQ(boxes(), std::vector<std::string>{"AVISO|Acceso negado"});
    EXPECT_FALSE(isShown(kList));
    EXPECT_EQ(rt::dbAreaOf("CAUSEMUSUA"), 0);
    EXPECT_EQ(rt::findVar("USUA_OCAPT"), nullptr);
    EXPECT_EQ(other.finish(), 0);
}

TEST_F(LegacyUsers, AddingAUserCompletesTheAccessTableAndStoresThePasswordAsTyped)
{
    openList();
    gui::Shown& form = openForm("&Agregar");
    ASSERT_TRUE(form.dialog);
    EXPECT_TRUE(field(1)->hasFocus());
    // Every company, a new one with access denied; the meaningless value repaired to total.
    EXPECT_EQ(companies(), (std::vector<std::string>{"1|0001|" + W("CAÑADA"), "2|0002|" + W("ÉXITO Y CÍA"),
                                                     "1|0009|Empresa inexistente"}));
    EXPECT_EQ(companyList()->headers(), (std::vector<std::string>{" ", "Numero", "Nombre de la empresa"}));
    // A new user starts with both options checked.
    EXPECT_TRUE(box(4)->checked());
    EXPECT_TRUE(box(5)->checked());
    field(1)->SetFocus();
    type(form, "NUEVO");
    field(2)->SetFocus();
    type(form, W("JOSÉ NÚÑEZ"));
    field(3)->SetFocus();
    type(form, "Ab 9");
    // Unchecks option 4, written as F below.
    box(4)->Click();   // not every option
    form.press("&Aceptar");
    gui::idle();
    EXPECT_EQ(boxes(), std::vector<std::string>{kSaved});
    EXPECT_FALSE(isShown(kForm));
    EXPECT_EQ(rt::findVar("USU1_V"), nullptr) << "the form's variables released";
    EXPECT_EQ(rt::trim(userList()->cellText(2, 1)), "NUEVO") << "the list shows the new user";
    closeList();

    const auto usersRead = dbfread(users());
    // Three records. 257 = 32 + 7 fields × 32 + 1, and 45 = 1 + 5 + 30 + 5 + 1 + 1 + 1 + 1, the
    // widths of kUserFields.
    EXPECT_EQ(linesOf(usersRead, "H "), std::vector<std::string>{"3 3 257 45"});
    // The password Ab 9 is stored as typed, with its case and space; the two options the screens
    // never write read as '-'.
    EXPECT_EQ(linesOf(usersRead, "R "),
              (std::vector<std::string>{kTwoUsers[0], kTwoUsers[1],
                                        rt::cp1252ToUtf8("NUEVO|" + W("JOSÉ NÚÑEZ") + "|Ab 9|F|T|-|-")}));
    const auto accessRead = dbfread(access());
    // 97 = 32 + 2 × 32 + 1, and 6 = 1 + 4 + 1 for the two fields.
    EXPECT_EQ(linesOf(accessRead, "H "), std::vector<std::string>{"3 3 97 6"});
    // Picture 1 means access allowed and 2 denied: 0009's meaningless 7 is written back as 1, and
    // 0002, missing before, is added at the end with 2.
    EXPECT_EQ(linesOf(accessRead, "R "), (std::vector<std::string>{"0001|1", "0009|1", "0002|2"}));
}

TEST_F(LegacyUsers, ANewUsersKeyMustBeFilledAndNewToItsFirstFourCharacters)
{
    struct Case {
        const char* key;
        std::string box;   // on leaving the key field and again on "&Aceptar"
    };
    // Keys are compared on their first four characters: ABCD9 clashes with ABCD1, ZETA with ZETA,
    // and ABC with neither.
    const Case cases[] = {
        {"", "AVISO|La clave del usuario esta vacia"},
        {"ABCD9", "AVISO|Esta empresa ya existe."},   // shares ABCD with ABCD1
        {"ZETA", "AVISO|Esta empresa ya existe."},
        {"ABC", ""},
    };
    openList();
    for (const Case& c : cases) {
        seen.clear();
        // A fresh form from the same list for each case; a refused key's form is cancelled before
        // the next case.
        gui::Shown& form = openForm("&Agregar");
        field(1)->SetFocus();
        type(form, c.key);
        field(2)->SetFocus();
        // Read after the move, so it tells whether the check sent the focus back.
        const bool stayed = field(1)->hasFocus();
        field(2)->SetText("ALGUIEN");
        form.press("&Aceptar");
        gui::idle();
        // An empty expected box marks the one key that saves.
        if (c.box.empty()) {
            EXPECT_FALSE(stayed) << c.key;
            EXPECT_EQ(boxes(), std::vector<std::string>{kSaved}) << c.key;
        } else {
            EXPECT_TRUE(stayed) << c.key << ": cannot leave the key field";
            EXPECT_EQ(boxes(), (std::vector<std::string>{c.box, c.box})) << c.key;
            EXPECT_TRUE(isShown(kForm));
            form.press("&Cancelar");
            gui::idle();
        }
    }
    closeList();
    const auto rows = linesOf(dbfread(users()), "R ");
    EXPECT_EQ(rows.size(), 3u) << "only ABC added";
    // ABC's record has no password, and both options are left checked.
    EXPECT_EQ(rows.back(), "ABC|ALGUIEN||T|T|-|-") << "the options beyond the five left blank";
}

TEST_F(LegacyUsers, TheCompaniesAccessSwitchesOneByOneUnlessAllAreAllowed)
{
    openList();
    openForm("&Agregar");
    // Held across the steps; each step checks the pictures and the row the list is on.
    auto list = companyList();
    struct Step { std::function<void()> act; std::vector<std::string> pictures; int row; };
    const Step steps[] = {
        // Every company allowed: Enter and a double click change nothing.
        {[&] { list->Select(1); list->SetFocus(); kept[kForm].key(gui::K_ENTER); }, {"1", "2", "1"}, 1},
        {[&] { list->DoubleClick(2); }, {"1", "2", "1"}, 2},
        // Not every company: the flag's change sets them all denied; then one by one, moving down.
        {[&] { box(5)->Click(); }, {"2", "2", "2"}, 1},
        {[&] { list->SetFocus(); kept[kForm].key(gui::K_ENTER); }, {"1", "2", "2"}, 2},
        {[&] { kept[kForm].key(gui::K_ENTER); }, {"1", "1", "2"}, 3},
        {[&] { kept[kForm].key(gui::K_ENTER); }, {"1", "1", "1"}, 3},   // the last row stays
        {[&] { list->DoubleClick(1); }, {"2", "1", "1"}, 2},
        {[&] { box(5)->Click(); }, {"1", "1", "1"}, 1},
    };
    int n = 0;
    for (const Step& step : steps) {
        // idle runs the window messages the step queued before its result is read.
        step.act();
        gui::idle();
        std::vector<std::string> pictures;
        // The first character of each row is its picture.
        for (const auto& r : companies()) pictures.push_back(r.substr(0, 1));
        EXPECT_EQ(pictures, step.pictures) << "step " << n;
        EXPECT_EQ(list->nAt(), step.row) << "step " << n;
        ++n;
    }
    closeList();
    // The last step checked all companies again, so every access row is written as allowed.
    EXPECT_EQ(linesOf(dbfread(access()), "R "), (std::vector<std::string>{"0001|1", "0009|1", "0002|1"}));
}

TEST_F(LegacyUsers, ChangingAUserWritesTheUserItOpenedOnWhereverTheListMoves)
{
    openList();
    gui::Shown& form = openForm("&Cambiar", 1);
    EXPECT_EQ(field(1)->text(), "ABCD1");
    EXPECT_EQ(rt::trim(field(2)->text()), W("MARÍA PÉREZ"));
    // The password field shows the five stored characters, trailing pad included.
    EXPECT_EQ(field(3)->text(), "m1 x ");
    EXPECT_TRUE(box(4)->checked());
    EXPECT_FALSE(box(5)->checked());
    EXPECT_TRUE(field(2)->hasFocus()) << "on the name";
    field(1)->SetFocus();
    type(form, "Q");
    EXPECT_EQ(field(1)->text(), "ABCD1") << "the key read-only";
    field(2)->SetFocus();
    field(2)->SetText(W("MARÍA PÉREZ LÓPEZ"));
    field(3)->SetText("nueva");
    userList()->Select(2);   // the list beside the form moves to another user
    // Saved on ABCD1 although the list now stands on ZETA; ZETA's row is untouched.
    form.press("&Aceptar");
    gui::idle();
    EXPECT_EQ(boxes(), std::vector<std::string>{kSaved});
    closeList();
    EXPECT_EQ(linesOf(dbfread(users()), "R "),
              (std::vector<std::string>{rt::cp1252ToUtf8("ABCD1|" + W("MARÍA PÉREZ LÓPEZ") + "|nueva|T|F|T|F"),
                                        kTwoUsers[1]}));
}

TEST_F(LegacyUsers, AUserLockedByAnotherProgramIsNeitherChangedNorDeleted)
{
    Peer other({"lock", "\\TARVELON\\USUARIOS.DBF", "2"});   // ZETA
    // The other process holds the lock on ZETA's record.
    ASSERT_EQ(other.line(), "y");
    openList();
    gui::Shown& form = openForm("&Cambiar", 2);
    field(2)->SetText("OTRO NOMBRE");
    form.press("&Aceptar");
    gui::idle();
    EXPECT_TRUE(isShown(kForm)) << "the form stays";
    form.press("&Cancelar");
    gui::idle();
    answers["Seleccione"] = [](gui::Shown& s) { s.press("S\xED"); };
    // Row 2 is ZETA, still locked.
    userList()->Select(2);
    kept[kList].press("&Eliminar");
    EXPECT_EQ(boxes(), (std::vector<std::string>{"AVISO|El registro no pudo ser grabado.",
                                                 "Seleccione|" + W("¨ Desea eliminar este registro ?"),
                                                 "A v i s o|El registro no pudo ser eliminado"}));
    // Neither the change nor the delete wrote anything.
    EXPECT_EQ(bytesOf(users()), usersBefore);
    EXPECT_EQ(other.finish(), 0);
    closeList();
}

TEST_F(LegacyUsers, DeletingAUserAsksFirst)
{
    openList();
    // Both passes delete row 2, ZETA: No first, then the confirming answer.
    for (const char* answer : {"No", "S\xED"}) {
        answers["Seleccione"] = [answer](gui::Shown& s) { s.press(answer); };
        userList()->Select(2);
        kept[kList].press("&Eliminar");
    }
    EXPECT_EQ(boxes(), (std::vector<std::string>{"Seleccione|" + W("¨ Desea eliminar este registro ?"),
                                                 "Seleccione|" + W("¨ Desea eliminar este registro ?"),
                                                 "AVISO|Registro eliminado."}));
    EXPECT_EQ(userList()->rows(), 1);
    // After the delete the list goes back to its first row.
    EXPECT_EQ(userList()->nAt(), 1);
    closeList();
    const auto read = dbfread(users());
    EXPECT_EQ(linesOf(read, "R "), std::vector<std::string>{kTwoUsers[0]});
    // ZETA's record stays in the file, marked deleted, with its fields whole.
    EXPECT_EQ(linesOf(read, "X "), std::vector<std::string>{kTwoUsers[1]});
}

TEST_F(LegacyUsers, WithoutCompaniesTheFormDoesNotOpen)
{
    // The host's companies area is closed so its file can be replaced by an empty table with the
    // same fields and reopened under the same alias.
    rt::dbSelectArea("MNCATAEMPR");
    rt::dbCloseArea();
    makeTable("\\TARVELON\\CATAEMPR.DBF", {{"NUMEMP", 'C', 4, 0}, {"NOMEMP", 'C', 40, 0}}, {});
    ASSERT_TRUE(rt::dbUseArea(true, "\\TARVELON\\CATAEMPR.DBF", "MNCATAEMPR", true,
                              {{"\\TARVELON\\CATAEMPR.NTX", "NUMEMP"}}));
    openList();
    openForm("&Agregar");
    EXPECT_EQ(boxes(), std::vector<std::string>{"AVISO|No hay empresas disponibles"});
    EXPECT_FALSE(isShown(kForm));
    // The form's controls are never built.
    EXPECT_EQ(rt::findVar("USU1_O"), nullptr);
    closeList();
}

TEST_F(LegacyUsers, ThePasswordIsMaskedAndNeverInTheErrorReport)
{
    // A host whose users' table has a text where the screens write the
    // all-options flag: the save fails with a run-time error while the
    // password typed is in the form, and the error handler writes its report.
    rt::dbSelectArea("MNCATAUSUA");
    // The host's users area is closed and reopened over a table whose fourth field differs.
    rt::dbCloseArea();
    std::vector<rt::DbField> fields = kUserFields;
    fields[3].type = 'C';
    makeTable("\\TARVELON\\OTROS.DBF", fields, {}, "\\TARVELON\\OTROS.NTX");
    ASSERT_TRUE(rt::dbUseArea(true, "\\TARVELON\\OTROS.DBF", "MNCATAUSUA", true, {{"\\TARVELON\\OTROS.NTX", "CLVUSU"}}));
    openList();
    gui::Shown& form = openForm("&Agregar");
    // Only the password field is masked.
    EXPECT_TRUE(field(3)->masked());
    EXPECT_FALSE(field(2)->masked());
    field(1)->SetFocus();
    type(form, "CLAVE");
    field(2)->SetFocus();
    field(3)->SetFocus();
    type(form, "S3cr7");
    EXPECT_EQ(field(3)->text(), "S3cr7");
    // The error handler installed in SetUp ends the program, which this test sees as
    // rt::QuitCalled.
    EXPECT_THROW(form.press("&Aceptar"), rt::QuitCalled);
    const std::string report = bytesOf(drive.tarvelon() / "ERRORES" / "Conterror.txt");
    EXPECT_NE(report.find("USU1GRAB"), std::string::npos) << report;
    // The report names the routine that failed but not the password that was typed.
    EXPECT_EQ(report.find("S3cr7"), std::string::npos) << report;
}

// The suite's other programs open the users list and reach every part of
// the list and the form by name; this test is linked as the launcher is
// (the whole archive), and the launcher itself carries each routine.
TEST_F(LegacyUsers, EveryRoutineOfTheListAndTheFormAnswersByName)
{
    keep(kList);
    keep(kForm);
    answers["Seleccione"] = [](gui::Shown& s) { s.press("No"); };
    // Both titles are answered: USU1ELIM's question comes with the title SELECCIONE.
    answers["SELECCIONE"] = [](gui::Shown& s) { s.press("No"); };
    using Check = std::function<void(const Value&)>;
    struct Case { const char* name; rt::Args args; Check check; };
    auto nil = [](const char* name) { return [name](const Value& r) { EXPECT_TRUE(r.isNil()) << name; }; };
    auto text = [](const char* name, std::string want) {
        return [name, want](const Value& r) { EXPECT_EQ(r.text(), want) << name; };
    };
    auto logical = [](const char* name, bool want) {
        return [name, want](const Value& r) { EXPECT_TRUE(r.isLogical() && r.logical() == want) << name; };
    };
    // Cases run in order, each on the state the last one left. The list opens and its routines run
    // on ABCD1. A new user, NUEV, is then made through the form's routines, and the list's exit is
    // answered No.
    const Case cases[] = {
        {"CAPTUSUA", {}, [&](const Value& r) {
             EXPECT_TRUE(r.isNil());
             EXPECT_TRUE(isShown(kList));
             EXPECT_NE(rt::dbAreaOf("CAUSEMUSUA"), 0);
         }},
        {"USULEE", {Value(1)}, text("USULEE 1", "ABCD1")},
        {"USULEE", {Value(2)}, text("USULEE 2", rt::padr(W("MARÍA PÉREZ"), 30))},
        {"USUAKEYS", {Value(gui::K_ENTER)}, [&](const Value& r) {
             EXPECT_TRUE(r.isNil());
             // Enter through USUAKEYS opens the form in CAMBIOS on ABCD1, which this check then
             // cancels.
             ASSERT_TRUE(isShown(kForm));
             EXPECT_EQ(rt::textVar("USU1_ENT"), "CAMBIOS");
             EXPECT_EQ(rt::trim(field(1)->text()), "ABCD1");
             kept[kForm].press("&Cancelar");
             gui::idle();
             EXPECT_FALSE(isShown(kForm));
         }},
        {"USUAELIM", {}, [&](const Value& r) {
             EXPECT_TRUE(r.isNil());
             EXPECT_EQ(bytesOf(users()), usersBefore) << "answered No";
         }},
        {"CAPTUSU1", {Value("ALTAS")}, [&](const Value& r) {
             EXPECT_TRUE(r.isNil());
             // CAPTUSU1 opens the ALTAS form that the following cases drive.
             ASSERT_TRUE(isShown(kForm));
             EXPECT_EQ(rt::textVar("USU1_ENT"), "ALTAS");
         }},
        {"USU1LEDU", {}, [&](const Value& r) {
             // USU1LEDU fills the company list from the access table.
             EXPECT_TRUE(r.isNil());
             EXPECT_EQ(companies().size(), 3u) << "every company in the access table";
         }},
        {"USU1NUEVO", {}, [&](const Value& r) {
             EXPECT_TRUE(r.isNil());
             EXPECT_TRUE(field(1)->hasFocus());
             type(kept[kForm], "NUEV");
         }},
        {"USU1LOSFOCUS", {Value(1)}, [](const Value& r) { EXPECT_EQ(rt::var("USU1_CMP1").number(), 1); }},
        {"USU1GOTFOCUS", {Value(2)}, [&](const Value& r) {
             EXPECT_EQ(rt::var("USU1_CMP2").number(), 2);
             EXPECT_EQ(rt::trim(rt::var("USU1_V").at(1).text()), "NUEV") << "the free key taken";
             EXPECT_TRUE(field(2)->hasFocus());
             type(kept[kForm], "POR NOMBRE");
             companyList()->Select(1);
         }},
        {"USU1CTRLFOCUS", {}, nil("USU1CTRLFOCUS")},
        {"EDULEE", {Value(2)}, text("EDULEE 2", "0001")},
        {"EDULEE", {Value(3)}, text("EDULEE 3", rt::padr(W("CAÑADA"), 40))},
        {"EDULEE", {Value(1)}, text("EDULEE 1", "1")},
        {"CAMACCEMP", {Value(gui::K_ENTER)}, [&](const Value& r) {
             EXPECT_EQ(companies()[0], "1|0001|" + W("CAÑADA")) << "every company allowed: nothing changes";
             // SetCheck unchecks the all-companies option without going through a click, and
             // CAMACCEMPG, called next by name, marks every company denied.
             box(5)->SetCheck(false);
         }},
        {"CAMACCEMPG", {}, [&](const Value& r) {
             EXPECT_TRUE(r.isNil());
             for (const auto& c : companies()) EXPECT_EQ(c.substr(0, 2), "2|") << c;
         }},
        {"CAMACCEMP", {Value(gui::K_ENTER)}, [&](const Value& r) {
             // Enter on row 1 now switches 0001 back to allowed.
             EXPECT_EQ(companies()[0], "1|0001|" + W("CAÑADA")) << "the first company switched";
         }},
        {"USU1GRAB", {}, [&](const Value& r) {
             EXPECT_TRUE(r.isNil());
             gui::idle();
             EXPECT_FALSE(isShown(kForm)) << "saved, the form closes";
         }},
        {"USU1SALIR", {}, logical("USU1SALIR", true)},
        {"USU1ELIM", {}, [&](const Value& r) {
             // USU1ELIM, answered No, deletes nothing.
             EXPECT_TRUE(r.isNil());
             EXPECT_EQ(linesOf(dbfread(users()), "R ").size(), 3u) << "answered No";
         }},
        {"USUASALIR", {}, [&](const Value& r) {
             // USUASALIR, answered No, returns false and leaves the list open.
             EXPECT_TRUE(r.isLogical() && !r.logical()) << "answered No: the list stays";
             EXPECT_TRUE(isShown(kList));
         }},
    };
    for (const Case& c : cases) {
        const Value r = rt::callRoutine(c.name, c.args);
        gui::idle();   // a non-modal window is shown when messages run
        c.check(r);
    }
    // The boxes in order: USUAELIM's question, the save, USU1ELIM's question and USUASALIR's
    // question.
    EXPECT_EQ(boxes(), (std::vector<std::string>{"Seleccione|" + W("¨ Desea eliminar este registro ?"), kSaved,
                                                 "SELECCIONE|" + W("¨ Desea eliminar este registro ?"),
                                                 "Seleccione|" + W("¿ Desea salir ?")}));
    closeList();
    // NUEV is saved with its options as left: all options checked, all companies unchecked.
    EXPECT_EQ(linesOf(dbfread(users()), "R "),
              (std::vector<std::string>{kTwoUsers[0], kTwoUsers[1], "NUEV|POR NOMBRE||T|F|-|-"}));
    // Only 0001 was switched back to allowed; the other two stay denied.
    EXPECT_EQ(linesOf(dbfread(access()), "R "), (std::vector<std::string>{"0001|1", "0009|2", "0002|2"}));
    for (const char* name : {"CAPTUSUA", "CAPTUSU1", "USUASALIR", "USUAKEYS", "USUAELIM", "USULEE", "USU1SALIR",
                             "USU1NUEVO", "USU1GOTFOCUS", "USU1LOSFOCUS", "USU1CTRLFOCUS", "USU1GRAB", "USU1ELIM",
                             "USU1LEDU", "EDULEE", "CAMACCEMP", "CAMACCEMPG"}) {
        EXPECT_NE(rt::findRoutine(name), nullptr) << name;
        EXPECT_TRUE(testing_drive::linkedIntoLauncher(name)) << name << " is not in " << testing_drive::launcherProgram();
    }
}

TEST_F(LegacyUsers, TheListAndTheFormShowTheSameControlsAsBefore)
{
    gui::Shown& list = openList();
    layouttest::expectLayout(*list.dialog, "captusua");
    // Each mode of the form has its own stored layout.
    layouttest::expectLayout(*openForm("&Agregar").dialog, "captusu1-altas");
    kept[kForm].press("&Cancelar");
    gui::idle();
    layouttest::expectLayout(*openForm("&Cambiar", 2).dialog, "captusu1-cambios");
    closeList();
}
