// The spreadsheet export of a report: reports run on a recording device with
// a body routine that pushes their rows, then exported; the workbook read
// back by openpyxl (read_xlsx.py --styles), one fact per line.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "fixture.h"
#include "platform/guikit/testing.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"
#include "recording_device.h"
#include "report_fixture.h"
#include "reports/rline.h"
#include "reports/xlsx_facts.h"

namespace fs = std::filesystem;
using rt::Value;

namespace {

Value text(const std::string& t)
{
    return Value::action([t](rt::Args&) { return Value(t); });
}

class ToExcel : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        rt::setPublic("REPO_CARC", Value("REPOPRUE"));
        setenv("TARVELON_FILE_OPENER", RECORDER, 1);
        previousHook = gui::setShowHook([this](gui::Shown& s) {
            if (s.kind != gui::Shown::MessageBox) return;
            boxes.push_back(s.title + "|" + s.text);
            s.press("Aceptar");
        });
        previousErrors = rt::setErrorAction([this](rt::ErrorObject& e) {
            errors.push_back(std::to_string(e.GENCODE) + "|" + e.SUBSYSTEM + "|" + e.OPERATION);
            return Value();
        });
        os::setCurrentFolder("\\TARVELON");
    }
    void TearDown() override
    {
        rt::setErrorAction(previousErrors);
        gui::setShowHook(previousHook);
        unsetenv("TARVELON_FILE_OPENER");
        reports::forgetSpreadsheetMissing();
    }

    // The fixture's report: three title lines, a key, a name under two title
    // lines and an amount under two with a total, on a 600-dpi device.
    ReportP amounts()
    {
        dev = std::make_shared<RecordingDevice>();
        auto r = build(dev, {{6, "LEFT", "Clave"},
                             {30, "LEFT", "Nombre del"},
                             {12, "RIGHT", "Importe", {"999,999.99"}, true}});
        r->aColumns[1]->aTitle = {Value("Nombre del"), Value("cliente")};
        r->aColumns[2]->aTitle = {Value("Importe"), text("del mes")};
        return r;
    }
    // Runs the report with a body routine that pushes the rows; counts its runs.
    void print(const ReportP& r, const std::vector<std::vector<Value>>& rows)
    {
        run(r, [this, rows](TReport& rep) {
            ++bodyRuns;
            for (const auto& row : rows) push(rep, row);
        });
    }
    fs::path workbook() const { return drive.tarvelon() / "Temporal" / "REPOPRUE.xlsx"; }
    std::vector<std::string> facts() const { return testxlsx::facts(workbook().string(), true); }
    static std::vector<std::string> only(const std::vector<std::string>& all, const std::string& kind)
    {
        std::vector<std::string> out;
        for (const auto& l : all)
            if (l.rfind(kind + "|", 0) == 0) out.push_back(l.substr(kind.size() + 1));
        return out;
    }
    // The recorder the desktop's handler is: what it was started with.
    std::string opened() const
    {
        const fs::path ran = drive.tarvelon() / "RAN.TXT";
        for (int i = 0; i < 400 && !fs::exists(ran); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(ran);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    testing_drive::Drive drive;
    std::shared_ptr<RecordingDevice> dev;
    int bodyRuns = 0;
    std::vector<std::string> boxes, errors;
    gui::ShowHook previousHook;
    rt::ErrorAction previousErrors;
};

}  // namespace

