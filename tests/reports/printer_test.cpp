// The printer device on a fake printer of exact metrics: direct jobs, page
// recordings against the direct pages, page files and their names, the page
// state, failures and their boxes, text placement, pictures, units and the
// print-job functions.
#include "reports/printer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <cmath>
#include <filesystem>
#include <regex>

#include <sys/resource.h>

#include "bmp_file.h"
#include "page_images.h"
#include "platform/guikit/devicecontext.h"
#include "platform/guikit/pagefile.h"
#include "platform/guikit/testing.h"
#include "platform/os/os.h"
#include "platform/runtime/files.h"
#include "platform/runtime/routines.h"
#include "printer_fixture.h"

namespace fs = std::filesystem;
using printertest::PrintingRoom;

namespace {

// Compared byte for byte, including the CRLF between the two sentences.
const char* kNoPrinters = "There are no printers installed!\r\nPlease exit this application and install a printer.";

gui::FontP font(int pixels, const char* face = "Arial", bool bold = false)
{
    // The pixel height goes in negated, as in every font these tests make.
    return gui::TFont::New(face, 0, -pixels, bold);
}

// The paper image of a page file, at the printer's own size.
QImage played(const PrintingRoom& room, const std::string& pageFile)
{
    // os::resolve turns the program's drive-letter name into a real path; a page that cannot be
    // read yields an empty image so that later comparisons fail instead of crashing.
    const auto page = gui::readPageFile(os::resolve(pageFile));
    EXPECT_TRUE(page) << pageFile;
    if (!page) return {};
    const std::string png = (room.root / "played.png").string();
    // Played at the whole paper's size and density, so positions in the image include the
    // printer's offsets, which is why the tests add off.
    EXPECT_TRUE(gui::playPageToPng(*page, room.printer.paperWidth, room.printer.paperHeight, room.printer.dpi, png));
    return pagetest::load(png);
}

// A page of everything the device draws: texts in fonts, alignments and
// clips, lines, boxes, figures and fills.
void drawSample(TPrinter& p, int page)
{
    // d is pixels per inch, so every position below is in inches: at 300 dpi, 0.5 * d is 150
    // pixels.
    const double d = p.nLogPixelX();
    p.Say(0.3 * d, 0.5 * d, "Listado de empresas, p\xE1gina " + std::to_string(page), font(int(0.25 * d), "Arial", true));
    // Right-aligned (the last argument 1) so the text ends at 7.5 inches; 2 centres it instead.
    p.Say(0.8 * d, 7.5 * d, "Alineado a la derecha", font(int(0.15 * d)), 0, gui::ReportDevice::NO_COLOUR, 1, 1);
    p.Say(1.1 * d, 4 * d, "Centrado", font(int(0.15 * d), "Times New Roman"), 0, gui::ReportDevice::NO_COLOUR, 1, 2);
    // Clipped between two words: the rasterisers of the PDF and of the
    // recording round a clip edge through a glyph to different pixels.
    const auto mono = font(int(0.15 * d), "Courier New");
    // The clip width is the advance of "Recortado a una " less two pixels, so the clip edge falls
    // in the space before "pulgada" rather than through a glyph.
    p.Say(1.4 * d, 1 * d, "Recortado a una pulgada de ancho", mono, p.GetTextWidth("Recortado a una ", mono) - 2);
    p.Line(1.8 * d, 0.5 * d, 1.8 * d, 7.5 * d, gui::TPen::New(0, 0.02 * d, 0));
    p.Box(2 * d, 0.5 * d, 3 * d, 3 * d);
    p.FillRect({2.2 * d, 4 * d, 2.8 * d, 6 * d}, gui::TBrush::New(gui::rgb(128, 128, 128)));
    p.RoundBox(3.3 * d, 0.5 * d, 4.3 * d, 3 * d, 0.3 * d, 0.3 * d, nullptr, 0);
    // Figures of odd sizes: their centre lines fall on pixels, not between
    // them, where two rasterisers may pick either side.
    p.Ellipse(3.3 * d, 4 * d, 4.3 * d + 1, 6 * d + 1, gui::TPen::New(0, 0.01 * d, 0));
    p.Pie(4.6 * d, 0.5 * d, 5.6 * d + 1, 1.5 * d + 1, 4.6 * d, 1.5 * d + 1, 5.1 * d, 0.5 * d, gui::TPen::New(0, 4, 0));
    // The row count grows with the page: 21 rows on page 1 and 23 on page 3, so "Fila 23" appears
    // only on the third page.
    for (int i = 0; i < 20 + page; ++i)
        p.Say((6 + 0.2 * i) * d, 0.5 * d, "Fila " + std::to_string(i + 1) + "   $ 1,234.50  \xD1" "and\xFA", font(int(0.12 * d)));
}

}  // namespace

// ---- creation -------------------------------------------------------------------------------

TEST(Printer, TakesTheFakePrintersExactMetricsAndEntersThePageFileFolder)
{
    // At 600 dpi the fake printer's printable area is 4900 × 6400 pixels with an offset of 100 on
    // each side, which gives the numbers below.
    PrintingRoom room(600);
    auto p = TPrinter::New();
    ASSERT_TRUE(p->hasDC());
    EXPECT_EQ(p->cDocument(), "Report");
    EXPECT_EQ(p->cModel, "Fake600,Fake,fake:");
    EXPECT_EQ(p->nHorzRes(), 4900);
    EXPECT_EQ(p->nVertRes(), 6400);
    EXPECT_EQ(p->nHorzSize(), 207);   // 207.43 mm
    EXPECT_EQ(p->nVertSize(), 271);   // 270.93 mm
    EXPECT_EQ(p->nLogPixelX(), 600);
    EXPECT_EQ(p->nLogPixelY(), 600);
    EXPECT_EQ(p->nXOffset, 100);
    EXPECT_EQ(p->nYOffset, 100);
    // The physical size is the whole letter sheet, 8.5 × 11 inches, in millimetres.
    EXPECT_NEAR(p->GetPhySize().first, 215.9, 1e-9);
    EXPECT_NEAR(p->GetPhySize().second, 279.4, 1e-9);
    EXPECT_NEAR(p->CmHorzPhySize(), 21.59, 1e-9);
    EXPECT_EQ(p->nOrient, 1);
    EXPECT_FALSE(p->lMeta());
    // cDir carries the drive letter, while the program's current folder is held without it.
    EXPECT_EQ(p->cDir, "C:\\TARVELON\\TEMPEWF");
    EXPECT_TRUE(fs::is_directory(room.tempewf()));
    EXPECT_EQ(os::currentFolderProgram(), "\\TARVELON\\TEMPEWF");
    // Turned: the printable area turns with the paper.
    p->SetLandscape();
    EXPECT_EQ(p->GetOrientation(), 2);
    EXPECT_TRUE(p->lModified);
    EXPECT_EQ(p->nHorzRes(), 6400);
    EXPECT_EQ(p->nVertRes(), 4900);
    p->End();
    EXPECT_FALSE(p->hasDC());
}

TEST(Printer, ModeAndOutputFileFollowTheFileName)
{
    PrintingRoom room;
    struct Case { const char* file; bool preview; bool meta; const char* kept; };
    // A name ending in "pdf" in any case, even without a dot, selects recording and is kept as
    // cFile; ".txt" keeps neither; with no file, the preview flag alone decides.
    for (auto c : {Case{"Listado.PDF", false, true, "Listado.PDF"}, Case{"listado.txt", false, false, ""},
                   Case{"listadopdf", false, true, "listadopdf"}, Case{"", true, true, ""},
                   Case{"", false, false, ""}}) {
        auto p = TPrinter::New("Doc", false, c.preview, "", false, false, c.file);
        EXPECT_EQ(p->lMeta(), c.meta) << c.file;
        EXPECT_EQ(p->cFile(), c.kept) << c.file;
        EXPECT_EQ(p->hasDCOut(), !c.meta) << c.file;   // a recording device draws only inside pages
        p->End();
    }
}

