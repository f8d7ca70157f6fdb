// The report engine on a recording device of exact metrics: layout by the
// engine's formulas, page and group breaks, totals, the title block and its
// big title, the rules and free drawing, and the report's failures.
#include "reports/report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "platform/guikit/guikit.h"
#include "platform/guikit/testing.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "recording_device.h"
#include "report_fixture.h"
#include "reports/rcolumn.h"
#include "reports/rgroup.h"
#include "reports/rline.h"
#include "reports/rptcmds.h"
#include "wheel_probe.h"

using Dev = RecordingDevice;
using rt::Value;

namespace {

// The metrics every case here derives its expectations from: a 600-dpi
// letter page with 100-pixel offsets (4900 × 6400 printable), the driver's
// fonts made for it (Lucida Console -10 → INT(-10 × 600 ÷ 72) = -83, Arial
// Black -11 → -91), characters half as wide as high.
constexpr double H = 83;          // height of "B" in font 1: nStdLineHeight, the data and title heights
constexpr double W = 41.5;        // width of "B": nSeparator
constexpr double MARGIN = 120;    // INT(600 × 0.2)
constexpr double PAGE_W = 4900, PAGE_H = 6400;
const double PEN = 600.0 / 72;    // oPenHorz: 1 point, not rounded
const double BAND1 = std::trunc(PEN * 10);   // 83: a single rule's band

class Engine : public ReportFixture {};

std::shared_ptr<Dev> device()
{
    return std::make_shared<Dev>();
}

// The first data row under a one-triple title block with single rules above
// and below one line of column titles.
double firstDataRow() { return MARGIN + H + BAND1 + H + BAND1; }

// Rows that fit on a page from y0 by the line cycle: a row is printed where
// it starts when y + h stays below nBottomRow.
int rowsPerPage(double y0, double h, double bottom)
{
    int n = 0;
    for (double y = y0; y + h < bottom; y += h) ++n;
    return n;
}

std::vector<Dev::Call> saysWith(const Dev& d, const std::string& text, int page = 0)
{
    std::vector<Dev::Call> out;
    for (const auto& c : d.calls)
        if ((c.kind == Dev::SAY || c.kind == Dev::SAYTITLE) && c.text == text && (page == 0 || c.page == page))
            out.push_back(c);
    return out;
}

// One text said once, where and how a case expects it.
struct SayExpect {
    std::string text;
    double row, col;
    int pad;
    std::optional<double> width = {};
    std::optional<long long> colour = {};
    gui::FontP font = {};
};

void expectSay(const Dev& d, const SayExpect& e)
{
    auto s = saysWith(d, e.text);
    ASSERT_EQ(s.size(), 1u) << e.text;
    EXPECT_EQ(s[0].row, e.row) << e.text;
    EXPECT_EQ(s[0].col, e.col) << e.text;
    EXPECT_EQ(s[0].pad, e.pad) << e.text;
    EXPECT_EQ(s[0].width, e.width.value_or(s[0].width)) << e.text;
    EXPECT_EQ(s[0].colour, e.colour.value_or(s[0].colour)) << e.text;
    EXPECT_EQ(s[0].font, e.font ? e.font : s[0].font) << e.text;
}

}  // namespace

TEST_F(Engine, LaysColumnsTitlesAndRowsOutByTheFormulas)
{
    auto d = device();
    auto r = build(d, {{4, "RIGHT", "CVE"}, {30, "LEFT", "NOMBRE"}, {12, "RIGHT", "SALDO"}});
    run(r, [&](TReport& rep) { push(rep, {Value("12"), Value(rt::W("COMPAÑÍA")), Value("1,234.50")}); });

    // Widths 4, 30 and 12 "B"s; two separators between them.
    const double rptWidth = (4 + 30 + 12) * W + 2 * W;                              // 1992
    const double margin = std::trunc((PAGE_W - 2 * MARGIN - rptWidth) / 2) + MARGIN;  // 1454
    EXPECT_EQ(r->nWidth, PAGE_W);
    EXPECT_EQ(r->nHeight, PAGE_H);
    EXPECT_EQ(r->nRptWidth, rptWidth);
    EXPECT_EQ(r->nMargin, margin);
    EXPECT_EQ(r->aCols, (std::vector<double>{margin, margin + 4 * W + W, margin + 34 * W + 2 * W}));
    EXPECT_EQ(r->nTopMargin, MARGIN);
    EXPECT_EQ(r->nTitleRow, MARGIN + H);
    EXPECT_EQ(r->nBottomRow, PAGE_H - MARGIN);
    EXPECT_EQ(r->nFirstdrow, MARGIN + H + H + H + H);
    EXPECT_DOUBLE_EQ(r->oPenHorz->width, PEN);
    EXPECT_EQ(r->aFont[0]->height, -83);
    EXPECT_EQ(r->aFont[1]->height, -91);
    EXPECT_EQ(r->aPen[0]->width, 8);

    const double x1 = margin, x2 = margin + 5 * W, x3 = margin + 36 * W, titles = MARGIN + H + BAND1;
    const auto f1 = r->aFont[0];
    for (const auto& e : std::vector<SayExpect>{
             // The title triple at the title set's row: left edge, centred on the block, ending at its right.
             {"31/12/2026", MARGIN, x1, Dev::DEFAULT_PAD, 0, 0, f1},
             {"Pagina 1", MARGIN, margin + rptWidth - 8 * W, Dev::DEFAULT_PAD, 0, 0, f1},
             // Column titles within the column's width, aligned by nPad - 1.
             {"CVE", titles, x1, 1, 4 * W, 0, f1},
             {"NOMBRE", titles, x2, 0, 30 * W, 0, f1},
             {"SALDO", titles, x3, 1, 12 * W, 0, f1},
             // Data placed by the column's alignment, as wide as the text.
             {"12", firstDataRow(), x1 + 4 * W - 2 * W, Dev::DEFAULT_PAD, 2 * W, 0, f1},
             {"1,234.50", firstDataRow(), x3 + 12 * W - 8 * W, Dev::DEFAULT_PAD, 8 * W, 0, f1}})
        expectSay(*d, e);
    auto name = saysWith(*d, rt::W("COMPAÑÍA"));
    ASSERT_EQ(name.size(), 1u);
    EXPECT_EQ(name[0].col, x2);
    // The big title: centred on the block by the line, drawn by the device in the second font.
    auto big = d->of(Dev::SAYTITLE);
    ASSERT_EQ(big.size(), 1u);
    EXPECT_EQ(big[0].text, "@ABLISTA DE EMPRESAS");
    EXPECT_EQ(big[0].col, margin + std::trunc(rptWidth / 2) - std::trunc(20 * W / 2));
    EXPECT_EQ(big[0].bigTitleFont, r->aFont[1]);
    // Single rules above and below the column titles, across every column.
    auto lines = d->of(Dev::LINE);
    ASSERT_EQ(lines.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        double y = i < 3 ? MARGIN + H + std::trunc(BAND1 * 0.5) : titles + H + std::trunc(BAND1 * 0.5);
        EXPECT_EQ(lines[i].row, y);
        EXPECT_EQ(lines[i].row2, y);
        EXPECT_EQ(lines[i].col, r->aCols[i % 3]);
        EXPECT_EQ(lines[i].col2, r->aCols[i % 3] + r->aColumns[i % 3]->nWidth);
        EXPECT_EQ(lines[i].pen, r->oPenHorz);
    }
    EXPECT_EQ(d->pages, 1);
    EXPECT_EQ(d->ended, 1);
}

