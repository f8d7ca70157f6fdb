// The row functions: title lines, rows through their pictures, rules, the
// page fill, the progress window and the accounting program's page, read
// back from the text file, the report and the window.
#include "reports/impresion.h"

#include <cstdint>

#include "driver_fixture.h"
#include "platform/guikit/images.h"
#include "qr_modules.h"
#include "recording_device.h"
#include "xlsx_facts.h"
#include "reports/rcolumn.h"
#include "reports/report.h"
#include "reports/rptcmds.h"

using namespace drivertest;
using rt::Value;

namespace {

class RowFunctions : public Driver {};

std::string textOf(const rt::Value& v) { return v.isText() ? v.text() : "<" + std::string(1, v.typeLetter()) + ">"; }

}  // namespace

TEST_F(RowFunctions, RepolineaPutsItsTextsAtTheLeftTheCentreAndTheRightEnd)
{
    struct Case { std::vector<double> widths; const char* left; const char* centre; const char* right; std::string line; };
    const std::string centre20 = "@ABLISTA DE EMPRESAS";
    const Case cases[] = {
        // 4 + 66 + 30 + 20 and three separators: 123; a centre of 20 starts at 51.
        {{4, 66, 30, 20}, "", centre20.c_str(), "", std::string(50, ' ') + centre20 + std::string(53, ' ')},
        {{4, 66, 30, 20}, "31/Dic/2026 10:00:00", "", "Pagina 1",
         "31/Dic/2026 10:00:00" + std::string(95, ' ') + "Pagina 1"},
        {{4, 66, 30, 20}, "", "", "", std::string(123, ' ')},
        {{3, 2}, "ABCDEFGH", "", "", "ABCDEFGH"},   // a text past the end lengthens the line
        {{3, 2}, "", "XY", "", " XY   "},           // at position (6 - 2) / 2 = 2
        {{3, 2}, "", "ABCDEF", "", "ABCDEF"},       // position 0 counts as 1
        {{3, 2}, "", "ABCDEFGHIJ", "", "      ABCDEFGHIJ"},   // a negative one: after the end
        {{3, 2}, "", "", "ABCDEFGHI", "      ABCDEFGHI"},     // likewise for the right text
        {{3, 2}, "L", "C", "R", "LC   R"},         // position 2 follows the left text
    };
    for (const Case& c : cases) {
        rt::setPublic("REPO_ASDC", numberArray(c.widths));
        EXPECT_EQ(REPOLINEA(c.left, c.centre, c.right), c.line) << c.left << "|" << c.centre << "|" << c.right;
    }
}

TEST_F(RowFunctions, RowsBecomeTextsThroughTheirPicturesInPlace)
{
    define({12, 10, 8, 10}, {2, 1, 2, 2}, {{"A"}, {"B"}, {"C"}, {"D"}});
    // Picture positions 1, 0, 2 and one beyond the pictures.
    rt::setPublic("REPO_AFMT", numberArray({1, 0, 2, 7}));
    const Value first = row({Value(1234.5), Value(7), Value(12), Value(-3)});
    const Value second = row({Value(), Value("texto"), Value(), Value(rt::W("ÑANDÚ"))});
    const Value third = row({Value(-0.5)});
    std::vector<double> rens;
    body() = [&] {
        INICIO();
        for (const Value& r : {first, second, third}) {
            IMPRESION(r);
            rens.push_back(rt::var("REPO_NREN").number());
        }
        FIN();
    };
    chooseDestination(4);
    GENEREPO();
    EXPECT_EQ(rens, (std::vector<double>{1, 2, 3})) << "INICIO starts the rows at 0";
    std::vector<std::string> kept;
    for (const Value& r : {first, second, third})
        for (std::size_t i = 1; i <= r.len(); ++i) kept.push_back(textOf(r.at(i)));
    EXPECT_EQ(kept, (std::vector<std::string>{"    1,234.50", "         7", "  12", "        -3", "", "texto", "",
                                              rt::W("ÑANDÚ"), "       -0.50"}))
        << "numbers through the picture of their position, unformatted at position 0 or beyond the pictures";
    const auto page = pagesOf(read(textFile())).at(0);
    // Columns at 5, 18, 29, 38; a column given no value keeps the one it had.
    EXPECT_EQ(page[4], at({{5, "    1,234.50"}, {18, "         7"}, {33, "  12"}, {38, "        -3"}}));
    EXPECT_EQ(page[5], at({{18, "texto"}, {43, "\xA5" "AND\xE9"}}));
    EXPECT_EQ(page[6], at({{5, "       -0.50"}, {18, "texto"}, {43, "\xA5" "AND\xE9"}}));
}

