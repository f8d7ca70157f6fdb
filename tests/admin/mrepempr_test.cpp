// The companies listing from "&Capturas" > "&Empresas" > "&Generar reporte",
// on the real server, with the destination the dialog would have stored in
// the listing's settings files; its text file against a page built from the
// listing's layout byte for byte, its workbook read back by openpyxl.
#include "admin/mrepempr.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "companies.h"
#include "cups_spooler.h"
#include "platform/guikit/testing.h"
#include "platform/os/printers.h"
#include "printer_fixture.h"
#include "reports/preview.h"
#include "reports/printer.h"
#include "reports/report.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/memvar.h"
#include "platform/runtime/routines.h"
#include "reports/xlsx_facts.h"
#include "text_page.h"

namespace fs = std::filesystem;
using namespace admintest;
using rt::Value;
using rt::W;

namespace {

// One row of the empresas table, every field a string in the order of the INSERT in
// plantCompanies; the expected text page, the expected workbook rows and the planted rows are all
// built from these same values, so a field added here must be added to each of them.
struct Company {
    std::string numero, nombre, actividad, calle, exterior, interior, colonia, cp, ciudad, estado, repleg, rfc, curp,
        imss;
};

// Cuts or pads with blanks to exactly n bytes: "ABC" with 5 gives "ABC  ", "ABCDEF" with 4 gives
// "ABCD". The count is in bytes of the string as given, which is why kRepLeg's length is asserted
// before its pieces are used.
std::string padded(const std::string& s, std::size_t n) { return s.size() >= n ? s.substr(0, n) : s + std::string(n - s.size(), ' '); }

// The representative's 130 characters: a name of 103, the CURP, nine more.
const std::string kRepLeg =
    padded(W("MARÍA JOSÉ PÉREZ ÑÚÑEZ, APODERADA GENERAL PARA ACTOS DE ADMINISTRACIÓN Y DOMINIO, ESCRITURA 4512"), 103) +
    "PENM800101MJCRXR09" + "123456789";

// Three companies chosen for their edges: the first fills the representative's 130 characters and
// carries accented letters, the second has quotes and empty interior and CURP, the third begins
// with "=" and leaves almost every field empty, so its representative becomes 130 blanks.
const std::vector<Company> kListed = {
    {"0001", W("CAÑADA DE LOS ÁLAMOS, S.A. DE C.V."), "COMERCIO AL POR MAYOR", W("AV. JUÁREZ"), "120", "B", "CENTRO",
     "44100", "GUADALAJARA", "JALISCO", kRepLeg, "CLA010101AB1", "PEPJ800101HJCRRN05", "12345678901"},
    {"0002", W("ÉXITO \"EL GRANDE\" Y CÍA"), "SERVICIOS", "REFORMA", "1", "", W("JUÁREZ"), "06600", W("MÉXICO"),
     "CDMX", W("JUAN LÓPEZ"), "EGR020202XY2", "", "98765432109"},
    {"0003", "=SUMA(A1)+1 COMERCIAL", "", "", "", "", "", "", "", "", "", "XAXX010101000", "", ""},
};

// Strips blanks only, not tabs, from both ends; "  12 " gives "12", and an empty or all-blank
// string gives "".
std::string trimmed(const std::string& s)
{
    const auto a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}
// A 1-based cut: piece(s, 31, 30) is s.substr(30, 30), characters 31 to 60. A start past the end
// gives "", and a length running past the end is shortened by substr. Callers pass a start of at
// least 1.
std::string piece(const std::string& s, std::size_t from, std::size_t n) { return from > s.size() ? "" : s.substr(from - 1, n); }

// The listing's page on the text file: 64 lines of at most 133 characters,
// the columns of 4, 66, 30 and 20 characters at 5, 10, 77 and 108.
struct Page : testpage::TextPage {
    // Writes one line of the four columns at the page's fixed x positions.
    void row(std::size_t r, const std::string& a, const std::string& b, const std::string& c, const std::string& d)
    {
        // The number column ends at position 8 whatever its length: "0001" starts at 5, and the
        // empty string of a continuation line is put at 9.
        put(r, 5 + 4 - a.size(), a);   // the number column right-aligned
        put(r, 10, b);
        put(r, 77, c);
        put(r, 108, d);
    }
};

// Builds the expected page: the date, title and page number on row 0, dashed rules on rows 1 and
// 7, column titles on rows 2 to 6, then for each company a blank row and five rows. Row 8 is the
// first company's blank row, so the companies take rows 9 to 13, 15 to 19 and 21 to 25, the same
// numbers the workbook test looks for.
Page listingPage(const std::string& dateAndTime, const std::vector<Company>& companies)
{
    Page p;
    p.put(0, 5, dateAndTime);
    p.put(0, 58, "LISTA DE EMPRESAS");
    p.put(0, 120, "Pagina 1");
    for (std::size_t r : {1, 7}) {
        p.put(r, 5, std::string(4, '-'));
        p.put(r, 10, std::string(66, '-'));
        p.put(r, 77, std::string(30, '-'));
        p.put(r, 108, std::string(20, '-'));
    }
    // Each column has up to five title lines; the unset entries are null, which ends the inner
    // loop below, so "Num." takes one row and the representative's column five.
    const char* titles[4][5] = {{"Num."},
                                {"Nombre o razon social", "Actividad preponderante", "Direccion y CP", "Ciudad y estado"},
                                {"Datos del", "Representante", "Legal", "R.F.C.", "C.U.R.P."},
                                {"Registros", "Oficiales", "De la empresa"}};
    const std::size_t x[4] = {5, 10, 77, 108};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 5 && titles[c][k]; ++k) p.put(std::size_t(2 + k), x[c], titles[c][k]);
    // Starts at the rule row; the pre-increment in the loop skips one row before each company.
    std::size_t r = 8;
    for (const Company& c : companies) {
        // The representative is padded to 130 and cut into pieces of 30, 30, 30, 13 and 18 at 1,
        // 31, 61, 91 and 104; with kRepLeg the last piece is exactly its CURP.
        const std::string repleg = padded(c.repleg, 130);
        ++r;   // the blank row
        p.row(r++, c.numero, padded(c.nombre, 200), piece(repleg, 1, 30), padded(c.rfc, 13));
        p.row(r++, "", padded(c.actividad, 33), piece(repleg, 31, 30), padded(c.curp, 18));
        // The address line is the trimmed street, numbers and neighbourhood joined by single
        // blanks, then ", CP ", the postal code and one trailing blank; an empty interior leaves
        // two blanks in a row.
        p.row(r++, "",
              trimmed(c.calle) + " " + trimmed(c.exterior) + " " + trimmed(c.interior) + " " + trimmed(c.colonia) +
                  ", CP " + trimmed(c.cp) + " ",
              piece(repleg, 61, 30), padded(c.imss, 15));
        p.row(r++, "", trimmed(c.ciudad) + "," + padded(c.estado, 15), piece(repleg, 91, 13), padded(c.imss, 15));
        p.row(r++, "", "", piece(repleg, 104, 18), "");
    }
    return p;
}