TEST_F(Engine, BreaksPagesWhereTheNextRowWouldReachTheBottomAndRepeatsTheTitles)
{
    const double rpp = rowsPerPage(firstDataRow(), H, PAGE_H - MARGIN);
    ASSERT_EQ(rpp, 70);
    struct Case { int rows; int pages; };
    for (auto c : {Case{1, 1}, Case{70, 1}, Case{71, 2}, Case{140, 2}, Case{150, 3}}) {
        auto d = device();
        auto r = build(d, {{6, "RIGHT", "NUM"}, {20, "LEFT", "NOMBRE"}});
        std::vector<double> nrenAfterStart;
        run(r, [&](TReport& rep) {
            nrenAfterStart.push_back(rt::var("REPO_NREN").number());
            for (int k = 1; k <= c.rows; ++k) {
                rt::setPublic("REPO_NREN", Value(k + 1));   // as the row push counts
                int before = rep.nPage;
                push(rep, {Value(std::to_string(k)), Value("fila " + std::to_string(k))});
                if (rep.nPage != before) nrenAfterStart.push_back(rt::var("REPO_NREN").number());
            }
        });
        EXPECT_EQ(d->pages, c.pages) << c.rows;
        EXPECT_EQ(d->of(Dev::STARTPAGE).size(), d->of(Dev::ENDPAGE).size()) << c.rows;
        EXPECT_EQ(r->nPage, c.pages);
        EXPECT_EQ(nrenAfterStart, std::vector<double>(std::size_t(c.pages), 1)) << c.rows;
        for (int p = 1; p <= c.pages; ++p) {
            // Every page: the title triple, the rules, the column titles, then its rows in order.
            EXPECT_EQ(saysWith(*d, "Pagina " + std::to_string(p), p).size(), 1u) << p;
            EXPECT_EQ(d->of(Dev::SAYTITLE, p).size(), 1u) << p;
            EXPECT_EQ(saysWith(*d, "NOMBRE", p).size(), 1u) << p;
            EXPECT_EQ(d->of(Dev::LINE, p).size(), 4u) << p;
            int first = (p - 1) * int(rpp) + 1, last = std::min(c.rows, p * int(rpp));
            for (int k = first; k <= last; ++k) {
                auto s = saysWith(*d, "fila " + std::to_string(k));
                ASSERT_EQ(s.size(), 1u) << k;
                EXPECT_EQ(s[0].page, p) << k;
                EXPECT_EQ(s[0].row, firstDataRow() + (k - first) * H) << k;
            }
        }
    }
}

