// The preview's outputs over a recording device: printing its pages through a
// real spooler (a private cupsd whose queues are cups-pdf printers), the
// print-range dialog, the printer choice, the PDF and its roads with and
// without the word processor, the word-processor exports and the mail.
#include "reports/prevout.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <QPainter>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "cups_spooler.h"
#include "mail_program.h"
#include "office_suite.h"
#include "page_images.h"
#include "platform/guikit/automation.h"
#include "platform/guikit/pagefile.h"
#include "platform/guikit/pdfexport.h"
#include "platform/guikit/show_hook.h"
#include "platform/guikit/testing.h"
#include "platform/guikit/timer.h"
#include "platform/os/os.h"
#include "platform/os/printers.h"
#include "platform/runtime/error.h"
#include "platform/runtime/files.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "peer.h"
#include "screen_lines.h"
#include "printer_fixture.h"
#include "recorded_preview.h"

namespace fs = std::filesystem;
using printertest::PrintingRoom;
using rt::Value;

namespace {

// The pages of a PDF as pdftotext reads them.
std::vector<std::string> pdfPageTexts(const std::string& pdf)
{
    std::vector<std::string> pages;
    std::istringstream text(printertest::pdfText(pdf));
    for (std::string page; std::getline(text, page, '\f');) pages.push_back(page);
    return pages;
}

// Which "Pagina n" each page shows.
std::vector<int> pageNumbers(const std::string& pdf)
{
    std::vector<int> numbers;
    const std::regex number("Pagina ([0-9]+)");
    for (const std::string& page : pdfPageTexts(pdf)) {
        std::smatch m;
        if (std::regex_search(page, m, number)) numbers.push_back(std::stoi(m[1]));
    }
    return numbers;
}

using guitest::controlsOf;

// The lines of one of the program's own boxes (its says).
std::vector<std::string> boxLines(const gui::DialogP& dlg)
{
    std::vector<std::string> lines;
    for (const auto& s : controlsOf<gui::TSay>(dlg)) lines.push_back(s->text());
    return lines;
}

void typeInto(gui::Shown& s, const gui::GetP& get, const std::string& text)
{
    get->SetFocus();
    gui::idle();
    for (char c : text) s.key(c);
}

// What the spooler says of its finished jobs, "queue-id" for each, once it
// has finished count of them (a job's file is there a moment before).
std::vector<std::string> completedJobs(std::size_t count)
{
    std::vector<std::string> ids;
    for (int i = 0; i < 100 && ids.size() < count; ++i) {
        if (i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ids.clear();
        std::istringstream in(ostest::runProgram({"lpstat", "-W", "completed", "-o"}));
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) ids.push_back(line.substr(0, line.find(' ')));
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A private spooler with two PDF printers, "PdfA" the default.
struct PdfSpooler {
    PrintingRoom room{300, false};
    ostest::CupsSpooler spooler{{"PdfA", "PdfB"}, "PdfA", ostest::CupsSpooler::Kind::Pdf};
};

// Answers the print-range dialog with act, records the boxes.
struct RangeDialog {
    std::vector<std::string> shown;
    int beepsBefore = gui::beeps();
    explicit RangeDialog(std::function<void(gui::Shown&, const gui::DialogP&)> act)
    {
        gui::setShowHook([this, act](gui::Shown& s) {
            shown.push_back(s.title);
            if (s.kind == gui::Shown::Dialog && s.title == "Seleccione") act(s, s.dialog);
            else if (s.kind == gui::Shown::MessageBox) s.press("Aceptar");
        });
    }
    ~RangeDialog() { gui::setShowHook(nullptr); }
    int beeps() const { return gui::beeps() - beepsBefore; }
};

gui::RadMenuP radio(const gui::DialogP& d) { return controlsOf<gui::TRadMenu>(d).at(0); }
gui::GetP field(const gui::DialogP& d, int n) { return controlsOf<gui::TGet>(d).at(std::size_t(n)); }

}  // namespace

// ---- printing ----------------------------------------------------------------------------------

TEST(PreviewPrint, TheRangeDialogIsLaidOutAsTheScreenSaysAndStartsOnAllPages)
{
    PrintingRoom room(300);
    auto preview = recorded(5);
    bool seen = false;
    RangeDialog dialog([&](gui::Shown& s, const gui::DialogP& d) {
        seen = true;
        EXPECT_EQ(s.width, 380);
        EXPECT_EQ(s.height, 190);
        const auto group = controlsOf<gui::TGroup>(d);
        ASSERT_EQ(group.size(), 1u);
        EXPECT_EQ(group[0]->label(), rt::W("Rango de impresión"));
        EXPECT_EQ(group[0]->fore(), 8388608u);
        EXPECT_EQ(radio(d)->items(), (std::vector<std::string>{"Todas", "Pagina actual", rt::W("Páginas")}));
        EXPECT_EQ(radio(d)->nOption(), 1);
        std::vector<std::string> labels;
        for (const auto& say : controlsOf<gui::TSay>(d)) labels.push_back(say->text());
        EXPECT_EQ(labels, (std::vector<std::string>{"Desde", "Hasta"}));
        for (int f : {0, 1}) EXPECT_FALSE(field(d, f)->enabled());
        EXPECT_EQ(rt::alltrim(field(d, 0)->text()), "1");
        EXPECT_EQ(rt::alltrim(field(d, 1)->text()), "5");
        const auto buttons = controlsOf<gui::TRBtn>(d);
        ASSERT_EQ(buttons.size(), 2u);
        EXPECT_EQ(buttons[0]->caption(), "&Imprimir");
        EXPECT_EQ(buttons[1]->caption(), "&Cancelar");
        EXPECT_EQ(buttons[0]->radius(), 10);
        EXPECT_EQ(d->font()->face, "Lucida Console");
        EXPECT_TRUE(d->font()->bold);
        // Choosing "Páginas" opens the page fields, another choice closes them.
        for (auto [choice, open] : {std::pair{3, true}, std::pair{2, false}, std::pair{3, true}, std::pair{1, false}}) {
            radio(d)->Select(choice);
            for (int f : {0, 1}) EXPECT_EQ(field(d, f)->enabled(), open) << choice;
        }
        s.press("&Cancelar");
    });
    PrintPage(*preview);
    EXPECT_TRUE(seen);
    const auto font = rt::var("BTN_OFONT").as<gui::TFont>();
    ASSERT_TRUE(font);
    EXPECT_EQ(font->face, "Arial Black");
    EXPECT_TRUE(font->bold);
    EXPECT_TRUE(os::fakeJobs().empty());   // cancelled: nothing printed
    preview->dev->End();
}

// Every control of the range dialog, in the order it was made.
TEST(PreviewPrint, EveryControlOfTheRangeDialogStandsWhereTheScreenPutsIt)
{
    PrintingRoom room(300);
    auto preview = recorded(5);
    const std::vector<std::string> want = {
        "Seleccione 380x190 [Lucida Console -12 bold]",
        "TGROUP 16,16 230x164 [Lucida Console -12 bold] \"Rango de impresi\xF3" "n\" 8388608",
        "TRADMENU 36,36 190x80 [Lucida Console -12 bold] Todas,Pagina actual,P\xE1" "ginas #1",
        "TSAY 62,122 50x20 [Lucida Console -13] \"Desde\" 0/16777215",
        "TGET 108,120 80x20 disabled [Lucida Console -12 bold] \"1\"",
        "TSAY 62,152 50x20 [Lucida Console -13] \"Hasta\" 0/16777215",
        "TGET 108,150 80x20 disabled [Lucida Console -12 bold] \"5\"",
        "TRBTN 264,20 84x30 [Arial Black 13 bold] \"&Imprimir\" radius 10",
        "TRBTN 264,56 84x30 [Arial Black 13 bold] \"&Cancelar\" radius 10",
    };
    bool seen = false;
    RangeDialog dialog([&](gui::Shown& s, const gui::DialogP& d) {
        seen = true;
        const std::vector<std::string> got = screentest::screenLines(d);
        EXPECT_EQ(got, want) << screentest::asSource(got);
        s.press("&Cancelar");
    });
    PrintPage(*preview);
    EXPECT_TRUE(seen);
    preview->dev->End();
}

TEST(PreviewPrint, PagesOutOfTheRangeBeepAndKeepTheCursorInTheirField)
{
    PrintingRoom room(300);
    auto preview = recorded(5);
    // Typed into a field (0 "Desde", 1 "Hasta") after the other holds its
    // value; leaving it with Tab is refused with a beep when out of range.
    struct Case { int other; const char* otherValue; int typed; const char* value; bool refused; };
    const Case cases[] = {{0, "4", 1, "2", true}, {1, "5", 0, "0", true}, {0, "1", 1, "6", true},
                          {0, "2", 1, "3", false}, {1, "5", 0, "5", false}};
    for (const Case& c : cases) {
        bool stayed = false;
        int beeps = -1;
        RangeDialog dialog([&](gui::Shown& s, const gui::DialogP& d) {
            radio(d)->Select(3);
            typeInto(s, field(d, c.other), c.otherValue);
            s.key(gui::K_TAB);
            gui::idle();
            const int before = gui::beeps();
            typeInto(s, field(d, c.typed), c.value);
            s.key(gui::K_TAB);
            gui::idle();
            beeps = gui::beeps() - before;
            stayed = field(d, c.typed)->hasFocus();
            s.press("&Cancelar");
        });
        PrintPage(*preview);
        EXPECT_EQ(beeps, c.refused ? 1 : 0) << c.typed << " " << c.value;
        EXPECT_EQ(stayed, c.refused) << c.typed << " " << c.value;
    }
    EXPECT_TRUE(os::fakeJobs().empty());
    preview->dev->End();
}

TEST(PreviewPrint, ImprimirAppliesTheFieldsRulesFirstAndPrintsNothingWhileOneRefuses)
{
    PrintingRoom room(300);
    auto preview = recorded(5);
    // "Páginas"; a field (0 "Desde", 1 "Hasta") left with Tab holding a value,
    // then the other typed into and "&Imprimir" pressed with the cursor still
    // there. A refused page beeps, the cursor stays in its field and the
    // dialog stays open; then 2 to 3 typed in the same way prints those pages.
    struct Case { int left; const char* leftValue; int typed; const char* value; bool refused; int pages; };
    const Case cases[] = {{0, "1", 1, "6", true, 0}, {1, "5", 0, "0", true, 0}, {0, "4", 1, "2", true, 0},
                          {1, "2", 0, "4", true, 0}, {0, "2", 1, "4", false, 3}, {1, "5", 0, "5", false, 1}};
    for (const Case& c : cases) {
        int beeps = -1, focused = -1;
        bool open = false;
        std::size_t jobsWhileOpen = 99;
        RangeDialog dialog([&](gui::Shown& s, const gui::DialogP& d) {
            radio(d)->Select(3);
            typeInto(s, field(d, c.left), c.leftValue);
            s.key(gui::K_TAB);
            gui::idle();
            typeInto(s, field(d, c.typed), c.value);
            const int before = gui::beeps();
            s.press("&Imprimir");
            gui::idle();
            beeps = gui::beeps() - before;
            if (!c.refused) return;
            open = guitest::isShown("Seleccione");
            focused = field(d, 0)->hasFocus() ? 0 : field(d, 1)->hasFocus() ? 1 : -1;
            jobsWhileOpen = os::fakeJobs().size();
            s.press("&Cancelar");
        });
        const std::size_t jobsBefore = os::fakeJobs().size();
        PrintPage(*preview);
        const auto jobs = os::fakeJobs();
        EXPECT_EQ(beeps, c.refused ? 1 : 0) << c.typed << " " << c.value;
        if (c.refused) {
            EXPECT_TRUE(open) << c.typed << " " << c.value;
            EXPECT_EQ(focused, c.typed) << c.typed << " " << c.value;
            EXPECT_EQ(jobsWhileOpen, jobsBefore) << c.typed << " " << c.value;
            EXPECT_EQ(jobs.size(), jobsBefore) << c.typed << " " << c.value;
        } else {
            ASSERT_EQ(jobs.size(), jobsBefore + 1) << c.typed << " " << c.value;
            EXPECT_EQ(jobs.back().pages, c.pages) << c.typed << " " << c.value;
        }
    }
    preview->dev->End();
}

TEST(PreviewPrint, ChosenPagesAndTheCurrentPageGoToTheSpoolerAsOneJobNamedAfterTheDocument)
{
    PdfSpooler s;
    ASSERT_TRUE(s.spooler.running()) << s.spooler.log();
    // As root (as CI runs) the PDF printers are cups-pdf's.
    if (::geteuid() == 0) {
        EXPECT_TRUE(s.spooler.realPdf());
    }
    auto preview = recorded(5);
    ASSERT_EQ(preview->dev->aMeta.size(), 5u);
    // "Páginas" 2 to 3.
    RangeDialog pages([&](gui::Shown& sh, const gui::DialogP& d) {
        radio(d)->Select(3);
        typeInto(sh, field(d, 0), "2");
        sh.key(gui::K_TAB);
        typeInto(sh, field(d, 1), "3");
        sh.press("&Imprimir");
    });
    PrintPage(*preview);
    auto jobs = s.spooler.waitForJobs(1);
    ASSERT_EQ(jobs.size(), 1u) << s.spooler.log();
    EXPECT_EQ(printertest::pdfInfo(jobs[0], "Pages"), "2");
    EXPECT_EQ(pageNumbers(jobs[0]), (std::vector<int>{2, 3}));
    // "Pagina actual" in the two-page view: the page of the first pane.
    preview->current = preview->dev->aMeta[3];
    RangeDialog current([&](gui::Shown& sh, const gui::DialogP& d) {
        radio(d)->Select(2);
        sh.press("&Imprimir");
    });
    PrintPage(*preview);
    jobs = s.spooler.waitForJobs(2);
    ASSERT_EQ(jobs.size(), 2u) << s.spooler.log();
    EXPECT_EQ(pageNumbers(jobs[1]), (std::vector<int>{4}));
    // "Todas".
    RangeDialog all([&](gui::Shown& sh, const gui::DialogP&) { sh.press("&Imprimir"); });
    PrintPage(*preview);
    jobs = s.spooler.waitForJobs(3);
    ASSERT_EQ(jobs.size(), 3u) << s.spooler.log();
    EXPECT_EQ(pageNumbers(jobs[2]), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(completedJobs(3), (std::vector<std::string>{"PdfA-1", "PdfA-2", "PdfA-3"}));
    for (const auto& job : jobs) {
        EXPECT_NE(printertest::pdfInfo(job, "Title").find("Lista de empresas"), std::string::npos);
        if (s.spooler.realPdf()) {
            EXPECT_NE(printertest::pdfInfo(job, "Producer").find("Ghostscript"), std::string::npos);
        }
    }
    EXPECT_EQ(preview->dev->aMeta.size(), 5u);   // the pages stay for the preview
    preview->dev->End();
}

TEST(PreviewPrint, TheChosenPrinterGetsTheNextJobAndTheDefaultPrinterStays)
{
    PdfSpooler s;
    ASSERT_TRUE(s.spooler.running()) << s.spooler.log();
    const std::string defaultBefore = ostest::runProgram({"lpstat", "-d"});
    ASSERT_NE(defaultBefore.find("PdfA"), std::string::npos);
    auto preview = recorded(1);
    auto menu = PrintersMenu(*preview);
    auto captions = [&] {
        std::vector<std::pair<std::string, bool>> out;
        for (const auto& i : menu->items) out.emplace_back(i->prompt, i->checked);
        return out;
    };
    using Items = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(captions(), (Items{{"PdfA", true}, {"PdfB", false}}));
    menu->items[1]->action();
    EXPECT_EQ(captions(), (Items{{"PdfA", false}, {"PdfB", true}}));
    EXPECT_EQ(preview->dev->cModel, "PdfB");
    EXPECT_EQ(ostest::runProgram({"lpstat", "-d"}), defaultBefore);
    // A one-page report prints at once, without the dialog, on the chosen printer.
    RangeDialog none([](gui::Shown&, const gui::DialogP&) { ADD_FAILURE() << "no dialog for one page"; });
    PrintPage(*preview);
    const auto jobs = s.spooler.waitForJobs(1);
    ASSERT_EQ(jobs.size(), 1u) << s.spooler.log();
    EXPECT_EQ(pageNumbers(jobs[0]), (std::vector<int>{1}));
    EXPECT_EQ(completedJobs(1), std::vector<std::string>{"PdfB-1"});
    EXPECT_TRUE(none.shown.empty());
    // A menu built again checks the device's printer.
    menu = PrintersMenu(*preview);
    EXPECT_EQ(captions(), (Items{{"PdfA", false}, {"PdfB", true}}));
    EXPECT_EQ(ostest::runProgram({"lpstat", "-d"}), defaultBefore);
    preview->dev->End();
}

// ---- the PDF -------------------------------------------------------------------------------------

namespace {

// The boxes and dialogs shown while saving, answered: message boxes and the
// program's own boxes with answer (a caption), the rest recorded.
struct Saving {
    struct Box {
        gui::Shown::Kind kind;
        std::string title, text;
        std::vector<std::string> lines;
    };
    std::vector<Box> shown;
    std::string answer = "No";   // for yes/no questions
    Saving()
    {
        gui::setShowHook([this](gui::Shown& s) {
            Box b{s.kind, s.title, s.text, {}};
            if (s.kind == gui::Shown::Dialog) b.lines = boxLines(s.dialog);
            shown.push_back(b);
            if (s.kind == gui::Shown::MessageBox) {
                s.press(s.icon == "question" ? (answer == "Si" ? "S\xED" : "No") : "Aceptar");
            } else if (s.kind == gui::Shown::Dialog) {
                if (s.title == "Seleccione") s.press(answer == "Si" ? "&Si" : "&No");
                else s.press("Aceptar");
            }
        });
    }
    ~Saving() { gui::setShowHook(nullptr); }
    std::vector<std::string> titles() const
    {
        std::vector<std::string> t;
        for (const auto& b : shown) t.push_back(b.title);
        return t;
    }
};

// The file chooser of the kit, answered with a name; records what it was asked.
struct Chooser : gui::FileChooser {
    std::string answer;
    struct Asked {
        std::string mask, title, folder, name;
        bool save;
    };
    std::vector<Asked> asked;
    std::string open(const std::string& mask, const std::string& title, const std::string& folder) override
    {
        asked.push_back({mask, title, folder, "", false});
        return answer;
    }
    std::string save(const std::string& mask, const std::string& title, const std::string& folder,
                     const std::string& name) override
    {
        asked.push_back({mask, title, folder, name, true});
        return answer;
    }
};

struct ChooserInstalled {
    std::shared_ptr<Chooser> chooser = std::make_shared<Chooser>();
    ChooserInstalled() { gui::setFileChooser(chooser); }
    ~ChooserInstalled() { gui::setFileChooser(nullptr); }
};

// The desktop's opener: a script that notes the file it was given.
struct Opener {
    fs::path dir, log;
    explicit Opener(const fs::path& where) : dir(where / "opener"), log(dir / "opened.txt")
    {
        fs::create_directories(dir);
        std::ofstream(dir / "open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << log.string() << "'\n";
        fs::permissions(dir / "open", fs::perms::owner_all);
        setenv("TARVELON_FILE_OPENER", (dir / "open").c_str(), 1);
    }
    ~Opener() { unsetenv("TARVELON_FILE_OPENER"); }
    std::vector<std::string> opened() const
    {
        for (int i = 0; i < 100 && !fs::exists(log); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::vector<std::string> out;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
};

std::string readFile(const fs::path& p)
{
    std::string bytes;
    rt::readWholeFile(p.string(), bytes);
    return bytes;
}

std::vector<std::string> filesIn(const fs::path& dir)
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// pdfimages -list: the kind of each image ("jpeg", ...) and its page.
std::vector<std::pair<int, std::string>> pdfImages(const std::string& pdf)
{
    std::vector<std::pair<int, std::string>> out;
    std::istringstream in(ostest::runProgram({"pdfimages", "-list", pdf}));
    std::string line;
    std::getline(in, line);
    std::getline(in, line);   // the heading and its rule
    while (std::getline(in, line)) {
        std::istringstream f(line);
        int page = 0, num = 0, width = 0, height = 0;
        std::string type, colour, comp, bpc, enc;
        f >> page >> num >> type >> width >> height >> colour >> comp >> bpc >> enc;
        out.emplace_back(page, enc);
    }
    return out;
}

// The share of pixels whose grey differs by more than limit from every pixel
// around the same place of the other picture (a pixel each way).
double farPixels(const QImage& a, const QImage& b, int limit)
{
    long far = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            int best = 256;
            for (int yy = std::max(0, y - 1); yy <= std::min(b.height() - 1, y + 1); ++yy)
                for (int xx = std::max(0, x - 1); xx <= std::min(b.width() - 1, x + 1); ++xx)
                    best = std::min(best, std::abs(int(a.constScanLine(y)[x]) - int(b.constScanLine(yy)[xx])));
            if (best > limit) ++far;
        }
    return double(far) / (double(a.width()) * a.height());
}

// Two pictures' ink boxes a pixel apart at most (poppler may place an edge a
// pixel further than Qt).
void expectInkNear(const QImage& got, const QImage& want)
{
    const auto inkWant = pagetest::inkBox(want), inkGot = pagetest::inkBox(got);
    EXPECT_NEAR(inkGot.left, inkWant.left, 1);
    EXPECT_NEAR(inkGot.top, inkWant.top, 1);
    EXPECT_NEAR(inkGot.right, inkWant.right, 1);
    EXPECT_NEAR(inkGot.bottom, inkWant.bottom, 1);
}

struct FreeImageFolder {
    explicit FreeImageFolder(const std::string& folder) { setenv("TARVELON_FREEIMAGE_DIR", folder.c_str(), 1); }
    ~FreeImageFolder() { unsetenv("TARVELON_FREEIMAGE_DIR"); }
};

// No automation server answers, unless a test stands one in.
struct WordStandIn {
    WordStandIn(std::function<gui::OleObjectP()> start = [] { return std::make_shared<gui::OleObject>(); })
    {
        gui::setOleServer("Word.Application", std::move(start));
    }
    ~WordStandIn() { gui::setOleServer("Word.Application", nullptr); }
};

}  // namespace

TEST(PreviewPdf, EnviarAPdfWritesTheReportsNameInTheRootAndAsksWhetherToOpenIt)
{
    PrintingRoom room(300);
    Opener opener(room.root);
    struct Case { int orientation; const char* size; const char* answer; };
    for (auto c : {Case{1, "595 x 842 pts (A4)", "Si"}, Case{2, "842 x 595 pts (A4)", "No"}}) {
        os::printSetup().orientation = c.orientation;
        auto preview = recorded(3);
        rt::setPublic("REPO_CNORE", Value("LISTA DE EMPRESAS"));
        Saving saving;
        saving.answer = c.answer;
        const std::string name = rt::strtran(rt::textVar("REPO_CNORE"), " ", "_");
        const Value saved = SaveAs(*preview, true, name);
        ASSERT_TRUE(saved.isText());
        EXPECT_EQ(saved.text(), "LISTA_DE_EMPRESAS.pdf");
        const fs::path pdf = room.root / "TARVELON" / "LISTA_DE_EMPRESAS.pdf";
        ASSERT_TRUE(fs::exists(pdf));
        ASSERT_EQ(saving.shown.size(), 1u);   // only the question whether to open it
        EXPECT_EQ(saving.shown[0].kind, gui::Shown::MessageBox);
        EXPECT_EQ(printertest::pdfInfo(pdf.string(), "Pages"), "3");
        EXPECT_EQ(printertest::pdfInfo(pdf.string(), "Page size"), c.size);
        EXPECT_EQ(printertest::pdfInfo(pdf.string(), "PDF version"), "1.3");
        EXPECT_EQ(pdfImages(pdf.string()), (std::vector<std::pair<int, std::string>>{{1, "jpeg"}, {2, "jpeg"}, {3, "jpeg"}}));
        // The first page, rasterised by poppler, is the page file as the kit plays it.
        const bool landscape = c.orientation == 2;
        const int w = gui::pdfPicturePixels(landscape ? 842 : 595), h = gui::pdfPicturePixels(landscape ? 595 : 842);
        const fs::path pages = room.root / ("pages" + std::to_string(c.orientation));
        fs::create_directories(pages);
        const auto images = printertest::pdfPages(pdf.string(), gui::PDF_PICTURE_DPI, pages.string());
        ASSERT_EQ(images.size(), 3u);
        const auto page = gui::readPageFile(os::resolve(preview->dev->aMeta[0]));
        ASSERT_TRUE(page);
        const std::string png = (pages / "played.png").string();
        ASSERT_TRUE(gui::playPageToPng(*page, w, h, gui::PDF_PICTURE_DPI, png));
        // Poppler makes a page of 842 points at 150 dpi 1755 pixels (it rounds up).
        const QImage want = pagetest::load(png), rendered = pagetest::load(images[0]);
        ASSERT_LE(rendered.width() - w, 1);
        ASSERT_LE(rendered.height() - h, 1);
        const QImage got = rendered.copy(0, 0, w, h);
        expectInkNear(got, want);
        // JPEG's ringing stays at the edges of the ink: hardly a pixel differs
        // by more than a sixth of the grey scale from the page played.
        const double off = farPixels(want, got, 40);
        EXPECT_LT(off, 0.002) << off;
        EXPECT_LE(pagetest::maxGreyDiff(want, got, 1), 128);
        if (std::string(c.answer) == "Si") {
            EXPECT_EQ(opener.opened(), std::vector<std::string>{pdf.string()});
        }
        preview->dev->End();
        fs::remove(pdf);
    }
    EXPECT_EQ(opener.opened().size(), 1u);   // "No" opened nothing
}

// Pages are encoded several at a time: each page of the file, rasterised by
// poppler, is its own page file played, in the pages' order, also in a report
// longer than the pages encoded ahead of the document. Page n has a band at
// its own height, so that a page in another's place shows.
TEST(PreviewPdf, EveryPageOfTheFileIsItsOwnPageInTheReportsOrder)
{
    PrintingRoom room(300);
    os::printSetup().orientation = 1;
    const int count = 12;
    auto preview = std::make_shared<Preview>();
    preview->dev = TPrinter::New("Orden", false, true);
    ASSERT_TRUE(preview->dev->hasDC());
    const double dpi = preview->dev->nLogPixelY();
    for (int n = 1; n <= count; ++n) {
        preview->dev->StartPage();
        preview->dev->FillRect({n * dpi / 2, dpi, n * dpi / 2 + dpi / 4, 4 * dpi}, gui::TBrush::New(gui::rgb(0, 0, 0)));
        preview->dev->EndPage();
    }
    os::setCurrentFolder("\\TARVELON");
    Saving saving;
    saving.answer = "No";
    ASSERT_TRUE(SaveAs(*preview, true, "ORDEN").isText());
    const fs::path pdf = room.root / "TARVELON" / "ORDEN.pdf";
    const fs::path pages = room.root / "pages";
    fs::create_directories(pages);
    const auto images = printertest::pdfPages(pdf.string(), gui::PDF_PICTURE_DPI, pages.string());
    ASSERT_EQ(images.size(), std::size_t(count));
    const int w = gui::pdfPicturePixels(595), h = gui::pdfPicturePixels(842);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i + 1);
        const auto page = gui::readPageFile(os::resolve(preview->dev->aMeta[std::size_t(i)]));
        ASSERT_TRUE(page);
        const std::string png = (pages / ("played" + std::to_string(i) + ".png")).string();
        ASSERT_TRUE(gui::playPageToPng(*page, w, h, gui::PDF_PICTURE_DPI, png));
        const QImage want = pagetest::load(png), got = pagetest::load(images[std::size_t(i)]).copy(0, 0, w, h);
        expectInkNear(got, want);   // the bands are 75 pixels apart
        EXPECT_LT(farPixels(want, got, 40), 0.002);
    }
    preview->dev->End();
}

TEST(PreviewPdf, TheRoutineByNameTakesAPreviewOrADeviceAndAsksForANameWhenGivenNone)
{
    PrintingRoom room(300);
    ChooserInstalled chooser;
    auto preview = recorded(2);
    Saving saving;
    // A preview, a device; with a name, or without one (the kit's save dialog).
    struct Case { bool asDevice; Value file; const char* chosen; const char* written; };
    for (const Case& c : {Case{false, Value("uno.txt"), "", "uno.pdf"}, Case{true, Value("\\TARVELON\\dos"), "", "dos.pdf"},
                          Case{true, Value(), "tres.PDF", "tres.pdf"}, Case{false, Value(), "", nullptr}}) {
        chooser.chooser->asked.clear();
        chooser.chooser->answer = c.chosen[0] ? (room.root / "TARVELON" / c.chosen).string() : "";
        const Value first = c.asDevice ? Value::object(preview->dev) : Value::object(preview);
        const Value saved = rt::callRoutine("SAVEPREVIEWTOPDF", {first, c.file, Value(false)});
        EXPECT_EQ(chooser.chooser->asked.size(), c.file.isNil() ? 1u : 0u);
        if (!c.written) {
            EXPECT_TRUE(saved.isNil());   // the dialog cancelled
            continue;
        }
        ASSERT_TRUE(saved.isText());
        EXPECT_TRUE(fs::exists(room.root / "TARVELON" / c.written)) << c.written;
        EXPECT_EQ(printertest::pdfInfo((room.root / "TARVELON" / c.written).string(), "Pages"), "2");
    }
    EXPECT_TRUE(saving.shown.empty());   // the view flag false asks nothing
    preview->dev->End();
    // A device's PDF job ends through the routine.
    auto job = PRINTBEGIN("Listado", false, false, {}, false, false, "\\TARVELON\\Listado.PDF");
    PAGEBEGIN();
    job->Say(100, 100, "Pagina 1", gui::TFont::New("Liberation Sans", 0, -60));
    PAGEEND();
    PRINTEND();
    const fs::path listado = room.root / "TARVELON" / "Listado.pdf";
    ASSERT_TRUE(fs::exists(listado));
    EXPECT_EQ(printertest::pdfInfo(listado.string(), "Pages"), "1");
}

TEST(PreviewPdf, AFailedWriteGivesNothingKeepsTheEarlierFileAndLeavesNoTemporaryOne)
{
    PrintingRoom room(300);
    auto preview = recorded(4);
    const fs::path folder = room.root / "TARVELON";
    rt::writeWholeFile((folder / "LISTA.pdf").string(), "%PDF-1.3 earlier");
    const auto before = filesIn(folder);
    Saving saving;
    // The process may write files of some kilobytes only: the PDF is larger.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 20000;
    setrlimit(RLIMIT_FSIZE, &small);
    const Value saved = SaveAs(*preview, true, "LISTA", Value(true));
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_TRUE(saved.isNil());
    EXPECT_EQ(readFile(folder / "LISTA.pdf"), "%PDF-1.3 earlier");
    EXPECT_EQ(filesIn(folder), before);
    EXPECT_TRUE(saving.shown.empty());
    // The same save with room to write replaces it.
    EXPECT_TRUE(SaveAs(*preview, true, "LISTA", Value(false)).isText());
    EXPECT_EQ(printertest::pdfInfo((folder / "LISTA.pdf").string(), "Pages"), "4");
    EXPECT_EQ(filesIn(folder), before);
    preview->dev->End();
}

TEST(PreviewPdf, WithoutFreeImageTheKitAlertsAndWritesNothing)
{
    PrintingRoom room(300);
    auto preview = recorded(1);
    const fs::path empty = room.root / "no-freeimage";
    fs::create_directories(empty);
    FreeImageFolder folder(empty.string());
    Saving saving;
    EXPECT_TRUE(SaveAs(*preview, true, "LISTA").isNil());
    EXPECT_FALSE(fs::exists(room.root / "TARVELON" / "LISTA.pdf"));
    ASSERT_EQ(saving.shown.size(), 1u);
    EXPECT_EQ(saving.shown[0].kind, gui::Shown::MessageBox);
    EXPECT_EQ(saving.shown[0].title, "Alerta");
    EXPECT_NE(saving.shown[0].text.find("FreeImage"), std::string::npos);
    preview->dev->End();
}

TEST(PreviewPdf, WithWordTheSaveAsksInTemporalReplacesOnlyWhenToldAndReportsTheResult)
{
    PrintingRoom room(300);
    WordStandIn word;
    ChooserInstalled chooser;
    auto preview = recorded(2);
    const fs::path temporal = room.root / "TARVELON" / "TEMPORAL";
    fs::create_directories(temporal);
    const std::string reporte = (temporal / "reporte.pdf").string();

    // A new name, typed without extension.
    chooser.chooser->answer = (temporal / "reporte").string();
    {
        Saving saving;
        const Value saved = SaveAs(*preview, true, "LISTA_DE_EMPRESAS");
        ASSERT_EQ(chooser.chooser->asked.size(), 1u);
        const auto& asked = chooser.chooser->asked[0];
        EXPECT_TRUE(asked.save);
        EXPECT_EQ(asked.mask, "PDF Archivo a Guardar( *.pdf) |*.pdf|");
        EXPECT_EQ(asked.title, "Archivo a Guardar");
        EXPECT_EQ(asked.folder, temporal.string());
        EXPECT_EQ(asked.name, (temporal / "LISTA_DE_EMPRESAS").string());
        ASSERT_TRUE(saved.isText());
        EXPECT_EQ(saved.text(), reporte);
        EXPECT_EQ(printertest::pdfInfo(reporte, "Pages"), "2");
        ASSERT_EQ(saving.shown.size(), 2u);
        EXPECT_EQ(saving.shown[0].kind, gui::Shown::WaitBox);
        EXPECT_EQ(saving.shown[0].title, "Espere por favor ");
        EXPECT_EQ(saving.shown[0].text, "Gurdando archivo PDF ");
        EXPECT_EQ(saving.shown[1].title, "Aviso");
        EXPECT_EQ(saving.shown[1].lines, (std::vector<std::string>{"Archivo PDF", reporte, rt::W("¡ Guardado !")}));
    }
    // The name exists: "&No" leaves it; "&Si" replaces it.
    struct Case { const char* answer; bool replaced; };
    for (auto c : {Case{"No", false}, Case{"Si", true}}) {
        rt::writeWholeFile(reporte, "earlier");
        Saving saving;
        saving.answer = c.answer;
        const Value saved = SaveAs(*preview, true, "LISTA_DE_EMPRESAS");
        ASSERT_GE(saving.shown.size(), 1u);
        EXPECT_EQ(saving.shown[0].title, "Seleccione");
        // The program's box shows its lines without their outer blanks.
        EXPECT_EQ(saving.shown[0].lines, (std::vector<std::string>{"El archivo PDF", reporte + " ya existe,",
                                                                    rt::W("¿ Desea reemplazarlo ?")}));
        EXPECT_EQ(saved.isText(), c.replaced);
        EXPECT_EQ(readFile(reporte) == "earlier", !c.replaced) << c.answer;
    }
    // Cancelled: nothing; and a PDF that could not be made.
    chooser.chooser->answer = "";
    {
        Saving saving;
        EXPECT_TRUE(SaveAs(*preview, true, "LISTA_DE_EMPRESAS").isNil());
        EXPECT_TRUE(saving.shown.empty());
    }
    chooser.chooser->answer = (temporal / "otro.txt").string();
    {
        const fs::path empty = room.root / "no-freeimage";
        fs::create_directories(empty);
        FreeImageFolder folder(empty.string());
        Saving saving;
        EXPECT_TRUE(SaveAs(*preview, true, "LISTA_DE_EMPRESAS").isNil());
        EXPECT_FALSE(fs::exists(temporal / "otro.pdf"));
        EXPECT_EQ(saving.titles(), (std::vector<std::string>{"Espere por favor ", "Alerta", "Aviso"}));
        EXPECT_EQ(saving.shown.back().lines, std::vector<std::string>{"Error al crear el archivo."});
    }
    EXPECT_EQ(gui::oleRequests("Word.Application"), 5);   // every save asks for Word
    preview->dev->End();
}

// ---- the word processor, the office suite and mail -----------------------------------------------

TEST(PreviewExports, WithoutWordOrTheOfficeSuiteTheExportsAlertAndWriteNothing)
{
    PrintingRoom room(300);
    // The office suite's program is not there.
    setenv("TARVELON_SOFFICE", (room.root / "no-soffice").c_str(), 1);
    auto preview = recorded(2);
    const auto before = filesIn(room.root / "TARVELON");
    Saving saving;
    ExportToMSWord(*preview);
    EXPECT_EQ(saving.titles(), (std::vector<std::string>{"Alerta", "Alerta"}));
    ASSERT_EQ(saving.shown.size(), 2u);
    EXPECT_EQ(saving.shown[0].text, "MS Word no instalado");
    EXPECT_EQ(saving.shown[1].text, "No .Doc archivo de manipulacion software instalado");
    EXPECT_EQ(reports::wordAvailability(), reports::Availability::Missing);
    EXPECT_EQ(reports::writerAvailability(), reports::Availability::Missing);
    // A document save goes the office suite's road; the PDF plug-in is not there.
    EXPECT_TRUE(SaveAs(*preview, false, "LISTA").isNil());
    EXPECT_EQ(saving.shown.size(), 3u);
    EXPECT_EQ(saving.shown[2].text, "No .Doc archivo de manipulacion software instalado");
    EXPECT_FALSE(WORDHASPDFPLUGIN());
    EXPECT_EQ(filesIn(room.root / "TARVELON"), before);
    // The menu of formats saves in either.
    auto menu = SaveAsMenu(*preview);
    ASSERT_EQ(menu->items.size(), 2u);
    EXPECT_EQ(menu->items[0]->prompt, "Formato DOC");
    EXPECT_EQ(menu->items[1]->prompt, "Formato PDF");
    rt::setPublic("REPO_CNORE", Value("LISTA DE EMPRESAS"));
    saving.answer = "No";
    menu->items[1]->action();
    EXPECT_TRUE(fs::exists(room.root / "TARVELON" / "LISTA_DE_EMPRESAS.pdf"));
    preview->dev->End();
    unsetenv("TARVELON_SOFFICE");
}

TEST(PreviewExports, WordGetsOnePicturePerPageInADocumentTurnedAsTheDevice)
{
    PrintingRoom room(300);
    struct Calls : gui::OleObject {
        std::vector<std::string>* log;
        std::string name;
        Calls(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
        Value Invoke(const std::string& member, const rt::Args& args) override
        {
            std::string line = name + "." + member;
            for (const auto& a : args) line += " " + (a.isText() ? fs::path(a.text()).filename().string() : a.isLogical() ? (a.logical() ? "T" : "F") : std::to_string(int(a.number())));
            log->push_back(line);
            return Value::object(std::make_shared<Calls>(log, member));
        }
        void Set(const std::string& property, const Value& value) override
        {
            log->push_back(name + "." + property + "=" + (value.isLogical() ? (value.logical() ? "T" : "F") : std::to_string(int(value.number()))));
        }
    };
    std::vector<std::string> log;
    WordStandIn word([&] { return std::make_shared<Calls>(&log, "Word"); });
    os::printSetup().orientation = 2;
    auto preview = recorded(2);
    Saving saving;
    ExportToMSWord(*preview);
    EXPECT_TRUE(saving.shown.empty());
    EXPECT_EQ(reports::wordAvailability(), reports::Availability::Available);
    const std::string p1 = fs::path(os::resolve(preview->dev->aMeta[0])).filename().string();
    const std::string p2 = fs::path(os::resolve(preview->dev->aMeta[1])).filename().string();
    EXPECT_EQ(log, (std::vector<std::string>{"Word.Documents", "Documents.Add", "Add.PageSetup",
                                             "PageSetup.Orientation=1", "PageSetup.LeftMargin=0",
                                             "PageSetup.TopMargin=0", "PageSetup.RightMargin=0",
                                             "PageSetup.BottomMargin=0", "Word.Selection", "Selection.InlineShapes",
                                             "InlineShapes.AddPicture " + p1 + " F T",
                                             "InlineShapes.AddPicture " + p2 + " F T", "Word.Visible=T"}));
    preview->dev->End();
}

namespace {

// The PDFs in the page files' folder.
std::vector<std::string> pdfsIn(const fs::path& folder)
{
    std::vector<std::string> pdfs;
    for (const auto& f : filesIn(folder))
        if (f.size() > 4 && f.substr(f.size() - 4) == ".pdf") pdfs.push_back(f);
    return pdfs;
}

}  // namespace

// Where the hand-off cannot reach a mail program, the PDF is saved beside the
// pages all the same and the kit's stop box is the one box shown.
TEST(PreviewExports, MailThatCannotReachAMailProgramSavesItsPdfAndShowsTheStopBox)
{
    using mailtest::MailProgram;
    struct Case {
        const char* road;
        MailProgram::Kind kind;
        bool withoutXdgEmail;
    };
    for (const Case c : {Case{"no xdg-email", MailProgram::Kind::Records, true},
                         Case{"no mail program", MailProgram::Kind::Missing, false},
                         Case{"the mail program fails", MailProgram::Kind::Fails, false}}) {
        SCOPED_TRACE(c.road);
        PrintingRoom room(300);
        MailProgram mail(c.kind);
        const std::string path = std::getenv("PATH");
        if (c.withoutXdgEmail) mail.set("PATH", (mail.top / "system").string());
        auto preview = recorded(2, "Lista de empresas S.A.");
        Saving saving;
        SendEmail(*preview);
        mail.set("PATH", path);
        ASSERT_EQ(saving.shown.size(), 1u);
        EXPECT_EQ(saving.shown[0].kind, gui::Shown::MessageBox);
        EXPECT_EQ(saving.shown[0].text, "Error initializing mail");
        const auto pdfs = pdfsIn(room.tempewf());
        ASSERT_EQ(pdfs.size(), 1u);
        EXPECT_TRUE(std::regex_match(pdfs[0], std::regex("Lista de empresas SA[0-9]{14}\\.pdf"))) << pdfs[0];
        EXPECT_EQ(printertest::pdfInfo((room.tempewf() / pdfs[0]).string(), "Pages"), "2");
        EXPECT_EQ(mail.arguments(c.kind == MailProgram::Kind::Fails ? 15000 : 0).empty(),
                  c.kind != MailProgram::Kind::Fails);
        preview->dev->End();
    }
}

// A mail program that stays in the foreground keeps xdg-email running: the
// hand-off has reached it, so the preview goes on without a box while the
// mail program runs; while it waited, the program's own messages ran.
TEST(PreviewExports, MailGoesOnWhileTheMailProgramStaysOpen)
{
    PrintingRoom room(300);
    mailtest::MailProgram mail(mailtest::MailProgram::Kind::StaysOpen);
    mail.set("TARVELON_MAIL_WAIT_MS", "300");
    auto preview = recorded(1, "Lista de empresas");
    Saving saving;
    int ticks = 0;
    auto timer = gui::TTimer::New(20, [&] { ++ticks; });
    timer->Activate();
    const int before = ticks;
    SendEmail(*preview);
    timer->End();
    EXPECT_TRUE(saving.shown.empty());
    EXPECT_GT(ticks, before);
    const auto args = mail.arguments();
    ASSERT_EQ(args.size(), 1u);
    const auto fields = mailtest::mailtoFields(args[0]);
    EXPECT_EQ(fields.count("to"), 0u);
    ASSERT_EQ(fields.count("attach"), 1u);
    EXPECT_EQ(fs::path(fields.find("attach")->second).parent_path(), room.tempewf());
    EXPECT_EQ(fields.find("subject")->second, "Lista de empresas");
    mail.release();
    preview->dev->End();
}

// With a mail action of the class: it gets the subject and the file, no box
// shows and no mail program is started.
TEST(PreviewExports, MailGoesToTheClassesMailActionWhenThereIsOne)
{
    PrintingRoom room(300);
    mailtest::MailProgram mail(mailtest::MailProgram::Kind::Records);
    struct WithMail : Preview {
        Value action;
        Value bEmail() const override { return action; }
    };
    auto mailing = std::make_shared<WithMail>();
    mailing->dev = recorded(2, "Lista de empresas S.A.")->dev;
    std::vector<std::string> got;
    mailing->action = Value::action([&](rt::Args& a) {
        got = {a.at(1).text(), a.at(2).text()};
        return Value();
    });
    Saving saving;
    SendEmail(*mailing);
    EXPECT_TRUE(saving.shown.empty());
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "Lista de empresas S.A.");
    EXPECT_TRUE(os::fileExists(got[1]));
    EXPECT_TRUE(mail.arguments(2000).empty());
    mailing->dev->End();
}

namespace {

// The recording and saving launcher of tests/reports/pdf_runner, on the room's drive.
struct Runner : testing_peer::Peer {
    Runner(const std::string& mode, const PrintingRoom& room, int pages)
        : Peer((testing_drive::buildDir() / "tests/reports/pdf_runner").string(),
               {mode, room.root.string(), std::to_string(pages)})
    {
    }
};

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

// A save of 200 pages over a good PDF, killed at any moment: the folder holds
// the old PDF or the new one, whole, and no other file.
TEST(PreviewPdf, ASaveKilledAtAnyMomentLeavesNoFileBehind)
{
    PrintingRoom room(150);
    const fs::path folder = room.root / "TARVELON";
    Runner first("pdf", room, 200);
    ASSERT_EQ(first.line(), "listo");
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(first.line(), "hecho");
    const double whole = seconds(start);
    ASSERT_EQ(first.finish(), 0);
    ASSERT_EQ(printertest::pdfInfo((folder / "LISTA.pdf").string(), "Pages"), "200");
    const auto before = filesIn(folder);

    // Cuts over the whole save, and closer together at its end, where the
    // document goes to the disk.
    int killed = 0;
    for (double share : {0.1, 0.3, 0.5, 0.7, 0.86, 0.89, 0.92, 0.95, 0.98, 1.0}) {
        const double at = share * whole;
        SCOPED_TRACE("cut at " + std::to_string(at) + " s of " + std::to_string(whole));
        Runner runner("pdf", room, 200);
        ASSERT_EQ(runner.line(), "listo");
        std::this_thread::sleep_for(std::chrono::microseconds(long(at * 1e6)));
        runner.kill(SIGKILL);
        runner.finish();
        killed += runner.signal() == SIGKILL;
        EXPECT_EQ(filesIn(folder), before);
        EXPECT_EQ(printertest::pdfInfo((folder / "LISTA.pdf").string(), "Pages"), "200");
    }
    EXPECT_GE(killed, 1);
    // The page files a killed save left go with the next device (each run's
    // own device removed those of the run killed before it).
    Runner last("hold", room, 20);
    ASSERT_EQ(last.line(), "listo");
    last.kill(SIGKILL);
    last.finish();
    EXPECT_EQ(room.pageFiles().size(), 20u);
    auto p = TPrinter::New("Siguiente", false, true);
    EXPECT_EQ(room.pageFiles(), std::vector<std::string>{});
    EXPECT_EQ(filesIn(room.tempewf()), std::vector<std::string>{}) << "nor their registers";
    p->End();
}

// Page files of a process that runs stay, and so does a file somebody else
// put into the folder; those of a process that was killed go.
TEST(PreviewPdf, OnlyThePageFilesOfAProcessThatEndedAreRemoved)
{
    PrintingRoom room(150);
    Runner holder("hold", room, 3);
    ASSERT_EQ(holder.line(), "listo");
    const auto held = room.pageFiles();
    ASSERT_EQ(held.size(), 3u);
    rt::writeWholeFile((room.tempewf() / "tmp99999900001.emf").string(), "de otro programa");
    auto p = TPrinter::New("Mientras", false, true);
    p->End();
    auto withForeign = held;
    withForeign.push_back("tmp99999900001.emf");
    std::sort(withForeign.begin(), withForeign.end());
    EXPECT_EQ(room.pageFiles(), withForeign) << "the running process keeps its pages";
    holder.kill(SIGKILL);
    holder.finish();
    p = TPrinter::New("Despues", false, true);
    EXPECT_EQ(room.pageFiles(), std::vector<std::string>{"tmp99999900001.emf"});
    p->End();
}

// ---- the office suite's Writer, for real -----------------------------------------------------------

namespace {

// The page pictures the suite is given go before the file dialog opens:
// the temporary folder then holds the suite's profile alone.
struct OfficeChooser : Chooser {
    const officetest::OfficeRoom* room = nullptr;
    std::vector<std::string> tempWhenAsked;
    std::string open(const std::string& mask, const std::string& title, const std::string& folder) override
    {
        for (const auto& e : fs::directory_iterator(room->dir)) tempWhenAsked.push_back(e.path().filename().string());
        return Chooser::open(mask, title, folder);
    }
};

struct OfficeChooserInstalled {
    std::shared_ptr<OfficeChooser> chooser = std::make_shared<OfficeChooser>();
    explicit OfficeChooserInstalled(const officetest::OfficeRoom& room)
    {
        chooser->room = &room;
        gui::setFileChooser(chooser);
    }
    ~OfficeChooserInstalled() { gui::setFileChooser(nullptr); }
};

// The size of a PDF's first page in points, as pdfinfo gives it.
std::pair<double, double> pageSize(const std::string& pdf)
{
    std::istringstream in(printertest::pdfInfo(pdf, "Page size"));
    double w = 0, h = 0;
    std::string by;
    in >> w >> by >> h;
    return {w, h};
}

// pdfimages -list: the width and height of each picture.
std::vector<std::pair<int, int>> pictureSizes(const std::string& pdf)
{
    std::vector<std::pair<int, int>> out;
    std::istringstream in(ostest::runProgram({"pdfimages", "-list", pdf}));
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream f(line);
        int page = 0, num = 0, width = 0, height = 0;
        std::string type;
        f >> page >> num >> type >> width >> height;
        out.emplace_back(width, height);
    }
    return out;
}

// The first page played at the density of the suite's pictures, as a PNG.
std::string firstPagePlayed(const Preview& preview, const fs::path& where)
{
    const auto page = gui::readPageFile(os::resolve(preview.dev->aMeta[0]));
    if (!page) return "";
    const double inchesWide = page->paperWidthPixels() / page->header.dpiX;
    const double inchesHigh = page->paperHeightPixels() / page->header.dpiY;
    const std::string png = (where / "played.png").string();
    gui::playPageToPng(*page, int(std::lround(inchesWide * gui::PDF_PICTURE_DPI)),
                       int(std::lround(inchesHigh * gui::PDF_PICTURE_DPI)), gui::PDF_PICTURE_DPI, png);
    return png;
}

}  // namespace

// Through each road to the suite: the document holds one picture a page,
// each the page as the kit plays it, turned as the report, and outlives the
// page files and the pictures it was made from; no process of the suite is
// left. The suite itself, started anew with a profile of its own, reads the
// Word documents back as PDF; the PDFs are read as they are.
TEST(PreviewOffice, TheDocumentHoldsOnePicturePerPageTurnedAsTheReport)
{
    PrintingRoom room(300);
    struct Case { const char* road; int orientation, pages; const char* typed, *written; };
    for (auto c : {Case{"Exporta a MS Word", 1, 3, "informe", "informe.doc"},
                   Case{"Guardar como", 2, 2, "Informe.DOC", "Informe.DOC"},
                   Case{"PDF", 2, 2, "informe.txt", "informe.pdf"}}) {
        SCOPED_TRACE(c.road);
        officetest::OfficeRoom office;
        OfficeChooserInstalled chooser(office);
        os::printSetup().orientation = c.orientation;
        auto preview = recorded(c.pages);
        const fs::path work = room.root / "work";
        fs::create_directories(work);
        const std::string played = firstPagePlayed(*preview, work);
        chooser.chooser->answer = (room.root / "TARVELON" / c.typed).string();
        Saving saving;
        const std::string road = c.road;
        if (road == "Exporta a MS Word") ExportToMSWord(*preview);
        else if (road == "Guardar como") SaveAs(*preview, false, "LISTA_DE_EMPRESAS");
        else TOWORDDOCVIAWRITER(*preview, preview->dev->aMeta, "P");
        EXPECT_EQ(reports::writerAvailability(), reports::Availability::Available);
        EXPECT_EQ(saving.titles(), road == "Exporta a MS Word" ? std::vector<std::string>{"Alerta"}
                                                               : std::vector<std::string>{});
        ASSERT_EQ(chooser.chooser->asked.size(), 1u);
        const auto& asked = chooser.chooser->asked[0];
        EXPECT_FALSE(asked.save);
        EXPECT_EQ(asked.title, "File to Save");
        EXPECT_EQ(asked.mask, road == "PDF" ? "PDF Archivo a guardar( *.pdf) |*.pdf|" : "Doc Archivo a guardar( *.doc) |*.doc|");
        EXPECT_EQ(asked.folder, os::currentFolder());
        ASSERT_EQ(chooser.chooser->tempWhenAsked.size(), 1u) << "only the suite's profile";
        EXPECT_EQ(chooser.chooser->tempWhenAsked[0].rfind("tarvelon-office-", 0), 0u);
        EXPECT_EQ(office.leftovers(), std::vector<std::string>{});
        preview->dev->End();   // the page files go

        const fs::path written = room.root / "TARVELON" / c.written;
        ASSERT_TRUE(fs::exists(written)) << written;
        const std::string pdf = road == "PDF" ? written.string() : officetest::asPdf({written.string()}, work)[0];
        ASSERT_FALSE(pdf.empty());
        EXPECT_EQ(printertest::pdfInfo(pdf, "Pages"), std::to_string(c.pages));
        const auto [width, height] = pageSize(pdf);
        EXPECT_EQ(width > height, c.orientation == 2) << width << " x " << height;
        std::vector<int> pages, want;
        for (const auto& [p, encoding] : pdfImages(pdf)) {
            pages.push_back(p);
            // The suite's own PDF keeps the pictures without loss, as it is told.
            if (road == "PDF") {
                EXPECT_EQ(encoding, "image");
            }
        }
        for (int p = 1; p <= c.pages; ++p) want.push_back(p);
        EXPECT_EQ(pages, want);
        // Each picture at the density of the page pictures, and the first is the page as played.
        const QImage page = pagetest::load(played);
        for (const auto& [w, h] : pictureSizes(pdf)) EXPECT_EQ(std::make_pair(w, h), std::make_pair(page.width(), page.height()));
        ostest::runProgram({"pdfimages", "-png", "-f", "1", "-l", "1", pdf, (work / "first").string()});
        const QImage got = pagetest::load((work / "first-000.png").string());
        ASSERT_EQ(got.size(), page.size());
        expectInkNear(got, page);
        EXPECT_LT(farPixels(page, got, 40), 0.002);
        fs::remove_all(work);
    }
}

// Cancelling the file dialog writes nothing and leaves no suite running.
TEST(PreviewOffice, CancellingTheFileDialogWritesNothingAndLeavesNoSuite)
{
    PrintingRoom room(300);
    officetest::OfficeRoom office;
    OfficeChooserInstalled chooser(office);
    auto preview = recorded(2);
    const auto before = filesIn(room.root / "TARVELON");
    Saving saving;
    TOWORDDOCVIAWRITER(*preview, preview->dev->aMeta);
    EXPECT_EQ(chooser.chooser->asked.size(), 1u);
    EXPECT_TRUE(saving.shown.empty());
    EXPECT_EQ(reports::writerAvailability(), reports::Availability::Available);
    EXPECT_EQ(filesIn(room.root / "TARVELON"), before);
    EXPECT_EQ(office.leftovers(), std::vector<std::string>{});
    preview->dev->End();
}

// A call the suite refuses once it is reached (a document stored where no
// folder can be made) goes to the error handler as a run-time error, and
// the suite does not stay behind.
TEST(PreviewOffice, ACallTheSuiteRefusesIsARunTimeErrorAndLeavesNoSuite)
{
    PrintingRoom room(300);
    officetest::OfficeRoom office;
    OfficeChooserInstalled chooser(office);
    auto preview = recorded(1);
    const fs::path file = room.root / "un-archivo";
    rt::writeWholeFile(file.string(), "no es una carpeta");
    chooser.chooser->answer = (file / "informe.doc").string();
    Saving saving;
    std::optional<rt::ErrorObject> error;
    rt::protect([&] { TOWORDDOCVIAWRITER(*preview, preview->dev->aMeta, "W"); },
                [&](const rt::ErrorObject& e) { error = e; });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->SUBSYSTEM, "TOLEAUTO");
    EXPECT_EQ(error->OPERATION, "storeToURL");
    EXPECT_NE(error->DESCRIPTION.find("IOException"), std::string::npos) << error->DESCRIPTION;
    ASSERT_EQ(error->ARGS.size(), 2u);
    EXPECT_EQ(error->ARGS[0].text(), os::fileUrl((file / "informe.doc").string()));
    EXPECT_TRUE(saving.shown.empty()) << "no alert of a missing suite";
    EXPECT_EQ(reports::writerAvailability(), reports::Availability::Available);
    // The error holds the call's arguments, objects of the suite; once it is let go, the suite is gone.
    error.reset();
    EXPECT_EQ(office.leftovers(), std::vector<std::string>{});
    preview->dev->End();
}

// A picture linked to its file is replaced by a copy the document holds: the
// file can go. Without that, the stored document has lost it.
TEST(PreviewOffice, LinkedPicturesAreEmbeddedAndOutliveTheirFiles)
{
    PrintingRoom room(300);
    officetest::OfficeRoom office;
    const fs::path work = room.root / "work";
    fs::create_directories(work);
    struct Case { bool embedded; std::size_t pictures; };
    const std::vector<Case> cases = {Case{true, 1}, Case{false, 0}};
    std::vector<std::string> documents;
    for (const Case& c : cases) {
        const std::string picture = (work / "pagina.png").string();
        QImage image(600, 400, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter(&image).fillRect(50, 50, 300, 200, Qt::black);
        ASSERT_TRUE(image.save(QString::fromStdString(picture)));
        const gui::OleObjectP manager = gui::GetOleObject(gui::kOfficeSuiteServer);
        ASSERT_NE(manager, nullptr);
        auto object = [](const gui::OleObjectP& o, const std::string& member, const rt::Args& args = {}) {
            return o->Invoke(member, args).as<gui::OleObject>();
        };
        auto property = [&](const std::string& name, const Value& value) {
            auto p = object(manager, "Bridge_GetStruct", {Value("com.sun.star.beans.PropertyValue")});
            p->Set("Name", Value(name));
            p->Set("Value", value);
            return Value::object(p);
        };
        const auto desktop = object(manager, "createInstance", {Value("com.sun.star.frame.Desktop")});
        const auto document = object(desktop, "loadComponentFromURL",
                                     {Value("private:factory/swriter"), Value("_blank"), Value(0),
                                      Value::array({property("Hidden", Value(true))})});
        ASSERT_NE(document, nullptr);
        const auto provider = object(manager, "createInstance", {Value("com.sun.star.graphic.GraphicProvider")});
        const auto graphic = object(document, "createInstance", {Value("com.sun.star.text.GraphicObject")});
        const auto size = object(manager, "Bridge_GetStruct", {Value("com.sun.star.awt.Size")});
        size->Set("Width", Value(9000));
        size->Set("Height", Value(6000));
        graphic->Set("AnchorType", Value(1));
        graphic->Set("Size", Value::object(size));
        graphic->Set("Graphic", provider->Invoke("queryGraphic", {Value::array({property("URL", Value(os::fileUrl(picture))),
                                                                                property("LoadAsLink", Value(true))})}));
        const auto text = object(document, "getText");
        text->Invoke("insertTextContent", {text->Invoke("getEnd"), Value::object(graphic), Value(false)});
        ASSERT_TRUE(object(graphic, "Graphic")->Invoke("Linked").logical());
        if (c.embedded) OOEMBEDDGRAPHICS(Value::object(manager), Value::object(document));
        EXPECT_EQ(object(graphic, "Graphic")->Invoke("Linked").logical(), !c.embedded);
        fs::remove(picture);
        documents.push_back((work / (c.embedded ? "embedded.doc" : "linked.doc")).string());
        document->Invoke("storeToURL", {Value(os::fileUrl(documents.back())),
                                        Value::array({property("FilterName", Value("MS Word 97"))})});
        document->Invoke("close", {Value(true)});
        desktop->Invoke("terminate");
    }
    EXPECT_EQ(office.leftovers(), std::vector<std::string>{});
    const auto pdfs = officetest::asPdf(documents, work);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ASSERT_FALSE(pdfs[i].empty()) << documents[i];
        EXPECT_EQ(pdfImages(pdfs[i]).size(), cases[i].pictures) << documents[i];
    }
}