TEST(Printer, WithoutPrintersTheStopBoxSaysSoAndNothingIsDrawn)
{
    PrintingRoom room(300, false);
    // The result is the same whether or not the print dialog was asked for: only the stop box is
    // shown.
    for (bool user : {false, true}) {
        room.shown.clear();
        auto p = TPrinter::New("Doc", user);
        EXPECT_FALSE(p->hasDC());
        ASSERT_EQ(room.shown.size(), 1u);
        EXPECT_EQ(room.shown[0].text, kNoPrinters);
        EXPECT_EQ(room.shown[0].icon, "stop");
        // With no printer, orientation and offsets stay 0 and drawing calls are accepted, but no
        // page is counted and measures give 0.
        EXPECT_EQ(p->nOrient, 0);
        EXPECT_EQ(p->nXOffset, 0);
        p->StartPage();
        p->Say(10, 10, "nada");
        p->EndPage();
        EXPECT_EQ(p->nPage, 0);
        EXPECT_EQ(p->GetTextWidth("abc"), 0);
        p->End();
    }
    EXPECT_TRUE(AGETPRINTERS().empty());
}

TEST(Printer, ACancelledPrintDialogShowsNothingAndLeavesPortrait)
{
    PrintingRoom room;
    // The print dialog is asked for and the room's default answer cancels it; that dialog is the
    // only box, and no context is made.
    auto p = TPrinter::New("Doc", true);
    ASSERT_EQ(room.shown.size(), 1u);
    EXPECT_EQ(room.shown[0].title, "Imprimir");
    EXPECT_FALSE(p->hasDC());
    EXPECT_EQ(p->nOrient, 1);
    p->End();
}

TEST(Printer, AnAcceptedPrintDialogGivesTheChosenPrinter)
{
    PrintingRoom room;
    os::installFakePrinter({.name = "Otra", .dpi = 200, .folder = room.jobs.string()});
    // Every combo box in the dialog is given entry 2, which the cModel check below requires to be
    // "Otra".
    room.answerDialog = [](gui::Shown& s) {
        for (const auto& c : s.dialog->controls())
            if (auto combo = std::dynamic_pointer_cast<gui::TComboBox>(c)) combo->Select(2);
        s.press("Aceptar");
    };
    auto p = TPrinter::New("Doc", true, false, "", false, true);
    ASSERT_TRUE(p->hasDC());
    // cModel reads as the printer's name, then "Fake", then "fake:".
    EXPECT_EQ(p->cModel, "Otra,Fake,fake:");
    EXPECT_EQ(p->nLogPixelX(), 200);
    p->End();
}

// The kit's print and print set-up dialogs: every list, field, label and
// button lies inside the dialog, none over another, each list one line tall.
TEST(Printer, ThePrintDialogsLayTheirListsOneUnderAnotherInsideTheDialog)
{
    PrintingRoom room;
    struct Case { const char* title; std::function<bool()> open; std::size_t lists; };
    // The expected number of lists: three in the set-up dialog, and one or two in the print dialog
    // depending on its flag.
    const Case cases[] = {{"Configurar impresi\xF3n", [] { return gui::PrintSetupDialog(); }, 3},
                          {"Imprimir", [] { return gui::PrintDialog(false); }, 1},
                          {"Imprimir", [] { return gui::PrintDialog(true); }, 2}};
    for (const Case& c : cases) {
        struct Box { int x, y, w, h; std::string kind; };
        std::vector<Box> boxes;
        int width = 0, height = 0;
        std::size_t lists = 0;
        std::string title;
        room.answerDialog = [&](gui::Shown& s) {
            title = s.title;
            width = s.width;
            height = s.height;
            for (const auto& control : s.dialog->controls()) {
                const bool list = std::dynamic_pointer_cast<gui::TComboBox>(control) != nullptr;
                lists += list;
                boxes.push_back({control->x(), control->y(), control->w(), control->h(), control->className()});
                if (list) {
                    // A list's box is its closed height; anything taller than 30 would be its
                    // dropped-down list.
                    EXPECT_GE(control->h(), 20) << c.title;
                    EXPECT_LE(control->h(), 30) << c.title << ": one line, not its open list";
                }
            }
            s.press("Cancelar");
        };
        // A cancelled dialog returns false.
        EXPECT_FALSE(c.open());
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(lists, c.lists) << c.title;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const Box& a = boxes[i];
            // A control must lie wholly inside the dialog's reported width and height.
            EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.w <= width && a.y + a.h <= height)
                << c.title << ": " << a.kind << " at " << a.x << "," << a.y << " " << a.w << "x" << a.h;
            for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                const Box& b = boxes[j];
                // Two boxes are apart when one ends at or before the other begins on either axis;
                // touching edges count as apart, so a box at x 0 with width 10 and one at x 10 do
                // not overlap.
                const bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
                EXPECT_TRUE(apart) << c.title << ": " << a.kind << " at " << a.y << " over " << b.kind << " at " << b.y;
            }
        }
    }
}

// ---- direct jobs ----------------------------------------------------------------------------

TEST(Printer, DirectPrintingIsOneJobNamedAfterTheDocumentWithOnePagePerStartPage)
{
    PrintingRoom room;
    auto p = TPrinter::New("Listado de empresas");
    for (int page = 1; page <= 3; ++page) {
        p->StartPage();
        drawSample(*p, page);
        p->EndPage();
    }
    p->End();
    const auto jobs = os::fakeJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].document, "Listado de empresas");
    EXPECT_EQ(jobs[0].pages, 3);
    EXPECT_EQ(printertest::pdfInfo(jobs[0].file, "Title"), "Listado de empresas");
    EXPECT_EQ(printertest::pdfInfo(jobs[0].file, "Pages"), "3");   // no blank last page
    const std::string text = printertest::pdfText(jobs[0].file);
    // The page titles are looked for from "gina" on, after the escaped byte, so how pdftotext
    // writes that byte does not matter.
    for (const char* s : {"gina 1", "gina 2", "gina 3", "Alineado a la derecha", "Centrado", "Fila 23"})
        EXPECT_NE(text.find(s), std::string::npos) << s;
}

TEST(Printer, PageStateInDirectMode)
{
    PrintingRoom room;
    // Direct mode drops any drawing outside an open page, ends an open page when another starts,
    // ignores a second EndPage, and closes an open page on End: "uno", "dos" and "tres" make three
    // pages.
    auto p = TPrinter::New("Paginas");
    p->Say(100, 100, "antes de la pagina");   // dropped: no page is open
    p->StartPage();
    p->Say(100, 100, "uno");
    p->StartPage();                           // ends the open page first
    p->Say(100, 100, "dos");
    p->EndPage();
    p->EndPage();                             // nothing more
    p->Say(100, 100, "fuera");                // dropped
    p->StartPage();
    p->Say(100, 100, "tres");
    p->End();                                 // closes the open page
    const auto jobs = os::fakeJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].pages, 3);
    const std::string text = printertest::pdfText(jobs[0].file);
    EXPECT_NE(text.find("uno"), std::string::npos);
    EXPECT_NE(text.find("tres"), std::string::npos);
    EXPECT_EQ(text.find("antes"), std::string::npos);
    EXPECT_EQ(text.find("fuera"), std::string::npos);
    EXPECT_EQ(p->nPage, 3);
}

