// The report engine's benchmark: a report of 8 columns and N pushed rows, as
// the report driver builds one, drawn on the printer device recording its
// pages for the preview on a fake 600-dpi printer. Its floor is plain Qt
// drawing the same texts and rules into one picture per page
// (bench_recording_floor report).
//   bench_report_engine <drive root> <rows>
// prints "<microseconds> <pages> <peak KiB>": the time from the report's
// building until the preview is handed the device with every page file
// written (the device is then ended, erasing them, unless KEEP_PAGES is set
// in the environment, so that the pages can be looked at), and the process's
// peak resident memory.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fake_printers.h"
#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/os/printers.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/vars.h"
#include "reports/printer.h"
#include "reports/rptcmds.h"
#include "reports/title_lines.h"

namespace {

// The one place the device is chosen: the printer device recording its
// pages for the preview, on a fake 600-dpi letter printer (100-pixel
// offsets), as bench_recording_device makes it.
PrinterP makeDevice(const std::string& driveRoot)
{
    os::installFakePrinter({.name = "Fake600", .dpi = 600, .folder = driveRoot});
    return TPrinter::New("Benchmark", false, true);
}

// Widths in characters and alignments, as a listing gives them: its keys,
// amounts and counts on the right, its texts on the left.
const std::vector<double> SIZES = {6, 30, 12, 10, 8, 12, 14, 10};
const std::vector<const char*> PADS = {"RIGHT", "LEFT", "RIGHT", "LEFT", "RIGHT", "RIGHT", "LEFT", "RIGHT"};
const char* PICTURE = "999,999.99";

// Row k's eight values, as the row push hands them over: texts, numbers
// already shown through their picture (the floor makes the same texts).
std::vector<std::string> rowValues(int k)
{
    double amount = double((k * 7919LL) % 250000 - 60000) / 100;
    std::string shown = rt::transform(rt::Value::number(amount, 6, 2), PICTURE);
    return {std::to_string(k), "COMPA\xD1\xCD" "A N\xDAMERO " + std::to_string(k), shown, "31/12/2026",
            std::to_string(k % 97), shown, "M\xC9RIDA", std::to_string(k * 3)};
}

void titles()
{
    rt::setPublic("REPO_NLINEA", rt::Value(1));
    rt::setPublic("IMP_TDR", rt::Value(2));
    rt::setPublic("REPO_ATDR", titleTriple("31/12/2026 10:00:00"));
}

void engine(const std::string& driveRoot, int rows)
{
    TReport::NewArgs a;
    a.aFont = {gui::TFont::New("Lucida Console", 0, -10), gui::TFont::New("Arial Black", 0, -11)};
    a.oDevice = makeDevice(driveRoot);
    RPTBEGIN(a);
    for (std::size_t i = 0; i < SIZES.size(); ++i)
        RPTADDCOLUMN({.aData = {rt::Value("")}, .nSize = SIZES[i], .cPad = PADS[i]});
    auto r = RPTEND();
    for (std::size_t i = 0; i < SIZES.size(); ++i)
        r->aColumns[i]->aTitle = {rt::Value("COLUMNA " + std::to_string(i + 1))};
    rt::setPublic("REPO_OREP", rt::Value::object(r));
    TReport::Actions act;
    act.bInit = rt::Value::action([rows](rt::Args& args) {
        auto& rep = *args[0].as<TReport>();
        for (int k = 1; k <= rows; ++k) {
            auto v = rowValues(k);
            for (std::size_t i = 0; i < v.size(); ++i) rep.aColumns[i]->aData[0] = rt::Value(v[i]);
            rep.Imprimir();
        }
        return rt::Value();
    });
    r->Activate(act);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
    const std::string driveRoot = argv[1];
    const int rows = std::atoi(argv[2]);
    os::setDriveRoot(driveRoot);
    os::init();
    gui::init(argc, argv);
    titles();
    // The preview's stand-in: the clock stops when it gets the device with
    // all its pages; ending the device erases their files.
    std::chrono::steady_clock::time_point recorded{};
    std::size_t pages = 0;
    rt::registerRoutine("RPREVIEW", [&](rt::Args& args) {
        recorded = std::chrono::steady_clock::now();
        auto device = args.at(0).as<TPrinter>();
        pages = device->aMeta.size();
        if (!getenv("KEEP_PAGES")) device->End();
        return rt::Value();
    });
    const auto start = std::chrono::steady_clock::now();
    engine(driveRoot, rows);
    if (pages == 0) return 1;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(recorded - start).count();
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("%lld %zu %ld\n", static_cast<long long>(us), pages, u.ru_maxrss);
    return 0;
}
