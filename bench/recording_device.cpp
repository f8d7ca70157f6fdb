// The printer device alone, recording pages as the report engine draws
// them: a preview device on a fake 600-dpi printer, each page of lines of
// texts (even columns left-aligned, odd ones amounts aligned on the right),
// each page ended into its page file. The same drawing as the floor program.
//   bench_recording_device <drive root> <pages> <lines> <columns>
// prints the microseconds from the first page to the last page file written.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/os/printers.h"
#include "platform/runtime/text.h"
#include "reports/printer.h"

int main(int argc, char** argv)
{
    if (argc < 5) return 2;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
    os::setDriveRoot(argv[1]);
    os::init();
    gui::init(argc, argv);
    const int pages = std::atoi(argv[2]), lines = std::atoi(argv[3]), columns = std::atoi(argv[4]);
    os::installFakePrinter({.name = "Fake600", .dpi = 600, .folder = argv[1]});
    auto device = TPrinter::New("Benchmark", false, true);
    const double height = gui::units::pointsToDevice(10, device->nLogPixelY()), lineHeight = 1.5 * height;
    const double columnWidth = 4800.0 / columns;
    const auto font = gui::TFont::New("Liberation Sans", 0, -int(height));
    const auto start = std::chrono::steady_clock::now();
    int row = 0;
    for (int page = 1; page <= pages; ++page) {
        device->StartPage();
        for (int line = 0; line < lines; ++line, ++row) {
            const double y = 300 + line * lineHeight;
            for (int c = 0; c < columns; ++c) {
                if (c % 2)
                    device->Say(y, (c + 1) * columnWidth, rt::str(row * 1.25 + c, 10, 2), font, 0,
                                gui::ReportDevice::NO_COLOUR, 1, 1);
                else
                    device->Say(y, c * columnWidth, "Texto " + std::to_string(row) + "-" + std::to_string(c), font);
            }
        }
        device->EndPage();
    }
    const auto end = std::chrono::steady_clock::now();
    std::printf("%lld\n", (long long)std::chrono::duration_cast<std::chrono::microseconds>(end - start).count());
    device->End();
    return 0;
}