TEST_F(Engine, PageTotalsKeepTheRunningSumAndTheLastIsTheGrandTotal)
{
    auto d = device();
    const std::string pict = "999,999.99";
    auto r = build(d, {{4, "RIGHT", "CVE"},
                       {24, "LEFT", "NOMBRE"},
                       {12, "RIGHT", "IMPORTE", {pict}, true},                  // numbers, shown through the picture
                       {12, "RIGHT", "TEXTO", {pict}, true},                    // texts already shown through it
                       {12, "RIGHT", "MAYORES", {pict}, true,                   // only values above 1000
                        Value::action([](rt::Args& a) { return Value(!a.empty() && a[0].number() > 1000); })}});
    r->cPageTotal = "Suma de la pagina";
    r->cGrandTotal = "TOTAL GENERAL";
    const int rows = 150;
    std::vector<long long> amount(rows + 1);
    run(r, [&](TReport& rep) {
        for (int k = 1; k <= rows; ++k) {
            amount[k] = (k * 7919LL) % 250000 - 60000;   // cents, some negative
            double v = double(amount[k]) / 100;
            push(rep, {Value(std::to_string(k)), Value(rt::W("Compañía ") + std::to_string(k)),
                       Value::number(v, 6, 2), Value(rt::transform(Value::number(v, 6, 2), pict)),
                       Value::number(v, 6, 2)});
        }
    });
    // Room for the total row: nBottomRow = nHeight - bottom margin - (nStdLineHeight + data height).
    EXPECT_EQ(r->nBottomRow, PAGE_H - MARGIN - 2 * H);
    const int rpp = rowsPerPage(firstDataRow(), H, r->nBottomRow);
    ASSERT_EQ(rpp, 68);
    const int pages = (rows + rpp - 1) / rpp;
    ASSERT_EQ(d->pages, pages);
    long long sum = 0, big = 0;
    for (int p = 1; p <= pages; ++p) {
        int last = std::min(rows, p * rpp);
        for (int k = (p - 1) * rpp + 1; k <= last; ++k) {
            sum += amount[k];
            if (amount[k] > 100000) big += amount[k];
        }
        // Under the page's last row: a double rule (its band not rounded), then the totals row.
        double rowY = firstDataRow() + (last - (p - 1) * rpp) * H + PEN * 10;
        auto caption = saysWith(*d, p == pages ? "TOTAL GENERAL" : "Suma de la pagina", p);
        ASSERT_EQ(caption.size(), 1u) << p;
        EXPECT_DOUBLE_EQ(caption[0].row, rowY);
        EXPECT_EQ(caption[0].col, r->aCols[0]);
        EXPECT_EQ(caption[0].bkMode, 2);
        std::vector<std::string> totals;
        for (const auto& c : d->of(Dev::SAY, p))
            if (std::fabs(c.row - rowY) < 1e-9 && c.text != caption[0].text) totals.push_back(rt::alltrim(c.text));
        EXPECT_EQ(totals, (std::vector<std::string>{centsText(sum), centsText(sum), centsText(big)})) << p;
    }
    EXPECT_NEAR(r->aColumns[2]->nTotal * 100, double(sum), 1e-6);
}

TEST_F(Engine, OnlyTitleLinesAskForTheBigTitle)
{
    auto d = device();
    auto r = build(d, {{10, "LEFT", "@ABCOLUMNA"}});
    run(r, [&](TReport& rep) {
        push(rep, {Value("@ABDATO")});
        rep.Say(1, Value("@ABLIBRE"));
    });
    auto big = d->of(Dev::SAYTITLE);
    ASSERT_EQ(big.size(), 1u);
    EXPECT_EQ(big[0].text, "@ABLISTA DE EMPRESAS");
    EXPECT_EQ(big[0].bigTitleFont, r->aFont[1]);
    EXPECT_EQ(big[0].font, r->aFont[0]);
    for (const char* typed : {"@ABCOLUMNA", "@ABDATO", "@ABLIBRE"}) {
        auto s = saysWith(*d, typed);
        ASSERT_EQ(s.size(), 1u) << typed;
        EXPECT_EQ(s[0].kind, Dev::SAY) << typed;
    }
}

TEST_F(Engine, AReportWithNoColumnsOrNoContextPrintsNothingAndRunsNoBody)
{
    int boxes = 0;
    Hook hook([&](gui::Shown&) { ++boxes; });
    for (bool noColumns : {true, false}) {
        auto d = device();
        d->dc = noColumns;
        auto r = build(d, noColumns ? std::vector<Col>{} : std::vector<Col>{{10, "LEFT", "A"}});
        bool ran = false;
        run(r, [&](TReport&) { ran = true; });
        EXPECT_FALSE(ran) << noColumns;
        EXPECT_FALSE(r->lCreated) << noColumns;
        EXPECT_EQ(d->pages, 0) << noColumns;
        EXPECT_TRUE(d->of(Dev::SAY).empty()) << noColumns;
        EXPECT_EQ(d->ended, 1) << noColumns;
    }
    EXPECT_EQ(boxes, 0);
}

TEST_F(Engine, TooWideTurnsToLandscapeThenAsksOnce)
{
    struct Case {
        double size;             // one column of so many characters
        const char* answer;      // nullptr: no question expected
        bool prints;
    };
    // Portrait holds 4900 pixels, landscape 6400; a character is 41.5.
    for (auto c : {Case{100, nullptr, true}, Case{120, nullptr, true}, Case{160, "&No", false},
                   Case{160, "S\xED", true}}) {
        std::vector<std::pair<std::string, std::string>> asked;
        Hook hook([&](gui::Shown& s) {
            asked.emplace_back(s.title, s.text);
            s.press(c.answer ? c.answer : "&No");
        });
        auto d = device();
        auto r = build(d, {{c.size, "LEFT", "ANCHA"}});
        bool ran = false;
        run(r, [&](TReport& rep) {
            ran = true;
            push(rep, {Value("x")});
        });
        EXPECT_EQ(ran, c.prints) << c.size;
        EXPECT_EQ(d->orientation, c.size * W > PAGE_W ? 2 : 1) << c.size;
        if (c.answer) {
            ASSERT_EQ(asked.size(), 1u) << c.size;
            EXPECT_EQ(asked[0].first, "Atencion");
            EXPECT_EQ(asked[0].second, "El ancho del reporte es mas grande que el ancho de pagina");
        } else {
            EXPECT_TRUE(asked.empty()) << c.size;
        }
        EXPECT_EQ(d->pages, c.prints ? 1 : 0) << c.size;
        if (c.prints) {
            EXPECT_LE(r->nRptWidth, r->nWidth) << c.size;
        }
        EXPECT_EQ(d->ended, 1) << c.size;
    }
}

