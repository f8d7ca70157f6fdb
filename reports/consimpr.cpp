#include "reports/consimpr.h"

#include "launcher/helpers/textos.h"
#include "launcher/helpers/utileria.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "platform/runtime/workarea.h"

namespace {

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
void put(const char* name, rt::Value v)
{
    if (rt::findVar(name)) rt::assignVar(name, std::move(v));
    else rt::setPublic(name, std::move(v));
}

// The catalog's current record (the blank one past the end, too) into the
// printer values, and the printer field shows it.
void takePrinter()
{
    put("ICO_CIMPR", rt::dbField("CLAVE"));
    put("ICO_CDESC", rt::dbField("DESCRIPCIO"));
    put("ICO_CSAHO", rt::Value(CARAASCI(rt::dbField("SALTHOJA").text())));
    put("ICO_CCOMP", rt::Value(CARAASCI(rt::dbField("LETRCHIC").text())));
    put("ICO_CNORM", rt::Value(CARAASCI(rt::dbField("LETRNORM").text())));
    const rt::Value* field = rt::findVar("ICO_OIMPR");
    if (auto get = field ? field->as<gui::TGet>() : nullptr) {
        get->VarPut(rt::textVar("ICO_CDESC"));
        get->Refresh();
    }
}

bool accepted()
{
    const rt::Value* v = rt::findVar("ESCACONS");
    return v && v->isNumber() && v->number() == 13;
}

// Only the suite's programs set a company number; without one the
// accounting folder has no name.
bool hasCompany()
{
    const rt::Value* v = rt::findVar("UDS_EMNU");
    return v && v->isText() && !rt::alltrim(v->text()).empty();
}

}  // namespace

void COIMCAMB_IMPRESORAS()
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
    if (!rt::dbSeek(rt::var("ICO_CIMPR"), false)) takePrinter();
    // 3-4. The lookup over the destination dialog.
    rt::setPublic("ESCACONS", rt::Value(0));
    const rt::Value* owner = rt::findVar("COIM_ODLG");
    CONSIMPR(owner ? owner->as<gui::TDialog>() : nullptr);
    if (accepted()) takePrinter();
    // 5.
    rt::releasePublic("ESCACONS");
    rt::dbSelectArea(kCatalog);
    rt::dbCloseArea();
    rt::dbSelectArea(before);
}

rt::Value CONSIMPR(const gui::DialogP& oWnd)
{
    ROUTINE(oWnd);
    if (hasCompany()) DIRSIS("CONTAB");

    // 1. Sizes from the column table: two visible columns, 15 rows.
    rt::setPublic("IMPR_ABCMP", columnTable());
    const rt::Value& columns = rt::var("IMPR_ABCMP");
    constexpr std::size_t kVisible = 2;
    constexpr int kRows = 15;
    int browseWidth = 0;
    for (std::size_t i = 1; i <= kVisible; ++i) browseWidth += int(columns.at(i).at(6).number()) * 5;
    const int buttonCol = browseWidth + 15;

    // 2-3. The font and the dialog.
    const gui::FontP font = gui::TFont::New("Ms Sans Serif", 0, -8, true);
    gui::TDialog::Options o;
    o.title = "Consulta de Impresoras";
    o.pixels = true;
    o.right = buttonCol * 2 + 120;
    o.bottom = kRows * 20 + 50;
    o.font = font;
    o.ownerDialog = oWnd;
    auto dlg = gui::TDialog::New(o);
    std::weak_ptr<gui::TDialog> weak = dlg;

    // 4. The buttons.
    gui::TButton::Options b;
    b.row = 5;
    b.col = buttonCol;
    b.w = 50;
    b.h = 10;
    b.font = font;
    gui::TButton::New(dlg, "&Aceptar", [] { consimpr::IMPRACEP(); }, b);
    b.row = 20;
    gui::TButton::New(dlg, "&Salir", [weak] {
        if (auto d = weak.lock()) d->End();
    }, b);

    // 5. The list of the current work area, its first column frozen.
    gui::TBrowse::Options l;
    l.row = 5;
    l.col = 5;
    l.w = browseWidth;
    l.h = kRows * 10;
    l.font = font;
    l.frozen = 1;
    for (std::size_t i = 1; i <= kVisible; ++i) {
        const rt::Value& c = columns.at(i);
        gui::TBrowse::Column column;
        column.header = c.at(1).text();
        column.width = int(c.at(6).number()) * 10;
        column.align = alignOf(c.at(3).text());
        l.columns.push_back(column);
    }
    auto list = gui::TBrowse::NewOnArea(dlg, l, consimpr::IMPRLEER);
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
    put("ESCACONS", rt::Value(13));
    if (auto d = lookupDialog().lock()) d->End();
}

}  // namespace consimpr