TEST(Printer, ADeviceWithoutPagesSendsNothing)
{
    PrintingRoom room;
    // A device ended with no StartPage sends no job at all.
    TPrinter::New("Nada")->End();
    EXPECT_TRUE(os::fakeJobs().empty());
}

// ---- recordings --------------------------------------------------------------------------

TEST(Printer, RecordedPagesPlayLikeTheDirectPages)
{
    PrintingRoom room(300);
    auto direct = TPrinter::New("Comparado");
    auto recorded = TPrinter::New("Comparado", false, true);
    for (int page = 1; page <= 2; ++page)
        for (auto* p : {direct.get(), recorded.get()}) {
            p->StartPage();
            drawSample(*p, page);
            p->EndPage();
        }
    // Only the direct device ends here, sending its job; the recorded one stays alive so its page
    // files exist while they are compared.
    direct->End();
    ASSERT_EQ(recorded->aMeta.size(), 2u);
    const auto jobs = os::fakeJobs();
    ASSERT_EQ(jobs.size(), 1u);
    // Rasterised at 300 dpi, the same density the recordings are played at, so a whole page is
    // 2550 pixels wide.
    const auto pages = printertest::pdfPages(jobs[0].file, 300, room.jobs.string());
    ASSERT_EQ(pages.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const QImage want = pagetest::load(pages[i]);
        const QImage got = played(room, recorded->aMeta[i]);
        want.save(QString("/tmp/want%1.png").arg(i)); got.save(QString("/tmp/got%1.png").arg(i));
        ASSERT_EQ(want.size(), got.size());
        ASSERT_EQ(want.width(), 2550);
        // The whole page and each region of it hold their ink in the same boxes.
        for (auto [y0, y1] : {std::pair{0, 3300}, {0, 150}, {200, 420}, {500, 900}, {900, 1350}, {1350, 1700},
                              {1750, 3300}}) {
            const auto a = pagetest::inkBox(want, 128, 0, y0, 2550, y1), b = pagetest::inkBox(got, 128, 0, y0, 2550, y1);
            EXPECT_NEAR(a.left, b.left, 2) << "page " << i + 1 << " rows " << y0 << ": " << a << " " << b;
            EXPECT_NEAR(a.right, b.right, 2) << "page " << i + 1 << " rows " << y0 << ": " << a << " " << b;
            EXPECT_NEAR(a.top, b.top, 2) << "page " << i + 1 << " rows " << y0 << ": " << a << " " << b;
            EXPECT_NEAR(a.bottom, b.bottom, 2) << "page " << i + 1 << " rows " << y0 << ": " << a << " " << b;
        }
        // Glyph and figure edges land up to a pixel apart (the PDF's
        // rasteriser places glyphs at fractions of a pixel, Qt's at whole
        // pixels, and each antialiases hairlines its own way): allowing for
        // that pixel, no grey is off by more than half.
        EXPECT_LE(pagetest::maxGreyDiff(want, got, 1), 128) << "page " << i + 1;
    }
    recorded->End();
}

TEST(Printer, PageFilesAreNamedByTickAndPageAndEndErasesExactlyThem)
{
    PrintingRoom room;
    fs::create_directories(room.tempewf());
    // A file of the same naming form planted beforehand must survive End: End erases only the
    // files its device wrote.
    rt::writeWholeFile((room.tempewf() / "tmp100000001.emf").string(), "planted");
    auto p = TPrinter::New("Nombres", false, true);
    for (int i = 0; i < 4; ++i) {
        p->StartPage();
        p->Say(10, 10, "p\xE1gina");
        p->EndPage();
    }
    ASSERT_EQ(p->aMeta.size(), 4u);
    // "tmp", a tick, then a five-digit page number; the greedy first group leaves the last five
    // digits to the second, so "tmp1234500003.emf" gives tick 12345 and page 3.
    const std::regex name(R"(C:\\TARVELON\\TEMPEWF\\tmp(\d+)(\d{5})\.emf)");
    std::string previousTick;
    for (std::size_t i = 0; i < p->aMeta.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(p->aMeta[i], m, name)) << p->aMeta[i];
        EXPECT_EQ(std::stoi(m[2]), int(i + 1));
        // Each page's tick differs from the one before it.
        EXPECT_NE(m[1].str(), previousTick);
        previousTick = m[1];
        EXPECT_TRUE(gui::readPageFile(os::resolve(p->aMeta[i]))) << p->aMeta[i];
    }
    // Four pages and the planted file.
    EXPECT_EQ(room.pageFiles().size(), 5u);
    p->End();
    EXPECT_TRUE(p->aMeta.empty());
    EXPECT_EQ(room.pageFiles(), std::vector<std::string>{"tmp100000001.emf"});
    // End leaves the program's current folder in the page-file folder.
    EXPECT_EQ(os::currentFolderProgram(), "\\TARVELON\\TEMPEWF");
}

TEST(Printer, PageStateInRecordingMode)
{
    PrintingRoom room;
    auto p = TPrinter::New("Estado", false, true);
    // EndPage with no page open shows the metafile error box once.
    p->EndPage();   // before any page
    ASSERT_EQ(room.shown.size(), 1u);
    EXPECT_EQ(room.shown[0].title, "Printer object Error");
    EXPECT_EQ(room.shown[0].text, "The temporal metafile could not be created");
    p->Say(100, 100, "antes");   // no page: dropped
    p->StartPage();
    // Starting a page while one is open writes the open page to its file first.
    p->StartPage();              // the first page is ended and written
    EXPECT_EQ(room.pageFiles().size(), 1u);
    p->EndPage();
    p->EndPage();                // nothing more
    EXPECT_EQ(room.shown.size(), 1u);
    EXPECT_EQ(room.pageFiles().size(), 2u);
    // The first page is blank: the only text, "antes", was drawn before any page was open and was
    // dropped.
    EXPECT_EQ(pagetest::inkBox(played(room, p->aMeta[0])), pagetest::InkBox{});
    p->StartPage();
    // The page left open at End is erased along with the pages already written.
    p->End();                    // the open page goes with the others
    EXPECT_TRUE(room.pageFiles().empty());
}

TEST(Printer, APageFileThatCannotBeWrittenShowsTheBoxAndPrintingGoesOn)
{
    PrintingRoom room;
    auto p = TPrinter::New("Lleno", false, true);
    p->StartPage();
    p->Say(100, 100, std::string(2000, 'x'), font(40));
    // With SIGXFSZ ignored, writing past the size limit fails with an error instead of killing the
    // test process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // A 100-byte soft limit, far smaller than the page of 2000 characters in a 40-pixel font.
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    p->EndPage();
    ::setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_EQ(room.shown.size(), 1u);
    EXPECT_EQ(room.shown[0].title, "Print preview error");
    // The box names the page's file, whose name stays in aMeta although the file was not written.
    EXPECT_EQ(room.shown[0].text, "Could not create temporary file: " + p->aMeta[0] +
                                      "\r\n\r\nPlease check your free space on your hard drive \r\nand the amount "
                                      "of files handles available.");
    EXPECT_TRUE(room.pageFiles().empty());   // neither the page's name nor a temporary one
    p->StartPage();
    p->Say(100, 100, "sigue");
    p->EndPage();
    // Both names are in aMeta, but only the second page's file exists.
    ASSERT_EQ(p->aMeta.size(), 2u);
    EXPECT_EQ(room.pageFiles().size(), 1u);
    EXPECT_TRUE(gui::readPageFile(os::resolve(p->aMeta[1])));
    p->End();
    EXPECT_TRUE(room.pageFiles().empty());
}

