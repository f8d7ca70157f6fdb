/*
 * Lets older programs call the record lookup by name and runs it as one modal dialog over the
 * current work area. CONSULTA declares the program-wide OBRW, ODLG and ESCAPAR, seeks the key,
 * builds the list and buttons and waits on the dialog. SELECCION and MOVER are reached from the
 * list and the buttons while it is open, and act through those variables, so they need CONSULTA to
 * have declared them first. The caller reads the outcome from ESCAPAR afterwards.
 */
#include "launcher/helpers/consulta.h"

#include <functional>

#include "platform/guikit/guikit.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/vars.h"
#include "platform/runtime/workarea.h"

namespace {

// The older programs call these by name.
const rt::RoutineRegistrar kConsulta("CONSULTA", [](rt::Args& a) {
    // The key and the headings pass through as values; only the third argument is taken as text,
    // for the title.
    CONSULTA(rt::argAt(a, 0), rt::argAt(a, 1), rt::argAt(a, 2).text());
    return rt::Value();
});
const rt::RoutineRegistrar kSeleccion("SELECCION", [](rt::Args& a) {
    // The key arrives as a number and is cut to an int; the routine's answer is SELECCION's
    // logical result.
    return rt::Value(SELECCION(int(rt::argAt(a, 0).number())));
});
const rt::RoutineRegistrar kMover("MOVER", [](rt::Args& a) {
    MOVER(rt::argAt(a, 0).text());
    return rt::Value();
});

// The lookup's list and dialog, and the caller's choice.
constexpr rt::Var<gui::BrowseP> OBRW{"OBRW"};
constexpr rt::Var<gui::DialogP> ODLG{"ODLG"};
constexpr rt::Var<int> ESCAPAR{"ESCAPAR"};

// Places given in the kit's character grid, as control units of the dialog.
int rowUnits(double row) { return gui::units::gridRowToPixels(row) / gui::CONTROL_UNIT; }
// Integer division truncates, so a grid place that falls between units lands on the lower one.
int colUnits(double col) { return gui::units::gridColToPixels(col) / gui::CONTROL_UNIT; }

}  // namespace

void CONSULTA(const rt::Value& key, const rt::Value& headings, const std::string& title)
{
    ROUTINE(key, headings, title);
    // 1.
    OBRW.declare();
    // ESCAPAR is reset before anything can return, so an empty area or a Salir exit still leaves
    // the caller 0.
    ODLG.declare();
    ESCAPAR.set(0);
    // 2.
    if (rt::dbBof() && rt::dbEof()) {
        // An area at both BOF and EOF has no records; the dialog is never built and soft seek is
        // left as it was.
        gui::MsgInfo("No existen registros disponibles", "AVISO");
        return;
    }
    // 3.
    rt::setSoftSeek(true);
    // With soft seek on, a key that is not found still positions the area instead of failing, so
    // the list opens near it.
    rt::dbSeek(key);

    // 4. The dialog: the list, then the buttons under it.
    const gui::DialogP dlg = gui::TDialog::New(
        {.title = title, .pixels = false, .bottom = 24, .right = 79});
    // SELECCION ends the dialog through ODLG, so the dialog must be declared before any key can
    // reach it.
    ODLG.declare(dlg);
    gui::TBrowse::Options bo{.row = rowUnits(0.5), .col = colUnits(1), .w = 300, .h = 100};
    const int widths[] = {120, 300};
    // The heading index is 1-based: at most two columns, none if headings is not an array, and a
    // non-text heading gives an empty title.
    for (std::size_t i = 1; i <= 2 && headings.isArray() && i <= headings.len(); ++i)
        bo.columns.push_back({headings.at(i).isText() ? headings.at(i).text() : std::string(), widths[i - 1]});
    // The rest of the fields headed by their names.
    const gui::BrowseP list = gui::TBrowse::NewOnArea(dlg, bo);
    list->dblClick = [] { SELECCION(gui::K_ENTER); };
    // Every key goes to SELECCION, which ignores all but Enter.
    list->keyDown = [](int k) { SELECCION(k); };
    OBRW.declare(list);

    // Salir holds the dialog weakly, so it ends the dialog only while it exists and does not keep
    // it alive itself.
    std::weak_ptr<gui::TDialog> weak = dlg;
    struct Button {
        double col;
        const char* caption;
        std::function<void()> action;
    };
    // The buttons sit 7 grid columns apart, from 1 to 36. Salir ends without touching ESCAPAR, so
    // leaving that way keeps 0.
    const Button buttons[] = {
        {1, "&Primero  ", [] { MOVER("PRIMERO"); }},
        {8, "&Anterior ", [] { MOVER("ANTERIOR"); }},
        {15, "&Siguiente", [] { MOVER("SIGUIENTE"); }},
        {22, "&Ultimo   ", [] { MOVER("ULTIMO"); }},
        {29, "A&ceptar  ", [] { SELECCION(gui::K_ENTER); }},
        {36, "S&alir    ", [weak] { if (auto d = weak.lock()) d->End(); }},
    };
    for (const Button& button : buttons)
        gui::TButton::New(dlg, button.caption, button.action,
                          {.row = rowUnits(10), .col = colUnits(button.col), .w = 40, .h = 12});

    // 5.
    dlg->Activate(true, true);
    // Soft seek is switched off only once Activate returns, and not on the empty-area return
    // above.
    rt::setSoftSeek(false);
}

bool SELECCION(int key)
{
    ROUTINE(key);
    if (key == gui::K_ENTER) {
        // ESCAPAR is set before End so the value is in place when CONSULTA returns to its caller.
        ESCAPAR.set(13);
        // With no dialog in ODLG only ESCAPAR changes.
        if (auto dlg = ODLG.get()) dlg->End();
    }
    return true;
}

void MOVER(const std::string& where)
{
    ROUTINE(where);
    if (where == "PRIMERO") {
        rt::dbGoTop();
    } else if (where == "ANTERIOR") {
        rt::dbSkip(-1);
        // A step before the first record leaves the area at BOF; going to the top puts it back on
        // the first record.
        if (rt::dbBof()) rt::dbGoTop();
    } else if (where == "SIGUIENTE") {
        rt::dbSkip(1);
        // Likewise, a step past the last record hits EOF and is brought back to the last one.
        if (rt::dbEof()) rt::dbGoBottom();
    } else if (where == "ULTIMO") {
        rt::dbGoBottom();
    }
    // The dialog repainted: its list shows the area's record again, and has the focus.
    if (auto list = OBRW.get()) {
        // An unknown direction moves nothing but still refreshes and focuses the list.
        list->Refresh();
        list->SetFocus();
    }
}
