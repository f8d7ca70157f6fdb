// The preview's PDF: a preview device on a fake 600-dpi letter printer
// records pages of lines of texts (as bench_recording_device draws them),
// then the kit's preview-to-PDF function writes them as a PDF.
//   bench_preview_pdf <drive root> <pages> <lines> <columns>
// prints "<microseconds of the PDF save> <bytes of the PDF>".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/device_pages.h"
#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/os/printers.h"
#include "reports/prevout.h"
#include "reports/printer.h"

int main(int argc, char** argv)
{
    if (argc < 5) return 2;
    const int pages = std::atoi(argv[2]), lines = std::atoi(argv[3]), columns = std::atoi(argv[4]);
    auto device = benchpages::previewDevice(argc, argv);
    const auto font = benchpages::textFont(*device);
    int row = 0;
    for (int page = 1; page <= pages; ++page) benchpages::recordTextPage(*device, font, lines, columns, row);
    const auto start = std::chrono::steady_clock::now();
    const rt::Value saved = SAVEPREVIEWTOPDF(device, rt::Value("\\TARVELON\\BENCH.pdf"), rt::Value(false));
    const auto end = std::chrono::steady_clock::now();
    if (!saved.isText()) return 1;
    std::printf("%lld %lld\n", (long long)std::chrono::duration_cast<std::chrono::microseconds>(end - start).count(),
                (long long)os::fileSize(saved.text()));
    device->End();
    return 0;
}
