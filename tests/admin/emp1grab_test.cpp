/*
 * Drives the company form through the Companies fixture the way a user would: it types keys,
 * clicks controls, answers the file dialog through a ChosenFiles chooser and presses Guardar. It
 * then checks what reached the empresas table, the messages shown and the files on the test drive.
 * The helpers in the unnamed namespace build certificate bytes, inspect planted and copied files,
 * count error markers and find controls and focus on the open form. Each round follows the same
 * order: it clears seen, calls fromTheMenu, which registers the form's answer before the menu
 * opens, and checks the results only after it returns, because the body runs while the screens are
 * shown.
 */
#include "admin/emp1grab.h"

#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>

#include "admin/captemp1.h"
#include "companies.h"
#include "launcher/errores.h"
#include "platform/guikit/testing.h"

namespace fs = std::filesystem;
using namespace admintest;
using rt::W;

namespace {

// The message each successful save shows, compared whole against messages().
const std::string kSaved = "El registro ha sido grabado.";
// The refusal for a duplicate number; the last test expects it both for a stored number and for
// one inserted between the check and the write.
const std::string kTaken = W("Este número de empresa ya existe.");
// Title of the error handler's report; tests that expect a run-time error answer it with the
// button that quits without sending.
const std::string kReportTitle = W("TARVELON Contabilidad electrónica");

// Every byte value, a CR LF and an end-of-file mark: what a copy in text
// mode, or one that stops early, would change.
std::string certificateBytes(char tag)
{
    // The tag opens and closes the bytes, so the certificate's and the key's contents differ and a
    // shifted or cut copy fails the comparison. The size is 1 + 3*256 + 3 + 1 = 773 bytes.
    std::string b(1, tag);
    for (int round = 0; round < 3; ++round)
        for (int c = 0; c < 256; ++c) b += static_cast<char>(c);
    return b + "\r\n\x1a" + tag;
}

void writeFile(const fs::path& p, const std::string& bytes)
{
    // Parent folders are created first, so a file can be planted in a folder the drive does not
    // have yet.
    fs::create_directories(p.parent_path());
    // Binary mode keeps CR LF and the 0x1A byte as they are; the temporary stream is flushed and
    // closed at the end of the statement.
    std::ofstream(p, std::ios::binary) << bytes;
}

// What copying over a file changes even when the bytes stay the same.
std::string stampOf(const fs::path& p)
{
    // A failed stat gives "missing", which never equals a real stamp, so a vanished copy is
    // caught.
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return "missing";
    // Inode, modification time to the nanosecond and size, as "ino/sec.nsec/773": a rewrite with
    // identical bytes still changes the time or the inode.
    return std::to_string(st.st_ino) + "/" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + "/" + std::to_string(st.st_size);
}

// A folder's files as "name=contents", names compared without regard to case.
std::map<std::string, std::string> filesIn(const fs::path& folder)
{
    std::map<std::string, std::string> out;
    // With the error_code overload, a folder that does not exist yields an empty map instead of
    // throwing, so a missing CerKey folder simply fails the comparison.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        std::string name = e.path().filename().string();
        // Lower-casing makes names that differ only in capitalisation, such as "Sello.cer" and
        // "sello.cer", the same key, matching the lower-case names the tests expect.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::ifstream in(e.path(), std::ios::binary);
        // The whole file is read byte for byte, so the CR LF and end-of-file mark survive the
        // comparison.
        out[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return out;
}

// The error handler's marker files anywhere on the drive.
int markersOn(const fs::path& root)
{
    int n = 0;
    // Walks the whole drive, not just the install folder; each exact name match adds one through
    // the bool-to-int conversion.
    for (const auto& e : fs::recursive_directory_iterator(root))
        n += e.path().filename() == "MENU732.ERR";
    return n;
}

// The company folders ("Empr" and four digits) under the installation root.
std::vector<std::string> companyFolders(const fs::path& tarvelon)
{
    std::vector<std::string> out;
    // rfind at position 0 is a prefix test, so any name starting with "Empr" counts, whether or
    // not four digits follow.
    for (const auto& e : fs::directory_iterator(tarvelon))
        if (e.path().filename().string().rfind("Empr", 0) == 0) out.push_back(e.path().filename().string());
    return out;
}

// The "Examinar" buttons of the last page: the certificate's, then the key's.
std::vector<gui::RBtnP> examinar()
{
    std::vector<gui::RBtnP> out;
    // Only the page at aDialogs[3] is searched; the buttons keep the order controls() gives, which
    // the callers take as certificate first and key second.
    for (const auto& c : formFolder()->aDialogs[3]->controls())
        if (auto b = std::dynamic_pointer_cast<gui::TRBtn>(c); b && b->caption() == "Examinar") out.push_back(b);
    return out;
}

int focusedField()
{
    // The first of fields 1 to 35 that has focus; 0 when none has it, for instance after the form
    // closed, and 0 never equals an expected field.
    for (int f = 1; f <= 35; ++f)
        if (auto c = rt::var("EMP1_O").at(f).as<gui::TControl>(); c && c->hasFocus()) return f;
    return 0;
}

}  // namespace

class SavingACompany : public Companies {
protected:
    // Rubs out the number field's text and types another number.
    static void retypeNumber(gui::Shown& s, const std::string& number)
    {
        // End, then four backspaces, empties a number of up to four characters before the new one
        // is typed.
        s.key(gui::K_END);
        for (int i = 0; i < 4; ++i) s.key(8);
        typeKeys(s, number);
    }
};

// Everything is entered with keys, with the focus asserted before each field so any change in tab
// order fails where it happens. Then every column, the copied files and a second save that picks
// the copies themselves are checked.
TEST_F(SavingACompany, EveryFieldTypedOnTheFourPagesIsStoredInItsColumnAndTheCertificateAndKeyAreCopied)
{
    // Quotes, a backslash, a statement end and a comment marker: the name must be stored and shown
    // byte for byte, which an unquoted value in the SQL would break.
    const std::string name = W("O'Brien \\ Cía'); DROP TABLE empresas;--");
    const std::string repName = "Maria de la Luz Guadalupe Anai", repRfc = "OBCM800101AB1";
    const std::string repCurp = "OBCM800101MNLRRR02";
    // The representative's name fills exactly 30 characters, so its slot in REPLEG gets no
    // padding, as the check at its offset 0 relies on.
    ASSERT_EQ(repName.size(), 30u);
    // The text fields in the order Tab and Enter reach them, with the column each one fills.
    struct Typed { int field; const char* column; std::string text; };
    // The order is the focus order: page one starts at field 11 and ends at field 10, where Enter
    // turns the page.
    const Typed pageOne[] = {
        {11, "EXTERIOR", "1520A"}, {12, "INTERIOR", "B-3"}, {13, "CP", "64000"},
        {14, "REFE1", W("Entre Zaragoza y Juárez")}, {15, "MUNICIPIO", W("San Pedro Garza García")},
        {16, "COLONIA", "Del Valle Oriente"}, {7, "CIUDAD", "Monterrey"}, {8, "ESTADO", W("Nuevo León")},
        {9, "TELEFONOS", "81 8340 1234, 81 8340 5678"}, {10, "CALLE", W("Av. Constitución \\ Poniente")},
    };
    const Typed pageTwo[] = {{3, "ACTIVIDAD", "Comercio al por mayor de aceros"}, {4, "RFC", "OBC010203AB4"},
                             {5, "IMSS", "Y5412345101"}};
    const std::string curp = "OBCR800101HNLRRN09", logo = "\\Tarvelon\\BitMap\\O'Brien logo.bmp";
    // Quotes, backslashes and a semicolon in the secrets check that the save quotes them too.
    const std::string seal = "Sello'Clave\\2024", account = "timbrado@obrien.mx", ciec = "Ciec\"2024";
    const std::string mail = "facturas@obrien.mx", mailPassword = "Correo$2024;--";

    onTheDesktop([&](gui::Shown&) {
        const fs::path csd = drive.tarvelon() / "CSD";
        const std::string cer = certificateBytes('C'), key = certificateBytes('K');
        writeFile(csd / "O'Brien 2024.cer", cer);
        writeFile(csd / "O'Brien 2024.key", key);
        const std::string cerPath = (csd / "O'Brien 2024.cer").string(), keyPath = (csd / "O'Brien 2024.key").string();
        auto chooser = std::make_shared<ChosenFiles>();
        // The chooser is installed until this lambda ends; it hands out paths in order, so the
        // first Examinar gets the .cer and the second the .key.
        ChooserInstalled installed(chooser);
        chooser->paths = {cerPath, keyPath};
        // The fields and the columns hold the program's own paths of the files chosen.
        const std::string cerTyped = "C:\\TARVELON\\CSD\\O'Brien 2024.cer", keyTyped = "C:\\TARVELON\\CSD\\O'Brien 2024.key";
        std::vector<std::string> listedAfter;
        std::vector<int> lists;
        fromTheMenu("&Agregar", 1, [&](gui::Shown& s) {
            // The text goes with the failure message, so a wrong focus names the field being
            // typed.
            auto typeIn = [&](int field, const std::string& text) {
                ASSERT_EQ(focusedField(), field) << text;
                typeKeys(s, text);
            };
            auto typeAndTab = [&](int field, const std::string& text) {
                typeIn(field, text);
                s.key(gui::K_TAB);
            };
            // Each list starts at position 1, so Down pressed n times lands on position n+1; the
            // positions are recorded for the check after the form closes.
            auto choose = [&](int field, int downs) {
                ASSERT_EQ(focusedField(), field);
                for (int i = 0; i < downs; ++i) s.key(gui::K_DOWN);
                lists.push_back(formList(field)->position());
                s.key(gui::K_TAB);
            };
            // The form opens with the focus on the number.
            ASSERT_EQ(focusedField(), 1);
            retypeNumber(s, "7");
            s.key(gui::K_TAB);        // the number check passes: on to the name
            typeAndTab(2, name);
            s.key(gui::K_TAB);        // past the folder's tabs
            for (const Typed& t : pageOne) {
                typeIn(t.field, t.text);
                s.key(t.field == 10 ? gui::K_ENTER : gui::K_TAB);   // Enter in "Calle" turns the page
            }
            // The five parts of the representative (name, two surnames, RFC, CURP) go into fields
            // 19 to 23 and are stored together in REPLEG.
            for (const Typed& t : {Typed{19, "", repName}, Typed{20, "", "O'Brien"}, Typed{21, "", W("Cárdenas")},
                                   Typed{22, "", repRfc}, Typed{23, "", repCurp}})
                typeAndTab(t.field, t.text);
            choose(34, 17);           // "607 ...", position 18
            for (const Typed& t : pageTwo) typeAndTab(t.field, t.text);
            choose(24, 3);            // "Clave  IV"
            // Enter moves on from the CURP to the logo and from the logo to field 25; the focus
            // checks in typeIn confirm each step.
            typeIn(6, curp);
            s.key(gui::K_ENTER);
            typeIn(17, logo);
            s.key(gui::K_ENTER);
            typeAndTab(25, seal);
            typeAndTab(26, seal);
            typeAndTab(27, account);
            // Each Click asks the chooser once and takes its next path; Tab then leaves the path
            // field.
            const auto buttons = examinar();
            ASSERT_EQ(buttons.size(), 2u);
            ASSERT_EQ(focusedField(), 28);
            buttons[0]->Click();
            s.key(gui::K_TAB);
            buttons[1]->Click();
            s.key(gui::K_TAB);
            typeAndTab(30, ciec);
            // The list is selected directly rather than with keys.
            formList(35)->Select(1);  // its one entry
            s.key(gui::K_TAB);
            typeAndTab(31, mail);
            typeAndTab(32, mailPassword);
            choose(33, 1);            // "Conectia"
            typeIn(18, "3332");       // Tab selected the "4444 " it held
            // The list is read inside the body because fromTheMenu's list answer leaves it with
            // Salir right after the form is done.
            s.press("&Guardar");
            EXPECT_FALSE(formShown());
            listedAfter = listed(rt::var("EMPR_OBRW").as<gui::TBrowse>());
        });
        // Regime list 18 presses, risk list 4, provider list 2, in the order choose was called on
        // fields 34, 24 and 33.
        EXPECT_EQ(lists, (std::vector<int>{18, 4, 2}));
        // One "mask|title" entry per dialog opened: exactly two means each Examinar opened one
        // dialog, with its own mask.
        EXPECT_EQ(chooser->asked, (std::vector<std::string>{"*.cer|Seleccione el archivo .cer",
                                                            "*.KEY|Seleccione el archivo .key"}));
        EXPECT_EQ(messages(), std::vector<std::string>{kSaved});
        // The new row is listed with its number padded to four digits, after the demonstration
        // company.
        EXPECT_EQ(listedAfter, (std::vector<std::string>{"0000|EMPRESA DEMO", "0007|" + name}));

        // The row, column by column, against the columns the save writes.
        std::map<std::string, std::string> expected{
            {"NUMERO", "0007"}, {"NOMBRE", name}, {"CURP", curp}, {"LOGO", logo}, {"ESTRUCTURA", "3332"},
            {"REPLEG", repName + rt::padr("O'Brien", 30) + rt::padr(W("Cárdenas"), 30) + repRfc + repCurp},
            {"RIESGO", "4"}, {"CLVEMP", seal}, {"CUENTA", account}, {"CER", cerTyped}, {"LLAVE", keyTyped},
            {"CIEC", ciec}, {"EMAIL_CUENTA", mail}, {"EMAIL_PWD", mailPassword}, {"EMAIL_PROVEEDOR", "1"},
            {"REGIMEN17", "18"}, {"PAC", "2"}};
        // The same tables drive typing and checking, so a field added to one is checked too.
        for (const Typed& t : pageOne) expected[t.column] = t.text;
        for (const Typed& t : pageTwo) expected[t.column] = t.text;
        ASSERT_TRUE(MENU_OSERVER()->TableExist("empresas"));
        EXPECT_EQ(companyCount(), 2);
        // storedRow also expects exactly one row; texts come back trimmed and numbers as whole
        // numbers.
        std::map<std::string, std::string> row = storedRow("WHERE NUMERO = '0007'");
        for (const auto& [column, value] : expected) {
            ASSERT_TRUE(row.count(column)) << column;
            EXPECT_EQ(row[column], value) << column;
        }
        EXPECT_EQ(row["REPLEG"].size(), 121u);
        EXPECT_EQ(row["REPLEG"].substr(0, 30), repName);
        EXPECT_EQ(row["REPLEG"].substr(90, 13), repRfc);
        // What the save does not write: the three others, at their defaults.
        for (const char* c : {"REGIMEN", "CTASCTRL", "IDPTIM"}) row.erase(c);
        EXPECT_EQ(row.size(), expected.size()) << "no other column";
        // <=> is MySQL's NULL-safe equality, so a NULL default still matches; a count of 1 means
        // all three kept their defaults.
        auto q = MENU_OSERVER()->Query("SELECT COUNT(*) AS N FROM empresas WHERE NUMERO = '0007' AND "
                                       "REGIMEN <=> DEFAULT(REGIMEN) AND CTASCTRL <=> DEFAULT(CTASCTRL) AND "
                                       "IDPTIM <=> DEFAULT(IDPTIM)");
        EXPECT_EQ(q->FieldGet("N").number(), 1);
        q->End();

        // The folder with byte-equal copies.
        const fs::path cerKey = drive.tarvelon() / "Empr0007" / "Nomina" / "CerKey";
        // Lower-case keys, because filesIn lower-cases names; the copies keep the chosen files'
        // names.
        const std::map<std::string, std::string> copies{{"o'brien 2024.cer", cer}, {"o'brien 2024.key", key}};
        EXPECT_EQ(filesIn(cerKey), copies);

        // Changed again with the certificate and key chosen from their copies:
        // the copies are not written over.
        const std::string cerCopy = (cerKey / "O'Brien 2024.cer").string();
        const std::string keyCopy = (cerKey / "O'Brien 2024.key").string();
        // Taken before the second save, since byte equality alone cannot tell an identical rewrite
        // from no write at all.
        const std::string stamps = stampOf(cerCopy) + " " + stampOf(keyCopy);
        // Now the chooser answers with the copies themselves, so a copy would be written onto its
        // own source.
        chooser->paths = {cerCopy, keyCopy};
        seen.clear();
        std::string nameShown;
        fromTheMenu("&Modificar", 2, [&](gui::Shown& s) {
            nameShown = rt::trim(formGet(2)->text());
            // Jumps straight to the last page; the number and the other fields stay as loaded.
            formFolder()->SetOption(4);
            const auto buttons = examinar();
            ASSERT_EQ(buttons.size(), 2u);
            buttons[0]->Click();
            buttons[1]->Click();
            s.press("&Guardar");
        });
        EXPECT_EQ(nameShown, name);
        EXPECT_EQ(messages(), std::vector<std::string>{kSaved});
        // Same inode, time and size: the copies were not written over.
        EXPECT_EQ(stampOf(cerCopy) + " " + stampOf(keyCopy), stamps);
        EXPECT_EQ(filesIn(cerKey), copies);
        row = storedRow("WHERE NUMERO = '0007'");
        // The columns now hold the copy folder's paths in the program's own form.
        EXPECT_EQ(row["CER"], "C:\\TARVELON\\Empr0007\\Nomina\\CerKey\\O'Brien 2024.cer");
        EXPECT_EQ(row["LLAVE"], "C:\\TARVELON\\Empr0007\\Nomina\\CerKey\\O'Brien 2024.key");
        EXPECT_EQ(row["NOMBRE"], name);
    });
}

// Covers every list position with both RFC lengths: 23 × 2 = 46 saves, each expecting either the
// saved message or the refusal for that kind of taxpayer.
TEST_F(SavingACompany, EachRegimeIsCheckedAgainstTheRfcOfAPersonAndOfACompany)
{
    // The regime list in its order: code, allowed for a person (RFC of 13), for a company (RFC of 12).
    struct Regime { const char* code; bool person, company; };
    // Array index p-1 is list position p; the entry check below confirms that each code sits where
    // the table says.
    const Regime regimes[23] = {
        {"601", false, true}, {"603", false, true}, {"605", true, false}, {"606", true, false},
        {"608", true, false}, {"609", false, true}, {"610", false, false}, {"611", true, false},
        {"612", true, false}, {"614", true, false}, {"616", true, false}, {"620", false, true},
        {"621", true, false}, {"622", true, true},   {"623", false, true}, {"624", false, true},
        {"628", false, true}, {"607", false, true},  {"629", true, false}, {"630", true, false},
        {"615", true, false}, {"625", true, true},   {"626", true, true},
    };
    onTheDesktop([&](gui::Shown&) {
        // Numbers 101 to 146, one per round, so no save collides with an earlier one; each is
        // stored as "0" + typed, for example "0101".
        int number = 100;
        for (int position = 1; position <= 23; ++position) {
            const Regime& r = regimes[position - 1];
            for (const std::string rfc : {"ABC010101AB1", "ROAJ800101AB1"}) {
                const bool person = rfc.size() == 13;
                const std::string what = std::string(r.code) + (person ? " person" : " company");
                // 601 with the 13-character RFC, for instance, expects the refusal ending
                // "fisicas."; 610 is refused for both RFC lengths.
                const std::string message =
                    (person ? r.person : r.company)
                        ? kSaved
                        : "La clave " + std::string(r.code) + " del regimen para 2017 no es para personas " +
                              (person ? "fisicas." : "morales.");
                const std::string typed = std::to_string(++number);
                seen.clear();
                std::string entry;
                int page = 0;
                bool onTheList = false;
                fromTheMenu("&Agregar", 1, [&](gui::Shown& s) {
                    retypeNumber(s, typed);
                    s.key(gui::K_TAB);
                    typeKeys(s, "REGIMEN " + std::string(r.code));
                    formFolder()->SetOption(2);
                    formGet(4)->SetFocus();
                    typeKeys(s, rfc);
                    formList(34)->Select(position);
                    entry = formList(34)->text();
                    s.press("&Guardar");
                    // A refused save leaves the form open; the page and focus are read then,
                    // because nothing can be read after the form closes.
                    if (formShown()) {
                        page = formFolder()->nOption();
                        onTheList = formList(34)->hasFocus();
                    }
                });
                EXPECT_EQ(entry.substr(0, 3), r.code) << what;
                EXPECT_EQ(messages(), std::vector<std::string>{message}) << what;
                const std::vector<std::string> all = numbers();
                // Saved exactly when the saved message was shown: a refusal writes no row.
                const bool stored = std::find(all.begin(), all.end(), "0" + typed) != all.end();
                EXPECT_EQ(stored, message == kSaved) << what;
                if (message != kSaved) {
                    EXPECT_EQ(page, 2) << what;
                    EXPECT_TRUE(onTheList) << what;
                }
            }
        }
    });
}

TEST_F(SavingACompany, InModeCambiosLeavingTheNumberOfTheStoredCompanyDoesNothing)
{
    onTheDesktop([&](gui::Shown&) {
        plantCompany("0004", "CUARTA");
        int focused = 0;
        fromTheMenu("&Modificar", 2, [&](gui::Shown&) {
            // Focus leaves the number unchanged; no message and focus on 5 mean the stored
            // company's own number was taken as neither a duplicate nor a reason to move to the
            // name.
            formGet(1)->SetFocus();   // a click in the number, then one in the IMSS registration
            formFolder()->SetOption(2);
            formGet(5)->SetFocus();
            focused = focusedField();
        });
        EXPECT_TRUE(messages().empty());
        EXPECT_EQ(focused, 5) << "neither refused nor moved on to the name";
    });
}

TEST_F(SavingACompany, ATableDroppedWhileTheFormIsOpenEndsThroughTheErrorHandlerAndNoPasswordIsInTheReport)
{
    ERRORSYS();
    answers[kReportTitle] = [](gui::Shown& s) { s.press("&Salir y no enviar"); };
    const std::string seal = "SelloSecreto91", ciec = "CiecSecreta92", mailPassword = "CorreoSecreto93";
    // Stays -1 unless the handler ends the run, so a run that never quits fails the check.
    int code = -1;
    try {
        onTheDesktop([&](gui::Shown&) {
            fromTheMenu("&Agregar", 1, [&](gui::Shown& s) {
                retypeNumber(s, "7");
                s.key(gui::K_TAB);
                typeKeys(s, "SEPTIMA");
                formFolder()->SetOption(2);
                formGet(4)->SetFocus();
                typeKeys(s, "ABC010101AB1");
                formFolder()->SetOption(4);
                // The secrets are typed on the last page so the report, which lists the variables
                // in use, would show them if they leaked.
                for (const auto& [field, text] : std::vector<std::pair<int, std::string>>{
                         {25, seal}, {26, seal}, {30, ciec}, {32, mailPassword}}) {
                    formGet(field)->SetFocus();
                    typeKeys(s, text);
                }
                // The table goes away under the open form, so the save's own statements fail and
                // reach the error handler.
                ASSERT_TRUE(MENU_OSERVER()->SqlQuery("DROP TABLE empresas"));
                s.press("&Guardar");
            });
        });
    } catch (const rt::QuitCalled& q) {
        // The run ends by throwing rt::QuitCalled; its code is the exit code.
        code = q.code;
    }
    EXPECT_EQ(code, 1);
    EXPECT_EQ(shown(kReportTitle), 1);
    // Exactly one marker on the whole drive: the handler ran once.
    EXPECT_EQ(markersOn(drive.root), 1);
    const std::string report = drive.read(drive.tarvelon() / "ERRORES" / "Conterror.txt");
    // The first 2000 characters go with the failure message, enough to see the start of the
    // report.
    EXPECT_NE(report.find("MYSQL/1146"), std::string::npos) << report.substr(0, 2000);
    EXPECT_NE(report.find("Variables in use"), std::string::npos);
    for (const std::string& secret : {seal, ciec, mailPassword})
        EXPECT_EQ(report.find(secret), std::string::npos) << secret << " is in the report";
}

TEST_F(SavingACompany, RowsWrittenByOtherProgramsOpenShowSaveAndHaveTheirCertificateCopied)
{
    const std::string folder = W("\\Tarvelon\\Compañía\\");
    struct Planted {
        const char* what;
        std::string columns, values;   // beside NUMERO, CER and LLAVE
        std::string number, cer, key;  // as stored
        std::string shownNumber, folder;
        std::map<int, std::string> shown;   // field → its text as shown, trimmed
        std::string cerCopy, keyCopy;       // the copies' names, in lower case
    };
    // The four rows cover NULL columns, a non-numeric number, a short REPLEG and quoted, escaped
    // and accented text; each gives what the form must show and where copies must land.
    const Planted rows[] = {
        {"every other column NULL", "RFC, ESTRUCTURA", "'ABC010101AB1', '4444'", "0006", folder + "sello.cer",
         folder + "sello.key", "6", "Empr0006", {{2, ""}, {19, ""}, {28, folder + "sello.cer"}}, "sello.cer",
         "sello.key"},
        {"a number of letters", "NOMBRE, RFC, ESTRUCTURA", "'LETRAS', 'ABC010101AB1', '4444'", "ABCD",
         W("C:\\TARVELON\\COMPAÑÍA\\SELLO.CER"), W("C:\\TARVELON\\COMPAÑÍA\\SELLO.KEY"), "0", "Empr0000",
         {{2, "LETRAS"}}, "sello.cer", "sello.key"},
        {"a short representative", "NOMBRE, RFC, ESTRUCTURA, REPLEG", "'CORTA', 'ABC010101AB1', '4444', 'JUAN'",
         "0008", folder + "sello.cer", folder + "sello.key", "8", "Empr0008",
         {{2, "CORTA"}, {19, "JUAN"}, {20, ""}, {23, ""}}, "sello.cer", "sello.key"},
        {"quotes, backslashes and accents", "NOMBRE, CALLE, RFC, ESTRUCTURA, REPLEG, CLVEMP",
         db::quote(W("D'Ángelo \\ Hnos. \"La Única\"")) + ", " + db::quote(W("Juárez 5 \\ 'B'")) +
             ", 'ABC010101AB1', '4444', " + db::quote(W("José")) + ", " + db::quote("a'b\\c"),
         "0009", folder + W("Año 2024.cer"), folder + W("Año 2024.key"), "9", "Empr0009",
         {{2, W("D'Ángelo \\ Hnos. \"La Única\"")}, {10, W("Juárez 5 \\ 'B'")}, {19, W("José")},
          {26, "a'b\\c"}}, "año 2024.cer", "año 2024.key"},
    };
    onTheDesktop([&](gui::Shown&) {
        const fs::path onDisk = drive.tarvelon() / "Compañía";
        const std::string cer = certificateBytes('C'), key = certificateBytes('K');
        // The certificates are written under the names the rows use, in two capitalisations for
        // the plain ones; filesIn compares the copies without case.
        for (const char* file : {"Sello.cer", "sello.cer", "Año 2024.cer"}) writeFile(onDisk / file, cer);
        for (const char* file : {"Sello.key", "sello.key", "Año 2024.key"}) writeFile(onDisk / file, key);
        for (const Planted& p : rows) {
            // Emptied each round, so storedRow("") reads exactly the planted row.
            emptyCompanies();
            ASSERT_TRUE(MENU_OSERVER()->SqlQuery("INSERT INTO empresas (NUMERO, CER, LLAVE, " + p.columns +
                                                 ") VALUES (" + db::quote(p.number) + ", " + db::quote(p.cer) +
                                                 ", " + db::quote(p.key) + ", " + p.values + ")"));
            std::map<std::string, std::string> before = storedRow("");
            seen.clear();
            std::string firstListed, numberShown;
            std::map<int, std::string> shown;
            fromTheMenu("&Modificar", 1, [&](gui::Shown& s) {
                firstListed = rt::var("EMPR_OBRW").as<gui::TBrowse>()->cellText(1, 1);
                numberShown = formGet(1)->text();
                // Trimmed at both ends, so a NULL column and a blank one both compare as "".
                for (const auto& [field, text] : p.shown) shown[field] = rt::alltrim(formGet(field)->text());
                s.press("&Guardar");
            });
            EXPECT_EQ(firstListed, p.number) << p.what;
            EXPECT_EQ(numberShown, p.shownNumber) << p.what;
            EXPECT_EQ(shown, p.shown) << p.what;
            EXPECT_EQ(messages(), std::vector<std::string>{kSaved}) << p.what;
            // Written back as it was read, but for the number in four digits.
            std::map<std::string, std::string> after = storedRow("");
            // The number is left out: it is rewritten in four digits, for example "ABCD" becomes 0
            // and its folder Empr0000.
            for (const char* column : {"NOMBRE", "CALLE", "REPLEG", "CLVEMP", "CER", "LLAVE", "RFC"})
                EXPECT_EQ(after[column], before[column]) << p.what << ": " << column;
            const std::map<std::string, std::string> copies{{p.cerCopy, cer}, {p.keyCopy, key}};
            EXPECT_EQ(filesIn(drive.tarvelon() / p.folder / "Nomina" / "CerKey"), copies) << p.what;
        }
    });
}

TEST_F(SavingACompany, ANumberTakenBeforeTheRowIsWrittenIsRefusedWithoutARunTimeError)
{
    ERRORSYS();
    answers[kReportTitle] = [](gui::Shown& s) { s.press("&Salir y no enviar"); };
    struct Case { const char* what; const char* typed; bool takenMeanwhile; };
    const Case cases[] = {
        {"0, the demonstration company's, saved straight from the number field", "0", false},
        {"8, taken by another program between the check and the insert", "8", true},
    };
    onTheDesktop([&](gui::Shown&) {
        for (const Case& c : cases) {
            seen.clear();
            const long count = companyCount();
            bool inserted = false;
            // Fires once, at the form's first "INSERT INTO empresas SET", planting 0008 between
            // the check and the form's own insert. inserted is set first, so a nested call returns
            // at once.
            db::setStatementObserver([&](const std::string& sql) {
                if (!c.takenMeanwhile || inserted || sql.rfind("INSERT INTO empresas SET", 0) != 0) return;
                inserted = true;
                ASSERT_TRUE(MENU_OSERVER()->SqlQuery("INSERT INTO empresas (NUMERO, NOMBRE) VALUES ('0008', 'OTRO')"));
            });
            bool open = false;
            int focused = 0;
            fromTheMenu("&Agregar", 1, [&](gui::Shown& s) {
                // The RFC first: leaving the number 1 moves on to the name,
                // then a click in the RFC; then a click back in the number.
                formFolder()->SetOption(2);
                formGet(4)->SetFocus();
                formGet(4)->SetFocus();
                typeKeys(s, "ABC010101AB1");
                formGet(1)->SetFocus();
                retypeNumber(s, c.typed);
                s.press("&Guardar");
                // The refusal keeps the form open with focus back on the number.
                open = formShown();
                focused = focusedField();
            });
            // Removed before the checks, so a failing assertion cannot leave the observer active
            // for later rounds.
            db::setStatementObserver(nullptr);
            EXPECT_EQ(inserted, c.takenMeanwhile) << c.what;
            EXPECT_EQ(messages(), std::vector<std::string>{kTaken}) << c.what;
            EXPECT_TRUE(open) << c.what;
            EXPECT_EQ(focused, 1) << c.what;
            // Only the row planted by the observer is added; the form's own insert adds nothing.
            EXPECT_EQ(companyCount(), count + (c.takenMeanwhile ? 1 : 0)) << c.what;
            EXPECT_EQ(markersOn(drive.root), 0) << c.what;
            // No error marker and no company folder: the refusal came before any folder was made.
            EXPECT_TRUE(companyFolders(drive.tarvelon()).empty()) << c.what;
        }
    });
}