TEST_F(RowFunctions, RayasRulesTheListedColumnsByDestination)
{
    define({3, 4, 2}, {1, 1, 1}, {{"A"}, {"B"}, {"C"}});
    struct Case { double code; int style; std::string line; };
    const Case cases[] = {
        {4, 2, at({{5, "---"}, {14, "--"}})},   // the text destinations always "-"
        {1, 1, at({{5, "---"}, {14, "--"}})},
    };
    for (const Case& c : cases) {
        body() = [&] {
            INICIO();
            IMPRESION(row({Value("aaa"), Value("bbbb"), Value("cc")}));
            RAYAS({1, 3, 9}, c.style);
            FIN();
        };
        chooseDestination(c.code);
        GENEREPO();
        const auto page = pagesOf(read(textFile())).at(0);
        EXPECT_EQ(page[5], c.line) << c.code;
    }
    // The spreadsheet leaves a blank row.
    rt::setPublic("IMP_TDR", Value(3));
    rt::setPublic("REPO_NREN", Value(9));
    RAYAS({1}, 1);
    EXPECT_EQ(rt::var("REPO_NREN").number(), 10);
}

TEST_F(RowFunctions, RepobreakSaysTheReportWasCancelled)
{
    REPOBREAK();
    EXPECT_EQ(boxes, (std::vector<std::string>{
                         "Alerta|El reporte fue cancelado por el usuario, es muy probable que se presente con datos "
                         "incompletos"}));
}

TEST_F(RowFunctions, Bmp2AlphaGivesAThirtyTwoBitCopyAndReleasesTheSource)
{
    auto source = gui::BarcodeBmp("QR-CODE", "0001", 70, 70);
    ASSERT_TRUE(source);
    auto copy = BMP2ALPHA(source);
    ASSERT_TRUE(copy && copy->valid());
    EXPECT_EQ(gui::PictureDepth(*copy), 32);
    EXPECT_EQ(copy->width(), 70);
    EXPECT_FALSE(source->valid()) << "the source is deleted";
    EXPECT_FALSE(BMP2ALPHA(nullptr));
}

namespace {

// A report built as the driver builds it, on the device given or on the
// text file, whose start action is the body.
ReportP runReport(const gui::ReportDeviceP& device, std::function<void()> run)
{
    TReport::NewArgs a;
    a.aFont = {gui::TFont::New("Courier New", 0, -10)};
    if (device) a.oDevice = device;
    else a.cFile = Driver::textFileName();
    RPTBEGIN(a);
    const rt::Value& widths = rt::var("REPO_ASDC");
    for (std::size_t i = 1; i <= widths.len(); ++i)
        RPTADDCOLUMN({.aTitle = {Value("")}, .aData = {Value("")}, .nSize = widths.at(i).number(), .cPad = "LEFT"});
    auto r = RPTEND();
    const rt::Value& titles = rt::var("REPO_ATDC");
    for (std::size_t i = 1; i <= r->aColumns.size(); ++i) r->aColumns[i - 1]->aTitle = *titles.at(i).array();
    rt::setPublic("REPO_OREP", Value::object(r));
    r->bInit = Value::action([run](rt::Args&) {
        run();
        return Value();
    });
    r->Activate();
    return r;
}

// The body of a listing of n records of one row each, with FIN's page fill.
std::function<void()> records(int n)
{
    return [n] {
        INICIO();
        for (int k = 1; k <= n; ++k) {
            IMPRESION(row({Value(std::to_string(k))}));
            rt::setPublic("REPO_NREG", Value(k));
        }
        rt::setPublic("GENE_NRDB2", Value(2));
        FIN();
    };
}

}  // namespace

