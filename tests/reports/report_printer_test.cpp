// The report engine on the printer device: a listing printed direct through
// a real spooler, checked in the job's own text; groups on the printer; and
// the same listing recorded page by page for the preview, each page file
// played back against its direct page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "cups_spooler.h"
#include "page_images.h"
#include "platform/guikit/devicecontext.h"
#include "platform/guikit/pagefile.h"
#include "platform/guikit/testing.h"
#include "platform/os/os.h"
#include "platform/os/printers.h"
#include "platform/runtime/files.h"
#include "platform/runtime/routines.h"
#include "printer_fixture.h"
#include "report_fixture.h"
#include "reports/printer.h"
#include "reports/rgroup.h"

namespace fs = std::filesystem;
using printertest::PrintingRoom;
using rt::Value;

namespace {

const char* PICTURE = "999,999.99";

// The engine's layout of the listing on a device, from its formulas and the
// device's metrics: the driver's data font of 10 points made for the device
// (its height is every line's: INT(10 × pixels per inch ÷ 72)), margins of
// INT(0.2 × pixels per inch), single rules of INT(10 × the 1-point pen)
// above and below the column titles under one title triple, and room for
// the totals row (a line and a data line) above the bottom margin. A row
// is printed where it starts when it ends above the bottom.
struct Layout {
    double line = 0, pen = 0, first = 0, bottom = 0;
    int rowsPerPage = 0;
};

Layout layoutOf(const gui::ReportDevice& dev)
{
    Layout l;
    l.line = std::trunc(10 * dev.nLogPixelY() / 72);
    l.pen = dev.nLogPixelX() / 72;
    const double margin = std::trunc(0.2 * dev.nLogPixelY()), rule = std::trunc(10 * l.pen);
    l.first = margin + l.line + rule + l.line + rule;
    l.bottom = dev.nVertRes() - margin - 2 * l.line;
    for (double y = l.first; y + l.line < l.bottom; y += l.line) ++l.rowsPerPage;
    return l;
}

// Row k of the listing: a key, a company name with accents, and an amount
// (cents, some negative) in two columns shown through the picture: the
// first totals every amount, the second only those above zero.
long long amount(int k) { return (k * 7919LL) % 250000 - 60000; }
std::string company(int k) { return "Compañía Ñandú de Mérida " + std::to_string(k); }   // UTF-8, as read back
std::string printedRow(int k)
{
    return std::to_string(k) + " " + company(k) + " " + centsText(amount(k)) + " " + centsText(amount(k));
}

// Each page of a PDF as pdftotext -layout reads it: its lines that hold
// text, every run of blanks made one.
std::vector<std::vector<std::string>> pageLines(const std::string& pdf)
{
    std::vector<std::vector<std::string>> pages;
    std::istringstream text(printertest::pdfText(pdf));
    for (std::string page; std::getline(text, page, '\f');) {
        std::vector<std::string> lines;
        std::istringstream in(page);
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string out;
            for (std::string w; words >> w;) out += (out.empty() ? "" : " ") + w;
            if (!out.empty()) lines.push_back(out);
        }
        pages.push_back(lines);
    }
    // The text ends with the last page's form feed.
    if (!pages.empty() && pages.back().empty()) pages.pop_back();
    return pages;
}

const char* COLUMN_TITLES = "CLAVE NOMBRE IMPORTE ABONOS";

// The running totals of the two amount columns.
struct Totals {
    long long all = 0, credits = 0;
    void add(int k)
    {
        all += amount(k);
        if (amount(k) > 0) credits += amount(k);
    }
    std::string line(const std::string& caption) const
    {
        return caption + " " + centsText(all) + " " + centsText(credits);
    }
};

// One page: above the column titles the title triple (the date, the big
// title once and without its mark, the page number); under them exactly
// the lines expected.
void expectPage(const std::vector<std::string>& lines, int page, const std::vector<std::string>& body)
{
    const auto titles = std::find(lines.begin(), lines.end(), COLUMN_TITLES);
    ASSERT_NE(titles, lines.end()) << "page " << page;
    std::string head;
    for (auto it = lines.begin(); it != titles; ++it) head += *it + "\n";
    EXPECT_NE(head.find("31/12/2026"), std::string::npos) << head;
    EXPECT_NE(head.find("Pagina " + std::to_string(page) + "\n"), std::string::npos) << head;
    const std::size_t big = head.find("LISTA DE EMPRESAS");
    EXPECT_NE(big, std::string::npos) << head;
    EXPECT_EQ(head.find("LISTA DE EMPRESAS", big + 1), std::string::npos) << head;
    EXPECT_EQ(head.find("@AB"), std::string::npos) << head;
    EXPECT_EQ(std::vector<std::string>(titles + 1, lines.end()), body) << "page " << page;
}

