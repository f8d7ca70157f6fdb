// The printer device on a real spooler: a private cupsd whose raw queues copy
// each job into a folder.
#include "reports/printer.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cups_spooler.h"
#include "platform/os/printers.h"
#include "platform/runtime/files.h"
#include "platform/runtime/text.h"
#include "printer_fixture.h"

using printertest::PrintingRoom;

// The fake printer is left out (withPrinter false), so the device can only find "Laser" through
// the private spooler started on the next line.
TEST(PrinterSpooler, DirectPrintingIsOneJobWithTheDocumentsNameAndItsPages)
{
    PrintingRoom room(300, false);
    // Two raw queues with "Laser" as the spooler's default; a device made with only a document
    // name takes that default.
    ostest::CupsSpooler spooler({"Laser", "Matriz"}, "Laser");
    // The spooler's log rides on the failure message, so a cupsd that failed to start shows why.
    ASSERT_TRUE(spooler.running()) << spooler.log();
    auto p = TPrinter::New("Listado de empresas");
    ASSERT_TRUE(p->hasDC());
    // The model joins the queue name, the driver os reports for that queue, and the copyjob folder
    // where the raw queue drops each job.
    EXPECT_EQ(p->cModel, "Laser," + os::printerDriver("Laser") + ",copyjob:" + spooler.jobsFolder());
    // A sixth of an inch in the printer's own vertical pixels, passed negated as the font helper
    // in printer_test passes its pixel heights.
    const auto f = gui::TFont::New("Arial", 0, -int(p->nLogPixelY() / 6));
    for (int page = 1; page <= 3; ++page) {
        p->StartPage();
        p->Say(100, 100, rt::W("Compañía número ") + std::to_string(page), f);
        p->Say(400, 100, "Pagina " + std::to_string(page), f);
        p->EndPage();
    }
    p->End();
    const auto jobs = spooler.waitForJobs(1);
    ASSERT_EQ(jobs.size(), 1u) << spooler.log();
    // A second wait, for two jobs and bounded by 1000, must still see a single file: the three
    // pages went out as one job, not one job per page.
    EXPECT_EQ(spooler.waitForJobs(2, 1000).size(), 1u);   // one job, no more
    EXPECT_EQ(printertest::pdfInfo(jobs[0], "Title"), "Listado de empresas");
    EXPECT_EQ(printertest::pdfInfo(jobs[0], "Pages"), "3");
    const std::string text = printertest::pdfText(jobs[0]);
    // Each search starts where the previous string was found, so the strings must appear in this
    // order; once one is missing, at becomes npos and every later find fails too.
    std::size_t at = 0;
    for (const char* s : {"Compañía número 1", "Pagina 1", "Compañía número 2", "Pagina 2", "Compañía número 3",
                          "Pagina 3"}) {
        at = text.find(s, at);
        EXPECT_NE(at, std::string::npos) << s << " in order in\n" << text;
    }
}

TEST(PrinterSpooler, PrintersAndTheDefaultAreTheSpoolers)
{
    PrintingRoom room(300, false);
    ostest::CupsSpooler spooler({"Beta", "Alfa"}, "Beta");
    ASSERT_TRUE(spooler.running()) << spooler.log();
    // `lpstat -e` prints one destination per line; AGETPRINTERS must give the same names in the
    // same order.
    std::istringstream in(ostest::runProgram({"lpstat", "-e"}));
    std::vector<std::string> cups;
    for (std::string line; std::getline(in, line);) cups.push_back(line);
    EXPECT_EQ(AGETPRINTERS(), cups);
    auto first = TPrinter::New("x");
    EXPECT_EQ(first->GetModel(), "Beta");
    SETPRINTDEFAULT("Alfa");
    EXPECT_EQ(first->GetModel(), "Beta");   // the set-up holds its printer until the device ends
    first->End();
    // Checked after the first device has ended: the spooler itself now reports "Alfa" as its
    // default.
    EXPECT_NE(ostest::runProgram({"lpstat", "-d"}).find("Alfa"), std::string::npos);
    // The next device starts from the new default.
    EXPECT_EQ(PRINTBEGIN("y")->GetModel(), "Alfa");
    PRINTEND();
    // A printer picked by name among the spooler's.
    auto byName = PRINTBEGIN("z", false, false, rt::Value("beta"));
    EXPECT_EQ(byName->cModel, "Beta");
    PRINTEND();
}

