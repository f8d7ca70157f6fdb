// The printers of this machine through Qt's print support (which asks CUPS),
// the user's default stored as CUPS stores it, the shared print set-up and
// the printers into files.
#include "platform/os/printers.h"

#include <QPrinterInfo>
#include <QString>
#include <QStringList>

#include <cups/cups.h>

#include <algorithm>
#include <mutex>

namespace os {

namespace {

std::mutex filesMutex;
// Read only through filePrinters(), which hands out a copy of this pointer taken under the lock,
// so a caller can go on through its printers while setFilePrinters swaps in another source.
std::shared_ptr<FilePrinters> files;   // guarded by filesMutex
std::string filesDefault;              // the default chosen among them
// Raised before each use and never reset, even by setFilePrinters, so the first job is numbered 1.
int filesJobs = 0;                     // the jobs numbered so far

std::shared_ptr<FilePrinters> filePrinters()
{
    std::lock_guard lock(filesMutex);
    return files;
}

// printSetup builds the set-up on its first call after start or after releasePrintSetup; until
// then this flag is false.
bool setupMade = false;
PrintSetup setup;

std::string fromQ(const QString& s) { return s.toStdString(); }

// One CUPS option of a destination ("" when missing).
std::string destOption(const std::string& name, const char* option)
{
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
    if (!dest) return {};
    const char* v = cupsGetOption(option, dest->num_options, dest->options);
    // The value is copied before cupsFreeDests, because it points into the destination's own
    // option list.
    std::string out = v ? v : "";
    cupsFreeDests(1, dest);
    return out;
}

}  // namespace

std::vector<std::string> printerNames()
{
    std::vector<std::string> names;
    for (const QString& n : QPrinterInfo::availablePrinterNames()) names.push_back(fromQ(n));
    // File printers follow the machine's printers; a name found in both is listed twice.
    if (auto source = filePrinters())
        for (const auto& f : source->printers()) names.push_back(f.name);
    return names;
}

std::string defaultPrinter()
{
    {
        std::lock_guard lock(filesMutex);
        // A file printer chosen as default wins over the CUPS default until it is cleared.
        if (!filesDefault.empty()) return filesDefault;
    }
    return fromQ(QPrinterInfo::defaultPrinterName());
}

bool setDefaultPrinter(const std::string& name)
{
    if (name.empty()) return false;
    // A file printer becomes the default without touching the CUPS settings.
    if (filePrinter(name)) {
        std::lock_guard lock(filesMutex);
        filesDefault = name;
        return true;
    }
    const auto names = printerNames();
    if (std::find(names.begin(), names.end(), name) == names.end()) return false;
    // What lpoptions -d does: the destinations with their user options, the
    // named one marked the default, written back to the user's lpoptions.
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    bool found = false;
    for (int i = 0; i < count; ++i) {
        // Every other destination loses its mark, and so does any instance of the named one; when
        // none matches, nothing is written back and the call fails.
        dests[i].is_default = !dests[i].instance && name == dests[i].name;
        found = found || dests[i].is_default;
    }
    const bool ok = found && cupsSetDests2(CUPS_HTTP_DEFAULT, count, dests) == 0;
    cupsFreeDests(count, dests);
    if (ok) {
        std::lock_guard lock(filesMutex);
        // Cleared so that defaultPrinter falls back to Qt, which now reports the new CUPS default.
        filesDefault.clear();
    }
    return ok;
}

std::string printerDriver(const std::string& name)
{
    // A file printer shadows a CUPS destination of the same name here and in printerPort and
    // printerFormats.
    if (auto f = filePrinter(name)) return f->driver;
    return destOption(name, "printer-make-and-model");
}

std::string printerPort(const std::string& name)
{
    if (auto f = filePrinter(name)) return f->port;
    return destOption(name, "device-uri");
}

std::vector<std::string> printerFormats(const std::string& name)
{
    if (auto f = filePrinter(name)) return f->formats;
    std::vector<std::string> formats;
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
    if (!dest) return formats;
    if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
        // Each supported document format as CUPS reports it; the list stays empty when the
        // destination or its information cannot be had.
        if (ipp_attribute_t* a = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, "document-format"))
            for (int i = 0; i < ippGetCount(a); ++i)
                if (const char* f = ippGetString(a, i, nullptr)) formats.emplace_back(f);
        cupsFreeDestInfo(info);
    }
    cupsFreeDests(1, dest);
    return formats;
}

PrintSetup& printSetup()
{
    if (!setupMade) {
        setup = PrintSetup{};
        setup.printer = defaultPrinter();
        // With no default and printers {"A","B"}, the set-up takes "A"; with none at all, the
        // printer stays "".
        if (setup.printer.empty()) {
            const auto names = printerNames();
            if (!names.empty()) setup.printer = names.front();
        }
        setupMade = true;
    }
    return setup;
}

void releasePrintSetup() { setupMade = false; }

void setFilePrinters(std::shared_ptr<FilePrinters> printers)
{
    std::lock_guard lock(filesMutex);
    files = std::move(printers);
    // A new source drops the chosen default, which might name a printer it no longer has.
    filesDefault.clear();
}

std::optional<FilePrinter> filePrinter(const std::string& name)
{
    if (auto source = filePrinters())
        for (const auto& f : source->printers())
            if (f.name == name) return f;
    return std::nullopt;
}

std::string filePrinterJob(const FilePrinter& printer)
{
    std::lock_guard lock(filesMutex);
    // Numbers are shared by all file printers: a second job for folder "/out" gives
    // "/out/job-2.pdf".
    return printer.folder + "/job-" + std::to_string(++filesJobs) + ".pdf";
}

void filePrinted(const FileJob& job)
{
    // Without a source of file printers, nothing is reported.
    if (auto source = filePrinters()) source->printed(job);
}

}  // namespace os