// ---- text placement --------------------------------------------------------------------------

TEST(Printer, SayPlacesTextByAlignmentAndWidth)
{
    PrintingRoom room(300);
    auto p = TPrinter::New("Say", false, true);
    const auto f = font(60);
    // w, the advance of "MMMM", is the yardstick for the positions below; off is 50 at 300 dpi.
    const double w = p->GetTextWidth("MMMM", f);
    const int off = room.printer.offsetX;
    p->StartPage();
    p->Say(100, 1000, "MMMM", f, 0, gui::ReportDevice::NO_COLOUR, 1, 1);    // ends at 1000
    p->Say(300, 1000, "MMMM", f, 0, gui::ReportDevice::NO_COLOUR, 1, 2);    // centred on 1000
    p->Say(500, 50, "MMMM", f, 0, gui::ReportDevice::NO_COLOUR, 1, 1);      // never left of 0
    p->Say(700, 1000, "MMMMMMMMMMMM", f, w, gui::ReportDevice::NO_COLOUR, 1, 0);   // clipped to w
    p->Say(900, 1000, "MMMM", f, 2 * w, gui::ReportDevice::NO_COLOUR, 1, 1);       // right-aligned at 1000 + 2w
    p->Say(1100, 1000, "@ABMMMM", f);                                                // typed as it is
    p->EndPage();
    const QImage img = played(room, p->aMeta[0]);
    // A band 150 pixels tall starting at the text's row, moved by the printer's offset.
    auto row = [&](int y) { return pagetest::inkBox(img, 128, 0, y + off, 2550, y + off + 150); };
    EXPECT_NEAR(row(100).right, off + 1000, 8);
    EXPECT_NEAR(row(100).left, off + 1000 - w, 8);
    EXPECT_NEAR((row(300).left + row(300).right) / 2.0, off + 1000, 8);
    EXPECT_NEAR(row(500).left, off, 8);
    // The clipped text stays within its cell, from column 1000 to 1000 + w.
    EXPECT_GE(row(700).left, off + 1000);
    EXPECT_LE(row(700).right, off + 1000 + w);
    EXPECT_NEAR(row(900).right, off + 1000 + 2 * w, 8);
    // Say prints "@AB" as it is, unlike SayTitle below.
    EXPECT_GT(row(1100).right - row(1100).left, w);   // "@AB" printed too
    p->End();
}

TEST(Printer, TextsInTheirCellsPlayToThePixelsOfThePageWithEveryClipRecorded)
{
    PrintingRoom room(600);
    // Each text in a cell of the given width (0: its own advance, as a
    // report's cell is), at whole and fractional columns: texts that fit,
    // that overflow either side, italics whose glyphs lean past their
    // advance, pairs that kern, accents above capitals, an underline.
    struct Cell { const char* text; gui::FontP font; double width; int pad; };
    auto italic = gui::TFont::New("Times New Roman", 0, -60, false, true);
    auto under = gui::TFont::New("Arial", 0, -50, false, false, true);
    const std::vector<Cell> cells = {
        {"Compa\xF1\xED" "a \xD1" "and\xFA", font(50), 0, 0},
        {"1,234,567.89", font(50, "Courier New"), 0, 0},
        {"-0.50", font(50, "Courier New"), 600, 1},
        {"AVATAR Tu Te Yo", font(70), 0, 0},
        {"AVATAR Tu Te Yo", font(70), 1200, 2},
        {"\xC1NGEL \xC9XITO \xCDNDICE", font(90, "Arial", true), 0, 0},
        {"fjord fijo", italic, 0, 0},
        {"fjord fijo", italic, 900, 1},
        {"Recortado por la derecha", font(40), 300, 0},
        {"Recortado por la izquierda", font(40), 300, 1},
        {"Subrayado", under, 0, 0},
        {"Letras de 14 puntos", font(117), 0, 0},
        {"Letras de 6 puntos", font(50, "Times New Roman"), 0, 0},
    };
    // The devices are kept alive until the comparison so their page files still exist.
    PrinterP devices[2];
    std::uintmax_t bytes[2] = {0, 0};
    // One recording clips only the texts that need it, the other clips every text; bytes and
    // devices are indexed by that flag.
    for (bool every : {false, true}) {
        gui::setClipEveryText(every);
        auto p = TPrinter::New("Celdas", false, true);
        p->StartPage();
        double row = 100;
        for (const auto& c : cells) {
            // Columns at whole and fractional pixels, so rounding of the text's start is exercised
            // as well.
            for (double col : {200.0, 1500.4, 2800.6}) {
                // Width 0 in a cell means the text's own advance.
                const double w = c.width ? c.width : p->GetTextWidth(c.text, c.font);
                p->Say(row, col, c.text, c.font, w, gui::ReportDevice::NO_COLOUR, 1, c.pad);
            }
            // Rows are spaced by twice the text's height, so no cell reaches into the next row.
            row += 2 * p->GetTextHeight(c.text, c.font);
        }
        p->EndPage();
        ASSERT_EQ(p->aMeta.size(), 1u);
        bytes[every] = fs::file_size(os::resolve(p->aMeta[0]));
        devices[every] = p;
    }
    // The clip setting is global to gui, so it is put back before the pages are played.
    gui::setClipEveryText(false);
    // Qt draws a glyph the first time a shade differently from the times
    // after (its glyph cache): each page is played once before the plays compared.
    for (const auto& p : devices) played(room, p->aMeta[0]);
    const QImage got = played(room, devices[0]->aMeta[0]), want = played(room, devices[1]->aMeta[0]);
    for (const auto& p : devices) p->End();
    ASSERT_EQ(got.size(), want.size());
    long long differ = 0;
    pagetest::InkBox where;
    for (int y = 0; y < got.height(); ++y) {
        const uchar *a = got.constScanLine(y), *b = want.constScanLine(y);
        for (int x = 0; x < got.width(); ++x) {
            if (a[x] == b[x]) continue;
            ++differ;
            // left and top below zero mean no differing pixel has been seen yet; the box grows to
            // cover each one found.
            if (where.left < 0 || x < where.left) where.left = x;
            where.right = std::max(where.right, x);
            if (where.top < 0) where.top = y;
            where.bottom = y;
        }
    }
    EXPECT_EQ(differ, 0) << "within " << where;
    EXPECT_LT(bytes[0], bytes[1]);   // the texts that fit recorded no clip
    // Overflowing texts were cut: none reaches left of the first column's cells.
    const int off = room.printer.offsetX;
    // The box covers columns up to off + 2800, that is, only the first two columns of cells;
    // nothing may reach left of the first column's start at off + 200.
    EXPECT_GE(pagetest::inkBox(got, 128, 0, 0, off + 2800, got.height()).left, off + 200);
}

