// A preview as its outputs see it, over a recording device of the current
// set-up's printer with pages "Pagina 1" to "Pagina n".
#pragma once

#include <memory>
#include <string>

#include "platform/os/os.h"
#include "platform/runtime/text.h"
#include "reports/prevout.h"

namespace {

// The preview as the outputs see it: its device and the page its first pane shows.
class Preview : public reports::PreviewHost, public rt::Object {
public:
    PrinterP dev;
    std::string current;   // "" for the first page
    PrinterP device() const override { return dev; }
    ReportP report() const override { return nullptr; }
    std::string currentPageFile() const override { return current.empty() ? dev->aMeta.front() : current; }
    int barStyle() const override { return 0; }
    gui::WindowP window() const override { return nullptr; }
};

// A recording device of the current set-up's printer with pages "Pagina 1"
// to "Pagina n", large, with a frame and a grey band, as a report records them.
std::shared_ptr<Preview> recorded(int pages, const std::string& document = "Lista de empresas")
{
    auto p = std::make_shared<Preview>();
    p->dev = TPrinter::New(document, false, true);
    EXPECT_TRUE(p->dev->hasDC());
    const double dpi = p->dev->nLogPixelY();
    const auto big = gui::TFont::New("Liberation Sans", 0, -int(dpi / 3), true);
    const auto small = gui::TFont::New("Liberation Sans", 0, -int(8 * dpi / 72));
    for (int n = 1; n <= pages; ++n) {
        p->dev->StartPage();
        p->dev->Say(dpi, dpi, "Pagina " + std::to_string(n), big);
        p->dev->Say(2 * dpi, dpi, rt::W("Texto de ocho puntos: Compañía número ") + std::to_string(n), small);
        p->dev->Box(dpi / 2, dpi / 2, p->dev->nVertRes() - dpi / 2, p->dev->nHorzRes() - dpi / 2);
        p->dev->FillRect({3 * dpi, dpi, 3.5 * dpi, 4 * dpi}, gui::TBrush::New(gui::rgb(160, 160, 160)));
        p->dev->EndPage();
    }
    os::setCurrentFolder("\\TARVELON");   // as after a report run
    return p;
}

}  // namespace