TEST_F(ToExcel, TheFixturesSheetWithItsTitlesRulesFormatsAndTotal)
{
    auto r = amounts();
    print(r, {{Value("A01  "), Value(rt::W("CAÑADA DE LOS ÁLAMOS   ")), Value(1234.5)},
              {Value("B02"), Value(rt::W("ÉXITO & CÍA")), Value(10.25)},
              {Value("C03"), Value(rt::W("ÑU")), Value(-4)}});
    const long pages = dev->pages, calls = dev->callCount;
    EXPECT_TRUE(r->ToExcel().isNil());

    const auto all = facts();
    EXPECT_EQ(only(all, "sheet"), (std::vector<std::string>{"Hoja1"}));
    EXPECT_EQ(only(all, "freeze"), (std::vector<std::string>{"-"}));
    // The three title lines, each a row merged over the columns.
    EXPECT_EQ(only(all, "merge"), (std::vector<std::string>{"A1:C1", "A2:C2", "A3:C3"}));
    // The titles down to the empty row under the column titles print on
    // every page; the area runs from the first data row to the rule row.
    EXPECT_EQ(only(all, "titles"), (std::vector<std::string>{"$1:$6"}));
    EXPECT_EQ(only(all, "area"), (std::vector<std::string>{"$A$7:$C$10"}));
    EXPECT_TRUE(only(all, "header").empty()) << "a header of one empty line leaves the page header alone";
    EXPECT_TRUE(only(all, "footer").empty());

    const std::string font = "Lucida Console|10|0|0|-|";
    EXPECT_EQ(only(all, "cell"),
              (std::vector<std::string>{
                  // The title lines as they give their texts, without the big title's marker.
                  "A1|s|31/12/2026|" + font + "center|top|0|0|-|@",
                  "A2|s|LISTA DE EMPRESAS|" + font + "center|top|0|0|-|@",
                  "A3|s|Pagina 1|" + font + "center|top|0|0|-|@",
                  // The column titles under a medium rule, a thin one below them.
                  "A4|s|Clave|" + font + "left|top|0|0|T:medium|@",
                  "B4|s|Nombre del|" + font + "left|top|0|0|T:medium|@",
                  "C4|s|Importe|" + font + "right|top|0|0|T:medium|#,##0.00",
                  "A5|n||" + font + "left|top|0|0|B:thin|@",
                  "B5|s|cliente|" + font + "left|top|0|0|B:thin|@",
                  "C5|s|del mes|" + font + "right|top|0|0|B:thin|#,##0.00",
                  // One empty row, the rows as they were pushed (texts trimmed at
                  // the right, numbers as numbers), accents in UTF-8.
                  "A7|s|A01|" + font + "left|top|0|0|-|@",
                  "B7|s|CA\xC3\x91" "ADA DE LOS \xC3\x81LAMOS|" + font + "left|top|0|0|-|@",
                  "C7|n|1234.5|" + font + "right|top|0|0|-|#,##0.00",
                  "A8|s|B02|" + font + "left|top|0|0|-|@",
                  "B8|s|\xC3\x89XITO & C\xC3\x8D" "A|" + font + "left|top|0|0|-|@",
                  "C8|n|10.25|" + font + "right|top|0|0|-|#,##0.00",
                  "A9|s|C03|" + font + "left|top|0|0|-|@",
                  "B9|s|\xC3\x91U|" + font + "left|top|0|0|-|@",
                  "C9|n|-4|" + font + "right|top|0|0|-|#,##0.00",
                  // The total: a sub-total over the three cells, a thin rule above, a medium one below.
                  "A10|n||" + font + "left|top|0|0|T:thin B:medium|@",
                  "B10|n||" + font + "left|top|0|0|T:thin B:medium|@",
                  "C10|f|=SUBTOTAL(9,C7:C9)|" + font + "right|top|0|0|T:thin B:medium|#,##0.00",
              }));
    EXPECT_EQ(only(all, "result"), (std::vector<std::string>{"C10|1240.75"}));
    // Auto-fitted: each column as wide as its widest cell (titles merged are left out).
    const auto widths = only(all, "width");
    ASSERT_EQ(widths.size(), 4u);
    auto width = [&](std::size_t i) { return std::stod(widths[i].substr(widths[i].find('|') + 1)); };
    EXPECT_EQ(widths[0].substr(0, 4), "A:A|");
    EXPECT_GT(width(1), width(0)) << "the names are the widest";
    EXPECT_GT(width(1), 20 * 10 * 0.6 * 96 / 72 / 7) << "20 characters of a 10-point fixed font";
    EXPECT_LT(width(1), 30) << "not the report's 30 characters: the longest name has 20";
    EXPECT_GT(width(2), width(0));
    EXPECT_EQ(widths[3].substr(0, 6), "D:XFD|");

    // Nothing ran again and nothing was drawn: the report printed once.
    EXPECT_EQ(bodyRuns, 1);
    EXPECT_EQ(dev->pages, pages);
    EXPECT_EQ(dev->callCount, calls);
    // Shown by the desktop's handler; no file left beside it.
    EXPECT_EQ(opened(), std::string(RECORDER) + " " + workbook().string() + "\n");
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(drive.tarvelon() / "Temporal")) files.push_back(e.path().filename());
    EXPECT_EQ(files, (std::vector<std::string>{"REPOPRUE.xlsx"}));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(ToExcel, ValuesGoAsTheyArePushed)
{
    dev = std::make_shared<RecordingDevice>();
    auto r = build(dev, {{10, "LEFT", "Texto"}, {10, "CENTER", "Fecha"}, {10, "RIGHT", "Cifra"}, {4, "LEFT", "Si"}});
    // A text column that gets a number, a date column, a number column
    // without a picture, a logical column; nothing leaves its cell empty.
    print(r, {{Value("=SUMA(A1)"), Value::date(2461406), Value(7), Value(true)},
              {Value(12), Value(), Value(3.5), Value(false)},
              {Value(), Value::date(0), Value(""), Value()}});
    r->ToExcel();
    const auto cells = only(facts(), "cell");
    auto at = [&](const std::string& ref) {
        for (const auto& c : cells)
            if (c.rfind(ref + "|", 0) == 0) return c;
        return std::string("none");
    };
    struct Case { const char* ref; const char* fact; };
    for (auto c : {Case{"A6", "A6|s|=SUMA(A1)|Lucida Console|10|0|0|-|left|top|0|0|-|@"},
                   Case{"B6", "B6|d|2026-12-31 00:00:00|Lucida Console|10|0|0|-|right|top|0|0|-|dd/mm/yyyy"},
                   Case{"C6", "C6|n|7|Lucida Console|10|0|0|-|right|top|0|0|-|##0"},
                   Case{"D6", "D6|b|True|Lucida Console|10|0|0|-|left|top|0|0|-|General"},
                   Case{"A7", "A7|n|12|Lucida Console|10|0|0|-|left|top|0|0|-|@"},
                   Case{"B7", "none"},
                   Case{"C7", "C7|n|3.5|Lucida Console|10|0|0|-|right|top|0|0|-|##0"},
                   Case{"D7", "D7|b|False|Lucida Console|10|0|0|-|left|top|0|0|-|General"},
                   Case{"A8", "none"}, Case{"B8", "none"}, Case{"C8", "none"}, Case{"D8", "none"}})
        EXPECT_EQ(at(c.ref), c.fact);
    // Without totals only the medium rule closes the rows.
    EXPECT_EQ(at("A9"), "A9|n||Lucida Console|10|0|0|-|left|top|0|0|B:medium|@");
    EXPECT_EQ(only(facts(), "result"), std::vector<std::string>{});
}