TEST(Printer, TheBigTitleIsCentredOnThePapersCentreLineInTheGivenFont)
{
    struct Case { int orientation; double centreCm; };
    for (auto c : {Case{1, 10.91165}, Case{2, 14.095}}) {
        PrintingRoom room(300);
        // The orientation is set in the print set-up before the device is made, so the device
        // starts out in it.
        os::printSetup().orientation = c.orientation;
        auto p = TPrinter::New("Titulo");
        const auto big = font(70, "Arial", true), small = font(30);
        p->StartPage();
        // Padded with spaces and wrapped in "@AB" marks; the checks below require that neither
        // mark reaches the printed text.
        p->SayTitle(100, 5, "  @ABLISTA DE EMPRESAS@AB  ", small, 500, gui::ReportDevice::NO_COLOUR, 1, 0, big);
        p->SayTitle(400, 5, "Pagina 1", small, 0, gui::ReportDevice::NO_COLOUR, 1, 0, big);
        p->EndPage();
        p->End();
        const auto jobs = os::fakeJobs();
        ASSERT_EQ(jobs.size(), 1u);
        const std::string text = printertest::pdfText(jobs[0].file);
        EXPECT_NE(text.find("LISTA DE EMPRESAS"), std::string::npos);
        EXPECT_EQ(text.find("@AB"), std::string::npos);
        EXPECT_NE(text.find("Pagina 1"), std::string::npos);
        const auto pages = printertest::pdfPages(jobs[0].file, 300, room.jobs.string());
        ASSERT_EQ(pages.size(), 1u);
        const QImage img = pagetest::load(pages[0]);
        const int off = room.printer.offsetY;
        const auto title = pagetest::inkBox(img, 128, 0, off + 100, img.width(), off + 300);
        // The middle, in paper pixels, by the device's own scale: printable
        // pixels over printable millimetres.
        const double res = c.orientation == 1 ? room.printer.printableWidth : room.printer.printableHeight;
        const double mm = std::lround(res / 300.0 * 25.4);
        EXPECT_NEAR((title.left + title.right) / 2.0, c.centreCm * 10 * res / mm, 6) << c.orientation;
        // Drawn in the big font: taller than the small one would be.
        EXPECT_GT(title.bottom - title.top, 45);
    }
}

TEST(Printer, CharacterCellsCountInTheDeviceFont)
{
    PrintingRoom room(300);
    auto p = TPrinter::New("Celdas", false, true);
    EXPECT_EQ(p->CharHeight(), int(p->nVertRes() / 12));   // COURIER, 12 pixels of this printer
    EXPECT_EQ(p->oFont->face, "COURIER");
    const double b = p->GetTextWidth("B");
    EXPECT_GT(b, 0);
    const auto other = font(30);
    p->GetTextWidth("B", other);   // a font given to a measure becomes the device font
    EXPECT_EQ(p->oFont, other);
    p->SetFont(gui::TFont::New("COURIER", 0, -12));
    // CharWidth is the printable width divided by the width of "B" measured earlier in the default
    // COURIER font.
    EXPECT_EQ(p->CharWidth(), int(p->nHorzRes() / b));
    p->StartPage();
    p->CharSay(0, -3, "X");   // cells below 1 count as 1
    // Row 11 and column 21 count cells from 1, so the X lands 20 character widths across and 10
    // twelve-pixel rows down, as the checks below expect.
    p->CharSay(11, 21, "X");
    p->EndPage();
    const QImage img = played(room, p->aMeta[0]);
    const int off = room.printer.offsetX;
    // A threshold of 160 for ink.
    EXPECT_NEAR(pagetest::inkBox(img, 160, 0, 0, 600, 100).left, off, 3);
    const auto second = pagetest::inkBox(img, 160, 0, 150);
    EXPECT_NEAR(second.left, off + 20 * b, 3);
    EXPECT_NEAR(second.top, off + 10 * 12, 6);
    p->End();
}

TEST(Printer, AMeasureFollowsTheFontAndTheScaleWhateverWasMeasuredBefore)
{
    PrintingRoom room(300);
    // Each step changes the font (the same font object or another one) or
    // the scale; after it the device that measured the text at every step
    // before gives what a device measuring it for the first time gives.
    struct Step { const char* what; std::function<void(TPrinter&, gui::FontP&)> apply; };
    const std::vector<Step> steps = {
        {"as made", [](TPrinter&, gui::FontP&) {}},
        {"taller", [](TPrinter&, gui::FontP& f) { f->height = -80; }},
        {"bold", [](TPrinter&, gui::FontP& f) { f->bold = true; }},
        {"other face", [](TPrinter&, gui::FontP& f) { f->face = "Courier New"; }},
        {"other font", [](TPrinter&, gui::FontP& f) { f = font(40, "Times New Roman"); }},
        {"tenths of mm", [](TPrinter& p, gui::FontP&) { p.SetLoMetricMode(); }},
        {"pixels again", [](TPrinter& p, gui::FontP&) { p.SetPixelMode(); }},
    };
    const std::string text = "Medida repetida 1,234.50";
    auto warm = TPrinter::New("Medidas", false, true);
    gui::FontP warmFont = font(40);
    std::vector<double> widths;
    // The warm device carries every step so far, while a fresh device replays steps 0 to i once;
    // both must give the same width.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].apply(*warm, warmFont);
        widths.push_back(warm->GetTextWidth(text, warmFont));
        auto fresh = TPrinter::New("Medidas", false, true);
        gui::FontP freshFont = font(40);
        for (std::size_t j = 0; j <= i; ++j) steps[j].apply(*fresh, freshFont);
        // Exact equality: a measure kept from an earlier font or scale would show up here.
        EXPECT_EQ(widths.back(), fresh->GetTextWidth(text, freshFont)) << steps[i].what;
        fresh->End();
    }
    warm->End();
    // Height 40 becoming 80 doubles the width, to within 2 pixels.
    EXPECT_NEAR(widths[1], 2 * widths[0], 2);
    EXPECT_GT(widths[2], widths[1]);
    EXPECT_NE(widths[3], widths[2]);
    EXPECT_NE(widths[4], widths[3]);
    // The font's height counts in the same tenths of a millimetre: on paper
    // the text keeps its size, to the pixel the font's height rounds to.
    EXPECT_NE(widths[5], widths[4]);
    // Within a fortieth, that is 2.5 percent, of the width in pixels.
    EXPECT_NEAR(widths[5], widths[4], widths[4] / 40);
    // Back in pixel mode, the width is exactly the pixel-mode width of step 4.
    EXPECT_EQ(widths[6], widths[4]);
}

TEST(Printer, TextInABoxHasItsMargins)
{
    PrintingRoom room(300);
    auto p = TPrinter::New("Caja", false, true);
    const auto f = font(50);
    p->StartPage();
    p->TextInBox(2, 3, "Total", 0.5, 1, f);
    p->EndPage();
    const QImage img = played(room, p->aMeta[0]);
    const auto box = pagetest::inkBox(img);
    // Pixels per millimetre of the printable area, times ten.
    const double perCm = p->nHorzRes() / p->nHorzSize() * 10;   // the device's scale
    EXPECT_NEAR(box.left, 2 * perCm, 3);
    EXPECT_NEAR(box.top, 1.5 * p->nVertRes() / p->nVertSize() * 10, 3);
    EXPECT_NEAR(box.right - box.left, p->GetTextWidth("Total", f) + 2 * perCm, 4);
    p->End();
}

// ---- pictures ------------------------------------------------------------------------------