TEST_F(RowFunctions, ThePageFillEndsOnItsPageWithTheClosingDash)
{
    // One column: the title row, a rule, the titles, a rule; rows from line 4
    // while they end above line 64, 59 on a page.
    define({6}, {1}, {{"NUM"}});
    chooseDestination(4);
    struct Case { int records; std::size_t pages; int lastRecordLine; int dashLine; double fill; };
    const Case cases[] = {
        {0, 1, 3, 62, 75},    // 77 - (0 + 1 + 1) = 75 blank rows wanted, 58 fit, then "-"
        {10, 1, 13, 62, 65},  // 65 wanted, 48 fit (the edge case's 65 on a page of 64 lines)
        {58, 1, 61, 62, 17},  // room for the "-" alone
        {59, 2, 3, 20, 16},   // a full page: the 16 blank rows and the "-" on the next page
        {70, 2, 14, 62, 64},  // a later page starts REPO_NREN at 1: 77 - 13
        {118, 3, 3, 20, 16},  // the last of two full pages likewise
        {117, 2, 61, 62, 17}, // one row short of full: no blank row fits, the "-" does
    };
    for (const Case& c : cases) {
        const ReportP report = runReport(nullptr, records(c.records));
        EXPECT_EQ(rt::var("REPO_NTOTREN").number(), c.fill) << c.records;
        // Nothing exports a text file: its report keeps none of its rows.
        EXPECT_EQ(report->oPushed.size(), 0u) << c.records;
        const auto pages = pagesOf(read(textFile()));
        ASSERT_EQ(pages.size(), c.pages) << c.records;
        const auto& last = pages.back();
        for (int line = 4; line < 64; ++line) {
            std::string expected;
            if (line <= c.lastRecordLine) expected = at({{5, std::to_string(c.records - (c.lastRecordLine - line))}});
            else if (line == c.dashLine) expected = at({{5, "-"}});
            EXPECT_EQ(last[std::size_t(line)], expected) << c.records << " line " << line;
        }
    }
}

TEST_F(RowFunctions, ThePageFillIsShorterInLandscape)
{
    define({6}, {1}, {{"NUM"}});
    rt::setPublic("IMP_TDR", Value(2));
    struct Case { int orientation; double fill; };
    for (const Case c : {Case{1, 65}, Case{2, 48}}) {
        auto device = std::make_shared<RecordingDevice>();
        device->paperHeight = 40;   // room for every row on the first page
        device->orientation = c.orientation;
        const ReportP report = runReport(device, records(10));
        EXPECT_EQ(rt::var("REPO_NTOTREN").number(), c.fill);
        // The report keeps the listing's rows for its export, not the fill's.
        ASSERT_EQ(report->oPushed.size(), 10u);
        for (int k = 1; k <= 10; ++k) EXPECT_EQ(report->oPushed.cell(std::size_t(k - 1), 0, 0).text(), std::to_string(k));
        EXPECT_EQ(rt::var("REPO_NREN").number(), 10 + c.fill + 1) << "the blank rows and the \"-\" row";
        EXPECT_EQ(device->pages, 1);
        int dashes = 0;
        for (const auto& call : device->of(RecordingDevice::SAY)) dashes += call.text == "-";
        EXPECT_EQ(dashes, 1);
    }
}