// The destination dialog's title, used as the key under which chooseDestination answers it.
const std::string kDialog = W("Configuración del reporte: LISTA DE EMPRESAS");

// Fixture for the listing: it plants companies, answers the destination dialog and the companies
// window, and reads back what the listing wrote under the temporary folder.
class Listing : public Companies {
protected:
    // No desktop program is started by a listing here.
    void SetUp() override
    {
        Companies::SetUp();
        // Both programs are set to /bin/true, which exits at once with success; the last argument
        // 1 overwrites any value already set, and TearDown removes them before the base fixture
        // tears down.
        setenv("TARVELON_TEXT_VIEWER", "/bin/true", 1);
        setenv("TARVELON_FILE_OPENER", "/bin/true", 1);
    }
    void TearDown() override
    {
        unsetenv("TARVELON_TEXT_VIEWER");
        unsetenv("TARVELON_FILE_OPENER");
        Companies::TearDown();
    }
    // Empties the table, then inserts each company with every value quoted. An ASSERT in a void
    // helper returns from this helper only, so a failed insert leaves the remaining companies out
    // and the test goes on to fail on what it reads.
    void plantCompanies(const std::vector<Company>& companies)
    {
        emptyCompanies();
        for (const Company& c : companies)
            ASSERT_TRUE(MENU_OSERVER()->SqlQuery(
                "INSERT INTO empresas (NUMERO, NOMBRE, ACTIVIDAD, CALLE, EXTERIOR, INTERIOR, COLONIA, CP, CIUDAD, "
                "ESTADO, REPLEG, RFC, CURP, IMSS) VALUES (" +
                db::quote(c.numero) + ", " + db::quote(c.nombre) + ", " + db::quote(c.actividad) + ", " +
                db::quote(c.calle) + ", " + db::quote(c.exterior) + ", " + db::quote(c.interior) + ", " +
                db::quote(c.colonia) + ", " + db::quote(c.cp) + ", " + db::quote(c.ciudad) + ", " +
                db::quote(c.estado) + ", " + db::quote(c.repleg) + ", " + db::quote(c.rfc) + ", " +
                db::quote(c.curp) + ", " + db::quote(c.imss) + ")"));
    }
    // The destination chosen in the dialog, as a user chooses it: the
    // destination's radio, then the middle button ("&Aceptar", whose caption
    // follows the destination) or "&Vista previa"; either writes the
    // settings files of "REPOEMPR".
    void chooseDestination(int code, bool preview = false, std::function<void()> afterwards = nullptr)
    {
        // The answer is run later, when the dialog shows, so code, preview and afterwards are
        // captured by value rather than by reference to this call's arguments.
        answers[kDialog] = [code, preview, afterwards](gui::Shown& s) {
            // Codes used in these tests: 1 the dot-matrix printer, 2 the Windows printer, 3 the
            // workbook, 4 the text file. If the variable is not found as a radio menu, the
            // selection is skipped and the dialog keeps its own choice.
            if (auto radio = rt::var("GENE_ORDB2").as<gui::TRadMenu>()) radio->Select(code);
            if (preview) s.press("&Vista previa");
            else if (auto accept = rt::var("DLG_OBTN2").as<gui::TRBtn>()) accept->Click();
            // Runs after the button, once the settings files have been written and before the
            // listing reads them; tests use it to remove a file or to start watching statements.
            if (afterwards) afterwards();
        };
    }
    // Opens the companies window through the desktop's menu; its answer presses "&Generar reporte"
    // and then "&Salir". The tests read the listing's files right after this returns.
    void generate()
    {
        answers[kCompanies] = [](gui::Shown& s) {
            s.press("&Generar reporte");
            s.press("&Salir");
        };
        ASSERT_TRUE(gui::chooseMenu(*OWTARVE(), {"&Capturas", "&Empresas"}));
    }
    // The folder where the listing leaves its REPOEMPR files.
    fs::path temporal(const std::string& name) const { return drive.tarvelon() / "Temporal" / name; }
    // Reads the whole file in binary so CR LF pairs and the 0x1A byte compare exactly; a file that
    // cannot be opened gives an empty string.
    static std::string read(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Each fact is a line "kind|...", such as "cell|", "width|" or "merge|"; styles asks for the
    // style facts as well.
    static std::vector<std::string> facts(const fs::path& file, bool styles = false)
    {
        return testxlsx::facts(file.string(), styles);
    }
};

}  // namespace