// The listing's pages under their column titles: rowsPerPage rows a page,
// each page closed by the running totals, the last by the grand total.
std::vector<std::vector<std::string>> listingPages(int rows, int rowsPerPage)
{
    std::vector<std::vector<std::string>> pages;
    Totals totals;
    for (int first = 1; first <= rows; first += rowsPerPage) {
        std::vector<std::string> body;
        const int last = std::min(rows, first + rowsPerPage - 1);
        for (int k = first; k <= last; ++k) {
            body.push_back(printedRow(k));
            totals.add(k);
        }
        body.push_back(totals.line(last == rows ? "TOTAL GENERAL" : "Suma de la página"));
        pages.push_back(body);
    }
    return pages;
}

// A routine registered for one case and taken away after it.
struct Routine {
    Routine(const std::string& n, rt::Action a) : name(n) { rt::registerRoutine(name, std::move(a)); }
    ~Routine() { rt::registerRoutine(name, rt::Action()); }
    std::string name;
};

}  // namespace

class EngineOnPrinter : public ReportFixture {
protected:
    // The driver's report of the listing on a printer device the engine
    // makes: direct, or recording its pages for the preview.
    static ReportP listing(bool recorded, const std::string& name)
    {
        auto r = build(nullptr,
                       {{6, "RIGHT", "CLAVE"},
                        {30, "LEFT", "NOMBRE"},
                        {12, "RIGHT", "IMPORTE", {PICTURE}, true},
                        {12, "RIGHT", "ABONOS", {PICTURE}, true,
                         Value::action([](rt::Args& a) { return Value(a.at(0).number() > 0); })}},
                       {.aFont = fonts(), .lPrinter = !recorded, .lScreen = recorded, .cName = name});
        r->cPageTotal = rt::W("Suma de la página");
        r->cGrandTotal = "TOTAL GENERAL";
        return r;
    }

    static void pushRow(TReport& rep, int k)
    {
        const Value v = Value::number(double(amount(k)) / 100, 6, 2);
        push(rep, {Value(std::to_string(k)), Value(rt::W(company(k).c_str())), v, v});
    }

    static void pushRows(const ReportP& r, int rows)
    {
        run(r, [rows](TReport& rep) {
            for (int k = 1; k <= rows; ++k) pushRow(rep, k);
        });
    }
};

TEST_F(EngineOnPrinter, ADirectListingOnTheSpoolerIsOneJobWithItsTitlesRowsBreaksAndTotals)
{
    PrintingRoom room(300, false);
    ostest::CupsSpooler spooler({"Laser"}, "Laser");
    ASSERT_TRUE(spooler.running()) << spooler.log();
    // The second page just full; one row more, on a third page of its own.
    for (int extra : {0, 1}) {
        auto r = listing(false, "Listado de empresas");
        ASSERT_TRUE(r->lCreated);
        ASSERT_FALSE(r->lScreen);
        const Layout l = layoutOf(*r->oDevice);
        ASSERT_GT(l.rowsPerPage, 10);
        const int rows = 2 * l.rowsPerPage + extra;
        pushRows(r, rows);
        EXPECT_EQ(r->nBottomRow, l.bottom);
        const auto jobs = spooler.waitForJobs(std::size_t(extra + 1));
        ASSERT_EQ(jobs.size(), std::size_t(extra + 1)) << spooler.log();
        const auto want = listingPages(rows, l.rowsPerPage);
        ASSERT_EQ(want.size(), std::size_t(2 + extra));
        EXPECT_EQ(printertest::pdfInfo(jobs.back(), "Title"), "Listado de empresas");
        EXPECT_EQ(printertest::pdfInfo(jobs.back(), "Pages"), std::to_string(want.size()));
        const auto pages = pageLines(jobs.back());
        ASSERT_EQ(pages.size(), want.size());
        for (std::size_t p = 0; p < pages.size(); ++p) expectPage(pages[p], int(p + 1), want[p]);
    }
    EXPECT_EQ(spooler.waitForJobs(3, 1000).size(), 2u);   // one job a report
    EXPECT_TRUE(room.shown.empty());
}