TEST(Printer, SayImageFitsAndPlacesThePicture)
{
    PrintingRoom room(300);
    fs::create_directories(room.tempewf());
    // A 200 × 100 bitmap in the page-file folder; SayImage below is given only its bare name.
    testbmp::writeBmp((room.tempewf() / "ancho.bmp").string(), 200, 100, 0);
    auto p = TPrinter::New("Imagen", false, true);
    struct Case { double w, h; bool stretch; int align; int left, top, width, height; };
    // The alignment codes as these cases use them: 0 top, 4 middle and 8 bottom for a picture
    // shorter than its box; 1 centred and 2 right for one narrower than its box.
    const Case cases[] = {
        {100, 100, false, 4, 0, 25, 100, 50},    // a 200 × 100 picture in a 100 × 100 box: 100 × 50, 25 lower
        {100, 100, false, 0, 0, 0, 100, 50},
        {100, 100, false, 8, 0, 50, 100, 50},
        {300, 100, false, 1, 50, 0, 200, 100},   // centred across
        {300, 100, false, 2, 100, 0, 200, 100},  // right
        {100, 100, true, 4, 0, 0, 100, 100},     // stretched
        {0, 50, true, 1, 0, 0, 100, 50},         // width from the height
        {60, 0, true, 1, 0, 0, 60, 30},          // height from the width
    };
    const int off = room.printer.offsetX;
    for (const auto& c : cases) {
        p->StartPage();
        // The box's corner is row 400, column 500.
        p->SayImage(400, 500, rt::Value("ancho.bmp"), c.w, c.h, 0, c.stretch, 255, c.align);
        p->EndPage();
        const QImage img = played(room, p->aMeta.back());
        const auto ink = pagetest::inkBox(img);
        EXPECT_EQ(ink.left - off - 500, c.left) << c.w << "x" << c.h << " align " << c.align;
        EXPECT_EQ(ink.top - off - 400, c.top) << c.w << "x" << c.h << " align " << c.align;
        // inkBox corners are inclusive, hence the + 1 in both sizes.
        EXPECT_EQ(ink.right - ink.left + 1, c.width) << c.w << "x" << c.h << " align " << c.align;
        EXPECT_EQ(ink.bottom - ink.top + 1, c.height) << c.w << "x" << c.h << " align " << c.align;
    }
    // A picture that cannot be read draws nothing and says nothing.
    p->StartPage();
    p->SayImage(400, 500, rt::Value("no es una imagen"), 100, 100);
    p->SayBitmap(400, 500, rt::Value(5));
    p->SayBitmap(400, 500, rt::Value("falta.bmp"));
    p->EndPage();
    EXPECT_EQ(pagetest::inkBox(played(room, p->aMeta.back())), pagetest::InkBox{});
    // Neither the unreadable text, the number nor the missing file showed any box.
    EXPECT_TRUE(room.shown.empty());
    // A bitmap file at its own size.
    p->StartPage();
    p->SayBitmap(100, 100, rt::Value("ancho.bmp"));
    p->EndPage();
    const auto bmp = pagetest::inkBox(played(room, p->aMeta.back()));
    // Drawn at its own 200 × 100 size; the corners are inclusive, so it ends 199 and 99 pixels
    // past its start.
    EXPECT_EQ(bmp, (pagetest::InkBox{off + 100, off + 100, off + 299, off + 199}));
    p->End();
}

TEST(Printer, AlphaPicturesAreBlendedAtTheirOpacity)
{
    PrintingRoom room(300);
    QImage black(20, 20, QImage::Format_ARGB32);
    black.fill(QColor(0, 0, 0, 255));
    ASSERT_TRUE(black.save((room.root / "negro.png").string().c_str()));
    fs::create_directories(room.tempewf());
    // Placed in the page-file folder, where the bitmap of the test above was placed, so the bare
    // name "negro.png" is found.
    fs::copy_file(room.root / "negro.png", room.tempewf() / "negro.png");
    auto p = TPrinter::New("Alfa", false, true);
    struct Case { int alpha, grey; };
    // Black over white paper at alpha 128 gives a grey of 255 × (1 − 128/255) = 127.
    for (auto c : {Case{255, 0}, Case{128, 127}, Case{0, 255}}) {
        p->StartPage();
        p->SayImage(100, 100, rt::Value("negro.png"), 100, 100, 0, true, c.alpha);
        p->EndPage();
        const QImage img = played(room, p->aMeta.back());
        const int off = room.printer.offsetX;
        // The sample is taken at the middle of the 100 × 100 picture, 50 pixels into it both ways.
        EXPECT_NEAR(qGray(img.pixel(off + 150, off + 150)), c.grey, 3) << c.alpha;
    }
    p->End();
}

TEST(Printer, ImportWMFPlaysAPageFileOnThePage)
{
    PrintingRoom room(300);
    auto p = TPrinter::New("Importar", false, true);
    p->StartPage();
    p->FillRect({1000, 1000, 1400, 1400}, gui::TBrush::New(0));
    p->EndPage();
    p->StartPage();
    // The first page's recording is played again onto the second page; the missing files add
    // nothing.
    p->ImportWMF(p->aMeta[0]);
    p->ImportWMF("no-existe.emf");
    p->ImportRAW("no-existe.prn");
    p->EndPage();
    // The whole paper stretched over the printable area.
    const QImage img = played(room, p->aMeta[1]);
    const auto ink = pagetest::inkBox(img);
    // k shrinks the whole paper onto the printable area: at 300 dpi k is 2450 / 2550, so the left
    // edge lands near 50 + 1050 × 0.961, about 1059.
    const double k = p->nHorzRes() / room.printer.paperWidth;
    const int off = room.printer.offsetX;
    EXPECT_NEAR(ink.left, off + (1000 + off) * k, 3);
    EXPECT_NEAR(ink.right, off + (1400 + off) * k, 3);
    EXPECT_EQ(p->hDC->mapMode(), gui::MM_ISOTROPIC);   // left so on the printer's context
    p->End();
}

// ---- figures and units ------------------------------------------------------------------------

TEST(Printer, PieTakesItsRadialPointsRowFirstArcAndChordColumnFirst)
{
    PrintingRoom room(300);
    auto p = TPrinter::New("Figuras", false, true);
    const int off = room.printer.offsetX;
    const auto pen = gui::TPen::New(0, 4, 0);
    // Box 400..800 both ways, centre 600,600. From the top (row 400, col 600)
    // counter-clockwise to the left (row 600, col 400): the upper-left
    // quarter; Pie is given the points row first, Arc and Chord column first.
    struct Case { const char* figure; std::function<void()> draw; };
    const Case cases[] = {
        {"Pie", [&] { p->Pie(400, 400, 800, 800, 400, 600, 600, 400, pen); }},
        {"Chord", [&] { p->Chord(400, 400, 800, 800, 600, 400, 400, 600, pen); }},
        {"Arc", [&] { p->Arc(400, 400, 800, 800, 600, 400, 400, 600, pen); }},
    };
    for (const auto& c : cases) {
        p->StartPage();
        c.draw();
        p->EndPage();
        const auto ink = pagetest::inkBox(played(room, p->aMeta.back()));
        // The upper-left quarter of the 400..800 box fills rows and columns 400 to 600.
        EXPECT_NEAR(ink.left, off + 400, 3) << c.figure;
        EXPECT_NEAR(ink.top, off + 400, 3) << c.figure;
        EXPECT_NEAR(ink.right, off + 600, 3) << c.figure;
        EXPECT_NEAR(ink.bottom, off + 600, 3) << c.figure;
    }
    EXPECT_EQ(p->GetPixel(10, 10), gui::CLR_INVALID);   // a printer's pixels cannot be read
    p->End();
}

