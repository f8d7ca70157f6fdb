// The printers of this machine, as the spooler (CUPS, through Qt's print
// support) knows them: their list, the user's default printer, and the one
// print set-up the program shares; besides them, printers that print into
// files, of exact metrics.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace os {

// ---- the spooler's printers ---------------------------------------------------
// Names of the installed printers, in the spooler's order, the printers into
// files after them.
std::vector<std::string> printerNames();
// The user's default printer ("" when there is none): a printer into files
// made the default, else the spooler's.
std::string defaultPrinter();
// Makes a printer the user's default, as `lpoptions -d` does (a printer into
// files is made the default among them, for the program only). False when there is no such printer
// or the choice could not be stored.
bool setDefaultPrinter(const std::string& name);
// Driver and port as the program shows them next to a printer's name: the
// spooler's make-and-model and its device address.
std::string printerDriver(const std::string& name);
std::string printerPort(const std::string& name);
// The document formats a printer's queue takes, as the spooler lists them
// (its "document-format-supported": "application/vnd.cups-raw" for data
// passed through as it is, "application/postscript", ...); a printer into
// files takes those it was given. Empty when there is no such printer.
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

// ---- printers into files -----------------------------------------------------------------
// A printer whose page is known to the pixel: paper and printable area in
// pixels at one density, in portrait; landscape turns them. Its jobs are PDF
// files written to folder (host path), one per document.
struct FilePrinter {
    std::string name;
    int dpi = 600;
    int paperWidth = 5100, paperHeight = 6600;            // pixels
    int offsetX = 100, offsetY = 100;                     // printable area from the paper's edge
    int printableWidth = 4900, printableHeight = 6400;
    std::string folder;
    std::string driver = {}, port = {};
    std::vector<std::string> formats = {};                // what its queue takes besides Qt's PDF
};
// A job printed into a file.
struct FileJob {
    std::string printer;
    std::string document;    // the job's name
    std::string file;        // the PDF written (host path)
    int pages = 0;
    int copies = 1;
    int orientation = 1;
};
// Where printers into files come from: their list, and what hears of their
// jobs once written.
class FilePrinters {
public:
    virtual ~FilePrinters() = default;
    virtual std::vector<FilePrinter> printers() const = 0;
    virtual void printed(const FileJob& job) = 0;
};
// Gives the program its printers into files (nullptr: none); a default
// chosen among the ones before is forgotten.
void setFilePrinters(std::shared_ptr<FilePrinters> printers);
// The printer into files of that name, none when there is none.
std::optional<FilePrinter> filePrinter(const std::string& name);
// The file of a new job of a printer into files ("job-N.pdf" in its folder,
// numbered for the whole run), and the job once written.
std::string filePrinterJob(const FilePrinter& printer);
void filePrinted(const FileJob& job);

}  // namespace os