TEST_F(Listing, TheTextFileIsTheListingsPageByteForByte)
{
    // The pieces cut at 31, 61, 91 and 104 rely on the representative being exactly 130 bytes
    // long.
    ASSERT_EQ(kRepLeg.size(), 130u);
    // A fixed clock gives a known date in the title row; it is reset after the desktop so later
    // tests run on the real clock.
    rt::setClock("31/12/2026 10:00:00");
    onTheDesktop([&](gui::Shown&) {
        plantCompanies(kListed);
        chooseDestination(4);
        // The batch of the text viewer, with other lines: used as it is.
        const std::string own = "@ECHO OFF\r\nTYPE %1 > PRN\r\n\x1A";
        std::ofstream(drive.tarvelon() / "TARVETXT.BAT", std::ios::binary) << own;
        generate();
        const std::string bytes = read(temporal("REPOEMPR.TXT"));
        ASSERT_GT(bytes.size(), 30u);
        // The clock runs on: the time is read from the title row, the rest is the page's.
        const std::string stamp = bytes.substr(1 + 5, 20);
        // Only the date and the hour are checked, since minutes and seconds depend on how long the
        // run took after the clock was set.
        EXPECT_EQ(stamp.substr(0, 12), "31/Dic/2026 ");
        EXPECT_EQ(stamp.substr(12, 3), "10:");
        // With the stamp read from the file, every other byte must match the page built from the
        // listing's layout, blanks and line ends included.
        EXPECT_EQ(bytes, listingPage(stamp, kListed).bytes());
        EXPECT_EQ(read(drive.tarvelon() / "TARVETXT.BAT"), own);
        EXPECT_FALSE(fs::exists(drive.tarvelon() / "RAN.TXT")) << "its lines are not carried out";
        // The companies window and the progress window titled with the listing's name each appear
        // once.
        EXPECT_EQ(shown(kCompanies), 1);
        EXPECT_EQ(shown("LISTA DE EMPRESAS"), 1) << "the progress window";
        EXPECT_EQ(os::currentFolder(), drive.tarvelon().string());
    });
    rt::setClock("");
}