TEST_F(RowFunctions, TheAccountingProgramEndsItsListWithTheQrCodeOfItsList)
{
    define({6}, {1}, {{"NUM"}});
    rt::setPublic("IMP_TDR", Value(2));
    rt::setPublic("CONT_CCUENTA", Value("1101"));
    const fs::path picture = drive.tarvelon() / "Temporal" / "Vorq_QRCODE.bmp";
    struct Case { const char* program; Value vorq; bool page; };
    const Case cases[] = {
        {"/opt/tarvelon/CONTABILIDAD", Value(true), true},
        {"/opt/tarvelon/BRAMELDA.CONT", Value(true), true},
        {"/opt/tarvelon/CONTABILIDAD", Value(false), false},
        {"/opt/tarvelon/CONTABILIDAD", Value(), false},            // never created: false
        {"/opt/tarvelon/CONTABILIDAD", Value("S"), false},
        {"/opt/tarvelon/contabilidad", Value(true), false},        // the name compared with its case
        {"/opt/tarvelon/launcher", Value(true), false},
    };
    for (const Case& c : cases) {
        fs::remove(picture);
        reports::setRunningProgramName(c.program);
        if (c.vorq.isNil()) rt::releasePublic("CONT_LVORQ");
        else rt::setPublic("CONT_LVORQ", c.vorq);
        auto device = std::make_shared<RecordingDevice>();
        runReport(device, records(3));
        EXPECT_EQ(device->pages, c.page ? 2 : 1) << c.program;
        const auto images = device->of(RecordingDevice::SAYIMAGE);
        ASSERT_EQ(images.size(), c.page ? 1u : 0u) << c.program;
        EXPECT_EQ(fs::exists(picture), c.page);
        if (!c.page) continue;
        // Row 3 and column 2.6 inches from the paper's edge, 3 inches square, on the new page.
        EXPECT_EQ(images[0].page, 2);
        EXPECT_EQ(images[0].text, "c:\\TARVELON\\TEMPORAL\\Vorq_QRCODE.bmp");
        EXPECT_DOUBLE_EQ(images[0].row, 3 * 600 - 100);
        EXPECT_DOUBLE_EQ(images[0].col, 2.6 * 600 - 100);
        EXPECT_DOUBLE_EQ(images[0].row2, 1800);
        EXPECT_DOUBLE_EQ(images[0].col2, 1800);
        const testbmp::Bmp bmp(picture.string());
        EXPECT_EQ(bmp.width(), 700);
        EXPECT_EQ(bmp.bpp(), 32);
        EXPECT_EQ(testqr::mismatches(bmp, "https://127.0.0.1:9/listaalumnosvorq.php?cuenta=1101&reporte=PRUEBA%20DEL%20REPORTE"), 0);
    }

    // On a text file the page is an empty page of the report.
    reports::setRunningProgramName("/opt/tarvelon/CONTABILIDAD");
    rt::setPublic("CONT_LVORQ", Value(true));
    rt::setPublic("IMP_TDR", Value(4));
    runReport(nullptr, records(3));
    const auto pages = pagesOf(read(textFile()));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1][0], pages[0][0]) << "the titles of a new page";
    EXPECT_EQ(pages[1][4], "") << "no rows on it";
}

namespace {

// The spreadsheet destination: the workbook the row functions write, read
// back by openpyxl (tests/reports/read_xlsx.py), one fact per line.
class Spreadsheet : public Driver {
protected:
    void SetUp() override
    {
        Driver::SetUp();
        setenv("TARVELON_FILE_OPENER", RECORDER, 1);
        rt::setPublic("IMP_TDR", Value(3));
    }
    void TearDown() override
    {
        unsetenv("TARVELON_FILE_OPENER");
        Driver::TearDown();
    }
    fs::path workbookFile() const { return drive.tarvelon() / "Temporal" / (std::string(kKey) + ".xlsx"); }
    // The listing's body routine run directly, as a listing does for the spreadsheet.
    void list(const std::vector<Value>& rows)
    {
        INICIO();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            IMPRESION(rows[i]);
            rt::setPublic("REPO_NREG", Value(double(i + 1)));
        }
        FIN();
    }
    static std::vector<std::string> facts(const fs::path& file) { return testxlsx::facts(file.string()); }
    static std::vector<std::string> only(const std::vector<std::string>& all, const std::string& kind)
    {
        std::vector<std::string> out;
        for (const auto& l : all)
            if (l.rfind(kind + "|", 0) == 0) out.push_back(l.substr(kind.size() + 1));
        return out;
    }
    // A width in characters as the file stores it: whole pixels of the
    // default font's 7-pixel digit, and 5 pixels of padding, in 1/256 of a
    // character.
    static std::string stored(double width)
    {
        char b[32];
        std::snprintf(b, sizeof b, "%g", double(int((int(width * 7 + 0.5) + 5) / 7.0 * 256)) / 256);
        return b;
    }
};

}  // namespace

