// A private CUPS spooler for the printing tests: its own cupsd with its own
// configuration folder and socket (CUPS_SERVER points there), raw queues
// whose backend, a short script in the spooler's own ServerBin, copies each
// job into a folder. The process's CUPS settings (CUPS_SERVER,
// CUPS_SERVERROOT, HOME) are set before anything asks CUPS, so the user's
// own printers and defaults are never touched.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace ostest {

class CupsSpooler {
public:
    // What the queues are: raw queues copying each job as it comes, or PDF
    // printers. A PDF printer is the cups-pdf backend through the spooler's
    // own PostScript filters when the spooler runs as root (cups-pdf refuses
    // anything else; its settings file, named after the queue, goes to
    // /etc/cups for the spooler's life), else a raw copy queue, which gets
    // the PDF that Qt sends.
    enum class Kind { Copy, Pdf };
    // Queues in the order given; defaultQueue (one of them) is the spooler's
    // default, "" for none.
    explicit CupsSpooler(const std::vector<std::string>& queues, const std::string& defaultQueue = "",
                         Kind kind = Kind::Copy);
    ~CupsSpooler();
    CupsSpooler(const CupsSpooler&) = delete;
    CupsSpooler& operator=(const CupsSpooler&) = delete;

    bool running() const { return pid_ > 0; }
    // The PDF printers are cups-pdf's.
    bool realPdf() const { return !pdfSettings_.empty(); }
    std::string dir() const { return dir_; }
    std::string jobsFolder() const { return dir_ + "/jobs"; }
    // Waits (up to timeoutMs) until count jobs have been copied (or, from a
    // PDF printer, written whole); their files in the order the spooler
    // numbered them (fewer when the time ran out).
    std::vector<std::string> waitForJobs(std::size_t count, int timeoutMs = 30000) const;
    // The spooler's error log, for failure messages.
    std::string log() const;

private:
    std::string dir_;
    pid_t pid_ = -1;
    std::vector<std::string> pdfSettings_;   // cups-pdf's settings files of the queues
};

// Runs a program (found on PATH) with arguments; its standard output, "" when it failed.
std::string runProgram(const std::vector<std::string>& argv, int* status = nullptr);

}  // namespace ostest
