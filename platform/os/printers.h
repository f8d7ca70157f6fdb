// The printers of this machine, as the spooler (CUPS, through Qt's print
// support) knows them: their list, the user's default printer, and the one
// print set-up the program shares. For tests, fake printers of exact metrics
// whose jobs are PDF files in a folder and are recorded.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace os {

// ---- the spooler's printers ---------------------------------------------------
// Names of the installed printers, in the spooler's order, the fake printers
// after them.
std::vector<std::string> printerNames();
// The user's default printer ("" when there is none): a fake printer made the
// default, else the spooler's.
std::string defaultPrinter();
// Makes a printer the user's default, as `lpoptions -d` does (a fake printer
// is made the default among the fakes). False when there is no such printer
// or the choice could not be stored.
bool setDefaultPrinter(const std::string& name);
// Driver and port as the program shows them next to a printer's name: the
// spooler's make-and-model and its device address.
std::string printerDriver(const std::string& name);
std::string printerPort(const std::string& name);
// The document formats a printer's queue takes, as the spooler lists them
// (its "document-format-supported": "application/vnd.cups-raw" for data
// passed through as it is, "application/postscript", ...); a fake
// printer's are those it was given. Empty when there is no such printer.
std::vector<std::string> printerFormats(const std::string& name);
inline constexpr const char* FORMAT_RAW = "application/vnd.cups-raw";
inline constexpr const char* FORMAT_POSTSCRIPT = "application/postscript";

// ---- the shared print set-up -----------------------------------------------------
// Paper sources and print qualities as the Windows print set-up codes them.
inline constexpr int DMRES_DRAFT = -1;
inline constexpr int DMRES_HIGH = -4;
inline constexpr int DMPAPER_LETTER = 1;

struct PrintSetup {
    std::string printer;     // "" when there is no printer at all
    int orientation = 1;     // 1 portrait, 2 landscape
    int paper = 0;           // a Windows paper code (1 letter, 5 legal, 9 A4, ...); 0: the printer's own
    double paperWidth = 0, paperLength = 0;   // tenths of a millimetre; used when both are > 0
    int copies = 1;
    int bin = 0;             // a Windows paper source code; 0: the printer's own
    int quality = DMRES_HIGH;
};
// The set-up every printer context starts from; made on first use from the
// default printer (the first printer when there is no default).
PrintSetup& printSetup();
// Forgets the set-up: the next use starts again from the default printer.
void releasePrintSetup();

// ---- fake printers (tests) ---------------------------------------------------------------
// A printer whose page is known to the pixel: paper and printable area in
// pixels at one density, in portrait; landscape turns them. Its jobs are PDF
// files written to folder (host path), one per document.
struct FakePrinter {
    std::string name;
    int dpi = 600;
    int paperWidth = 5100, paperHeight = 6600;            // pixels
    int offsetX = 100, offsetY = 100;                     // printable area from the paper's edge
    int printableWidth = 4900, printableHeight = 6400;
    std::string folder;
    std::string driver = "Fake", port = "fake:";
    std::vector<std::string> formats = {};                // what its queue takes besides Qt's PDF
};
struct FakeJob {
    std::string printer;
    std::string document;    // the job's name
    std::string file;        // the PDF written (host path)
    int pages = 0;
    int copies = 1;
    int orientation = 1;
};
void installFakePrinter(const FakePrinter& printer);
void removeFakePrinters();
// The fake printer of that name, none when there is none.
std::optional<FakePrinter> fakePrinter(const std::string& name);
// The next output file of a fake printer's job, and recording a finished job.
std::string fakeJobFile(const FakePrinter& printer);
void recordFakeJob(const FakeJob& job);
std::vector<FakeJob> fakeJobs();

}  // namespace os