TEST_F(ToExcel, WithoutTheSpreadsheetApplicationTheAlertShowsOnce)
{
    auto r = amounts();
    print(r, {{Value("A"), Value("B"), Value(1)}});
    setenv("TARVELON_FILE_OPENER", "", 1);
    const Value first = r->ToExcel();
    EXPECT_EQ(first.as<TReport>(), r) << "the report comes back when the application cannot be reached";
    EXPECT_EQ(boxes, (std::vector<std::string>{"Alerta|Excel no ha sido instalado"}));
    // From then on: false at once, without a word, even with a handler there now.
    for (const char* opener : {"", "/nowhere/opener", RECORDER}) {
        setenv("TARVELON_FILE_OPENER", opener, 1);
        const Value later = r->ToExcel();
        EXPECT_TRUE(later.isLogical() && !later.logical()) << opener;
    }
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(fs::exists(workbook()));
    EXPECT_FALSE(fs::exists(drive.tarvelon() / "RAN.TXT"));
    // A program on no folder of the path is missing too.
    reports::forgetSpreadsheetMissing();
    boxes.clear();
    setenv("TARVELON_FILE_OPENER", "no-hay-tal-programa", 1);
    EXPECT_EQ(r->ToExcel().as<TReport>(), r);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Alerta|Excel no ha sido instalado"}));
}