TEST_F(Spreadsheet, TheListingsSheetWithItsTitlesFrameCellsAndWidths)
{
    define({4, 10, 8, 6}, {2, 1, 3, 2}, {{"Num."}, {"Nombre", "Segunda"}, {rt::W("Año")}, {"Cant."}});
    rt::setPublic("REPO_AFMT", numberArray({0, 0, 1, 2}));
    rt::setPublic("REPO_CNORE", Value(rt::W("CATÁLOGO DE CUENTAS Y SUBCUENTAS DEL AÑO")));
    // After the first triple: the big title, a blank line (merging the next
    // row before it is written: merged once), a subtitle.
    rt::Array titles = *rt::var("REPO_ATDR").array();
    for (const char* t : {"@ABGRAN TITULO", "   ", "Subtitulo"}) titles.push_back(constant(t));
    rt::setPublic("REPO_ATDR", Value::array(titles));
    list({row({Value("0001"), Value(rt::W("CAÑADA \"LA\" ÉPOCA")), Value(1234.5), Value(12)}),
          row({Value("=SUMA(B1)"), Value("   "), Value(-15.25), Value(0)}),
          row({Value(), Value(0), Value(false), Value()}),
          row({Value(true), Value::date(2461000), Value(), Value(-7)})});

    const auto all = facts(workbookFile());
    EXPECT_EQ(only(all, "sheet"), (std::vector<std::string>{"CAT\xC3\x81LOGO DE CUENTAS Y SUBCUENTA"}));
    EXPECT_EQ(only(all, "freeze"), (std::vector<std::string>{"A6"})) << "the rows above the blank row under the titles";
    EXPECT_EQ(only(all, "merge"), (std::vector<std::string>{"B1:E1", "B2:E2"}));
    EXPECT_EQ(only(all, "width"), (std::vector<std::string>{"A:A|" + stored(2), "B:B|" + stored(4 * 1.3),
                                                             "C:C|" + stored(13), "D:D|" + stored(8 * 1.3),
                                                             "E:E|" + stored(6 * 1.3), "F:XFD|" + stored(8.43)}));
    for (const auto& f : only(all, "colfont")) EXPECT_NE(f.find("|Lucida console|10"), std::string::npos) << f;
    const std::string lucida = "Lucida console|10|-|0|";
    EXPECT_EQ(only(all, "cell"),
              (std::vector<std::string>{
                  "B1|s|GRAN TITULO|Arial Black|14|-|0|center|-|General",   // C1 to E1 merged into it
                  "B2|s|Subtitulo|" + lucida + "center|-|General",
                  // The column titles in a thick frame, each column framed on both sides.
                  "B4|s|Num.|" + lucida + "-|TLR|General",
                  "C4|s|Nombre|" + lucida + "-|TLR|General",
                  "D4|s|A\xC3\xB1o|" + lucida + "-|TLR|General",
                  "E4|s|Cant.|" + lucida + "-|TLR|General",
                  "B5|n||" + lucida + "-|BLR|General",
                  "C5|s|Segunda|" + lucida + "-|BLR|General",
                  "D5|n||" + lucida + "-|BLR|General",
                  "E5|n||" + lucida + "-|BLR|General",
                  // Row 6 blank; texts as texts, never formulas, double quotes kept.
                  "B7|s|0001|" + lucida + "right|-|General",
                  "C7|s|CA\xC3\x91" "ADA \"LA\" \xC3\x89POCA|" + lucida + "left|-|General",
                  "D7|n|1234.5|" + lucida + "-|-|#,##0.00",
                  "E7|n|12|" + lucida + "-|-|###0",
                  "B8|s|=SUMA(B1)|" + lucida + "right|-|General",
                  "D8|n|-15.25|Lucida console|10|FFFF0000|0|-|-|#,##0.00",
                  // Row 9: nothing, zero and false leave their cells alone; row 10: a
                  // logical and a date are not written.
                  "E10|n|-7|Lucida console|10|FFFF0000|0|-|-|###0",
              }));
    EXPECT_EQ(rt::var("REPO_NREN").number(), 11);
    // No file is left beside the workbook; the desktop's handler is asked for it.
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(drive.tarvelon() / "Temporal")) files.push_back(e.path().filename());
    EXPECT_EQ(std::count_if(files.begin(), files.end(), [](const std::string& f) { return f.find("xlsx") != std::string::npos; }), 1);
    EXPECT_EQ(waitFor(drive.tarvelon() / "RAN.TXT"), std::string(RECORDER) + " " + workbookFile().string() + "\n");
    EXPECT_FALSE(rt::var("XLS_OEXCEL").as<rt::Object>()) << "the reference to the workbook dropped";
}