TEST_F(EngineOnPrinter, GroupsOnThePrinterHaveHeaderRowsFooterAndRuleAndAnEjectingGroupStartsAPage)
{
    PrintingRoom room(300);
    auto r = listing(false, "Ventas por zona");
    const Layout l = layoutOf(*r->oDevice);
    struct Zone { std::string name; int rows; };
    // A zone that fits, one whose header and rows need more than a page, a last one.
    const std::vector<Zone> zones = {{"NORTE", 3}, {"CENTRO", l.rowsPerPage}, {"SUR", 2}};
    std::size_t current = 0;
    int remaining = 0;
    for (const auto& z : zones) remaining += z.rows;
    auto text = [&](const std::string& prefix) {
        return Value::action([&, prefix](rt::Args&) { return Value(prefix + zones[current].name); });
    };
    r->AddGroup(TRGroup::New({.bHeader = text("Zona "), .bFooter = text("Fin de zona "), .lEject = true}, r));
    TReport::Actions a;
    a.bWhile = Value::action([&](rt::Args&) { return Value(remaining > 0); });   // records remain
    a.bInit = Value::action([&](rt::Args& args) {
        auto& rep = *args[0].as<TReport>();
        int k = 0;
        for (current = 0; current < zones.size(); ++current) {
            rep.StartGroup(1);
            for (int i = 0; i < zones[current].rows; ++i) {
                --remaining;
                pushRow(rep, ++k);
            }
            rep.EndGroup(1);
        }
        current = 0;
        return Value();
    });
    r->Activate(a);

    Totals totals;
    int k = 0;
    auto rowsTo = [&](std::vector<std::string>& body, int last) {
        while (k < last) {
            body.push_back(printedRow(++k));
            totals.add(k);
        }
    };
    auto total = [&](std::vector<std::string>& body, const char* caption) { body.push_back(totals.line(caption)); };
    const int c = l.rowsPerPage;
    std::vector<std::vector<std::string>> want(4);
    want[0] = {"Zona NORTE"};
    rowsTo(want[0], 3);
    want[0].push_back("Fin de zona NORTE");
    total(want[0], "Suma de la página");
    want[1] = {"Zona CENTRO"};
    rowsTo(want[1], 3 + c - 1);   // the header takes a row of the page
    total(want[1], "Suma de la página");
    rowsTo(want[2], 3 + c);
    want[2].push_back("Fin de zona CENTRO");
    total(want[2], "Suma de la página");
    want[3] = {"Zona SUR"};
    rowsTo(want[3], 3 + c + 2);
    want[3].push_back("Fin de zona SUR");
    total(want[3], "TOTAL GENERAL");   // the last group does not eject: no empty page after it

    const auto jobs = os::fakeJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(printertest::pdfInfo(jobs[0].file, "Title"), "Ventas por zona");
    EXPECT_EQ(printertest::pdfInfo(jobs[0].file, "Pages"), "4");
    const auto pages = pageLines(jobs[0].file);
    ASSERT_EQ(pages.size(), 4u);
    for (std::size_t p = 0; p < 4; ++p) expectPage(pages[p], int(p + 1), want[p]);

    // The group's single rule under its footer, across each column and not
    // between them, its ends rounded as a wide pen's are (half the pen
    // beyond them): the footer follows the lines of the page's group part,
    // a separator and its advance of 4 pen widths; the rule lies half its
    // band, INT(INT(10 × pen) ÷ 2), below the footer's line.
    const auto images = printertest::pdfPages(jobs[0].file, 300, room.jobs.string());
    ASSERT_EQ(images.size(), 4u);
    const int off = room.printer.offsetY;
    struct Rule { int page; int linesAbove; };
    for (auto rule : {Rule{1, 4}, Rule{3, 1}, Rule{4, 3}}) {
        const QImage img = pagetest::load(images[std::size_t(rule.page - 1)]);
        const double footer = l.first + rule.linesAbove * l.line + 4 * l.pen;
        const int y = int(off + footer + l.line + std::trunc(std::trunc(10 * l.pen) / 2));
        for (std::size_t i = 0; i < r->aColumns.size(); ++i) {
            const double x = off + r->aCols[i], w = r->aColumns[i]->nWidth, gap = r->nSeparator / 2;
            const auto ink = pagetest::inkBox(img, 128, int(x - gap), y - 4, int(x + w + gap), y + 5);
            const std::string where = "page " + std::to_string(rule.page) + " column " + std::to_string(i + 1);
            EXPECT_NEAR(ink.left, x - l.pen / 2, 1.5) << where << " " << ink;
            EXPECT_NEAR(ink.right, x + w - 1 + l.pen / 2, 1.5) << where << " " << ink;
            EXPECT_GE(ink.top, y - 3) << where << " " << ink;
            EXPECT_LE(ink.bottom, y + 3) << where << " " << ink;
        }
    }
}