TEST_F(Engine, GroupsPrintHeaderBeforeFooterAndRuleAfterAndAnEjectingGroupStartsAPage)
{
    auto d = device();
    auto r = build(d, {{4, "RIGHT", "CVE"}, {12, "RIGHT", "IMPORTE", {"999,999.99"}, true}});
    struct Group { std::string name; int rows; };
    std::vector<Group> groups = {{"A", 3}, {"B", 2}};
    int remaining = 5;
    auto g = TRGroup::New({.bGroup = {},
                           .bHeader = Value::action([&](rt::Args&) { return Value("Grupo " + groups[0].name); }),
                           .bFooter = Value::action([&](rt::Args&) { return Value("Fin de " + groups[0].name); }),
                           .lEject = true},
                          r);
    r->AddGroup(g);
    TReport::Actions a;
    // The walk's while-condition: records remain.
    a.bWhile = Value::action([&](rt::Args&) { return Value(remaining > 0); });
    a.bInit = Value::action([&](rt::Args& args) {
        auto& rep = *args[0].as<TReport>();
        while (!groups.empty()) {
            rep.StartGroup(1);
            for (int k = 0; k < groups[0].rows; ++k) {
                --remaining;
                push(rep, {Value(groups[0].name + std::to_string(k)), Value::number(10, 6, 2)});
            }
            rep.EndGroup(1);
            groups.erase(groups.begin());
        }
        return Value();
    });
    r->Activate(a);

    ASSERT_EQ(d->pages, 2);   // the second group's page, and no empty page after it
    struct Expect { const char* header; const char* first; const char* last; const char* footer; int page; };
    for (auto e : {Expect{"Grupo A", "A0", "A2", "Fin de A", 1}, Expect{"Grupo B", "B0", "B1", "Fin de B", 2}}) {
        auto header = saysWith(*d, e.header, e.page), first = saysWith(*d, e.first, e.page),
             last = saysWith(*d, e.last, e.page), footer = saysWith(*d, e.footer, e.page);
        ASSERT_EQ(header.size(), 1u) << e.header;
        ASSERT_EQ(footer.size(), 1u) << e.footer;
        ASSERT_EQ(first.size(), 1u);
        ASSERT_EQ(last.size(), 1u);
        EXPECT_EQ(header[0].row, firstDataRow());
        EXPECT_EQ(header[0].col, r->nMargin);
        EXPECT_EQ(first[0].row, firstDataRow() + H);
        // The footer follows a separator line and its advance of 4 pen widths.
        EXPECT_DOUBLE_EQ(footer[0].row, last[0].row + H + 4 * PEN);
        // The group's single rule under the footer.
        int rules = 0;
        for (const auto& l : d->of(Dev::LINE, e.page))
            if (std::fabs(l.row - (footer[0].row + H + std::trunc(BAND1 * 0.5))) < 1e-9) ++rules;
        EXPECT_EQ(rules, 2) << e.footer;   // one per column
        // The page starts with its titles.
        EXPECT_EQ(saysWith(*d, "IMPORTE", e.page).size(), 1u);
        EXPECT_EQ(saysWith(*d, "Pagina " + std::to_string(e.page), e.page).size(), 1u);
    }
    EXPECT_TRUE(g->lNeedStart);
}

TEST_F(Engine, SummaryReportsAdvanceWithoutPrintingDataAndStillTotal)
{
    auto d = device();
    auto r = build(d, {{4, "RIGHT", "CVE"}, {12, "RIGHT", "IMPORTE", {"999,999.99"}, true}}, {.lSummary = true});
    run(r, [&](TReport& rep) {
        for (int k = 1; k <= 100; ++k) push(rep, {Value("fila"), Value::number(1.25, 6, 2)});
    });
    EXPECT_TRUE(saysWith(*d, "fila").empty());
    EXPECT_GT(d->pages, 1);
    EXPECT_EQ(saysWith(*d, "    125.00", d->pages).size(), 1u);
}