TEST_F(Listing, TheTextFileGoesToTheViewerDecoded)
{
    // The recorder program writes the command line it was started with to RAN.TXT in the folder it
    // is started in.
    const fs::path viewer = testing_drive::buildDir() / "tests/launcher/recorder";
    setenv("TARVELON_TEXT_VIEWER", viewer.c_str(), 1);
    onTheDesktop([&](gui::Shown&) {
        plantCompanies(kListed);
        chooseDestination(4);
        generate();
    });
    // After the run the viewer's batch holds only this line, with CR LF and the 0x1A end byte.
    EXPECT_EQ(read(drive.tarvelon() / "TARVETXT.BAT"), "NOTEPAD %1\r\n\x1A");
    // The viewer, started in the root, is given a copy of the file in UTF-8.
    const fs::path ran = drive.tarvelon() / "RAN.TXT";
    // The viewer is started without waiting for it, so its record is polled for at most 400 times
    // 25 ms, 10 seconds.
    for (int i = 0; i < 400 && !fs::exists(ran); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::string line = read(ran);
    ASSERT_FALSE(line.empty());
    // Drops the line end; what remains is the viewer's path, one blank and the path of the copy it
    // was given.
    line.pop_back();
    ASSERT_EQ(line.substr(0, viewer.string().size() + 1), viewer.string() + " ");
    const fs::path copy = line.substr(viewer.string().size() + 1);
    EXPECT_EQ(copy.filename(), "REPOEMPR.TXT");
    const std::string text = read(temporal("REPOEMPR.TXT"));
    const std::string shown = read(copy);
    // The DOS code page's letters of these companies in UTF-8; everything else as it is.
    std::string decoded;
    for (char c : text) {
        switch (static_cast<unsigned char>(c)) {
        case 0xA5: decoded += "\xC3\x91"; break;   // Ñ
        case 0xB5: decoded += "\xC3\x81"; break;   // Á
        case 0x90: decoded += "\xC3\x89"; break;   // É
        case 0xD6: decoded += "\xC3\x8D"; break;   // Í
        case 0xE0: decoded += "\xC3\x93"; break;   // Ó
        case 0xE9: decoded += "\xC3\x9A"; break;   // Ú
        default: decoded += c;
        }
    }
    EXPECT_EQ(shown, decoded);
    EXPECT_NE(shown.find("CA\xC3\x91" "ADA DE LOS \xC3\x81LAMOS"), std::string::npos);
}

TEST_F(Listing, TheDotMatrixPrinterGetsTheTextFileOnItsPort)
{
    // A private spooler with one queue, "Matriz"; the port variable below sends LPT2 to that
    // queue.
    ostest::CupsSpooler spooler({"Matriz"});
    ASSERT_TRUE(spooler.running()) << spooler.log();
    setenv("TARVELON_PORT_LPT2", "cups:Matriz", 1);
    onTheDesktop([&](gui::Shown&) {
        plantCompanies(kListed);
        answers[kDialog] = [](gui::Shown& s) {
            // Radio 1 is the dot-matrix printer and the combo box entry 2 its port, LPT2 as the
            // batch shows; these calls assume both variables exist.
            rt::var("GENE_ORDB2").as<gui::TRadMenu>()->Select(1);
            rt::var("ICO_OPTO").as<gui::TComboBox>()->Select(2);
            rt::var("DLG_OBTN2").as<gui::TRBtn>()->Click();
        };
        generate();
    });
    unsetenv("TARVELON_PORT_LPT2");
    // The printer's batch copies the text file to the chosen port, so the spooler's one job must
    // be the text file byte for byte.
    EXPECT_EQ(read(drive.tarvelon() / "TARVEMDP.BAT"), "COPY %1 LPT2\r\n\x1A");
    const auto jobs = spooler.waitForJobs(1);
    ASSERT_EQ(jobs.size(), 1u) << spooler.log();
    const std::string text = read(temporal("REPOEMPR.TXT"));
    ASSERT_GT(text.size(), 1000u);
    EXPECT_EQ(read(jobs[0]), text) << "the port's queue gets the file's bytes";
}

// With no companies the page holds only the title row, the two rules and the column titles; the
// stamp is again taken from the file at byte 6.
TEST_F(Listing, AnEmptyTableGivesThePageOfTitles)
{
    rt::setClock("31/12/2026 10:00:00");
    onTheDesktop([&](gui::Shown&) {
        emptyCompanies();
        chooseDestination(4);
        generate();
        const std::string bytes = read(temporal("REPOEMPR.TXT"));
        ASSERT_GT(bytes.size(), 30u);
        EXPECT_EQ(bytes, listingPage(bytes.substr(6, 20), {}).bytes());
    });
    rt::setClock("");
}

// When the context file is removed between the dialog and the listing, the listing shows one
// notice, writes no text file and shows no progress window, while the dialog's other files stay.
TEST_F(Listing, WithoutItsCtxNothingIsPrinted)
{
    onTheDesktop([&](gui::Shown&) {
        plantCompanies(kListed);
        // The ".CTX" gone between the dialog's closing and the listing.
        chooseDestination(4, false, [&] { fs::remove(temporal("REPOEMPR.CTX")); });
        generate();
        EXPECT_FALSE(fs::exists(temporal("REPOEMPR.TXT")));
        std::vector<std::string> lines;
        for (const auto& s : seen)
            if (s.kind == gui::Shown::MessageBox) lines.push_back(s.title + "|" + s.text);
        EXPECT_EQ(lines, (std::vector<std::string>{"AVISO|Configuracion incorrecta"}));
        EXPECT_EQ(shown("LISTA DE EMPRESAS"), 0);
        EXPECT_TRUE(fs::exists(temporal("REPOEMPR.GEN"))) << "the dialog wrote the others";
    });
}

// Code 3 writes a workbook. Its company rows have the same numbers as the rows of the text page,
// and its columns B to E hold the page's four columns.
TEST_F(Listing, TheWorkbookHoldsTheListingsRows)
{
    onTheDesktop([&](gui::Shown&) {
        plantCompanies(kListed);
        chooseDestination(3);
        generate();
        const auto all = facts(temporal("REPOEMPR.xlsx"));
        std::vector<std::string> cells, widths, other;
        // Splits the facts into cells, widths and anything else, dropping the per-column font
        // facts, so the sheet name and the frozen pane can be compared in full.
        for (const auto& f : all) {
            if (f.rfind("cell|", 0) == 0) cells.push_back(f.substr(5));
            else if (f.rfind("width|", 0) == 0) widths.push_back(f.substr(6));
            else if (f.rfind("colfont|", 0) != 0) other.push_back(f);
        }
        EXPECT_EQ(other, (std::vector<std::string>{"sheet|LISTA DE EMPRESAS", "freeze|A7"}));
        EXPECT_EQ(widths, (std::vector<std::string>{"A:A|2.71094", "B:B|5.85547", "C:C|86.5703", "D:D|39.7109",
                                                    "E:E|26.7109", "F:XFD|9.14062"}));
        // Titles in rows 2 to 6, framed thick; no formula anywhere.
        auto cell = [&](const std::string& ref) {
            for (const auto& c : cells)
                if (c.rfind(ref + "|", 0) == 0) return c;
            return std::string("none");
        };
        // The title block is framed thick: its top row has top, left and right borders, the middle
        // rows left and right, the last row bottom, left and right, even in an empty cell such as
        // E6.
        EXPECT_EQ(cell("B2"), "B2|s|Num.|Lucida console|10|-|0|-|TLR|General");
        EXPECT_EQ(cell("C5"), "C5|s|Ciudad y estado|Lucida console|10|-|0|-|LR|General");
        EXPECT_EQ(cell("D6"), "D6|s|C.U.R.P.|Lucida console|10|-|0|-|BLR|General");
        EXPECT_EQ(cell("E6"), "E6|n||Lucida console|10|-|0|-|BLR|General");
        // No cell is a formula, and rows 7 and 8, the blank under the titles and the first
        // company's blank row, hold no cell at all.
        for (const auto& c : cells) {
            EXPECT_NE(c.substr(c.find('|'), 3), "|f|") << c;
            const std::string ref = c.substr(0, c.find('|'));
            // The row number is the reference from its first digit on, "C15" giving 15.
            const int row = std::stoi(ref.substr(ref.find_first_of("0123456789")));
            EXPECT_NE(row, 7) << "the blank row under the titles: " << c;
            EXPECT_NE(row, 8) << "the first company's blank row: " << c;
        }
        // The company number is kept as text so "0001" keeps its zeros, right-aligned like the
        // page's number column.
        EXPECT_EQ(cell("B9"), "B9|s|0001|Lucida console|10|-|0|right|-|General") << "the number a text";
        const std::string name = cell("C9");
        // The name keeps the blanks that pad it, so it is compared only up to the first double
        // blank.
        EXPECT_EQ(name.substr(0, name.find("  ")), "C9|s|CA\xC3\x91" "ADA DE LOS \xC3\x81LAMOS, S.A. DE C.V.");
        // D13 is the fifth row of the first company, the representative's piece from 104; 25
        // characters are "D13|s|" (6), the 18 of the CURP and the "|" after it.
        EXPECT_EQ(cell("D13").substr(0, 25), "D13|s|PENM800101MJCRXR09|") << "the representative's whole CURP";
        const std::string quoted = cell("C15");
        EXPECT_EQ(quoted.substr(0, quoted.find("  ")), "C15|s|\xC3\x89XITO \"EL GRANDE\" Y C\xC3\x8D" "A");
        const std::string formula = cell("C21");
        // A value starting with "=" stays a string, as the loop above already ensures for every
        // cell.
        EXPECT_EQ(formula.substr(0, formula.find("  ")), "C21|s|=SUMA(A1)+1 COMERCIAL");
        // Three companies of six rows end with the third's last row at 25, so row 26 is empty.
        EXPECT_EQ(cell("B26"), "none") << "three companies of six rows";
    });
}

namespace {

// The laser printer: a private spooler's queue that copies each job into a folder.
class LaserListing : public Listing {
protected:
    // The spooler member is constructed with the fixture, before SetUp; SetUp only checks that it
    // came up, with its log on failure.
    void SetUp() override
    {
        Listing::SetUp();
        ASSERT_TRUE(spooler.running()) << spooler.log();
    }
    ostest::CupsSpooler spooler{{"Laser"}, "Laser"};
};

// Company strings are converted to UTF-8 so they can be found in the text extracted from the
// printed PDFs.
std::string utf8(const std::string& s) { return rt::cp1252ToUtf8(s); }

}  // namespace

TEST_F(LaserListing, TheWindowsPrinterGetsOneJobWithEveryCompany)
{
    // The spooler's raw queue has the pages of its own (A4 here: no driver
    // describes them), a fake printer Letter ones; the dialog keeps the paper
    // it measures. 123 characters of Lucida Console at 10 points are some 10
    // inches: wider than the portrait page, so the report turns it.
    const fs::path fakeJobs = drive.root / "carta";
    fs::create_directories(fakeJobs);
    os::installFakePrinter({.name = "Carta", .dpi = 300, .paperWidth = 2550, .paperHeight = 3300, .offsetX = 50,
                            .offsetY = 50, .printableWidth = 2450, .printableHeight = 3200,
                            .folder = fakeJobs.string()});
    struct Case { const char* printer; std::size_t companies; const char* paper; };
    // One company and three companies on the spooler's queue, then three on the fake printer; each
    // case must still give one landscape page.
    const Case cases[] = {
        {"Laser", 1, "842 x 595 pts (A4)"},
        {"Laser", kListed.size(), "842 x 595 pts (A4)"},
        {"Carta", kListed.size(), "792 x 612 pts (letter)"},
    };
    std::size_t spooled = 0;
    for (const Case& c : cases) {
        // Changing the default printer and releasing the kept print setup before each run makes
        // the listing measure the new printer's paper.
        ASSERT_TRUE(os::setDefaultPrinter(c.printer));
        os::releasePrintSetup();
        onTheDesktop([&](gui::Shown&) {
            // The first c.companies of kListed; the count is converted to long for the iterator
            // arithmetic.
            plantCompanies(std::vector<Company>(kListed.begin(), kListed.begin() + long(c.companies)));
            chooseDestination(2);
            generate();
        });
        std::string job;
        // The spooler's jobs accumulate across the cases, so its count is kept in spooled; the
        // fake printer has only its one case, so it holds one job.
        if (std::string(c.printer) == "Laser") {
            const auto jobs = spooler.waitForJobs(++spooled);
            ASSERT_EQ(jobs.size(), spooled) << spooler.log();
            job = jobs.back();
        } else {
            ASSERT_EQ(os::fakeJobs().size(), 1u);
            job = os::fakeJobs().back().file;
        }
        EXPECT_EQ(printertest::pdfInfo(job, "Page size"), c.paper) << c.printer << ", in landscape";
        EXPECT_EQ(printertest::pdfInfo(job, "Pages"), "1") << c.companies << " companies on one page";
        const std::string text = printertest::pdfText(job);
        for (const std::string& t : {std::string("LISTA DE EMPRESAS"), std::string("Pagina 1"),
                                     std::string("Nombre o razon social"), std::string("PENM800101MJCRXR09")})
            EXPECT_NE(text.find(t), std::string::npos) << t << " in\n" << text;
        for (std::size_t i = 0; i < c.companies; ++i)
            EXPECT_NE(text.find(utf8(kListed[i].nombre)), std::string::npos) << utf8(kListed[i].nombre) << " in\n" << text;
    }
    // Waiting half a second for a third job still finds two: each Laser run sent exactly one job.
    EXPECT_EQ(spooler.waitForJobs(3, 500).size(), 2u) << "one job each";
    os::removeFakePrinters();
}

TEST_F(LaserListing, ThePreviewGetsTheRecordedPagesWhichGoWithIt)
{
    const fs::path tempewf = drive.tarvelon() / "TEMPEWF";
    fs::create_directories(tempewf);
    const fs::path played = drive.root / "played";
    fs::create_directories(played);
    // A letter-sized fake printer whose PDFs land in "played"; the preview routine below plays the
    // recorded pages onto it.
    os::FakePrinter fake{.name = "Reproductor", .dpi = 300, .paperWidth = 2550, .paperHeight = 3300, .offsetX = 50,
                         .offsetY = 50, .printableWidth = 2450, .printableHeight = 3200, .folder = played.string()};
    os::installFakePrinter(fake);
    // The preview window's stand-in: while it is open the pages are in their
    // files; it plays them onto the fake printer's PDF and closes, ending the device.
    std::vector<std::string> recorded;
    bool filesThere = true;
    // Replaces the preview routine: it takes the device's list of page files, checks each exists
    // while the preview is open, plays each onto a new device on the fake printer, then ends both
    // devices. An argument that is not a printer device returns at once.
    rt::registerRoutine("RPREVIEW", [&](rt::Args& args) {
        auto device = args.at(0).as<TPrinter>();
        if (!device) return Value();
        recorded = device->aMeta;
        auto player = TPrinter::New("Vista previa", false, false, "Reproductor");
        for (const auto& page : recorded) {
            filesThere = filesThere && os::fileExists(page);
            player->StartPage();
            player->ImportWMF(page);
            player->EndPage();
        }
        player->End();
        device->End();
        return Value();
    });
    onTheDesktop([&](gui::Shown&) {
        plantCompanies(kListed);
        // Preview with the dot-matrix radio chosen; the previewed pages are the Windows printer's
        // pages all the same.
        chooseDestination(1, true);   // "&Vista previa" from the dot-matrix page still previews
        generate();
    });
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_TRUE(filesThere);
    // Ending the device removes its page files, so the folder is empty once the preview is done.
    EXPECT_TRUE(fs::is_empty(tempewf)) << "the page files go with the device";
    // Nothing reaches the spooler's queue within a second; the only PDF is the fake printer's,
    // from the played pages.
    EXPECT_TRUE(spooler.waitForJobs(1, 1000).empty()) << "nothing printed";
    const auto jobs = os::fakeJobs();
    ASSERT_EQ(jobs.size(), 1u);
    const std::string text = printertest::pdfText(jobs[0].file);
    for (const std::string& t : {std::string("LISTA DE EMPRESAS"), std::string("Pagina 1"), utf8(kListed[0].nombre),
                                 std::string("PENM800101MJCRXR09")})
        EXPECT_NE(text.find(t), std::string::npos) << t << " in\n" << text;
    os::removeFakePrinters();
}

TEST_F(LaserListing, ThePreviewsSpreadsheetExportWritesTheRowsAsTheyWerePrinted)
{
    const std::string caption = "TARVELON   PREVISTA DE REPORTES";
    const fs::path tempewf = drive.tarvelon() / "TEMPEWF";
    fs::create_directories(tempewf);
    // Every statement of the listing, from the destination dialog's answer on.
    std::vector<std::string> statements;
    std::size_t beforeExport = 0, afterExport = 0;
    std::vector<std::string> pagesBefore, pagesAfter;
    bool pagesThere = true, previewed = false;
    onTheDesktop([&](gui::Shown&) {
        plantCompanies(kListed);
        // The statement observer is installed only after the dialog's button, so the count covers
        // the listing from then on; it is removed after the desktop closes.
        chooseDestination(2, true, [&] { db::setStatementObserver([&](const std::string& sql) { statements.push_back(sql); }); });
        // In the preview: "Exporta a Excel", then the close.
        answers[caption] = [&](gui::Shown& s) {
            previewed = true;
            auto report = rt::var("REPO_OREP").as<TReport>();
            ASSERT_TRUE(report);
            auto device = std::dynamic_pointer_cast<TPrinter>(report->oDevice);
            ASSERT_TRUE(device);
            auto p = std::dynamic_pointer_cast<TPreview>(device->oPreview);
            ASSERT_TRUE(p);
            pagesBefore = device->aMeta;
            // Statement counts taken around the export show it reads nothing from the database,
            // and the page lists taken around it show no page is printed again.
            beforeExport = statements.size();
            p->ExportToMSExcel();
            afterExport = statements.size();
            pagesAfter = device->aMeta;
            for (const auto& page : device->aMeta) pagesThere = pagesThere && os::fileExists(page);
            s.close();
        };
        generate();
    });
    db::setStatementObserver(nullptr);
    ASSERT_TRUE(previewed);
    EXPECT_EQ(pagesBefore.size(), 1u);
    EXPECT_EQ(pagesAfter, pagesBefore) << "no page printed again";
    EXPECT_TRUE(pagesThere);
    EXPECT_TRUE(fs::is_empty(tempewf)) << "the page files went with the preview";
    EXPECT_EQ(afterExport, beforeExport) << "no statement while exporting";
    // Of all statements from the dialog on, only one starts with SELECT, compared in upper case.
    EXPECT_EQ(std::count_if(statements.begin(), statements.end(),
                            [](const std::string& s) { return rt::upper(s.substr(0, 6)) == "SELECT"; }),
              1)
        << "the companies read once";
    EXPECT_TRUE(spooler.waitForJobs(1, 500).empty()) << "nothing printed";

    const auto all = facts(temporal("REPOEMPR.xlsx"), true);
    auto only = [&](const std::string& kind) {
        std::vector<std::string> out;
        for (const auto& l : all)
            if (l.rfind(kind + "|", 0) == 0) out.push_back(l.substr(kind.size() + 1));
        return out;
    };
    // The export's first three rows, the title rows, are each merged over columns A to D; the
    // export has no column before the listing's four.
    EXPECT_EQ(only("merge"), (std::vector<std::string>{"A1:D1", "A2:D2", "A3:D3"}));
    // Four column-title rows under the title rows, their rule below, an empty row.
    EXPECT_EQ(only("titles"), (std::vector<std::string>{"$1:$9"}));
    // The printed area runs from row 10: three companies of six rows are rows 10 to 27 and the
    // closing rule row 28.
    EXPECT_EQ(only("area"), (std::vector<std::string>{"$A$10:$D$28"})) << "three companies of six rows and the rule row";
    EXPECT_TRUE(only("header").empty());
    EXPECT_TRUE(only("result").empty()) << "no totals";
    // Each cell: reference -> type|value|alignment|borders|format.
    std::map<std::string, std::string> cells;
    for (const auto& c : only("cell")) {
        std::vector<std::string> f;
        std::stringstream in(c);
        // Each fact is split on "|"; resizing to 14 lets short facts be indexed. The kept fields
        // are type, value, alignment, borders and number format.
        for (std::string part; std::getline(in, part, '|');) f.push_back(part);
        f.resize(14);
        cells[f[0]] = f[1] + "|" + f[2] + "|" + f[8] + "|" + f[12] + "|" + f[13];
    }
    // The title rows as the page shows them, without their blanks and the big title's marker.
    ASSERT_TRUE(cells.count("A1"));
    // A1 is only searched, as it starts with the run's date and time and ends with the page
    // number, centred.
    EXPECT_NE(cells["A1"].find("Pagina 1|center|-|@"), std::string::npos) << cells["A1"];
    EXPECT_EQ(cells["A2"], "s|LISTA DE EMPRESAS|center|-|@");
    EXPECT_FALSE(cells.count("A3")) << "the blank title row";
    struct Case { const char* ref; const char* fact; };
    // The column titles start under a medium top border on row 4 and end above a thin bottom
    // border on row 8; row 28 closes the area with a medium bottom border.
    for (auto c : {Case{"A4", "s|Num.|right|T:medium|@"}, Case{"B4", "s|Nombre o razon social|left|T:medium|@"},
                   Case{"D4", "s|Registros|left|T:medium|@"}, Case{"B7", "s|Ciudad y estado|left|-|@"},
                   Case{"A8", "n||right|B:thin|@"}, Case{"C8", "s|C.U.R.P.|left|B:thin|@"},
                   Case{"D8", "n||left|B:thin|@"}, Case{"A28", "n||right|B:medium|@"},
                   Case{"D28", "n||left|B:medium|@"}})
        EXPECT_EQ(cells[c.ref], c.fact) << c.ref;

    // The rows the listing pushed: the table's companies, six rows each, texts
    // trimmed at the right, in UTF-8.
    auto rtrim = [](const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); };
    std::map<std::string, std::string> expected;
    // Row 10 is the first company's blank row, so its rows are 11 to 15; the pre-increment skips
    // 16 and 22, giving 17 to 21 and 23 to 27.
    int row = 10;
    for (const Company& c : kListed) {
        const std::string repleg = padded(c.repleg, 130);
        const std::string lines[5][4] = {
            {c.numero, c.nombre, piece(repleg, 1, 30), c.rfc},
            {"", c.actividad, piece(repleg, 31, 30), c.curp},
            {"", trimmed(c.calle) + " " + trimmed(c.exterior) + " " + trimmed(c.interior) + " " + trimmed(c.colonia) +
                     ", CP " + trimmed(c.cp),
             piece(repleg, 61, 30), c.imss},
            {"", trimmed(c.ciudad) + "," + c.estado, piece(repleg, 91, 13), c.imss},
            {"", "", piece(repleg, 104, 18), ""}};
        ++row;   // the company's blank row
        for (const auto& line : lines) {
            // A cell that is blank after trimming at the right is not expected, matching the
            // export writing no cell for it.
            for (int col = 0; col < 4; ++col)
                if (!rtrim(line[col]).empty())
                    expected[std::string(1, char('A' + col)) + std::to_string(row)] = utf8(rtrim(line[col]));
            ++row;
        }
    }
    std::map<std::string, std::string> got;
    for (const auto& [ref, fact] : cells) {
        const int r = std::stoi(ref.substr(1));
        // Only the company rows 10 to 27 are compared; each must be a string without borders and
        // with the text format.
        if (r < 10 || r > 27) continue;
        EXPECT_EQ(fact.substr(0, 2), "s|") << ref << ": " << fact;
        EXPECT_EQ(fact.substr(fact.size() - 4), "|-|@") << ref << ": " << fact;
        // The value is what lies between "s|" and the next "|".
        got[ref] = fact.substr(2, fact.find('|', 2) - 2);
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(got["B11"], "CA\xC3\x91" "ADA DE LOS \xC3\x81LAMOS, S.A. DE C.V.");
    // The columns fitted to what they hold, not the report's 66 characters.
    const auto widths = only("width");
    ASSERT_EQ(widths.size(), 5u);
    // The second width is the name column; its bounds show it was fitted to the names it holds
    // rather than set to the page's 66 characters.
    const double nameWidth = std::stod(widths[1].substr(widths[1].find('|') + 1));
    EXPECT_GT(nameWidth, 34) << widths[1];
    EXPECT_LT(nameWidth, 66) << widths[1];
}

namespace {

// 150 companies, numbered 0001 to 0150.
std::vector<Company> manyCompanies()
{
    std::vector<Company> out;
    for (int n = 1; n <= 150; ++n) {
        // Eight bytes hold the four digits of numbers up to 150 and the terminating zero.
        char number[8];
        std::snprintf(number, sizeof number, "%04d", n);
        // Each company differs only in number, name and street number; the rest is the same for
        // all.
        out.push_back({number, W("COMPAÑÍA NÚMERO ") + number, "SERVICIOS", "REFORMA", std::to_string(n), "", "CENTRO",
                       "06600", W("MÉXICO"), "CDMX", W("JUAN LÓPEZ"), "XAXX010101000", "", ""});
    }
    return out;
}

// The page files of a folder (not the hidden register that lists them for a later run).
std::vector<std::string> folderFiles(const fs::path& folder)
{
    std::vector<std::string> out;
    std::error_code ec;
    // With an error code the iteration of a missing folder yields nothing instead of throwing, so
    // an absent folder counts as empty.
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().filename().string().rfind(".propios-", 0) != 0) out.push_back(e.path().filename().string());
    return out;
}

}  // namespace