TEST_F(ToExcel, TheReportsOwnActionReplacesTheExport)
{
    auto r = amounts();
    print(r, {{Value("A"), Value("B"), Value(1)}});
    std::vector<std::vector<Value>> calls;
    r->bToExcel = Value::action([&](rt::Args& a) {
        calls.push_back(a);
        return Value("ignored");
    });
    const Value progress = Value::action([](rt::Args&) { return Value(); });
    r->bExcelProgress = progress;
    setenv("TARVELON_FILE_OPENER", "", 1);   // not even looked for
    const Value given = Value::action([](rt::Args&) { return Value(); });
    EXPECT_TRUE(r->ToExcel(given).isNil());
    EXPECT_TRUE(r->ToExcel().isNil());
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& c : calls) {
        ASSERT_EQ(c.size(), 2u);
        EXPECT_EQ(c[0].as<TReport>(), r);
    }
    EXPECT_EQ(calls[0][1].actionPtr(), given.actionPtr());
    EXPECT_EQ(calls[1][1].actionPtr(), progress.actionPtr()) << "the report's progress action by default";
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(fs::exists(workbook()));
}

TEST_F(ToExcel, TheProgressActionRunsEveryHundredRecords)
{
    auto r = amounts();
    std::vector<std::vector<Value>> rows;
    for (int i = 0; i < 250; ++i) rows.push_back({Value(std::to_string(i)), Value("x"), Value(1)});
    print(r, rows);
    std::vector<std::string> seen;
    r->bExcelProgress = Value::action([&](rt::Args& a) {
        seen.push_back(std::to_string(int(a.at(0).number())) + (a.at(1).as<TReport>() == r ? "|report" : "|?"));
        return Value();
    });
    r->ToExcel();
    EXPECT_EQ(seen, (std::vector<std::string>{"100|report", "200|report"}));
    const auto all = facts();
    EXPECT_EQ(only(all, "area"), (std::vector<std::string>{"$A$7:$C$257"}));
    EXPECT_EQ(only(all, "result"), (std::vector<std::string>{"C257|250"}));
}