TEST_F(Engine, RecordedReportsGoToThePreviewOrThePdfByNameOrEndTheirDevice)
{
    std::vector<rt::Args> previews, pdfs;
    struct Case { const char* file; bool routines; const char* pdfName; };
    for (auto c : {Case{"", true, nullptr}, Case{"", false, nullptr}, Case{"Listado.PDF", true, "Listado.PDF"},
                   Case{"listadopdf", true, ""}, Case{"Listado.PDF", false, nullptr}}) {
        previews.clear();
        pdfs.clear();
        rt::registerRoutine("RPREVIEW", c.routines ? rt::Action([&](rt::Args& a) {
            previews.push_back(a);
            return Value();
        }) : rt::Action());
        rt::registerRoutine("SAVEPREVIEWTOPDF", c.routines ? rt::Action([&](rt::Args& a) {
            pdfs.push_back(a);
            return Value();
        }) : rt::Action());
        auto d = device();
        d->meta = true;
        d->file = c.file;
        auto r = build(d, {{10, "LEFT", "A"}});
        run(r, [&](TReport& rep) { push(rep, {Value("x")}); });
        EXPECT_TRUE(r->lScreen);
        EXPECT_FALSE(r->lPrinter);
        bool toPdf = std::string(c.file) != "";
        if (!c.routines) {
            // Nothing will show or keep the pages: the device is ended with the report.
            EXPECT_EQ(d->ended, 1) << c.file;
            continue;
        }
        EXPECT_EQ(d->ended, 0) << c.file;   // the preview or the export owns the device now
        ASSERT_EQ(previews.size(), toPdf ? 0u : 1u) << c.file;
        ASSERT_EQ(pdfs.size(), toPdf ? 1u : 0u) << c.file;
        const auto& args = toPdf ? pdfs[0] : previews[0];
        EXPECT_EQ(args[0].as<gui::ReportDevice>(), d);
        if (!toPdf) {
            EXPECT_EQ(args[1].as<TReport>(), r);
        } else if (*c.pdfName) {
            EXPECT_EQ(args[1].text(), c.pdfName);
        } else {
            EXPECT_TRUE(args[1].isNil());
        }
    }
}

TEST_F(Engine, TheWheelFollowsTheRecordOnlyWhenThereIsOne)
{
    for (bool wheel : {true, false}) {
        Value w = newWheel();
        rt::setPublic("REPO_OMET", wheel ? w : Value(false));
        rt::setPublic("REPO_NREG", Value(7));
        auto d = device();
        auto r = build(d, {{10, "LEFT", "A"}});
        run(r, [&](TReport& rep) { push(rep, {Value("x")}); });
        EXPECT_EQ(wheelPosition(w), wheel ? 7 : 0);
        EXPECT_EQ(saysWith(*d, "x").size(), 1u);
    }
}

// ---- rules and free drawing ----------------------------------------------------------------

TEST_F(Engine, RulesOnTheGraphicDevice)
{
    struct Case { int kind; int pos; std::vector<double> lineOffsets; double advance; };
    for (const auto& c : {Case{0, 0, {}, 0}, Case{3, 1, {}, 0},
                          // Single: band INT(8.33 × 10) = 83, the line 41 below the rule's row.
                          Case{1, 0, {41}, 83}, Case{1, 2, {41}, 83},
                          // Double: band 83.33 unrounded, lines at INT(B × 0.4) and INT(B × 0.6).
                          Case{2, 1, {33, 50}, PEN * 10}}) {
        auto d = device();
        auto r = build(d, {{4, "LEFT", "A"}, {6, "LEFT", "B"}});
        double before = 0;
        std::size_t linesBefore = 0;
        run(r, [&](TReport& rep) {
            before = rep.nRow;
            linesBefore = d->of(Dev::LINE).size();
            rep.TotalLine(c.kind, c.pos);
            EXPECT_DOUBLE_EQ(rep.nRow, before + c.advance) << c.kind;
        });
        auto lines = d->of(Dev::LINE);
        std::vector<Dev::Call> drawn(lines.begin() + long(linesBefore), lines.end());
        ASSERT_EQ(drawn.size(), c.lineOffsets.size() * 2) << c.kind;
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ(drawn[i].row, before + c.lineOffsets[i / 2]) << c.kind;
            EXPECT_EQ(drawn[i].col, r->aCols[i % 2]);
            EXPECT_EQ(drawn[i].col2, r->aCols[i % 2] + r->aColumns[i % 2]->nWidth);
        }
    }
}

TEST_F(Engine, ShadowGridAndSeparatorsOnTheGraphicDevice)
{
    auto d = device();
    auto r = build(d, {{4, "LEFT", "A"}, {6, "LEFT", "B"}});
    r->aColumns[1]->lShadow = true;
    r->aColumns[1]->lGrid = true;
    r->lSeparator = true;
    run(r, [&](TReport& rep) {
        push(rep, {Value("a1"), Value("b1")});
        push(rep, {Value("a2"), Value("b2")});
    });
    const double x = r->aCols[1], w = 6 * W, y1 = firstDataRow();
    // The shaded band of each row, two pen widths wider on each side for the grid.
    auto fills = d->of(Dev::FILLRECT);
    ASSERT_GE(fills.size(), 2u);
    EXPECT_EQ(fills[0].row, y1);
    EXPECT_EQ(fills[0].row2, y1 + H);
    EXPECT_EQ(fills[0].col, x - 16);
    EXPECT_EQ(fills[0].col2, x + w + 16);
    EXPECT_EQ(fills[0].brush->colour, 12632256u);
    // Grid bars half a separator beside the column over each row.
    int bars = 0;
    for (const auto& l : d->of(Dev::LINE))
        if (l.row == y1 && l.row2 == y1 + H && (l.col == x - W / 2 || l.col == x + w + W / 2)) ++bars;
    EXPECT_EQ(bars, 2);
    // Between the rows, each column's separator line (the grid column half a separator wider),
    // then the second row 4 pen widths lower.
    std::vector<Dev::Call> seps;
    for (const auto& l : d->of(Dev::LINE))
        if (l.row == y1 + H && l.row2 == y1 + H) seps.push_back(l);
    ASSERT_EQ(seps.size(), 2u);
    EXPECT_EQ(seps[0].col, r->aCols[0]);
    EXPECT_EQ(seps[1].col, x - std::trunc(W / 2));
    EXPECT_EQ(seps[1].col2, x + w + std::trunc(W / 2));
    auto b2 = saysWith(*d, "b2");
    ASSERT_EQ(b2.size(), 1u);
    EXPECT_DOUBLE_EQ(b2[0].row, y1 + H + 4 * PEN);
}

