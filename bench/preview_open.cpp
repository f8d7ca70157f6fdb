// The preview's opening: a preview device on a fake 600-dpi letter printer
// records pages of lines of texts (as bench_recording_device draws them),
// then RPREVIEW opens the window over them; the clock runs from the call to
// the window shown (the kit's hook), thumbnails and the first page drawn.
// Then the window stays open and idle for a while and the processor time it
// took meanwhile is measured; a screenshot of the screen can be taken then.
//   bench_preview_open <drive root> <pages> <lines> <columns> [idle seconds] [screenshot.png]
// prints "<microseconds to the shown window> <processor microseconds while idle>".
#include <sys/resource.h>
#include <sys/wait.h>
#include <spawn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/device_pages.h"
#include "platform/guikit/guikit.h"
#include "platform/guikit/testing.h"
#include "platform/guikit/timer.h"
#include "platform/runtime/vars.h"
#include "reports/preview.h"

extern char** environ;

namespace {

long long cpuMicroseconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000000LL + u.ru_utime.tv_usec + u.ru_stime.tv_usec;
}

// ImageMagick's import of the whole screen.
void screenshot(const std::string& png)
{
    const char* args[] = {"import", "-window", "root", png.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "import", nullptr, nullptr, const_cast<char* const*>(args), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) return 2;
    const int pages = std::atoi(argv[2]), lines = std::atoi(argv[3]), columns = std::atoi(argv[4]);
    const int idleSeconds = argc > 5 ? std::atoi(argv[5]) : 0;
    const std::string shot = argc > 6 ? argv[6] : "";
    auto device = benchpages::previewDevice(argc, argv);
    device->lPrvModal = true;
    const auto font = benchpages::textFont(*device);
    int row = 0;
    for (int page = 1; page <= pages; ++page) benchpages::recordTextPage(*device, font, lines, columns, row);
    rt::setPublic("REPO_CNORE", rt::Value("LISTA DE EMPRESAS"));
    rt::setPublic("BTN_OFONT", rt::Value::object(gui::TFont::New("Arial Black", 0, -13, true)));

    std::chrono::steady_clock::time_point shown;
    long long idleCpu = 0;
    std::shared_ptr<gui::TTimer> timer;
    gui::setShowHook([&](gui::Shown& s) {
        if (s.kind != gui::Shown::Window) return s.close();
        gui::processEvents();   // what the first showing painted
        shown = std::chrono::steady_clock::now();
        if (idleSeconds <= 0 && shot.empty()) return s.close();
        // Left alone: the loop waits for messages; the timer's end closes it.
        const long long before = cpuMicroseconds();
        auto close = s.close;
        timer = gui::TTimer::New(std::max(1, idleSeconds) * 1000, [&, before, close] {
            idleCpu = cpuMicroseconds() - before;
            if (!shot.empty()) screenshot(shot);
            timer->DeActivate();
            close();
        });
        timer->Activate();
    });
    const auto start = std::chrono::steady_clock::now();
    RPREVIEW(device);
    std::printf("%lld %lld\n", (long long)std::chrono::duration_cast<std::chrono::microseconds>(shown - start).count(),
                idleCpu);
    return device->hasDC() ? 1 : 0;   // closing the preview ended the device
}