TEST_F(ToExcel, AWorkbookThatCannotBeWrittenIsARunTimeError)
{
    auto r = amounts();
    print(r, {{Value("A"), Value("B"), Value(1)}});
    struct Case { const char* what; std::function<void()> spoil; };
    const Case cases[] = {
        {"no folder", [&] { fs::remove_all(drive.tarvelon() / "Temporal"); }},
        {"a folder in its place", [&] { fs::create_directories(workbook()); }},
    };
    for (const Case& c : cases) {
        errors.clear();
        fs::remove_all(drive.tarvelon() / "Temporal");
        fs::create_directories(drive.tarvelon() / "Temporal");
        c.spoil();
        EXPECT_TRUE(r->ToExcel().isNil()) << c.what;
        EXPECT_EQ(errors, (std::vector<std::string>{std::to_string(rt::EG_WRITE) + "|XLSX|TOEXCEL"})) << c.what;
        EXPECT_FALSE(fs::is_regular_file(workbook())) << c.what;
        if (fs::exists(drive.tarvelon() / "Temporal")) {
            for (const auto& e : fs::directory_iterator(drive.tarvelon() / "Temporal"))
                EXPECT_EQ(e.path().extension(), ".xlsx") << c.what << ": " << e.path() << " left behind";
        }
    }
    EXPECT_FALSE(fs::exists(drive.tarvelon() / "RAN.TXT")) << "nothing opened";
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ToExcel, GroupsGetCaptionsAndSubTotalsCountedOnce)
{
    dev = std::make_shared<RecordingDevice>();
    rt::setPublic("REPO_ATDR", Value::array(rt::Array{text("")}));   // one title line, empty
    TReport::NewArgs a;
    a.aFont = fonts();
    a.oDevice = dev;
    RPTBEGIN(a);
    RPTADDCOLUMN({.aData = {Value("")}, .nSize = 8, .cPad = "LEFT"});
    RPTADDCOLUMN({.aData = {Value("")}, .nSize = 8, .cPad = "LEFT"});
    RPTADDCOLUMN({.aData = {Value(0)}, .nSize = 8, .aPicture = {"9999"}, .lTotal = true, .cPad = "RIGHT"});
    // Zone, then city inside it, read from the row being pushed.
    std::string zone, city;
    RPTADDGROUP({.bGroup = Value::action([&](rt::Args&) { return Value(zone); }),
                 .bHeader = Value::action([&](rt::Args&) { return Value("Zona " + zone); }),
                 .bFooter = Value::action([&](rt::Args&) { return Value("Total zona " + zone); }),
                 .bFootFont = Value(2)});
    RPTADDGROUP({.bGroup = Value::action([&](rt::Args&) { return Value(city); }),
                 .bHeader = Value::action([&](rt::Args&) { return Value("Ciudad " + city); }),
                 .bFooter = Value::action([&](rt::Args&) { return Value("Total " + city); })});
    auto r = RPTEND();
    r->aColumns[0]->aTitle = {Value("Zona")};
    r->aColumns[1]->aTitle = {Value("Ciudad")};
    r->aColumns[2]->aTitle = {Value("Cifra")};
    run(r, [&](TReport& rep) {
        for (auto [z, c, n] : {std::tuple{"N", "MTY", 1}, {"N", "MTY", 2}, {"N", "SAL", 4}, {"S", "MER", 8}}) {
            zone = z;
            city = c;
            push(rep, {Value(z), Value(c), Value(n)});
        }
    });
    r->ToExcel();
    const auto all = facts();
    std::vector<std::string> rows;
    for (const auto& c : only(all, "cell")) {
        // reference, value and indentation of each cell
        std::vector<std::string> f;
        std::stringstream in(c);
        for (std::string part; std::getline(in, part, '|');) f.push_back(part);
        rows.push_back(f[0] + "=" + f[2] + (f[11] != "0" ? " >" + f[11] : "") + (f[3] == "Arial Black" ? " big" : ""));
    }
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "A2=Zona", "B2=Ciudad", "C2=Cifra",
                        "A4=Zona N", "A5=Ciudad MTY >1",
                        "A6=N", "B6=MTY", "C6=1", "A7=N", "B7=MTY", "C7=2",
                        "A8=Total MTY >1", "C8==SUBTOTAL(9,C6:C7)",
                        "A9=Ciudad SAL >1", "A10=N", "B10=SAL", "C10=4",
                        // Both groups end at the next zone: inner first.
                        "A11=Total SAL >1", "C11==SUBTOTAL(9,C10:C10)",
                        "A12=Total zona N big", "C12==SUBTOTAL(9,C6:C10)",
                        "A13=Zona S", "A14=Ciudad MER >1", "A15=S", "B15=MER", "C15=8",
                        "A16=Total MER >1", "C16==SUBTOTAL(9,C15:C15)",
                        "A17=Total zona S big", "C17==SUBTOTAL(9,C15:C15)",
                        "A18=", "B18=", "C18==SUBTOTAL(9,C4:C17)",
                    }));
    // The captions and footers span the columns before the total.
    const auto merges = only(all, "merge");
    for (int row : {4, 5, 8, 9, 11, 12, 13, 14, 16, 17})
        EXPECT_NE(std::find(merges.begin(), merges.end(), "A" + std::to_string(row) + ":B" + std::to_string(row)),
                  merges.end())
            << row;
    // The values the sub-totals have: the data once, whatever groups lie inside.
    EXPECT_EQ(only(all, "result"), (std::vector<std::string>{"C8|3", "C11|4", "C12|7", "C16|8", "C17|8", "C18|15"}));
}