TEST_F(Engine, FreeDrawingAndSettings)
{
    auto d = device();
    auto r = build(d, {{4, "LEFT", "A"}, {6, "LEFT", "B"}, {8, "LEFT", "C"}, {10, "LEFT", "D"}});
    run(r, [&](TReport& rep) {
        // Say by column: out-of-range columns and fonts count as 1; alignment 2 ends at the column's edge.
        rep.Say(9, Value("nueve  "), 7, 1, 1000);
        rep.Say(2, Value("derecha"), 1, 2, 1100);
        rep.Say(3, Value("centro"), 2, 3, 1200);
        EXPECT_TRUE(rep.SetTxtColor(255, 2).isNumber());
        EXPECT_TRUE(rep.SetTxtColor(255, 3).isNil());
        EXPECT_TRUE(rep.SetTxtColor(std::nullopt, 1).isNil());
        rep.Say(1, Value("rojo"), 2, 1, 1300);
        rep.SayBitmap(3, 2.6, Value("qr.bmp"), 3, 3);
        rep.Box(1, 1, 2, 2);
        rep.Line(2.54, 2.54, 2.54, 5.08, 1, 2);
        EXPECT_DOUBLE_EQ(rep.PhyWidth(), 8.5);
        EXPECT_DOUBLE_EQ(rep.PhyHeight(2), 27.94);
        rep.SetPenColor(255);
        EXPECT_EQ(rep.oPenHorz->width, 8);
        EXPECT_EQ(rep.oPenHorz->colour, 255u);
        rep.Margin(1, 4, 2);
        EXPECT_EQ(rep.nTopMargin, std::trunc(600 / 2.54));
        EXPECT_FALSE(rep.lStable);
        rep.Margin(0.5, 2);
        EXPECT_EQ(rep.nRightMargin, 300);
        rep.Margin(0.5, 3);
        EXPECT_EQ(rep.nLeftMargin, MARGIN);
    });
    for (const auto& e : std::vector<SayExpect>{{"nueve", 1000, r->aCols[0], 0, {}, 0, r->aFont[0]},
                                                {"derecha", 1100, r->aCols[1] + 6 * W, 1, {}, 0},
                                                {"centro", 1200, r->aCols[2] + std::trunc(8 * W / 2), 2, {}, 0},
                                                {"rojo", 1300, r->aCols[0], 0, {}, 255}})
        expectSay(*d, e);
    EXPECT_EQ(saysWith(*d, "centro")[0].font, r->aFont[1]);
    // 3 × 3 inches, 3 inches down and 2.6 across from the paper's edge, kept in proportion.
    auto img = d->of(Dev::SAYIMAGE);
    ASSERT_EQ(img.size(), 1u);
    EXPECT_DOUBLE_EQ(img[0].row, 3 * 600 - 100);
    EXPECT_DOUBLE_EQ(img[0].col, 2.6 * 600 - 100);
    EXPECT_DOUBLE_EQ(img[0].col2, 1800);
    EXPECT_DOUBLE_EQ(img[0].row2, 1800);
    EXPECT_FALSE(img[0].stretch);
    auto box = d->of(Dev::BOX);
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0].row, 500);
    EXPECT_EQ(box[0].col2, 1100);
    EXPECT_EQ(box[0].pen, r->aPen[0]);
    auto line = d->of(Dev::LINE).back();
    EXPECT_DOUBLE_EQ(line.row, 500);
    EXPECT_DOUBLE_EQ(line.col, 500);
    EXPECT_DOUBLE_EQ(line.col2, 1100);
}

TEST_F(Engine, CellViewJoinsTheRulesAndBoxesTheTotals)
{
    auto d = device();
    auto r = build(d, {{4, "LEFT", "A"}, {12, "RIGHT", "B", {"999,999.99"}, true}});
    r->CellView();
    EXPECT_TRUE(r->lJoin && r->lSeparator && r->lBoxOnTotal);
    EXPECT_TRUE(r->aColumns[0]->lGrid && r->aColumns[1]->lGrid);
    run(r, [&](TReport& rep) { push(rep, {Value("a"), Value::number(2.5, 6, 2)}); });
    // Room for the boxed totals; rules half a separator beyond the columns.
    EXPECT_EQ(r->nBottomRow, PAGE_H - MARGIN - 2 * H - H);
    auto lines = d->of(Dev::LINE);
    ASSERT_FALSE(lines.empty());
    bool joined = std::any_of(lines.begin(), lines.end(), [&](const Dev::Call& l) {
        return l.row == l.row2 && l.col == r->aCols[0] - W / 2 && l.col2 == r->aCols[0] + 4 * W + W / 2;
    });
    EXPECT_TRUE(joined);
    // The value in its row, then its total in the boxed totals row.
    auto shown = saysWith(*d, "      2.50");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].row, firstDataRow());
    EXPECT_GT(shown[1].row, firstDataRow() + H);
}

// ---- lines and columns ---------------------------------------------------------------------

