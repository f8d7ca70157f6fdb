/*
 * Builds the non-modal progress window shown while a report runs, and finds it again later through
 * program-wide variables. openProgressWindow makes the fonts, reads the destination from IMP_TDR,
 * and picks a colour scheme from the running program's name. It then adds the wheel, the divider,
 * the texts and the cancel button to a dialog kept in REPO_ODLG. closeProgressWindow and
 * refreshWheel reach the window and the wheel only through REPO_ODLG and REPO_OMET, so they act
 * only when those variables hold the right kind of object. The cancel button sets REPO_LBREAK,
 * which the dialog's validity check reads before letting the window close.
 */
#include "reports/repodlg.h"

#include <memory>
#include <vector>

#include "launcher/helpers/metrcirc.h"
#include "launcher/helpers/textos.h"
#include "launcher/helpers/utileria.h"
#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "reports/impresion.h"
#include "reports/reportvars.h"

using namespace reports;

namespace {

// The window's fonts, and its divider.
constexpr FontVar REPO_OFONT{"REPO_OFONT"}, REPO_OFONT2{"REPO_OFONT2"}, REPO_OFONT4{"REPO_OFONT4"},
    REPO_OFONT5{"REPO_OFONT5"}, REPO_OFONT6{"REPO_OFONT6"};
constexpr rt::Var<rt::Value> REPO_OMETER1{"REPO_OMETER1"};

// A function-local static, so the name is empty until setRunningProgramName stores one.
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
    // Order matters: a name holding both "launcher" and "CONT" gets this first scheme, and since
    // the tests are case-sensitive, "cont" matches nothing.
    if (has("launcher")) return {10046464, 16764057, 16750899, 16777215};
    if (has("BRAMELDA") || has("CONT")) return {2176587, 65535, 55295, 16777215};
    if (has("FESTORI") || has("NOMI")) return {2905901, 65471, 3772160, 16777215};
    // Any program matching none of the parts above.
    return {2176587, 65535, 16512, 16777215};
}

std::string destinationText()
{
    // Code 2 also depends on GENE_LSCREEN, which chooses the preview text. Any code outside 1 to 4
    // shows "Desconocido".
    const double code = IMP_TDR.get();
    if (code == 1) return "Impresora de matriz de puntos";
    if (code == 2) return GENE_LSCREEN.get() ? "Vista previa" : rt::W("Impresora laser o inyección");
    if (code == 3) return "Excel";
    if (code == 4) return "Bloc de notas";
    return "Desconocido";
}

gui::FontP newFont(const reports::FontVar& variable, const char* face, int height, bool bold = false)
{
    auto f = gui::TFont::New(face, 0, height, bold);
    // Declared so that the font stays reachable by its variable's name once this returns.
    variable.declare(f);
    return f;
}

bool breakAllowed() { return REPO_LBREAK.get(); }

// The window's fonts, each kept in its variable.
struct Fonts {
    gui::FontP window, button, destination, wheel, small, large;
};

// 2 and 5. The fonts of the window and its button; the program's own faces,
// Windows' substitutes when their files are missing.
Fonts makeFonts()
{
    Fonts f;
    f.window = newFont(REPO_OFONT, "MS Sans Serif", -8, true);
    f.button = newFont(utileria::BTN_OFONT, "Arial Black", -13, true);
    return f;
}

void addProgramFaces(Fonts& f)
{
    // Loaded before the faces below are made, so those fonts can use the program's own font files.
    utileria::addProgramFonts();
    f.destination = newFont(REPO_OFONT2, "Zen Dots", -22);
    f.wheel = newFont(REPO_OFONT4, "Samba is Dead", -60, true);
    f.small = newFont(REPO_OFONT5, "Lucida Console", -15);
    f.large = newFont(REPO_OFONT6, "Lucida Console", -30);
}