TEST_F(ToExcel, MemoColumnsSpanTheirRecordsLines)
{
    dev = std::make_shared<RecordingDevice>();
    TReport::NewArgs a;
    a.aFont = fonts();
    a.oDevice = dev;
    RPTBEGIN(a);
    RPTADDCOLUMN({.aData = {Value(""), Value("")}, .nSize = 6, .cPad = "LEFT"});
    auto memo = RPTADDCOLUMN({.aData = {Value(""), Value("")}, .nSize = 12, .cPad = "LEFT"});
    memo->lMemo = true;
    auto r = RPTEND();
    run(r, [&](TReport& rep) {
        rep.aColumns[0]->aData = {Value("uno"), Value("dos")};
        rep.aColumns[1]->aData = {Value(std::string(60, 'x')), Value("")};
        rep.Imprimir();
        rep.aColumns[0]->aData = {Value("tres"), Value("cuatro")};
        rep.aColumns[1]->aData = {Value("corto"), Value("")};
        rep.Imprimir();
    });
    r->ToExcel();
    const auto all = facts();
    // Each record's two lines, the memo merged over them and wrapped in its width.
    EXPECT_EQ(only(all, "merge"), (std::vector<std::string>{"A1:B1", "A2:B2", "A3:B3", "B6:B7", "B8:B9"}));
    const auto widths = only(all, "width");
    ASSERT_GE(widths.size(), 2u);
    EXPECT_EQ(widths[1].substr(0, 4), "B:B|");
    EXPECT_NEAR(std::stod(widths[1].substr(4)), 12.7, 0.1) << "its size in characters, not fitted";
    const auto heights = only(all, "height");
    // The first line of each record at the standard height.
    ASSERT_EQ(heights.size(), 3u);
    // The first record's memo needs more than its two lines: the last one grows.
    const double standard = std::stod(heights[0].substr(2));
    EXPECT_EQ(heights[0].substr(0, 2), "6|");
    EXPECT_EQ(heights[1].substr(0, 2), "7|");
    EXPECT_GT(std::stod(heights[1].substr(2)), standard);
    EXPECT_EQ(heights[2], "8|" + heights[0].substr(2));
    // A short memo leaves the record's last line alone.
    const auto cells = only(all, "cell");
    const auto memoCell = std::find_if(cells.begin(), cells.end(), [](const std::string& c) { return c.rfind("B6|", 0) == 0; });
    ASSERT_NE(memoCell, cells.end());
    EXPECT_NE(memoCell->find("|left|top|1|0|"), std::string::npos) << *memoCell;
}

TEST_F(ToExcel, HeaderAndFooterSectionsInTheSpreadsheetsCodes)
{
    auto r = amounts();
    r->oHeader->aLine = {text(rt::W("Compañía & asociados")), text("2026"), Value(7), text("Hoja")};
    r->oHeader->aPad = {1, 3, 3, 2};
    r->oHeader->aFont = {Value(1), Value(2), Value(1), Value(2)};
    r->oFooter->aLine = {text("   "), text("Fin")};
    r->oFooter->aPad = {2, 2};
    r->oFooter->aFont = {Value(1), Value(1)};
    print(r, {{Value("A"), Value("B"), Value(1)}});
    r->ToExcel();
    const auto all = facts();
    // Each line a line of its section in its font and size; the left, the
    // centre and the right section in that order; an ampersand doubled; a
    // text that starts with a digit after the size; an empty line left out.
    EXPECT_EQ(only(all, "header"),
              (std::vector<std::string>{"&L&\"Lucida Console,Normal\"&10Compa\xC3\xB1\xC3\xAD" "a && asociados"
                                        "&C&11&\"Arial Black,Normal\"2026\\n&\"Lucida Console,Normal\"&10         7"
                                        "&R&\"Arial Black,Normal\"&11Hoja"}));
    EXPECT_EQ(only(all, "footer"), (std::vector<std::string>{"&R&\"Lucida Console,Normal\"&10Fin"}));
    // openpyxl reads a one-line section's font, size and text back.
    EXPECT_EQ(only(all, "footerpart"), (std::vector<std::string>{"R|Lucida Console,Normal|10|Fin"}));
    const auto parts = only(all, "headerpart");
    EXPECT_NE(std::find(parts.begin(), parts.end(), "R|Arial Black,Normal|11|Hoja"), parts.end());
}

