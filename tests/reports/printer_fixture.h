// A printing room for the report tests: a temporary drive root, no spooler
// (CUPS_SERVER points nowhere) and a fake printer of exact metrics whose jobs
// are PDF files; every box shown is recorded and answered; the poppler tools
// read what was printed.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fake_printers.h"
#include "platform/guikit/guikit.h"
#include "platform/guikit/testing.h"
#include "platform/os/printers.h"

namespace printertest {

struct ShownBox {
    std::string title, text, icon;
};

class PrintingRoom {
public:
    // A letter page at dpi with a 1/6-inch margin on each side; no printer at
    // all when withPrinter is false.
    explicit PrintingRoom(int dpi = 300, bool withPrinter = true);
    ~PrintingRoom();
    PrintingRoom(const PrintingRoom&) = delete;
    PrintingRoom& operator=(const PrintingRoom&) = delete;

    std::filesystem::path root, jobs;
    std::filesystem::path tempewf() const { return root / "TARVELON" / "TEMPEWF"; }
    os::FakePrinter printer;
    std::vector<ShownBox> shown;
    // How a dialog (not a message box) is answered; by default "Cancelar".
    std::function<void(gui::Shown&)> answerDialog;
    // Files of the page-file folder, by name.
    std::vector<std::string> pageFiles() const;
};

// Poppler's view of a PDF: a field of pdfinfo, the text of pdftotext
// -layout, and the pages rasterised at a density as grey images (PGM files,
// in page order, in folder).
std::string pdfInfo(const std::string& pdf, const std::string& field);
std::string pdfText(const std::string& pdf);
std::vector<std::string> pdfPages(const std::string& pdf, int dpi, const std::string& folder);

}  // namespace printertest
