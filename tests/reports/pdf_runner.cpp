// A launcher that records a report and saves it as a PDF, alone, so that the
// tests can cut it with kill -9 at any moment.
// Usage: pdf_runner pdf <drive root> <pages>    records the pages, prints
//                                               "listo", writes \TARVELON\LISTA.PDF,
//                                               prints "hecho"
//        pdf_runner hold <drive root> <pages>   records the pages, prints
//                                               "listo" and holds them until
//                                               its input closes
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fake_printers.h"
#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/os/printers.h"
#include "platform/runtime/error.h"
#include "reports/prevout.h"
#include "reports/printer.h"

int main(int argc, char** argv)
{
    if (argc != 4) return 2;
    const std::string mode = argv[1], root = argv[2];
    const int pages = std::atoi(argv[3]);
    ::setenv("CUPS_SERVER", (root + "/no-spooler.sock").c_str(), 1);
    os::setDriveRoot(root);
    os::init();
    gui::init();
    os::installFakePrinter({.name = "Fake150", .dpi = 150, .paperWidth = 1275, .paperHeight = 1650, .offsetX = 25,
                            .offsetY = 25, .printableWidth = 1225, .printableHeight = 1600, .folder = root});
    rt::setErrorAction([](rt::ErrorObject& e) -> rt::Value {
        std::printf("error %s %d %s\n", e.SUBSYSTEM.c_str(), e.SUBCODE, e.DESCRIPTION.c_str());
        std::fflush(stdout);
        std::exit(1);
    });
    auto font = gui::TFont::New("Liberation Sans", 0, -30);
    auto job = TPrinter::New("Listado", false, true);
    for (int i = 1; i <= pages; ++i) {
        job->StartPage();
        for (int row = 0; row < 40; ++row)
            job->Say(40 + row * 38, 40, "Pagina " + std::to_string(i) + " renglon " + std::to_string(row), font);
        job->EndPage();
    }
    std::printf("listo\n");
    std::fflush(stdout);
    if (mode == "hold") {
        while (std::getchar() != EOF) {
        }
        job->End();
        return 0;
    }
    const rt::Value saved = SAVEPREVIEWTOPDF(job, rt::Value("\\TARVELON\\LISTA.PDF"), rt::Value(false));
    job->End();
    std::printf("%s\n", saved.isText() ? "hecho" : "fallo");
    std::fflush(stdout);
    return 0;
}