TEST_F(EngineOnPrinter, ARecordedListingPlaysLikeItsDirectPagesAndEndErasesExactlyItsPageFiles)
{
    PrintingRoom room(300);
    fs::create_directories(room.tempewf());
    rt::writeWholeFile((room.tempewf() / "tmp100000001.emf").string(), "planted");
    auto direct = listing(false, "Listado de empresas");
    const Layout l = layoutOf(*direct->oDevice);
    const int rows = l.rowsPerPage + 5;
    pushRows(direct, rows);
    ASSERT_EQ(os::fakeJobs().size(), 1u);
    const auto directPages = printertest::pdfPages(os::fakeJobs()[0].file, 300, room.jobs.string());
    ASSERT_EQ(directPages.size(), 2u);

    // The preview's stand-in: every page file played on a page image of the
    // printer's size, then the device ended, as closing the preview does.
    std::vector<QImage> played;
    std::vector<std::string> filesShown;
    Routine preview("RPREVIEW", [&](rt::Args& a) {
        auto dev = a.at(0).as<TPrinter>();
        EXPECT_EQ(a.at(1).as<TReport>(), rt::var("REPO_OREP").as<TReport>());
        filesShown = room.pageFiles();
        for (const auto& file : dev->aMeta) {
            const auto page = gui::readPageFile(os::resolve(file));
            EXPECT_TRUE(page) << file;
            if (!page) continue;
            EXPECT_EQ(page->header.document, "Listado de empresas");
            const std::string png = (room.root / "played.png").string();
            EXPECT_TRUE(gui::playPageToPng(*page, room.printer.paperWidth, room.printer.paperHeight,
                                           room.printer.dpi, png));
            played.push_back(pagetest::load(png));
        }
        dev->End();
        return Value();
    });
    auto recorded = listing(true, "Listado de empresas");
    ASSERT_TRUE(recorded->lScreen);
    pushRows(recorded, rows);
    EXPECT_EQ(os::fakeJobs().size(), 1u);   // recording prints nothing
    EXPECT_EQ(filesShown.size(), 3u);       // the two pages and the planted file
    EXPECT_EQ(room.pageFiles(), std::vector<std::string>{"tmp100000001.emf"});
    EXPECT_FALSE(recorded->oDevice->hasDC());
    ASSERT_EQ(played.size(), 2u);

    const int off = room.printer.offsetY;
    for (std::size_t p = 0; p < 2; ++p) {
        const QImage want = pagetest::load(directPages[p]), &got = played[p];
        ASSERT_EQ(want.size(), got.size());
        // The title block, then every line of the page: their ink in the same boxes.
        std::vector<std::pair<int, int>> bands = {{0, want.height()}, {0, int(off + l.first)}};
        for (double y = off + l.first; y < want.height(); y += l.line)
            bands.emplace_back(int(y), int(std::min<double>(y + l.line, want.height())));
        for (auto [y0, y1] : bands) {
            const auto a = pagetest::inkBox(want, 128, 0, y0, want.width(), y1),
                       b = pagetest::inkBox(got, 128, 0, y0, want.width(), y1);
            EXPECT_EQ(a.left < 0, b.left < 0) << "page " << p + 1 << " rows " << y0 << ": " << a << " " << b;
            EXPECT_NEAR(a.left, b.left, 2) << "page " << p + 1 << " rows " << y0 << ": " << a << " " << b;
            EXPECT_NEAR(a.right, b.right, 2) << "page " << p + 1 << " rows " << y0 << ": " << a << " " << b;
            EXPECT_NEAR(a.top, b.top, 2) << "page " << p + 1 << " rows " << y0 << ": " << a << " " << b;
            EXPECT_NEAR(a.bottom, b.bottom, 2) << "page " << p + 1 << " rows " << y0 << ": " << a << " " << b;
        }
        // Allowing a pixel for the rasterisers' placing of glyph edges, the
        // replayed text differs from the printed only in its antialiasing.
        EXPECT_LE(pagetest::maxGreyDiff(want, got, 1), 64) << "page " << p + 1;
    }
}

