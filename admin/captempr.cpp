#include "admin/captempr.h"

#include "admin/acceadmi.h"
#include "admin/captemp1.h"
#include "admin/mrepempr.h"
#include "launcher/helpers/textos.h"
#include "launcher/helpers/utileria.h"
#include "platform/dbkit/dbkit.h"
#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"

namespace {

const rt::Array* rowsOf()
{
    const rt::Value* v = rt::findVar("EMPR_AREGI");
    return v && v->isArray() ? v->array().get() : nullptr;
}

gui::BrowseP browse()
{
    const rt::Value* v = rt::findVar("EMPR_OBRW");
    return v ? v->as<gui::TBrowse>() : nullptr;
}

gui::DialogP screenDialog()
{
    const rt::Value* v = rt::findVar("EMPR_OCAPT");
    return v ? v->as<gui::TDialog>() : nullptr;
}

// The pair at the list's current row; nullptr when there is none.
const rt::Value* currentPair()
{
    const rt::Array* rows = rowsOf();
    auto b = browse();
    if (!rows || !b) return nullptr;
    const int at = b->nAt();
    if (at < 1 || at > static_cast<int>(rows->size())) return nullptr;
    const rt::Value& pair = (*rows)[at - 1];
    return pair.isArray() && pair.len() >= 2 ? &pair : nullptr;
}

// True when the value's array is held by that value alone: the copy of the
// reference taken here is the second holder.
bool unshared(const rt::Value& v)
{
    return v.isArray() && v.array().use_count() == 2;
}

// The position of a column of the result (without regard to case); 0 when
// it has none, which FieldGet refuses as it refuses an unknown name.
int columnOf(const db::TDbQuery& q, const std::string& name)
{
    for (int c = 1; c <= q.FCount(); ++c)
        if (rt::upper(q.FieldName(c)) == name) return c;
    return 0;
}

// The pairs of EMPR_AREGI, taken out of it where nothing else holds them (it
// is left empty); none otherwise.
rt::Array takeRows()
{
    rt::Array rows;
    if (rt::Value* held = rt::findVar("EMPR_AREGI"); held && unshared(*held)) rows.swap(*held->array());
    return rows;
}

// The table's rows into EMPR_AREGI, the placeholder only when asked for. The
// pairs of the rows read before (those of EMPR_AREGI, or the ones given) are
// kept where nothing else holds them: a pair that already holds its row's
// values is left as it is, one for a row that changed is filled again, and
// only a row added or gone since moves the pairs after it; a list of
// thousands of companies is read again without making and releasing a pair
// (or its texts) for each row.
void readRows(const std::string& statement, bool placeholder, rt::Array reuse = {})
{
    auto server = MENU_OSERVER();
    UTILERIA_ACTUALIZAR_DB(server);
    rt::Array rows = reuse.empty() ? takeRows() : std::move(reuse);
    std::size_t used = 0;
    auto fill = [](rt::Value& pair, rt::Value number, rt::Value name) {
        if (!unshared(pair) || pair.len() != 2) pair = rt::Value::array(2);
        pair.at(1) = std::move(number);
        pair.at(2) = std::move(name);
    };
    auto put = [&](rt::Value number, rt::Value name) {
        if (used == rows.size()) rows.emplace_back();
        fill(rows[used++], std::move(number), std::move(name));
    };
    auto q = server->Query(statement);
    if (q) {
        if (placeholder && q->LastRec() == 0) put(rt::Value("DEMO"), rt::Value("Empresa demo"));
        rows.reserve(static_cast<std::size_t>(q->LastRec()));
        // The two columns found by name once, then read by position in every row.
        const int number = columnOf(*q, "NUMERO"), name = columnOf(*q, "NOMBRE");
        // A pair kept as it is holds the current row's values and nothing else holds it.
        auto holds = [&](const rt::Value& pair) {
            return unshared(pair) && pair.len() == 2 && q->FieldIs(number, pair.at(1)) && q->FieldIs(name, pair.at(2));
        };
        // Rows added or gone move the pairs after them; past a few, the
        // pairs are filled again in order instead, as a list read anew is.
        int moves = 0;
        constexpr int kMoves = 16;
        for (long r = 1; r <= q->LastRec(); ++r) {
            q->GetRow(r);
            if (used < rows.size() && holds(rows[used])) {
                ++used;
                continue;
            }
            if (moves < kMoves && used + 1 < rows.size() && holds(rows[used + 1])) {
                // The row of this pair is gone.
                rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(used));
                ++used;
                ++moves;
                continue;
            }
            const bool sameNumber = used < rows.size() && unshared(rows[used]) && rows[used].len() == 2 &&
                                    q->FieldIs(number, rows[used].at(1));
            if (moves < kMoves && used < rows.size() && !sameNumber) {
                // A row added before the one this pair holds.
                rows.emplace(rows.begin() + static_cast<std::ptrdiff_t>(used));
                ++moves;
            }
            put(q->FieldGet(number), q->FieldGet(name));
        }
        q->End();
    }
    rows.resize(used);
    rt::setPublic("EMPR_AREGI", rt::Value::array(std::move(rows)));
}

void openForm(const std::string& mode, const gui::DialogP& owner)
{
    if (mode == "CAMBIOS" && !EMPR_HAYEMPRESA()) return;
    CAPTEMP1(mode, owner);
}

}  // namespace

bool EMPR_HAYEMPRESA()
{
    const rt::Value* pair = currentPair();
    return pair && pair->at(1).text() != "DEMO";
}

void EMPR_LEER()
{
    ROUTINE();
    readRows("SELECT NUMERO,NOMBRE FROM empresas ORDER BY NUMERO", false);
}