TEST_F(Spreadsheet, ColumnsPastTheTwentyFifthGoOnByNumber)
{
    std::vector<double> widths(30, 3), pads(30, 1);
    std::vector<std::vector<std::string>> titles;
    std::vector<Value> values;
    for (int i = 1; i <= 30; ++i) {
        titles.push_back({"C" + std::to_string(i)});
        values.emplace_back("v" + std::to_string(i));
    }
    define(widths, pads, titles);
    list({row(values)});
    const auto all = facts(workbookFile());
    const auto cells = only(all, "cell");
    auto has = [&](const std::string& prefix) {
        return std::any_of(cells.begin(), cells.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(has("Z2|s|C25|"));
    EXPECT_TRUE(has("AA2|s|C26|"));
    EXPECT_TRUE(has("AE2|s|C30|Lucida console|10|-|0|-|TBLR|"));
    EXPECT_TRUE(has("AE4|s|v30|"));
    EXPECT_FALSE(has("AF"));
    const auto widthsStored = only(all, "width");
    EXPECT_EQ(widthsStored.at(30), "AE:AE|" + stored(3 * 1.3));
    EXPECT_EQ(widthsStored.at(31), "AF:XFD|" + stored(8.43));
    EXPECT_EQ(only(all, "freeze"), (std::vector<std::string>{"A3"}));
}

TEST_F(Spreadsheet, AWorkbookThatCannotBeWrittenIsARunTimeError)
{
    define({4}, {1}, {{"A"}});
    recordErrors();
    struct Case { const char* what; std::function<void()> spoil; };
    const Case cases[] = {
        {"no folder", [&] { fs::remove_all(drive.tarvelon() / "Temporal"); }},
        {"a folder in its place", [&] { fs::create_directories(workbookFile()); }},
    };
    for (const Case& c : cases) {
        errors.clear();
        fs::create_directories(drive.tarvelon() / "Temporal");
        fs::remove_all(workbookFile());
        body() = nullptr;
        INICIO();
        IMPRESION(row({Value("x")}));
        c.spoil();
        FIN();
        EXPECT_EQ(errors, (std::vector<std::string>{std::to_string(rt::EG_WRITE) + "|FIN"})) << c.what;
        EXPECT_FALSE(fs::exists(drive.tarvelon() / "RAN.TXT")) << c.what << ": nothing opened";
        EXPECT_FALSE(fs::is_regular_file(workbookFile())) << c.what;
        if (fs::exists(drive.tarvelon() / "Temporal")) {
            for (const auto& e : fs::directory_iterator(drive.tarvelon() / "Temporal"))
                EXPECT_EQ(e.path().extension(), ".xlsx") << c.what << ": " << e.path() << " left behind";
        }
    }
    // A sheet name the spreadsheet refuses is an error of the workbook's making.
    errors.clear();
    fs::remove_all(workbookFile());
    rt::setPublic("REPO_CNORE", Value("SALDOS: ENERO"));
    INICIO();
    IMPRESION(row({Value("x")}));
    FIN();
    EXPECT_EQ(errors, (std::vector<std::string>{std::to_string(rt::EG_CREATE) + "|INICIO"}));
    EXPECT_FALSE(fs::exists(workbookFile()));
}

TEST_F(Spreadsheet, AWorkbookOfTheSameNameInAnotherCaseIsReplaced)
{
    define({4}, {1}, {{"A"}});
    const fs::path other = drive.tarvelon() / "Temporal" / "repoprue.XLSX";
    std::ofstream(other) << "viejo";
    list({row({Value("nuevo")})});
    EXPECT_TRUE(fs::exists(other));
    EXPECT_FALSE(fs::exists(workbookFile()));
    EXPECT_NE(only(facts(other), "cell").back().find("|nuevo|"), std::string::npos);
}

// The shell's file operation of the row functions' module is called by
// name only (the suite's programs do); nothing here names its function, so
// the program has it only because the library brings it in, as it does for
// the launcher. The files are read back as plain files.
TEST_F(RowFunctions, TheFileOperationCalledByNameCopiesMovesAndDeletesFiles)
{
    const fs::path temporal = drive.tarvelon() / "Temporal", sis = drive.tarvelon() / "Sis";
    fs::create_directories(temporal);
    fs::create_directories(sis);
    for (const char* f : {"A.TXT", "B.TXT"}) std::ofstream(temporal / f, std::ios::binary) << "contenido de " << f;
    const auto contentOf = [](const fs::path& p) { return fs::exists(p) ? read(p) : std::string("<none>"); };
    const std::string T = "\\TARVELON\\TEMPORAL\\", S = "\\TARVELON\\SIS\\";
    struct Case { int op; std::string from, to; double result; fs::path path; std::string content; };
    const Case cases[] = {
        {2, T + "A.TXT", S + "COPIA.TXT", 0, sis / "COPIA.TXT", "contenido de A.TXT"},          // copy
        {2, T + "A.TXT", S + "COPIA.TXT", 0, temporal / "A.TXT", "contenido de A.TXT"},         // the source stays
        {1, T + "B.TXT", S, 0, sis / "B.TXT", "contenido de B.TXT"},                             // move into a folder
        {3, S + "COPIA.TXT", "", 0, sis / "COPIA.TXT", "<none>"},                                // delete
        {1, T + "B.TXT", S, 2, sis / "B.TXT", "contenido de B.TXT"},                             // moved already: missing
    };
    for (const Case& c : cases) {
        const rt::Value r = rt::callRoutine("REPO_FILEOP", {rt::Value(), rt::Value(c.op), rt::Value(c.from),
                                                            rt::Value(c.to), rt::Value(0)});
        EXPECT_TRUE(r.isNumber()) << c.op << " " << c.from;
        EXPECT_EQ(r.number(), c.result) << c.op << " " << c.from;
        EXPECT_EQ(contentOf(c.path), c.content) << c.op << " " << c.from << " -> " << c.path;
    }
    EXPECT_FALSE(fs::exists(temporal / "B.TXT")) << "a move leaves no source";
    EXPECT_TRUE(testing_drive::linkedIntoLauncher("REPO_FILEOP")) << "not in " << testing_drive::launcherProgram();
}
