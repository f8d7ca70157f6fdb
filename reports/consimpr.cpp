#include "reports/consimpr.h"

#include <memory>
#include <utility>

#include "launcher/helpers/formas.h"
#include "launcher/helpers/textos.h"
#include "launcher/helpers/utileria.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "platform/runtime/workarea.h"
#include "reports/reportvars.h"

using namespace reports;

namespace {

constexpr rt::Var<double> ESCACONS{"ESCACONS"};        // 13 once a printer was chosen
constexpr rt::Var<rt::Value> IMPR_ABCMP{"IMPR_ABCMP"};  // the lookup's column table

// The suite's programs call the lookup by name.
const rt::RoutineRegistrar kConsimpr("CONSIMPR", [](rt::Args& a) {
    return CONSIMPR(a.empty() ? nullptr : a[0].as<gui::TDialog>());
});

const char* const kCatalog = "MNCATAIMPR";

// The lookup's dialog while it is shown.
std::weak_ptr<gui::TDialog>& lookupDialog()
{
    static std::weak_ptr<gui::TDialog> d;
    return d;
}

// The lookup's column table: title, type, alignment ("C" centre, "I" left,
// "D" right), two empty texts, width in characters.
rt::Value columnTable()
{
    auto row = [](const char* title, const char* align, int width) {
        return rt::Value::array({rt::Value(title), rt::Value("C"), rt::Value(align), rt::Value(""), rt::Value(""),
                                 rt::Value(width)});
    };
    return rt::Value::array({row("Clave", "C", 10), row("Descripcion", "I", 30)});
}

gui::TBrowse::Column::Align alignOf(const std::string& code)
{
    if (code == "D") return gui::TBrowse::Column::Right;
    if (code == "C") return gui::TBrowse::Column::Centre;
    return gui::TBrowse::Column::Left;
}

// A variable the dialog shows: the visible one assigned, else a program-wide one made.
template <class T> void put(const rt::Var<T>& var, T v)
{
    if (var.exists()) var.set(std::move(v));
    else var.declare(std::move(v));
}

// The catalog's current record (the blank one past the end, too) into the
// printer values, and the printer field shows it.
void takePrinter()
{
    put(ICO_CIMPR, rt::dbField("CLAVE").text());
    put(ICO_CDESC, rt::dbField("DESCRIPCIO").text());
    put(ICO_CSAHO, CARAASCI(rt::dbField("SALTHOJA").text()));
    put(ICO_CCOMP, CARAASCI(rt::dbField("LETRCHIC").text()));
    put(ICO_CNORM, CARAASCI(rt::dbField("LETRNORM").text()));
    if (auto get = std::dynamic_pointer_cast<gui::TGet>(ICO_OIMPR.get())) {
        get->VarPut(ICO_CDESC.get());
        get->Refresh();
    }
}

bool accepted()
{
    const rt::Value* v = ESCACONS.find();
    return v && v->isNumber() && v->number() == 13;
}

// Only the suite's programs set a company number; without one the
// accounting folder has no name.
bool hasCompany()
{
    const rt::Value* v = utileria::UDS_EMNU.find();
    return v && v->isText() && !rt::alltrim(v->text()).empty();
}

}  // namespace

void reports::lookUpPrinter()
{
    ROUTINE();
    // 1. The catalog, shared, from the installation root.
    const int before = rt::dbSelect();
    DIRSIS("TARVELON");
    if (!rt::dbUseArea(true, "IMPRESOR.REG", kCatalog, true, {{"IMPRESOR.IND", "CLAVE"}})) {
        rt::dbSelectArea(before);
        return;
    }
    // 2. A printer key the catalog lacks: the values of the blank record past the end.
    if (!rt::dbSeek(ICO_CIMPR.value(), false)) takePrinter();
    // 3-4. The lookup over the destination dialog.
    ESCACONS.declare(0);
    CONSIMPR(COIM_ODLG.get());
    if (accepted()) takePrinter();
    // 5.
    ESCACONS.release();
    rt::dbSelectArea(kCatalog);
    rt::dbCloseArea();
    rt::dbSelectArea(before);
}

rt::Value CONSIMPR(const gui::DialogP& oWnd)
{
    ROUTINE(oWnd);
    if (hasCompany()) DIRSIS("CONTAB");

    // 1. Sizes from the column table: two visible columns, 15 rows.
    IMPR_ABCMP.declare(columnTable());
    const rt::Value& columns = IMPR_ABCMP.value();
    constexpr std::size_t kVisible = 2;
    constexpr int kRows = 15;
    int browseWidth = 0;
    for (std::size_t i = 1; i <= kVisible; ++i) browseWidth += int(columns.at(i).at(6).number()) * 5;
    const int buttonCol = browseWidth + 15;

    // 2-3. The font and the dialog.
    const gui::FontP font = gui::TFont::New("Ms Sans Serif", 0, -8, true);
    auto dlg = gui::TDialog::New({.title = "Consulta de Impresoras",
                                  .bottom = kRows * 20 + 50,
                                  .right = buttonCol * 2 + 120,
                                  .font = font,
                                  .ownerDialog = oWnd});
    std::weak_ptr<gui::TDialog> weak = dlg;

    // 4. The buttons.
    const auto at = [&](int row) {
        return gui::TButton::Options{.row = row, .col = buttonCol, .w = 50, .h = 10, .font = font};
    };
    formas::build(dlg, {formas::Button{"&Aceptar", [] { consimpr::IMPRACEP(); }, at(5)},
                        formas::Button{"&Salir", [weak] { if (auto d = weak.lock()) d->End(); }, at(20)}});

    // 5. The list of the current work area, its first column frozen.
    std::vector<gui::TBrowse::Column> shown;
    for (std::size_t i = 1; i <= kVisible; ++i) {
        const rt::Value& c = columns.at(i);
        shown.push_back({.header = c.at(1).text(),
                         .width = int(c.at(6).number()) * 10,
                         .align = alignOf(c.at(3).text())});
    }
    auto list = gui::TBrowse::NewOnArea(dlg,
                                        {.row = 5, .col = 5, .w = browseWidth, .h = kRows * 10, .font = font,
                                         .columns = shown, .frozen = 1},
                                        consimpr::IMPRLEER);
    list->dblClick = [] { consimpr::IMPRACEP(); };
    list->keyDown = [](int key) { consimpr::IMPRKEYS(key); };

    // 6. Modal and centred.
    lookupDialog() = dlg;
    dlg->Activate(true, true);
    lookupDialog().reset();

    // 7.
    font->End();
    return accepted() ? rt::dbField("CLAVE") : rt::Value();
}

namespace consimpr {

void IMPRKEYS(int key)
{
    ROUTINE(key);
    if (key == gui::K_ENTER) IMPRACEP();
}

std::string IMPRLEER(int column)
{
    ROUTINE(column);
    switch (column) {
    case 1: return rt::dbField("CLAVE").text();
    case 2: return rt::dbField("DESCRIPCIO").text();
    default: return "";
    }
}

void IMPRACEP()
{
    ROUTINE();
    put(ESCACONS, 13.0);
    if (auto d = lookupDialog().lock()) d->End();
}

}  // namespace consimpr