TEST_F(EngineOnPrinter, EveryRecordedPagePlaysToThePixelsOfThePageWithEveryClipRecorded)
{
    PrintingRoom room(600);
    QImageReader::setAllocationLimit(1024);   // megabytes: a 600-dpi page is larger than Qt's default
    // Cells whose texts fit (keys, names with accents), amounts and their
    // totals on the right, and column titles wider than their columns on
    // either side; in a monospaced face and in proportional ones that kern,
    // each set with its big title in a font of another size.
    struct Fonts { const char* what; std::vector<gui::FontP> fonts; };
    const std::vector<Fonts> sets = {
        {"mono 10 and 11", fonts()},
        {"sans 14 and serif 20", {gui::TFont::New("Arial", 0, -14), gui::TFont::New("Times New Roman", 0, -20)}},
        {"serif 8 and sans 16", {gui::TFont::New("Times New Roman", 0, -8), gui::TFont::New("Arial Black", 0, -16)}},
    };
    const std::vector<Col> cols = {{6, "RIGHT", "CLAVE"},
                                   {3, "LEFT", "DESCRIPCI\xD3N"},
                                   {24, "LEFT", "NOMBRE"},
                                   {12, "RIGHT", "IMPORTE", {PICTURE}, true},
                                   {4, "RIGHT", "CANTIDAD"}};
    const int rows = 100;   // two pages or more in each set
    for (const auto& set : sets) {
        std::vector<gui::PageFile> pages[2];
        std::uintmax_t bytes[2] = {0, 0};
        bool overflow = false;
        for (bool every : {false, true}) {
            gui::setClipEveryText(every);
            Routine preview("RPREVIEW", [&](rt::Args& a) {
                auto dev = a.at(0).as<TPrinter>();
                for (const auto& file : dev->aMeta) {
                    bytes[every] += fs::file_size(os::resolve(file));
                    auto page = gui::readPageFile(os::resolve(file));
                    EXPECT_TRUE(page) << file;
                    if (page) pages[every].push_back(std::move(*page));
                }
                dev->End();
                return Value();
            });
            auto r = build(nullptr, cols, {.aFont = set.fonts, .lPrinter = false, .lScreen = true, .cName = "Recortes"});
            run(r, [&](TReport& rep) {
                overflow = true;
                for (std::size_t i : {1u, 4u})
                    overflow = overflow && rep.oDevice->GetTextWidth(cols[i].title, rep.font(1)) > rep.aColumns[i]->nWidth;
                for (int k = 1; k <= rows; ++k) {
                    const Value v = Value::number(double(amount(k)) / 100, 6, 2);
                    push(rep, {Value(std::to_string(k)), Value("X"), Value(rt::W(company(k).c_str())), v,
                               Value(std::to_string(k % 10))});
                }
            });
        }
        gui::setClipEveryText(false);
        ASSERT_GE(pages[0].size(), 2u) << set.what;
        ASSERT_EQ(pages[1].size(), pages[0].size()) << set.what;
        const std::string png = (room.root / "played.png").string();
        auto play = [&](const gui::PageFile& page) {
            EXPECT_TRUE(gui::playPageToPng(page, room.printer.paperWidth, room.printer.paperHeight, room.printer.dpi, png));
            return QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
        };
        for (std::size_t p = 0; p < pages[0].size(); ++p) {
            // Qt draws a glyph the first time a shade differently from the
            // times after (its glyph cache): a page is played once before
            // the plays compared.
            play(pages[1][p]);
            const QImage got = play(pages[0][p]), want = play(pages[1][p]);
            ASSERT_EQ(got.size(), want.size()) << set.what;
            long long differ = 0;
            for (int y = 0; y < got.height(); ++y) {
                const auto *a = reinterpret_cast<const QRgb*>(got.constScanLine(y)),
                           *b = reinterpret_cast<const QRgb*>(want.constScanLine(y));
                for (int x = 0; x < got.width(); ++x) differ += a[x] != b[x];
            }
            EXPECT_EQ(differ, 0) << set.what << " page " << p + 1;
        }
        // The cells that fit recorded no clip; the two titles are wider than
        // their columns, so that theirs were recorded (and cut them alike).
        EXPECT_LT(bytes[0], bytes[1]) << set.what;
        EXPECT_TRUE(overflow) << set.what;
    }
}