TEST(XlHeaderLine, TheLinesCodesTextAndFont)
{
    auto font = [](const char* face, int height, bool bold, bool italic) {
        return gui::TFont::New(face, 0, height, bold, italic);
    };
    const Value nothing;
    struct Case { Value line; gui::FontP font; double pixels; const char* codes; };
    const Case cases[] = {
        {Value("Texto"), font("Arial", -83, false, false), 600, "\n&\"Arial,Normal\"&10Texto"},
        {Value("Texto"), font("Arial", -83, true, false), 600, "\n&\"Arial,Bold\"&10Texto"},
        {Value("Texto"), font("Arial", -83, false, true), 600, "\n&\"Arial,Italic\"&10Texto"},
        {Value("Texto"), font("Arial", -83, true, true), 600, "\n&\"Arial,Bold Italic\"&10Texto"},
        {Value("Texto"), font("Arial", -50, false, false), 300, "\n&\"Arial,Normal\"&12Texto"},
        {Value("A & B"), font("Arial", -83, false, false), 600, "\n&\"Arial,Normal\"&10A && B"},
        {Value("1a."), font("Arial", -83, false, false), 600, "\n&10&\"Arial,Normal\"1a."},
        {text("de una accion"), font("Arial", -83, false, false), 600, "\n&\"Arial,Normal\"&10de una accion"},
        {Value(""), font("Arial", -83, false, false), 600, ""},
        {Value("   "), font("Arial", -83, false, false), 600, ""},
        {nothing, font("Arial", -83, false, false), 600, ""},
        {Value(0), font("Arial", -83, false, false), 600, ""},
        {Value(false), font("Arial", -83, false, false), 600, ""},
        {Value(true), font("Arial", -83, false, false), 600, "\n&\"Arial,Normal\"&10T"},
    };
    for (const Case& c : cases) EXPECT_EQ(XLHEADERLINE(c.line, c.font, c.pixels), c.codes) << c.codes;
}

TEST_F(ToExcel, AHeaderTooLongForTheSpreadsheetLosesItsLastLines)
{
    auto r = amounts();
    // Six lines of 30 characters at the left, one at the right: 255
    // characters, codes included, hold the right one and three of the left.
    rt::Array lines;
    for (int k = 1; k <= 6; ++k) lines.push_back(text("Linea " + std::to_string(k) + std::string(23, '.')));
    lines.push_back(text("Derecha"));
    r->oHeader->aLine = lines;
    r->oHeader->aPad = {1, 1, 1, 1, 1, 1, 2};
    r->oHeader->aFont.assign(7, Value(1));
    print(r, {{Value("A"), Value("B"), Value(1)}});
    r->ToExcel();
    const std::string code = "&\"Lucida Console,Normal\"&10";
    std::string left;
    for (int k = 1; k <= 3; ++k) left += (k > 1 ? "\\n" : "") + code + "Linea " + std::to_string(k) + std::string(23, '.');
    const auto header = only(facts(), "header");
    ASSERT_EQ(header.size(), 1u);
    EXPECT_EQ(header[0], "&L" + left + "&R" + code + "Derecha");
    const std::string kept = header[0];
    EXPECT_LE(rt::strtran(kept, "\\n", "\n").size(), 255u);
    // One more line would not have fitted.
    EXPECT_GT(rt::strtran(kept, "\\n", "\n").size() + 1 + code.size() + 30, 255u);
}