bool CAPTEMPR(const std::shared_ptr<gui::TWindow>& owner)
{
    ROUTINE(owner);
    // 1. The login when an administrator exists.
    UTILERIA_ACTUALIZAR_DB(MENU_OSERVER());
    if (ACCEADMI_LEER(false) && !ACCEADMI()) return false;

    // 2. The pairs of the list shown before are kept aside to be filled again.
    rt::Array previous = takeRows();
    rt::setPublic("EMPR_AREGI", rt::Value::array(0));
    rt::setPublic("EMPR_OCAPT");
    rt::setPublic("EMPR_OBRW");
    rt::setPublic("EMPR_ORDEN", rt::Value(1));
    rt::setPublic("EMPR_OBTN1");
    rt::setPublic("EMPR_OBTN2");

    // 3. The rows in number order; the placeholder stands for an empty table.
    DIRSIS("TARVELON");
    readRows("SELECT * FROM empresas ORDER BY NUMERO", true, std::move(previous));

    // 4. Fonts.
    auto font = gui::TFont::New("Lucida Console", 0, -13, true);
    rt::setPublic("EMPR_OFONT", rt::Value::object(font));
    auto buttonFont = gui::TFont::New("Arial Black", 0, -13, true);
    rt::setPublic("BTN_OFONT", rt::Value::object(buttonFont));

    // 5. The dialog.
    gui::TDialog::Options o;
    o.title = "Captura de empresas";
    o.pixels = true;
    o.bottom = 550;
    o.right = 890;
    o.fore = 0;
    o.back = 16777215;
    o.owner = owner;
    o.font = font;
    auto dlg = gui::TDialog::New(o);
    rt::setPublic("EMPR_OCAPT", rt::Value::object(dlg));

    // 6. The list.
    gui::TBrowse::Options bo;
    bo.row = 5;
    bo.col = 5;
    bo.w = 340;
    bo.h = 265;
    bo.font = font;
    bo.columns = {{rt::W("Número"), 58}, {"Nombre", 100}};
    bo.editable = false;
    const rt::Array* rows = rowsOf();
    auto list = gui::TBrowse::New(dlg, bo, [](int column) { return EMPLEE(column); },
                                  rows ? static_cast<int>(rows->size()) : 0);
    list->keyDown = [](int key) { EMPRKEYS(key); };
    rt::setPublic("EMPR_OBRW", rt::Value::object(list));

    // 7. The buttons.
    std::weak_ptr<gui::TDialog> weak = dlg;
    struct Button { int row; const char* caption; const char* style; std::function<void()> action; };
    const Button buttons[] = {
        {5, "&Agregar", "AMBAR", [weak] { openForm("ALTAS", weak.lock()); }},
        {23, "&Modificar", "AMBAR", [weak] { openForm("CAMBIOS", weak.lock()); }},
        {41, "&Eliminar", "ROJO", [] { EMPRELIM(); }},
        {59, "&Generar reporte", "VERDE", [] { MREPEMPR(); }},
        {77, "&Salir", "SALIR", [weak] { if (auto d = weak.lock()) d->End(); }},
    };
    gui::TRBtn::Options b;
    b.col = 350;
    b.w = 89;
    b.h = 13;
    b.radius = 20;
    b.centred = true;
    b.font = buttonFont;
    for (const Button& button : buttons) {
        b.row = button.row;
        BOTON_CONFIG(gui::TRBtn::New(dlg, button.caption, button.action, b), button.style, true);
    }

    // 8. The help video, from the picture folder, which stays current.
    DIRSIS("BITMAP");
    b.row = 249;
    b.w = 21;
    b.font = nullptr;
    b.picture = os::resolve("YOUTUBE2.BMP");
    gui::TRBtn::New(dlg, "", [] { UTILERIA_YOUTUBE(os::setting("VIDEO_EMPRESAS", "https://www.youtube.com/@tarvelon")); },
                    b);

    // 9. The screen's controls live only while it is shown.
    dlg->Activate(true, true);
    rt::setPublic("EMPR_OBRW");
    rt::setPublic("EMPR_OCAPT");
    return true;
}

void EMPRKEYS(int key)
{
    ROUTINE(key);
    if (key == gui::K_ENTER) {
        openForm("CAMBIOS", nullptr);
    } else if (key == gui::K_ESC) {
        if (auto d = screenDialog()) d->End();
    }
}

std::string EMPLEE(int column)
{
    ROUTINE(column);
    const rt::Value* pair = currentPair();
    if (!pair || column < 1 || column > 2) return "";
    return pair->at(column).text();
}

void EMPRELIM()
{
    ROUTINE();
    // The placeholder and an empty list name no company of the table.
    if (!EMPR_HAYEMPRESA()) return;
    // 1.
    if (!MSGYESNOX("ROJO", rt::W("¿ Desea eliminar esta empresa ?"))) return;
    // 2. Only the row goes; the company's folders stay on disk.
    auto server = MENU_OSERVER();
    server->SqlQuery("DELETE FROM empresas WHERE NUMERO = " + db::quote(currentPair()->at(1).text()));
    UTILERIA_ACTUALIZAR_DB(server);
    // 3.
    EMPR_LEER();
    MSGINFOX(rt::W("¡ Registro de la empresa eliminada !."));
    if (auto list = browse()) {
        const rt::Array* rows = rowsOf();
        list->SetRows(rows ? static_cast<int>(rows->size()) : 0);
        list->GoTop();
        list->Refresh();
        list->SetFocus();
    }
}

void EMPRORDE(int order)
{
    ROUTINE(order);
    // The buttons would show the order in use; this screen makes none.
    rt::setPublic("EMPR_ORDEN", rt::Value(order));
    if (auto list = browse()) {
        list->Refresh();
        list->SetFocus();
    }
}
