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

#include "bench/device_pages.h"
#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/os/printers.h"
#include "platform/runtime/text.h"
#include "reports/printer.h"

int main(int argc, char** argv)
{
    if (argc < 5) return 2;
    const int pages = std::atoi(argv[2]), lines = std::atoi(argv[3]), columns = std::atoi(argv[4]);
    auto device = benchpages::previewDevice(argc, argv);
    const auto font = benchpages::textFont(*device);
    const auto start = std::chrono::steady_clock::now();
    int row = 0;
    for (int page = 1; page <= pages; ++page) benchpages::recordTextPage(*device, font, lines, columns, row);
    const auto end = std::chrono::steady_clock::now();
    std::printf("%lld\n", (long long)std::chrono::duration_cast<std::chrono::microseconds>(end - start).count());
    device->End();
    return 0;
}