TEST(Printer, MappingModesScaleTheContext)
{
    PrintingRoom room(300);
    auto p = TPrinter::New("Modos");
    struct Case { int (TPrinter::*set)(); int mode; };
    // Each setter returns the mode that was in force before it; the device starts in pixel mode,
    // 1.
    int previous = 1;
    for (auto c : {Case{&TPrinter::SetTwipsMode, 6}, Case{&TPrinter::SetLoInchMode, 4}, Case{&TPrinter::SetHiInchMode, 5},
                   Case{&TPrinter::SetLoMetricMode, 2}, Case{&TPrinter::SetHiMetricMode, 3},
                   Case{&TPrinter::SetIsotropicMode, 7}, Case{&TPrinter::SetAnisotropicMode, 8},
                   Case{&TPrinter::SetPixelMode, 1}}) {
        EXPECT_EQ(((*p).*c.set)(), previous);
        previous = c.mode;
    }
    // In 0.1 mm with y upwards: a line 254 units long, 100 units down.
    p->StartPage();
    p->SetLoMetricMode();
    // In tenths of a millimetre with y pointing upwards, row -100 is 10 mm down, about 118 pixels
    // at 300 dpi, and 254 columns are one inch, 300 pixels.
    p->Line(-100, 0, -100, 254, gui::TPen::New(0, 0, 0));
    p->SetAnisotropicMode();
    p->SetWindowExt(10, 10);
    // Ten window units map to 20 viewport pixels across and 40 down, a scale of 2 across and 4
    // down.
    p->SetViewPortExt(20, 40);
    p->Box(10, 10, 20, 20);   // 20..40 across, 40..80 down
    p->SetPixelMode();
    p->EndPage();
    p->End();
    const auto pages = printertest::pdfPages(os::fakeJobs().at(0).file, 300, room.jobs.string());
    const QImage img = pagetest::load(pages.at(0));
    const int off = room.printer.offsetX;
    // A band around the line's row, clear of the box drawn higher up.
    const auto line = pagetest::inkBox(img, 128, 0, off + 100, 2550, off + 140);
    EXPECT_NEAR(line.left, off, 2);
    EXPECT_NEAR(line.right, off + 300, 2);
    EXPECT_NEAR(line.top, off + 118, 2);
    // Everything above off + 100 is the box alone.
    const auto box = pagetest::inkBox(img, 128, 0, 0, 2550, off + 100);
    EXPECT_NEAR(box.left, off + 20, 2);
    EXPECT_NEAR(box.right, off + 39, 2);
    EXPECT_NEAR(box.top, off + 40, 2);
    EXPECT_NEAR(box.bottom, off + 79, 2);
}

TEST(Printer, DrawTextStyles)
{
    PrintingRoom room(300);
    auto p = TPrinter::New("DrawText", false, true);
    p->StartPage();
    p->SetFont(font(40));
    // The font is selected into the output context before DrawText measures with it.
    p->hDCOut->SelectFont(p->oFont);
    gui::DeviceRect calc{0, 0, 100, 300};
    // DT_CALCRECT only measures: it returns the height of the wrapped text and sets calc.bottom to
    // it.
    const double h = p->DrawText("uno dos tres cuatro cinco seis", calc, gui::DT_WORDBREAK | gui::DT_CALCRECT);
    EXPECT_GT(h, 80);   // wrapped onto several lines
    EXPECT_EQ(calc.bottom, h);
    // The rectangle's fields run top, left, bottom, right, so the text must end near column 1100
    // and sit between rows 100 and 200.
    gui::DeviceRect right{100, 100, 200, 1100};
    p->DrawText("derecha", right, gui::DT_RIGHT | gui::DT_SINGLELINE | gui::DT_VCENTER);
    p->EndPage();
    const QImage img = played(room, p->aMeta.back());
    const int off = room.printer.offsetX;
    const auto ink = pagetest::inkBox(img);
    EXPECT_NEAR(ink.right, off + 1100, 4);
    EXPECT_GT(ink.top, off + 100);
    EXPECT_LT(ink.bottom, off + 200);
    p->End();
}