TEST_F(Engine, TitleSetsReadInTriples)
{
    struct Case { std::vector<std::string> lines; double height; std::vector<std::pair<std::string, double>> says; };
    auto text = [](const std::string& s) { return Value::action([s](rt::Args&) { return Value(s); }); };
    for (const auto& c :
         {// An empty first line: nothing, height 0, whatever follows.
          Case{{"", "B", "C"}, 0, {}},
          // Six lines: two printed rows, the second at the row laid out for line 2.
          Case{{"i1", "c1", "d1", "i2", "c2", "d2"}, 2 * H,
               {{"i1", MARGIN}, {"c1", MARGIN}, {"d1", MARGIN}, {"i2", MARGIN + H}, {"c2", MARGIN + H}, {"d2", MARGIN + H}}},
          // Blank texts print as empty texts; texts are trimmed.
          Case{{"  izq  ", "   ", "der"}, H, {{"izq", MARGIN}, {"", MARGIN}, {"der", MARGIN}}}}) {
        rt::Array lines;
        for (const auto& l : c.lines) lines.push_back(text(l));
        rt::setPublic("REPO_ATDR", Value::array(lines));
        auto d = device();
        auto r = build(d, {{10, "LEFT", "COL"}});
        run(r, [](TReport&) {});
        EXPECT_EQ(r->oTitle->nHeight, c.height);
        std::vector<std::pair<std::string, double>> says;
        for (const auto& s : d->of(Dev::SAY))
            if (s.text != "COL") says.emplace_back(s.text, s.row);
        EXPECT_EQ(says, c.says);
        EXPECT_EQ(r->nTitleRow, MARGIN + c.height);
    }
}

TEST_F(Engine, ColumnsAlignByTextOrByTheirFirstValue)
{
    auto r = build(device(), {});
    struct Case { const char* pad; Value first; int nPad; };
    for (const auto& c : {Case{"", Value(12), 2}, Case{"", Value("12"), 1}, Case{"CENTERED", Value(""), 3},
                          Case{"center", Value(""), 3}, Case{"RIGHT", Value(""), 2}, Case{"OTRO", Value(1), 1}}) {
        auto col = TRColumn::New({.aData = {c.first}, .aPicture = {"999"}, .cPad = c.pad}, r);
        EXPECT_EQ(col->nPad, c.nPad) << c.pad;
        EXPECT_EQ(col->cTotalPict, "999");
    }
    auto col = TRColumn::New({.aData = {Value(1), Value(2), Value(3)}, .aPicture = {"99.9"}}, r);
    EXPECT_EQ(col->aPicture, (std::vector<std::string>{"99.9", "99.9", "99.9"}));
    EXPECT_EQ(TRColumn::New({}, r)->aTitle.size(), 1u);
}

TEST_F(Engine, TheStretchColumnTakesTheSpareWidthOrGivesBackTheMissingOne)
{
    struct Case { double size2; double width2; double rptWidth; };
    const double printable = PAGE_W - 2 * MARGIN;   // 4660
    for (auto c : {// 4 + 10 characters: the second column grows to fill the printable width.
                   Case{10, 10 * W + printable - 15 * W, PAGE_W},
                   // 4 + 110: 112.5 pixels too wide, taken from the second column; the block keeps its width.
                   Case{110, 110 * W - (115 * W - printable), 115 * W}}) {
        auto d = device();
        auto r = build(d, {{4, "LEFT", "A"}, {c.size2, "LEFT", "B"}});
        r->nStretchCol = 2;
        run(r, [](TReport&) {});
        EXPECT_DOUBLE_EQ(r->aColumns[1]->nWidth, c.width2) << c.size2;
        EXPECT_DOUBLE_EQ(r->nRptWidth, c.rptWidth) << c.size2;
        EXPECT_EQ(r->nMargin, MARGIN) << c.size2;
        EXPECT_EQ(r->aCols[1], MARGIN + 4 * W + W) << c.size2;
    }
}

TEST_F(Engine, ColumnsAndLinesChangedAfterTheLayoutAreLaidOutAgain)
{
    auto d = device();
    auto r = build(d, {{4, "LEFT", "A"}, {6, "LEFT", "B"}});
    auto c = TRColumn::New({.aTitle = {Value("C")}, .nSize = 2}, r);
    EXPECT_EQ(r->InsColumn(c, 1), c);
    EXPECT_EQ(r->aColumns.front(), c);
    r->DelColumn(3);
    ASSERT_EQ(r->aColumns.size(), 2u);
    EXPECT_EQ(r->aColumns[1]->aTitle[0].text(), "A");
    r->DelColumn(9);   // no such column
    EXPECT_EQ(r->aColumns.size(), 2u);
    run(r, [&](TReport& rep) {
        EXPECT_EQ(rep.nTitleRow, MARGIN + H);
        // A fourth title line: the set is laid out again, 4 text heights ÷ 3.
        rep.oTitle->Add(Value("otra"));
        EXPECT_DOUBLE_EQ(rep.oTitle->nHeight, 4 * H / 3);
        EXPECT_DOUBLE_EQ(rep.nTitleRow, MARGIN + 4 * H / 3);
        rep.oTitle->Ins(1, Value("primera"));
        EXPECT_EQ(rep.oTitle->aLine.size(), 5u);
        EXPECT_EQ(rep.oTitle->aLine[0].text(), "primera");
        EXPECT_EQ(rep.oTitle->aFont.size(), 5u);
        rep.oTitle->Del(1, 2);
        EXPECT_EQ(rep.oTitle->aLine.size(), 3u);
        EXPECT_EQ(rep.oTitle->aPad, (std::vector<int>{3, 3, 1}));   // the title's code, then Add's default
        EXPECT_DOUBLE_EQ(rep.nTitleRow, MARGIN + H);
    });
}