// The wheel and the two-coloured divider beside it.
void addWheel(const gui::DialogP& dlg, const Scheme& scheme, const Fonts& fonts)
{
    auto wheel = TProgressWheel::New(10, 10, rt::Value::object(dlg), 0, 100, 100, true, false, fonts.wheel,
                                     rt::Value(), false, rt::Value(double(scheme.inner)),
                                     rt::Value(double(scheme.remain)), rt::Value(double(scheme.done)), scheme.text, 0,
                                     0, 0.625);
    // Kept in REPO_OMET, the variable refreshWheel and the row functions read.
    REPO_OMET.declare(rt::Value::object(wheel));
    // Its value is REPO_NMETER1's, 0.
    gui::TMeterEx::Options bar{.row = 10, .col = 125, .w = 2, .h = 100, .vertical = true, .radius = 10,
                               .frame1 = scheme.remain, .frame2 = scheme.remain};
    REPO_OMETER1.declare(rt::Value::object(gui::TMeterEx::New(dlg, bar)));
    // The second bar reuses the same options two units to the right in the inner colour, which
    // makes the divider two-coloured; it is kept in no variable.
    bar.col = 127;
    bar.frame1 = bar.frame2 = scheme.inner;
    gui::TMeterEx::New(dlg, bar);
}

// The report's name on up to three lines and where it is sent.
void addTexts(const gui::DialogP& dlg, const Scheme& scheme, const Fonts& fonts, const std::string& destination)
{
    auto say = [&](int row, const std::string& text, const gui::FontP& font) {
        gui::TSay::New(dlg, text, {.row = row, .col = 135, .fore = scheme.inner, .font = font});
    };
    say(20, "REPORTE   :", fonts.small);
    const std::vector<std::string> lines = UTILERIA_NOMBRE_LARGO(REPO_CNORE.get(), 25);
    // At most three lines are shown, 15 apart from row 30. With three lines the last sits at 60,
    // so the destination block moves from 70 down to 85.
    for (std::size_t i = 0; i < lines.size() && i < 3; ++i) say(30 + 15 * int(i), lines[i], fonts.large);
    const int sentTo = lines.size() >= 3 ? 85 : 70;
    say(sentTo, "ENVIANDO A:", fonts.small);
    say(sentTo + 10, destination, fonts.destination);
}

void addCancel(const gui::DialogP& dlg, const Fonts& fonts)
{
    std::weak_ptr<gui::TDialog> weak = dlg;
    auto cancel = gui::TRBtn::New(dlg, "&Cancelar",
                                  [weak] {
                                      // Set before End so that the dialog's validity check, which
                                      // reads this flag, lets the window close.
                                      REPO_LBREAK.declare(true);
                                      if (auto d = weak.lock()) d->End();
                                  },
                                  {.row = 130, .col = 130, .w = 89, .h = 13, .radius = 20,
                                   .font = fonts.button});
    BOTON_CONFIG(cancel, "SALIR", true);
}

}  // namespace

void reports::setRunningProgramName(const std::string& name) { programNameSet() = name; }

// Falls back to the program's own file when no name was set.
std::string reports::runningProgramName() { return programNameSet().empty() ? os::programFile() : programNameSet(); }

void reports::openProgressWindow()
{
    // 2.
    Fonts fonts = makeFonts();
    // 3-4.
    DIRSIS("TARVELON");
    const std::string destination = destinationText();
    // 5.
    addProgramFaces(fonts);
    // 6.
    const Scheme scheme = schemeOf(runningProgramName());

    // 7. The window.
    auto dlg = gui::TDialog::New({.title = REPO_CNORE.get(), .bottom = 300, .right = 700,
                                  .back = 16777215, .font = fonts.window});
    // Stored before the parts are added, so that closeProgressWindow can find the window.
    REPO_ODLG.declare(rt::Value::object(dlg));
    addWheel(dlg, scheme, fonts);
    addTexts(dlg, scheme, fonts, destination);
    addCancel(dlg, fonts);

    // 8. The close box and Escape do nothing while the report may not be broken off.
    dlg->valid = [] { return breakAllowed(); };
    dlg->Activate(true, false);
}

void reports::closeProgressWindow()
{
    // Does nothing unless REPO_ODLG holds a dialog.
    if (auto d = REPO_ODLG.get().as<gui::TDialog>()) d->End();
}

void reports::refreshWheel()
{
    // Does nothing unless REPO_OMET holds a wheel.
    if (auto w = REPO_OMET.get().as<TProgressWheel>()) w->Refresh();
}