TEST(Printer, ConversionsFollowTheDevicesScale)
{
    PrintingRoom room(600);
    auto p = TPrinter::New("Unidades");
    const double sx = p->nHorzRes() / p->nHorzSize(), sy = p->nVertRes() / p->nVertSize();
    struct Case { double row, col, wantRow, wantCol; };
    // Centimetres become pixels less the 100-pixel offset; anything at or inside the offset gives
    // 0, as 0 cm does and as 0.1 cm (1 mm, about 24 pixels at 600 dpi) does.
    for (auto c : {Case{0, 0, 0, 0}, Case{1, 2, 10 * sy - 100, 20 * sx - 100}, Case{0.1, 0.1, 0, 0}}) {
        double r = c.row, col = c.col;
        const auto got = p->Cmtr2Pix(r, col);
        EXPECT_DOUBLE_EQ(r, c.wantRow);   // converted in place
        EXPECT_DOUBLE_EQ(col, c.wantCol);
        EXPECT_EQ(got, std::make_pair(c.wantRow, c.wantCol));
    }
    double r = 10, c = 20;
    EXPECT_EQ(p->Mmtr2Pix(r, c), std::make_pair(10 * sy - 100, 20 * sx - 100));
    r = 1, c = 2;
    EXPECT_EQ(p->Inch2Pix(r, c), std::make_pair(sy * 25.4 - 100, sx * 50.8 - 100));
    const auto rect = p->CmRect2Pix({1, 2, 3, 4});
    EXPECT_DOUBLE_EQ(rect.bottom, 30 * sy - 100);
    EXPECT_DOUBLE_EQ(rect.right, 40 * sx - 100);
    // Pixels are turned back by the density alone, with no offset: 600 pixels at 600 dpi is one
    // inch, 2.54 cm.
    EXPECT_EQ(p->Pix2Cmtr(600, 1200), std::make_pair(2.54, 5.08));
    EXPECT_EQ(p->Pix2Mmtr(600, 1200), std::make_pair(25.4, 50.8));
    EXPECT_EQ(p->Pix2Inch(600, 1200), std::make_pair(1.0, 2.0));
    EXPECT_EQ(p->SizeInch2Pix(2, 0), std::make_pair(0.0, 2 * sy * 25.4));   // width first
    // A width given in centimetres is a length: no offset comes off it.
    p->StartPage();
    // Column 2 cm with a width of 3 cm: the text starts at 20 × sx on paper, since the offset
    // taken off is added back when printing, and is cut before 50 × sx.
    p->CmSay(5, 2, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", font(100), 3);
    p->EndPage();
    p->End();
    const auto pages = printertest::pdfPages(os::fakeJobs().at(0).file, 600, room.jobs.string());
    const auto ink = pagetest::inkBox(pagetest::load(pages.at(0)));
    EXPECT_NEAR(ink.left, 20 * sx, 3);
    EXPECT_LE(ink.right, 50 * sx);
    EXPECT_GE(ink.right, 50 * sx - 60);
}

TEST(Printer, SetUpChangesRebuildTheContext)
{
    PrintingRoom room;
    auto p = TPrinter::New("Copias");
    p->SetCopies(2);
    EXPECT_TRUE(p->lModified);
    p->DraftMode(true);
    EXPECT_EQ(os::printSetup().quality, os::DMRES_DRAFT);
    p->SetBin(4);
    EXPECT_EQ(os::printSetup().bin, 4);
    p->StartPage();
    p->Say(10, 10, "dos copias");
    // End closes the open page, so the job has one page, sent in two copies.
    p->End();
    ASSERT_EQ(os::fakeJobs().size(), 1u);
    EXPECT_EQ(os::fakeJobs()[0].copies, 2);
    // The next device starts again from the default printer's set-up.
    EXPECT_EQ(os::printSetup().copies, 1);
    EXPECT_EQ(os::printSetup().orientation, 1);
}

// ---- the print-job functions ----------------------------------------------------------------

TEST(PrintJob, AModelPicksAPrinterByPositionOrNameElseTheDialog)
{
    PrintingRoom room;
    os::installFakePrinter({.name = "Laser Oficina", .dpi = 200, .folder = room.jobs.string()});
    os::installFakePrinter({.name = "laser", .dpi = 150, .folder = room.jobs.string()});
    struct Case { rt::Value model; const char* printer; };
    // A number is a position counted from 1 in the list Fake300, "Laser Oficina", "laser"; a text
    // matches without regard to case, an exact name ("LASER" for "laser") before a part of one
    // ("oficina"); out-of-range numbers and unmatched texts open the print dialog.
    const Case cases[] = {{rt::Value(2), "Laser Oficina"}, {rt::Value(3), "laser"}, {rt::Value("LASER"), "laser"},
                          {rt::Value("oficina"), "Laser Oficina"}, {rt::Value(0), nullptr},
                          {rt::Value(-1), nullptr}, {rt::Value(4), nullptr}, {rt::Value("tinta"), nullptr}};
    for (const auto& c : cases) {
        room.shown.clear();
        auto p = PRINTBEGIN("Trabajo", false, false, c.model);
        // PRINTBEGIN makes the device the current print job, and PRINTEND clears it.
        EXPECT_EQ(reports::printJob(), p);
        if (c.printer) {
            EXPECT_EQ(p->cModel, c.printer);
            EXPECT_TRUE(room.shown.empty());
        } else {
            // The value's type letter tells the failing case apart.
            ASSERT_EQ(room.shown.size(), 1u) << c.model.typeLetter();
            EXPECT_EQ(room.shown[0].title, "Imprimir");   // cancelled by the room
            EXPECT_FALSE(p->hasDC());
        }
        PRINTEND();
        EXPECT_EQ(reports::printJob(), nullptr);
    }
    EXPECT_EQ(AGETPRINTERS(), (std::vector<std::string>{"Fake300", "Laser Oficina", "laser"}));
    SETPRINTDEFAULT("laser");
    EXPECT_EQ(os::defaultPrinter(), "laser");
}

TEST(PrintJob, PagesByCommandAndTheEndOfEachKind)
{
    PrintingRoom room;
    // Direct: the job is sent at the end.
    PRINTBEGIN("Directo");
    PAGEBEGIN();
    reports::printJob()->Say(10, 10, "hola");
    PAGEEND();
    PRINTEND();
    ASSERT_EQ(os::fakeJobs().size(), 1u);
    EXPECT_EQ(os::fakeJobs()[0].pages, 1);

    // Recorded without a preview routine: ended, its page files erased.
    auto p = PRINTBEGIN("Vista", false, true);
    PAGEBEGIN();
    PAGEEND();
    EXPECT_EQ(room.pageFiles().size(), 1u);
    // With no RPREVIEW routine registered, PRINTEND ends the device and erases its page files.
    PRINTEND();
    EXPECT_TRUE(room.pageFiles().empty());
    EXPECT_FALSE(p->hasDC());

    // With the preview and PDF routines: they get the device.
    std::shared_ptr<rt::Object> previewed;
    // Registering RPREVIEW and SAVEPREVIEWTOPDF changes what PRINTEND does with a recorded device:
    // it hands the device to them.
    rt::registerRoutine("RPREVIEW", [&](rt::Args& a) {
        previewed = a.at(0).object();
        return rt::Value();
    });
    std::vector<rt::Value> pdfArgs;
    rt::registerRoutine("SAVEPREVIEWTOPDF", [&](rt::Args& a) {
        pdfArgs = a;
        return rt::Value();
    });
    p = PRINTBEGIN("Vista", false, true);
    PAGEBEGIN();
    PAGEEND();
    PRINTEND();
    EXPECT_EQ(previewed, p);
    EXPECT_TRUE(p->hasDC());   // the preview ends it
    p->End();
    struct Case { const char* file; bool named; };
    // With a name ending in ".PDF", the routine's second argument is that name as text; with
    // "listadopdf" it is not text. The third argument is true in both cases.
    for (auto c : {Case{"Listado.PDF", true}, Case{"listadopdf", false}}) {
        p = PRINTBEGIN("Pdf", false, true, {}, false, false, c.file);
        PAGEBEGIN();
        PAGEEND();
        PRINTEND();
        ASSERT_EQ(pdfArgs.size(), 3u);
        EXPECT_EQ(pdfArgs[0].object(), p);
        EXPECT_EQ(pdfArgs[1].isText(), c.named);
        if (c.named) {
            EXPECT_EQ(pdfArgs[1].text(), c.file);
        }
        EXPECT_TRUE(pdfArgs[2].logical());
        // Unlike the preview path, the PDF path leaves the device ended and its page files erased.
        EXPECT_FALSE(p->hasDC());
        EXPECT_TRUE(room.pageFiles().empty());
    }
}

// Raw import asks the context whether it takes PASSTHROUGH and EPSPRINTING:
// on a printer whose queue takes both raw data and PostScript, EPS printing
// is switched on, in direct mode and on a recorded page alike; nothing of
// the file reaches the page.
TEST(Printer, ImportRAWSwitchesEPSPrintingOnWhereThePrinterTakesRawDataAndPostScript)
{
    PrintingRoom room(300);
    rt::writeWholeFile((room.root / "TARVELON" / "CRUDO.PRN").string(), "%!PS-Adobe-3.0 EPSF-3.0 CONTENIDO CRUDO");
    const std::string raw = os::FORMAT_RAW, ps = os::FORMAT_POSTSCRIPT;
    struct Case { std::vector<std::string> formats; const char* file; bool preview; int passThrough, eps; bool on; };
    const Case cases[] = {
        {{raw, ps}, "\\TARVELON\\CRUDO.PRN", false, 1, 1, true},
        {{"application/pdf", raw, ps}, "\\TARVELON\\crudo.prn", true, 1, 1, true},   // a recorded page: its printer's
        {{ps}, "\\TARVELON\\CRUDO.PRN", false, 0, 1, false},
        {{raw}, "\\TARVELON\\CRUDO.PRN", true, 1, 0, false},
        {{}, "\\TARVELON\\CRUDO.PRN", false, 0, 0, false},
        {{raw, ps}, "\\TARVELON\\NOHAY.PRN", false, 1, 1, false},   // no file: nothing is asked for
    };
    std::size_t directJobs = 0;
    for (const Case& c : cases) {
        os::FakePrinter printer = room.printer;
        // A copy of the room's printer that differs only in the formats its queue takes.
        printer.formats = c.formats;
        os::installFakePrinter(printer);
        auto p = TPrinter::New("Crudo", false, c.preview);
        ASSERT_TRUE(p->hasDC());
        p->StartPage();
        ASSERT_TRUE(p->hDCOut);
        // PASSTHROUGH is answered 1 only when raw data is among the formats, and EPSPRINTING only
        // when PostScript is.
        EXPECT_EQ(p->hDCOut->Escape(gui::QUERYESCSUPPORT, gui::PASSTHROUGH), c.passThrough) << c.formats.size();
        EXPECT_EQ(p->hDCOut->Escape(gui::QUERYESCSUPPORT, gui::EPSPRINTING), c.eps) << c.formats.size();
        // EPS printing is off until ImportRAW.
        EXPECT_FALSE(p->hDCOut->epsPrinting());
        p->ImportRAW(c.file);
        EXPECT_EQ(p->hDCOut->epsPrinting(), c.on) << c.formats.size() << " " << c.file;
        p->Say(100, 100, "Pagina con importacion");
        p->EndPage();
        p->End();
        // Only direct devices send a job; a recorded device ended without a preview sends none.
        if (!c.preview) ++directJobs;
    }
    const auto jobs = os::fakeJobs();
    ASSERT_EQ(jobs.size(), directJobs);
    for (const auto& job : jobs) {
        const std::string text = printertest::pdfText(job.file);
        EXPECT_NE(text.find("Pagina con importacion"), std::string::npos) << job.file;
        EXPECT_EQ(text.find("CRUDO"), std::string::npos) << job.file << ": the file is not sent";
    }
}
