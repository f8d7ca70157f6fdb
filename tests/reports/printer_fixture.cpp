/*
 * Sets up the printing room each report test runs in and reads printed PDFs back through the
 * poppler command-line tools. The constructor makes a fresh temporary root, points CUPS_SERVER at
 * a socket that is never created, brings os and gui up on that root, clears fake printers and
 * print set-up left by an earlier room and, when asked, installs one fake printer whose jobs land
 * in root/jobs. The show hook records every box and answers it, so no test blocks on a dialog; the
 * destructor takes the hook down first and then undoes the rest.
 */
#include "printer_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "cups_spooler.h"
#include "platform/guikit/testing.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"

namespace fs = std::filesystem;

namespace printertest {

PrintingRoom::PrintingRoom(int dpi, bool withPrinter)
{
    // mkdtemp replaces the XXXXXX in t in place, so t must be a writable array rather than a
    // string literal.
    char t[] = "/tmp/tv-print-XXXXXX";
    root = ::mkdtemp(t);
    jobs = root / "jobs";
    fs::create_directories(root / "TARVELON");
    fs::create_directories(jobs);
    ::setenv("CUPS_SERVER", (root / "no-spooler.sock").c_str(), 1);
    // The drive root is set before os::init, so the paths os starts with already lie under this
    // room's root.
    os::setDriveRoot(root.string());
    os::init();
    gui::init();
    rt::catchQuit();
    os::removeFakePrinters();
    os::releasePrintSetup();
    if (withPrinter) {
        // At 300 dpi the margin is 50, the paper 2550 × 3300 and the printable area 2450 × 3200;
        // at 600 dpi they are 100, 5100 × 6600 and 4900 × 6400.
        const int margin = dpi / 6;
        printer = {.name = "Fake" + std::to_string(dpi), .dpi = dpi, .paperWidth = dpi * 17 / 2,
                   .paperHeight = dpi * 11, .offsetX = margin, .offsetY = margin,
                   .printableWidth = dpi * 17 / 2 - 2 * margin, .printableHeight = dpi * 11 - 2 * margin,
                   .folder = jobs.string()};
        os::installFakePrinter(printer);
    }
    answerDialog = [](gui::Shown& s) { s.press("Cancelar"); };
    gui::setShowHook([this](gui::Shown& s) {
        if (s.kind == gui::Shown::Dialog) {
            // A dialog is recorded with empty text and "dialog" as its icon before answerDialog,
            // which a test may replace, presses a button in it.
            shown.push_back({s.title, "", "dialog"});
            answerDialog(s);
            return;
        }
        shown.push_back({s.title, s.text, s.icon});
        // Message boxes are pressed "Aceptar"; any other kind of box is only recorded.
        if (s.kind == gui::Shown::MessageBox) s.press("Aceptar");
    });
}

PrintingRoom::~PrintingRoom()
{
    // The hook captures this room, so it goes before anything else is torn down.
    gui::setShowHook(nullptr);
    os::removeFakePrinters();
    os::releasePrintSetup();
    os::setDriveRoot("");
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(root, ec);
}

std::vector<std::string> PrintingRoom::pageFiles() const
{
    std::vector<std::string> out;
    std::error_code ec;
    // Not the hidden register that lists them for a later run.
    for (const auto& e : fs::directory_iterator(tempewf(), ec))
        if (e.path().filename().string().rfind(".propios-", 0) != 0) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::string pdfInfo(const std::string& pdf, const std::string& field)
{
    std::istringstream in(ostest::runProgram({"pdfinfo", pdf}));
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field + ":", 0) == 0) {
            std::string v = line.substr(field.size() + 1);
            v.erase(0, v.find_first_not_of(' '));
            return v;
        }
    return {};
}

// -layout keeps the text roughly where it sits on the page, and "-" sends it to standard output.
std::string pdfText(const std::string& pdf) { return ostest::runProgram({"pdftotext", "-layout", pdf, "-"}); }

std::vector<std::string> pdfPages(const std::string& pdf, int dpi, const std::string& folder)
{
    const std::string prefix = folder + "/page";
    // Every page*.pgm already in folder is collected as well, so the folder should hold no rasters
    // from an earlier call.
    ostest::runProgram({"pdftoppm", "-gray", "-r", std::to_string(dpi), pdf, prefix});
    std::vector<std::string> pages;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind("page", 0) == 0 && e.path().extension() == ".pgm")
            pages.push_back(e.path().string());
    std::sort(pages.begin(), pages.end());
    return pages;
}

}  // namespace printertest