TEST(PrinterSpooler, ASpoolerWithoutQueuesMeansNoPrinter)
{
    PrintingRoom room(300, false);
    // No queues and no default; the device must show the stop box instead of a print dialog.
    ostest::CupsSpooler spooler({});
    ASSERT_TRUE(spooler.running()) << spooler.log();
    auto p = TPrinter::New("x");
    EXPECT_FALSE(p->hasDC());
    ASSERT_EQ(room.shown.size(), 1u);
    EXPECT_EQ(room.shown[0].text,
              "There are no printers installed!\r\nPlease exit this application and install a printer.");
    EXPECT_TRUE(AGETPRINTERS().empty());
}

// Raw import on a real spooler: the context takes PASSTHROUGH and
// EPSPRINTING as the queue's document formats say (the spooler asked
// through ipptool, another client), and EPS printing follows.
TEST(PrinterSpooler, RawImportFollowsTheFormatsTheQueueTakes)
{
    PrintingRoom room(300, false);
    ostest::CupsSpooler spooler({"Crudo"}, "Crudo");
    ASSERT_TRUE(spooler.running()) << spooler.log();
    rt::writeWholeFile((room.root / "TARVELON" / "CRUDO.PRN").string(), "%!PS-Adobe-3.0 EPSF-3.0");
    std::string socket = spooler.dir() + "/cups.sock", host;
    // ipptool takes a unix socket as the URI host with every '/' percent-encoded, so
    // "/tmp/a/cups.sock" becomes "%2Ftmp%2Fa%2Fcups.sock".
    for (char c : socket) host += c == '/' ? std::string("%2F") : std::string(1, c);
    const std::string attributes = spooler.dir() + "/formats.test";
    // An ipptool test asking only for document-format-supported and displaying it; ipptool fills
    // $uri from the URI given on its command line.
    rt::writeWholeFile(attributes, "{ OPERATION Get-Printer-Attributes\nGROUP operation-attributes-tag\n"
                                   "ATTR charset attributes-charset utf-8\nATTR naturalLanguage "
                                   "attributes-natural-language en\nATTR uri printer-uri $uri\nATTR keyword "
                                   "requested-attributes document-format-supported\nSTATUS successful-ok\n"
                                   "DISPLAY document-format-supported }\n");
    const std::string listed = ostest::runProgram({"ipptool", "-t", "ipp://" + host + "/printers/Crudo", attributes});
    ASSERT_NE(listed.find("[PASS]"), std::string::npos) << listed;
    auto p = TPrinter::New("Crudo");
    p->StartPage();
    // The expectations come from what the spooler lists rather than from fixed values, so the test
    // holds whatever formats the raw queue advertises.
    const bool raw = listed.find(os::FORMAT_RAW) != std::string::npos;
    const bool ps = listed.find(os::FORMAT_POSTSCRIPT) != std::string::npos;
    EXPECT_EQ(p->hDCOut->Escape(gui::QUERYESCSUPPORT, gui::PASSTHROUGH), raw ? 1 : 0) << listed;
    EXPECT_EQ(p->hDCOut->Escape(gui::QUERYESCSUPPORT, gui::EPSPRINTING), ps ? 1 : 0) << listed;
    p->ImportRAW("\\TARVELON\\CRUDO.PRN");
    // EPS printing goes on only when the queue takes both raw data and PostScript.
    EXPECT_EQ(p->hDCOut->epsPrinting(), raw && ps);
    p->EndPage();
    p->End();
}