TEST_F(LaserListing, TheLastPageClosesWithTheDashRowAlsoWhenTheCompaniesFillIt)
{
    // Six rows a company, 46 rows a landscape A4 page: 23 companies fill three pages.
    ASSERT_TRUE(os::setDefaultPrinter("Laser"));
    os::releasePrintSetup();
    const std::vector<Company> many = manyCompanies();
    struct Case { std::size_t companies; const char* pages; };
    std::size_t spooled = 0;
    // 23 companies are 138 rows, exactly three pages of 46, so the closing row goes to a fourth
    // page; 22 fit in three pages with the closing row, and 24 need four.
    for (const Case c : {Case{22, "3"}, Case{23, "4"}, Case{24, "4"}}) {
        onTheDesktop([&](gui::Shown&) {
            plantCompanies(std::vector<Company>(many.begin(), many.begin() + long(c.companies)));
            chooseDestination(2);
            generate();
        });
        const auto jobs = spooler.waitForJobs(++spooled);
        ASSERT_EQ(jobs.size(), spooled) << spooler.log();
        EXPECT_EQ(printertest::pdfInfo(jobs.back(), "Pages"), c.pages) << c.companies;
        std::vector<std::string> lines;
        std::istringstream text(printertest::pdfText(jobs.back()));
        for (std::string l; std::getline(text, l);) {
            // Form feeds and blanks are stripped at the start and blanks at the end, and empty
            // lines are dropped, so the closing row reads as a line "-".
            l.erase(0, l.find_first_not_of(" \f"));
            while (!l.empty() && l.back() == ' ') l.pop_back();
            if (!l.empty()) lines.push_back(l);
        }
        ASSERT_FALSE(lines.empty());
        // Exactly one such line appears, and it is the last line of the last page.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "-"), 1) << c.companies << " companies: one closing row";
        EXPECT_EQ(lines.back(), "-") << c.companies << " companies: the last row of the last page";
        const std::string last = utf8(many[c.companies - 1].nombre);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(last) != std::string::npos; }))
            << last;
    }
}