TEST_F(Engine, ActionsOfAKindAreNotReenteredFromInsideThemselves)
{
    auto d = device();
    auto r = build(d, {{4, "LEFT", "A"}});
    int startLines = 0, changes = 0;
    r->bStartLine = Value::action([&](rt::Args& a) {
        ++startLines;
        a[0].as<TReport>()->StartLine();   // asks for the start-line action again
        return Value();
    });
    r->bChange = Value::action([&](rt::Args& a) {
        ++changes;
        a[0].as<TReport>()->Skip(1);
        return Value();
    });
    r->bSkip = Value::action([](rt::Args& a) { return Value(a[0].number() * 2); });
    run(r, [&](TReport& rep) {
        for (int k = 0; k < 3; ++k) push(rep, {Value("x")});
        EXPECT_EQ(rep.Skip(3).number(), 6);
    });
    EXPECT_EQ(startLines, 3);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(r->nCounter, 2);
}

TEST_F(Engine, UnderlinesLineCountsAndPictureColumns)
{
    auto d = device();
    auto r = build(d, {{4, "RIGHT", "A"}, {10, "LEFT", "MEMO"}, {6, "LEFT", "IMG"}});
    auto& a = *r->aColumns[0];
    auto& memo = *r->aColumns[1];
    auto& img = *r->aColumns[2];
    memo.lMemo = true;
    img.lImage = true;
    img.nSize = 0;
    img.aData = {Value("logo.bmp")};
    run(r, [&](TReport& rep) {
        a.aData[0] = Value("12");
        struct Case { bool text, twice, grid; std::vector<double> ys; double left, right; };
        const double x = a.nCalCol, y = 3000;
        for (const auto& c : {Case{false, false, false, {y}, x, x + 4 * W},
                              Case{false, false, true, {y}, x - std::trunc(W / 2), x + 4 * W + std::trunc(W / 2)},
                              Case{true, false, false, {y}, x + 4 * W - 2 * W, x + 4 * W},   // under "12", right-aligned
                              Case{false, true, false, {y - 8, y + 8}, x, x + 4 * W}}) {
            a.lGrid = c.grid;
            auto before = d->of(Dev::LINE).size();
            a.Underline(c.text, c.twice, 1, y);
            auto lines = d->of(Dev::LINE);
            ASSERT_EQ(lines.size() - before, c.ys.size());
            for (std::size_t i = 0; i < c.ys.size(); ++i) {
                EXPECT_EQ(lines[before + i].row, c.ys[i]);
                EXPECT_EQ(lines[before + i].col, c.left);
                EXPECT_EQ(lines[before + i].col2, c.right);
                EXPECT_EQ(lines[before + i].pen, rep.aPen[0]);
            }
        }
        memo.aData[0] = Value("  uno dos tres cuatro cinco  ");
        EXPECT_EQ(memo.LineCount(), 4);   // "uno dos", "tres", "cuatro", "cinco" in 10 characters
        EXPECT_EQ(a.LineCount(), 1);
    });
    // A picture column: 10 characters, its picture action taken from the first data line, 4 lines.
    EXPECT_EQ(img.nSize, 10);
    EXPECT_EQ(img.nWidth, 10 * W);
    EXPECT_EQ(img.bImage.text(), "logo.bmp");
    EXPECT_EQ(img.aData[0].text(), "");
    EXPECT_EQ(img.nImgLines, 4);
    EXPECT_EQ(img.nImgHtx, 4 * H);
    EXPECT_EQ(a.nImgLines, 0);
}

TEST_F(Engine, EveryPageHasItsHeaderTitleAndFooterAtTheirRows)
{
    auto d = device();
    auto r = build(d, {{6, "LEFT", "NUM"}},
                   {.aHead = {Value("EMPRESA"), Value("ENCABEZADO"), Value("HOJA")},
                    .aFoot = {Value("pie izquierdo"), Value(""), Value("pie derecho")}});
    run(r, [&](TReport& rep) {
        for (int k = 1; k <= 100; ++k) push(rep, {Value(std::to_string(k))});
    });
    // Header at the top margin, the title under it, the footer ending at the bottom margin.
    const double footer = PAGE_H - MARGIN - H;
    EXPECT_EQ(r->nTitleRow, MARGIN + H + H);
    EXPECT_EQ(r->nBottomRow, footer);
    ASSERT_EQ(d->pages, 2);
    for (int p = 1; p <= 2; ++p) {
        struct Expect { const char* text; double row; };
        for (auto e : {Expect{"EMPRESA", MARGIN}, Expect{"ENCABEZADO", MARGIN}, Expect{"HOJA", MARGIN},
                       Expect{"31/12/2026", MARGIN + H}, Expect{"NUM", MARGIN + H + H + BAND1},
                       Expect{"pie izquierdo", footer}, Expect{"pie derecho", footer}}) {
            auto s = saysWith(*d, e.text, p);
            ASSERT_EQ(s.size(), 1u) << e.text << " " << p;
            EXPECT_EQ(s[0].row, e.row) << e.text;
        }
        // The footer is written last, before the page ends.
        auto page = std::vector<Dev::Call>();
        for (const auto& c : d->calls)
            if (c.page == p && c.kind != Dev::ENDPAGE) page.push_back(c);
        EXPECT_EQ(page.back().text, "pie derecho");
    }
}
