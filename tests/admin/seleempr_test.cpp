// The older company chooser as a host program uses it: the host keeps the
// current user and company in program-wide variables and has the user's
// companies open in CAUSUAEMPR; the catalogs are DBF tables of the root and
// "DATOUSUA.MEM" is read back by a reader of the format alone (memfile.py).
#include "admin/seleempr.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bmp_file.h"
#include "layout.h"
#include "screens.h"
#include "platform/guikit/testing.h"
#include "platform/runtime/workarea.h"

namespace fs = std::filesystem;
using namespace admintest;
using rt::Value;

namespace {

// Title of the chooser dialog, the key the tests answer it by.
const std::string kChooser = "SELECCIONAR LA EMPRESA";

// One CATAUSNO row: the user's key, the company, whether it grants every company, and its TDAEMP.
struct Access {
    const char* user;
    const char* company;
    bool everyCompany;
    int type;   // TDAEMP
};

class Chooser : public Screens {
protected:
    void SetUp() override
    {
        Screens::SetUp();
        // The list's pictures: ON and OFF are 10 pixels wide and FINGER is 16, so its width tells
        // it apart in the list.
        fs::create_directories(drive.root / "FW20" / "BITMAPS");
        testbmp::writeBmp((drive.root / "FW20/BITMAPS/ON.BMP").string(), 10, 10, gui::rgb(0, 200, 0));
        testbmp::writeBmp((drive.root / "FW20/BITMAPS/OFF.BMP").string(), 10, 10, gui::rgb(200, 0, 0));
        testbmp::writeBmp((drive.root / "FW20/BITMAPS/FINGER.BMP").string(), 16, 10, gui::rgb(0, 0, 200));
        testbmp::writeBmp((drive.tarvelon() / "Nada.bmp").string(), 16, 10, gui::rgb(255, 255, 255));
        // The host's variables, as the suite's programs have them.
        rt::setPublic("UDS_CSIS", Value("TARVELON"));
        // Padded to five characters, the width of CLVUSU.
        rt::setPublic("UDS_CCLV", Value("ANA  "));
        rt::setPublic("UDS_CNUEM", Value("0001"));
        rt::setPublic("UDS_CNOEM", Value(""));
        rt::setPublic("UDS_LAUTO", Value(false));
        rt::setPublic("UDS_NVECES", Value(3));
        // Not a UDS_ variable; the saved memory file must leave it out.
        rt::setPublic("SIS_OTRA", Value("no es de UDS"));
    }
    void TearDown() override
    {
        // Closes every area and releases the publics, so the next test starts with none of them.
        rt::dbCloseAll();
        for (const char* v : {"UDS_CSIS", "UDS_CCLV", "UDS_CNUEM", "UDS_CNOEM", "UDS_LAUTO", "UDS_NVECES", "SIS_OTRA"})
            rt::releasePublic(v);
        Screens::TearDown();
    }
    // A table of the root and its (empty) index file, ".NTX" unless another extension is given.
    static void table(const std::string& name, const std::vector<rt::DbField>& fields,
                      const std::vector<std::vector<Value>>& records, bool index = true,
                      const std::string& indexExtension = ".NTX")
    {
        const std::string file = "\\TARVELON\\" + name + ".DBF";
        ASSERT_TRUE(rt::dbCreate(file, fields));
        // The temporary ofstream creates an empty file and closes it at the end of the statement.
        if (index) std::ofstream(os::resolve("\\TARVELON\\" + name + indexExtension));
        // The selected area is restored afterwards, so building one table does not move the host's
        // selection.
        const int before = rt::dbSelect();
        ASSERT_TRUE(rt::dbUseArea(true, file, "ESCRITA", false));
        for (const auto& r : records) {
            ASSERT_TRUE(rt::dbAppend());
            // Field positions are 1-based, so each record's values fill the fields in declaration
            // order.
            for (std::size_t i = 0; i < r.size(); ++i) rt::dbFieldPut(int(i) + 1, r[i]);
        }
        rt::dbCloseArea();
        rt::dbSelectArea(before);
    }
    // The catalogs: companies in an order their index changes, the users'
    // access, and the current user's companies, open as the host has them.
    void catalogs(const std::vector<Access>& access, const std::vector<std::string>& userCompanies)
    {
        // Record order 0003, 0001, 0002, so a result that follows key order differs from record
        // order.
        table("CATAEMPR", {{"NUMEMP", 'C', 4, 0}, {"NOMEMP", 'C', 40, 0}},
              {{"0003", "GAMMA SERVICIOS"}, {"0001", "ALFA COMERCIAL"}, {"0002", "BETA Y ASOCIADOS"}});
        std::vector<std::vector<Value>> rows;
        for (const auto& a : access) rows.push_back({a.user, a.company, a.everyCompany, a.type});
        table("CATAUSNO", {{"CLVUSU", 'C', 5, 0}, {"NUMEMP", 'C', 4, 0}, {"ATEUSU", 'L', 1, 0}, {"TDAEMP", 'N', 1, 0}},
              rows);
        std::vector<std::vector<Value>> mine;
        for (const auto& n : userCompanies) mine.push_back({n});
        // Built without an index and then opened last as CAUSUAEMPR, which leaves it the selected
        // area when SELEEMPR runs.
        table("USUAEMPR", {{"NUMEMP", 'C', 4, 0}}, mine, false);
        ASSERT_TRUE(rt::dbUseArea(true, "\\TARVELON\\USUAEMPR.DBF", "CAUSUAEMPR", true));
    }
    void standardCatalogs()
    {
        // ANA has a type 1 row for 0001 and a type 2 row for 0002, BETO has every company, and
        // 0009 is among ANA's companies without being in CATAEMPR.
        catalogs({{"ANA", "0001", false, 1}, {"ANA", "0002", false, 2}, {"BETO", "0001", true, 2},
                  {"CARLA", "0003", false, 1}},
                 {"0002", "0001", "0009"});
    }
    // The list's rows as "picture|picture|number|name".
    static std::vector<std::string> rowsOf(const gui::BrowseP& list)
    {
        std::vector<std::string> out;
        for (int r = 1; r <= list->rows(); ++r) {
            std::string line;
            // Four trimmed columns per row, so a missing picture shows as an empty part between
            // the bars.
            for (int c = 1; c <= 4; ++c) line += (c > 1 ? "|" : "") + rt::trim(list->cellText(r, c));
            out.push_back(line);
        }
        return out;
    }
    // DATOUSUA.MEM as the independent reader sees it.
    std::string memFile() const
    {
        // MEMFILE_READER is a string literal joined at compile time; the path is quoted for the
        // shell.
        const std::string command = "/usr/bin/python3 " MEMFILE_READER " '" + (drive.tarvelon() / "DATOUSUA.MEM").string() + "'";
        FILE* p = popen(command.c_str(), "r");
        std::string out;
        char buf[512];
        // Reads until fread returns 0; if popen failed, the output stays empty.
        for (std::size_t n; p && (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        if (p) pclose(p);
        return out;
    }
    static std::string hex(const std::string& s)
    {
        std::string out;
        char b[3];
        for (unsigned char c : s) {
            // Lowercase, two digits per byte, so "AB" gives "4142"; b holds the two digits and the
            // terminating null.
            std::snprintf(b, sizeof b, "%02x", c);
            out += b;
        }
        return out;
    }
};

}  // namespace

TEST_F(Chooser, TheListShowsOneCompanyPerRowWithTheChoiceTheAccessTheNumberAndTheName)
{
    struct Case {
        const char* user;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {"ANA  ", {"Nada|OFF|0002|BETA Y ASOCIADOS", "FINGER|ON|0001|ALFA COMERCIAL", "Nada|OFF|0009|Empresa inexistente"}},
        {"BETO", {"Nada|ON|0002|BETA Y ASOCIADOS", "FINGER|ON|0001|ALFA COMERCIAL", "Nada|ON|0009|Empresa inexistente"}},
        {"NADIE", {"Nada|OFF|0002|BETA Y ASOCIADOS", "FINGER|OFF|0001|ALFA COMERCIAL", "Nada|OFF|0009|Empresa inexistente"}},
    };
    standardCatalogs();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        rt::assignVar("UDS_CCLV", Value(c.user));
        rt::dbSelectArea("CAUSUAEMPR");
        // Record 2 of USUAEMPR is "0001", which is also the value of UDS_CNUEM.
        rt::dbGoto(2);   // the host stands on its current company
        std::vector<std::string> rows, headers;
        gui::PictureP finger;
        int width = 0, height = 0, fingerWidth = 0;
        std::string check, button;
        bool buttonIsDefault = false;
        answers[kChooser] = [&](gui::Shown& s) {
            auto lists = controlsOf<gui::TBrowse>(s);
            ASSERT_EQ(lists.size(), 1u);
            rows = rowsOf(lists[0]);
            headers = lists[0]->headers();
            // Row 2, column 1 is where the finger stands.
            finger = lists[0]->cellPicture(2, 1);
            fingerWidth = finger ? finger->width() : 0;
            width = s.width;
            height = s.height;
            check = controlsOf<gui::TCheckBox>(s).at(0)->caption();
            button = controlsOf<gui::TButton>(s).at(0)->caption();
            buttonIsDefault = controlsOf<gui::TButton>(s).at(0)->isDefault();
            EXPECT_EQ(rt::dbAlias(), "CAUSUAEMPR") << "the readers leave the list's area selected";
            // Closing still runs the close check, which is what sets UDS_CNUEM and UDS_CNOEM
            // afterwards.
            s.close();
        };
        SELEEMPR();
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(headers, (std::vector<std::string>{"", "", "Numero", "Nombre de la empresa"}));
        ASSERT_TRUE(finger);
        EXPECT_EQ(fingerWidth, 16) << "FINGER.BMP";
        EXPECT_FALSE(finger->valid()) << "the close check ends the pictures";
        EXPECT_EQ(width, 375);
        EXPECT_EQ(height, 300);
        EXPECT_EQ(check, "Guardar seleccion");
        EXPECT_EQ(button, "S&eleccionar ");
        EXPECT_TRUE(buttonIsDefault);
        EXPECT_EQ(rt::textVar("UDS_CNUEM"), "0001");
        // Fourteen letters plus 26 blanks is NOMEMP's full width of 40.
        EXPECT_EQ(rt::textVar("UDS_CNOEM"), "ALFA COMERCIAL" + std::string(26, ' '));
        // The catalogs stay open for the host, which closes them.
        for (const char* a : {"MNCATAUSNO", "MNCATAEMPR"}) {
            ASSERT_NE(rt::dbAreaOf(a), 0) << a;
            rt::dbSelectArea(a);
            rt::dbCloseArea();
        }
    }
}

TEST_F(Chooser, EnterChoosesTheRowsCompanyAndTheCloseSavesEveryUdsVariable)
{
    standardCatalogs();
    std::vector<std::string> afterEnter;
    std::string chosenAfterEnter;
    answers[kChooser] = [&](gui::Shown& s) {
        auto list = controlsOf<gui::TBrowse>(s).at(0);
        // Row 1 is company 0002; after Enter the finger moves there, while the ON and OFF columns
        // stay as they were.
        list->Select(1);
        list->SetFocus();
        s.key(gui::K_ENTER);   // the list takes it: the dialog stays
        chosenAfterEnter = rt::textVar("UDS_CNUEM");
        afterEnter = rowsOf(list);
        // UDS_LAUTO starts false, so this click is what makes it true.
        controlsOf<gui::TCheckBox>(s).at(0)->Click();
        s.press("S&eleccionar ");
    };
    SELEEMPR();
    EXPECT_EQ(shown(kChooser), 1);
    EXPECT_EQ(chosenAfterEnter, "0002");
    EXPECT_EQ(afterEnter, (std::vector<std::string>{"FINGER|OFF|0002|BETA Y ASOCIADOS", "Nada|ON|0001|ALFA COMERCIAL",
                                                    "Nada|OFF|0009|Empresa inexistente"}));
    EXPECT_EQ(rt::textVar("UDS_CNUEM"), "0002");
    EXPECT_EQ(rt::alltrim(rt::textVar("UDS_CNOEM")), "BETA Y ASOCIADOS");
    EXPECT_TRUE(rt::var("UDS_LAUTO").logical());
    // Every UDS_ variable, in name order; nothing else.
    EXPECT_EQ(memFile(), "UDS_CCLV C " + hex("ANA  ") + "\n" +
                             "UDS_CNOEM C " + hex("BETA Y ASOCIADOS" + std::string(24, ' ')) + "\n" +
                             "UDS_CNUEM C " + hex("0002") + "\n" +
                             "UDS_CSIS C " + hex("TARVELON") + "\n" +
                             "UDS_LAUTO L T\n"
                             "UDS_NVECES N 10 0 3.0\n"
                             "END 1A\n");
    // After the chooser, the current folder is the system's folder.
    EXPECT_EQ(os::currentFolder(), drive.tarvelon().string());
}

TEST_F(Chooser, TheCloseCheckTakesTheListsRowEvenWithoutEnter)
{
    standardCatalogs();
    answers[kChooser] = [&](gui::Shown& s) {
        controlsOf<gui::TBrowse>(s).at(0)->Select(3);   // a company the catalog lacks
        s.close();
    };
    SELEEMPR();
    // Neither the Enter key nor the button is used, yet the close check takes the selected row.
    EXPECT_EQ(rt::textVar("UDS_CNUEM"), "0009");
    EXPECT_EQ(rt::alltrim(rt::textVar("UDS_CNOEM")), "ALFA COMERCIAL") << "no name found: the one before stays";
    // The check box was not clicked, so UDS_LAUTO keeps its starting false; the memory file is
    // written all the same.
    EXPECT_FALSE(rt::var("UDS_LAUTO").logical());
    EXPECT_NE(memFile().find("UDS_CNUEM C " + hex("0009") + "\n"), std::string::npos);
}

TEST_F(Chooser, AnEmptyChoiceTakesTheCatalogsFirstCompany)
{
    standardCatalogs();
    rt::assignVar("UDS_CNUEM", Value("    "));
    std::string chosen, name;
    std::vector<std::string> rows;
    answers[kChooser] = [&](gui::Shown& s) {
        chosen = rt::textVar("UDS_CNUEM");
        name = rt::textVar("UDS_CNOEM");
        rows = rowsOf(controlsOf<gui::TBrowse>(s).at(0));
        s.close();
    };
    SELEEMPR();
    EXPECT_EQ(chosen, "0001") << "first in the catalog's order, not its first record";
    EXPECT_EQ(rt::alltrim(name), "ALFA COMERCIAL");
    ASSERT_EQ(rows.size(), 3u);
    // 0001 is the list's second row, so that is where the finger shows.
    EXPECT_EQ(rows[1].substr(0, 7), "FINGER|");
}

TEST_F(Chooser, ACatalogWithoutCompaniesShowsTheNoticeAndLeavesTheSystem)
{
    table("CATAEMPR", {{"NUMEMP", 'C', 4, 0}, {"NOMEMP", 'C', 40, 0}}, {});
    table("CATAUSNO", {{"CLVUSU", 'C', 5, 0}, {"NUMEMP", 'C', 4, 0}, {"ATEUSU", 'L', 1, 0}, {"TDAEMP", 'N', 1, 0}}, {});
    bool left = false;
    try {
        SELEEMPR();
    } catch (const rt::QuitCalled&) {
        // Without a main window, leaving the system raises QuitCalled, which ends the test's call.
        left = true;   // no main window: leaving the system ends the program
    }
    EXPECT_TRUE(left);
    EXPECT_EQ(rt::dbAreaOf("MNCATAEMPR"), 0) << "leaving the system closes the tables";
    EXPECT_EQ(rt::dbSelect(), 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, gui::Shown::MessageBox);
    // Upper-case "AVISO" is not the "Aviso" the hook matches, so the box is accepted because it is
    // a message box.
    EXPECT_EQ(seen[0].title, "AVISO");
    EXPECT_EQ(seen[0].text, "! No existen empresas disponibles \xAD");
    EXPECT_EQ(shown(kChooser), 0);
}

TEST_F(Chooser, OpensTheCatalogsWithTheirNtxIndexes)
{
    struct Case { const char* extension; bool opens; };
    for (const Case c : {Case{".NTX", true}, Case{".ntx", true}, Case{".IND", false}}) {
        // Cleared each round so shown() counts only this extension's run; the leftover index files
        // are deleted for the same reason.
        seen.clear();
        for (const char* f : {"CATAEMPR.NTX", "CATAUSNO.NTX", "CATAEMPR.IND", "CATAUSNO.IND", "CATAEMPR.ntx",
                              "CATAUSNO.ntx"})
            fs::remove(os::resolve(std::string("\\TARVELON\\") + f));
        table("CATAEMPR", {{"NUMEMP", 'C', 4, 0}, {"NOMEMP", 'C', 40, 0}}, {{"0001", "ALFA COMERCIAL"}}, true,
              c.extension);
        table("CATAUSNO", {{"CLVUSU", 'C', 5, 0}, {"NUMEMP", 'C', 4, 0}, {"ATEUSU", 'L', 1, 0}, {"TDAEMP", 'N', 1, 0}},
              {{"ANA", "0001", false, 1}}, true, c.extension);
        table("USUAEMPR", {{"NUMEMP", 'C', 4, 0}}, {{"0001"}}, false);
        ASSERT_TRUE(rt::dbUseArea(true, "\\TARVELON\\USUAEMPR.DBF", "CAUSUAEMPR", true));
        answers[kChooser] = [](gui::Shown& s) { s.press("S&eleccionar "); };
        std::vector<int> codes;
        // Errors are caught and recorded by their general code instead of ending the test.
        rt::protect([] { SELEEMPR(); }, [&](const rt::ErrorObject& e) { codes.push_back(e.GENCODE); });
        EXPECT_EQ(shown(kChooser), c.opens ? 1 : 0) << c.extension;
        // A lower-case ".ntx" opens as ".NTX" does; an ".IND" index alone ends in one EG_OPEN and
        // no chooser.
        EXPECT_EQ(codes, c.opens ? std::vector<int>{} : std::vector<int>{rt::EG_OPEN}) << c.extension;
        rt::dbCloseAll();
    }
}

TEST_F(Chooser, WithoutTheUsersCompaniesOpenItIsARunTimeError)
{
    catalogs({{"ANA", "0001", false, 1}}, {"0001"});
    // catalogs() left CAUSUAEMPR selected, so this call closes exactly that area.
    rt::dbCloseArea();   // the host's CAUSUAEMPR
    std::vector<int> codes;
    rt::protect([] { SELEEMPR(); }, [&](const rt::ErrorObject& e) { codes.push_back(e.GENCODE); });
    EXPECT_EQ(codes, (std::vector<int>{rt::EG_NOALIAS}));
    EXPECT_EQ(shown(kChooser), 0);
}

TEST_F(Chooser, ShowsTheSameControlsAsBefore)
{
    standardCatalogs();
    rt::assignVar("UDS_CCLV", Value("ANA  "));
    answers[kChooser] = [&](gui::Shown& s) {
        // Compares the dialog with the stored "seleempr" layout.
        layouttest::expectLayout(*s.dialog, "seleempr");
        s.close();
    };
    SELEEMPR();
    // The catalogs SELEEMPR leaves open are closed here, as the host would close them.
    for (const char* a : {"MNCATAUSNO", "MNCATAEMPR"}) {
        rt::dbSelectArea(a);
        rt::dbCloseArea();
    }
}