TEST_F(Listing, OneHundredFiftyCompaniesInThePreviewWhichEveryRoadClosesWithItsPages)
{
    const std::string caption = "TARVELON   PREVISTA DE REPORTES";
    ::setenv("CUPS_SERVER", (drive.root / "no-spooler.sock").c_str(), 1);
    const fs::path jobs = drive.root / "carta";
    fs::create_directories(jobs);
    os::installFakePrinter({.name = "Carta", .dpi = 100, .paperWidth = 850, .paperHeight = 1100, .offsetX = 17,
                            .offsetY = 17, .printableWidth = 816, .printableHeight = 1066, .folder = jobs.string()});
    ASSERT_TRUE(os::setDefaultPrinter("Carta"));
    os::releasePrintSetup();
    const fs::path tempewf = drive.tarvelon() / "TEMPEWF";
    std::vector<std::string> order;
    onTheDesktop([&](gui::Shown&) {
        plantCompanies(manyCompanies());
        const gui::IconP icon = OWTARVE()->icon();
        // Each pass closes the preview a different way; the "main window" pass ends the desktop,
        // so it comes last and the loop stops after it.
        for (const std::string road : {"leave button", "menu", "close box", "main window"}) {
            order.clear();
            chooseDestination(2, true);
            // The preview's answer checks what the open preview shows and then closes it by the
            // pass's way, recording the order of events for the check after the menu returns.
            answers[caption] = [&](gui::Shown& s) {
                order.push_back("preview");
                auto report = rt::var("REPO_OREP").as<TReport>();
                ASSERT_TRUE(report);
                auto device = std::dynamic_pointer_cast<TPrinter>(report->oDevice);
                ASSERT_TRUE(device);
                auto p = std::dynamic_pointer_cast<TPreview>(device->oPreview);
                ASSERT_TRUE(p);
                const int pages = int(device->aMeta.size());
                EXPECT_GT(pages, 10) << road;
                // While the preview is open, the folder holds one page file for each recorded
                // page.
                EXPECT_EQ(int(folderFiles(tempewf).size()), pages) << road << ": the pages are there meanwhile";
                EXPECT_EQ(s.title, caption);
                EXPECT_EQ(gui::menuCaptions(*s.window, {}), (std::vector<std::string>{"&Archivo", "&Pagina"}));
                EXPECT_EQ(gui::menuCaptions(*s.window, {"&Archivo"}), (std::vector<std::string>{"&Imprimir", "&Salir"}));
                auto bar = std::dynamic_pointer_cast<gui::TBar>(p->oBar);
                ASSERT_TRUE(bar) << "the classic bar: no manifest beside the launcher";
                std::vector<std::string> captions;
                for (const auto& b : bar->buttons()) captions.push_back(b->caption());
                EXPECT_EQ(captions, (std::vector<std::string>{"", "", "", "", "", "", "Imprimir", "Enviar a PDF",
                                                              "&Salir"}));
                // The listing is wider than the letter page: the report turned it, and
                // landscape pages have wide thumbnails, one per page.
                const bool landscape = device->nHorzRes() > device->nVertRes();
                EXPECT_TRUE(landscape);
                ASSERT_EQ(p->oLvw->count(), pages);
                for (int n = 1; n <= pages; ++n) {
                    EXPECT_EQ(p->oLvw->picture(n)->width(), landscape ? 100 : 80) << n;
                    EXPECT_EQ(p->oLvw->picture(n)->height(), landscape ? 80 : 100) << n;
                    EXPECT_EQ(p->oLvw->caption(n), std::to_string(n));
                }
                EXPECT_EQ(p->oPage->text(), "Numero de pagina:1 / " + std::to_string(pages));
                EXPECT_EQ(p->oWnd->icon(), icon);
                // The listing waits for the preview; the desktop's menu works meanwhile.
                const auto titles = gui::shownTitles();
                EXPECT_NE(std::find(titles.begin(), titles.end(), kCompanies), titles.end());
                // Opening another window from the desktop's menu while the preview waits must show
                // the administrator's screen as the next window seen.
                const std::size_t before = seen.size();
                ASSERT_TRUE(gui::chooseMenu(*OWTARVE(), {"&Capturas", "&Administrador"}));
                ASSERT_GT(seen.size(), before) << road;
                EXPECT_EQ(seen[before].title, kScreen) << road;
                p->NextPage();
                EXPECT_EQ(p->oPage->text(), "Numero de pagina:2 / " + std::to_string(pages));
                if (road == "leave button") bar->buttons().back()->Click();
                else if (road == "menu") EXPECT_TRUE(gui::chooseMenu(*s.window, {"&Archivo", "&Salir"}));
                else if (road == "close box") s.close();
                else OWTARVE()->End();
                order.push_back("asked to close");
            };
            // The companies window's answer runs the listing and only then records that it is
            // done; the page files must be gone and the desktop's icon the same, whichever way
            // closed the preview.
            answers[kCompanies] = [&](gui::Shown& s) {
                s.press("&Generar reporte");
                order.push_back("listing done");
                EXPECT_TRUE(folderFiles(tempewf).empty()) << road << ": the pages went with the preview";
                EXPECT_EQ(OWTARVE()->icon(), icon) << road;
                s.press("&Salir");
            };
            ASSERT_TRUE(gui::chooseMenu(*OWTARVE(), {"&Capturas", "&Empresas"}));
            // The order shows the listing returns only after the preview was asked to close.
            EXPECT_EQ(order, (std::vector<std::string>{"preview", "asked to close", "listing done"})) << road;
            if (!OWTARVE()->exists()) break;
        }
        EXPECT_FALSE(OWTARVE()->exists()) << "the last road closed the main window";
    });
    // The companies window was shown once for each of the four passes.
    EXPECT_EQ(shown(kCompanies), 4);
    EXPECT_TRUE(folderFiles(tempewf).empty());
    os::removeFakePrinters();
}
