#include "reports/repodlg.h"

#include <vector>

#include "launcher/helpers/metrcirc.h"
#include "launcher/helpers/textos.h"
#include "launcher/helpers/utileria.h"
#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "reports/impresion.h"

namespace {

std::string& programNameSet()
{
    static std::string name;
    return name;
}

struct Scheme {
    gui::RGB inner, remain, done, text;
};

// By the running program's file name, first match wins (case-sensitive).
Scheme schemeOf(const std::string& program)
{
    auto has = [&](const char* part) { return program.find(part) != std::string::npos; };
    if (has("launcher")) return {10046464, 16764057, 16750899, 16777215};
    if (has("BRAMELDA") || has("CONT")) return {2176587, 65535, 55295, 16777215};
    if (has("FESTORI") || has("NOMI")) return {2905901, 65471, 3772160, 16777215};
    return {2176587, 65535, 16512, 16777215};
}

std::string destinationText()
{
    const rt::Value* v = rt::findVar("IMP_TDR");
    const double code = v && v->isNumber() ? v->number() : 0;
    if (code == 1) return "Impresora de matriz de puntos";
    if (code == 2) {
        const rt::Value* screen = rt::findVar("GENE_LSCREEN");
        return screen && screen->isLogical() && screen->logical() ? "Vista previa" : rt::W("Impresora laser o inyección");
    }
    if (code == 3) return "Excel";
    if (code == 4) return "Bloc de notas";
    return "Desconocido";
}

gui::FontP newFont(const char* variable, const char* face, int height, bool bold = false)
{
    auto f = gui::TFont::New(face, 0, height, bold);
    rt::setPublic(variable, rt::Value::object(f));
    return f;
}

bool breakAllowed()
{
    const rt::Value* v = rt::findVar("REPO_LBREAK");
    return v && v->isLogical() && v->logical();
}

}  // namespace

void setRunningProgramName(const std::string& name) { programNameSet() = name; }

std::string runningProgramName() { return programNameSet().empty() ? os::programFile() : programNameSet(); }

void openProgressWindow()
{
    // 2. Fonts of the window and its button.
    auto windowFont = newFont("REPO_OFONT", "MS Sans Serif", -8, true);
    auto buttonFont = newFont("BTN_OFONT", "Arial Black", -13, true);
    // 3-4.
    DIRSIS("TARVELON");
    const std::string destination = destinationText();
    // 5. The program's own faces; Windows' substitutes when their files are missing.
    addProgramFonts();
    auto destinationFont = newFont("REPO_OFONT2", "Zen Dots", -22);
    auto wheelFont = newFont("REPO_OFONT4", "Samba is Dead", -60, true);
    auto smallFont = newFont("REPO_OFONT5", "Lucida Console", -15);
    auto largeFont = newFont("REPO_OFONT6", "Lucida Console", -30);
    // 6.
    const Scheme scheme = schemeOf(runningProgramName());

    // 7. The window.
    gui::TDialog::Options o;
    o.title = rt::textVar("REPO_CNORE");
    o.pixels = true;
    o.right = 700;
    o.bottom = 300;
    o.fore = 0;
    o.back = 16777215;
    o.font = windowFont;
    auto dlg = gui::TDialog::New(o);
    rt::setPublic("REPO_ODLG", rt::Value::object(dlg));
    auto wheel = TProgressWheel::New(10, 10, rt::Value::object(dlg), 0, 100, 100, true, false, wheelFont, rt::Value(),
                                     false, rt::Value(double(scheme.inner)), rt::Value(double(scheme.remain)),
                                     rt::Value(double(scheme.done)), scheme.text, 0, 0, 0.625);
    rt::setPublic("REPO_OMET", rt::Value::object(wheel));
    gui::TMeterEx::Options bar;
    bar.row = 10;
    bar.col = 125;
    bar.w = 2;
    bar.h = 100;
    bar.vertical = true;
    bar.radius = 10;
    bar.value = 0;   // REPO_NMETER1
    bar.frame1 = bar.frame2 = scheme.remain;
    auto first = gui::TMeterEx::New(dlg, bar);
    rt::setPublic("REPO_OMETER1", rt::Value::object(first));
    bar.col = 127;
    bar.frame1 = bar.frame2 = scheme.inner;
    gui::TMeterEx::New(dlg, bar);

    auto say = [&](int row, const std::string& text, const gui::FontP& font) {
        gui::TSay::Options s;
        s.row = row;
        s.col = 135;
        s.fore = scheme.inner;
        s.back = 16777215;
        s.font = font;
        gui::TSay::New(dlg, text, s);
    };
    say(20, "REPORTE   :", smallFont);
    const std::vector<std::string> lines = UTILERIA_NOMBRE_LARGO(rt::textVar("REPO_CNORE"), 25);
    for (std::size_t i = 0; i < lines.size() && i < 3; ++i) say(30 + 15 * int(i), lines[i], largeFont);
    const int sentTo = lines.size() >= 3 ? 85 : 70;
    say(sentTo, "ENVIANDO A:", smallFont);
    say(sentTo + 10, destination, destinationFont);

    gui::TRBtn::Options b;
    b.row = 130;
    b.col = 130;
    b.w = 89;
    b.h = 13;
    b.radius = 20;
    b.centred = true;
    b.font = buttonFont;
    std::weak_ptr<gui::TDialog> weak = dlg;
    auto cancel = gui::TRBtn::New(dlg, "&Cancelar",
                                  [weak] {
                                      rt::setPublic("REPO_LBREAK", rt::Value(true));
                                      if (auto d = weak.lock()) d->End();
                                  },
                                  b);
    BOTON_CONFIG(cancel, "SALIR", true);

    // 8. The close box and Escape do nothing while the report may not be broken off.
    dlg->valid = [] { return breakAllowed(); };
    dlg->Activate(true, false);
}

void closeProgressWindow()
{
    if (const rt::Value* v = rt::findVar("REPO_ODLG"))
        if (auto d = v->as<gui::TDialog>()) d->End();
}

void refreshWheel()
{
    if (const rt::Value* v = rt::findVar("REPO_OMET"))
        if (auto w = v->as<TProgressWheel>()) w->Refresh();
}
