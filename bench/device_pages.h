// The device benchmarks' pages (bench/text_pages.h) recorded on the printer
// device: one page started, its lines of texts said, the page ended; and
// the benchmark program's device.
#pragma once

#include <cstdlib>
#include <string>

#include "fake_printers.h"
#include "platform/guikit/guikit.h"
#include "platform/guikit/units.h"
#include "platform/os/os.h"
#include "platform/os/printers.h"
#include "platform/runtime/text.h"
#include "reports/printer.h"

namespace benchpages {

// The program set up on the drive root argv[1], offscreen, without a
// spooler, and a preview device on a fake 600-dpi letter printer.
inline std::shared_ptr<TPrinter> previewDevice(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
    os::setDriveRoot(argv[1]);
    os::init();
    gui::init(argc, argv);
    os::installFakePrinter({.name = "Fake600", .dpi = 600, .folder = argv[1]});
    return TPrinter::New("Benchmark", false, true);
}

inline void recordTextPage(TPrinter& device, const gui::FontP& font, int lines, int columns, int& row)
{
    const double lineHeight = 1.5 * gui::units::pointsToDevice(10, device.nLogPixelY());
    const double width = 4800.0 / columns;
    device.StartPage();
    for (int line = 0; line < lines; ++line, ++row) {
        const double y = 300 + line * lineHeight;
        for (int c = 0; c < columns; ++c) {
            if (c % 2)
                device.Say(y, (c + 1) * width, rt::str(row * 1.25 + c, 10, 2), font, 0,
                           gui::ReportDevice::NO_COLOUR, 1, 1);
            else
                device.Say(y, c * width, "Texto " + std::to_string(row) + "-" + std::to_string(c), font);
        }
    }
    device.EndPage();
}

// The device's text font: 10 points on its density.
inline gui::FontP textFont(const TPrinter& device)
{
    return gui::TFont::New("Liberation Sans", 0, -int(gui::units::pointsToDevice(10, device.nLogPixelY())));
}

}  // namespace benchpages
