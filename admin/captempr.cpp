#include "admin/captempr.h"

#include "admin/acceadmi.h"
#include "admin/captemp1.h"
#include "admin/empresa.h"
#include "admin/mrepempr.h"
#include "launcher/helpers/formas.h"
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
    const rt::Value* v = EMPR_AREGI.find();
    return v && v->isArray() ? v->array().get() : nullptr;
}

gui::BrowseP browse() { return EMPR_OBRW.get(); }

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
    if (rt::Value* held = EMPR_AREGI.find(); held && unshared(*held)) rows.swap(*held->array());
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
        const int number = columnOf(*q, empresa::kNumero), name = columnOf(*q, empresa::kNombre);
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
    EMPR_AREGI.declare(rt::Value::array(std::move(rows)));
}

void openForm(const std::string& mode, const gui::DialogP& owner)
{
    if (mode == "CAMBIOS" && !empr::hasCompany()) return;
    CAPTEMP1(mode, owner);
}

// 6. The list.
gui::BrowseP makeList(const gui::DialogP& dlg, const gui::FontP& font)
{
    const rt::Array* rows = rowsOf();
    auto list = gui::TBrowse::New(dlg,
                                  {.row = 5, .col = 5, .w = 340, .h = 265, .font = font,
                                   .columns = {{rt::W("Número"), 58}, {"Nombre", 100}}},
                                  [](int column) { return EMPLEE(column); }, rows ? static_cast<int>(rows->size()) : 0);
    list->keyDown = [](int key) { EMPRKEYS(key); };
    return list;
}

// 7-8. The buttons, 89 by 13 at column 350, and the help video's, from the
// picture folder, which stays current.
std::vector<formas::Control> buttons(const gui::DialogP& dlg, const gui::FontP& font)
{
    std::weak_ptr<gui::TDialog> weak = dlg;
    auto button = [&](int row, const char* caption, const char* style, std::function<void()> action) {
        return formas::RButton{caption, std::move(action),
                               {.row = row, .col = 350, .w = 89, .h = 13, .radius = 20, .font = font},
                               style};
    };
    std::vector<formas::Control> controls{
        button(5, "&Agregar", "AMBAR", [weak] { openForm("ALTAS", weak.lock()); }),
        button(23, "&Modificar", "AMBAR", [weak] { openForm("CAMBIOS", weak.lock()); }),
        button(41, "&Eliminar", "ROJO", [] { EMPRELIM(); }),
        button(59, "&Generar reporte", "VERDE", [] { MREPEMPR(); }),
        button(77, "&Salir", "SALIR", [weak] { if (auto d = weak.lock()) d->End(); }),
    };
    DIRSIS("BITMAP");
    controls.push_back(formas::RButton{
        "", [] { UTILERIA_YOUTUBE(os::setting("VIDEO_EMPRESAS", "https://www.youtube.com/@tarvelon")); },
        {.row = 249, .col = 350, .w = 21, .h = 13, .radius = 20,
         .picture = os::resolve("YOUTUBE2.BMP")},
        ""});
    return controls;
}

}  // namespace

bool empr::hasCompany()
{
    const rt::Value* pair = currentPair();
    return pair && pair->at(1).text() != "DEMO";
}

void empr::readList()
{
    ROUTINE();
    const std::string numero = empresa::kNumero;
    readRows("SELECT " + numero + "," + empresa::kNombre + " FROM empresas ORDER BY " + numero, false);
}

bool CAPTEMPR(const std::shared_ptr<gui::TWindow>& owner)
{
    ROUTINE(owner);
    // 1. The login when an administrator exists.
    UTILERIA_ACTUALIZAR_DB(MENU_OSERVER());
    if (acceadmi::readAdministrator(false) && !ACCEADMI()) return false;

    // 2. The pairs of the list shown before are kept aside to be filled again.
    rt::Array previous = takeRows();
    EMPR_AREGI.declare(rt::Value::array(0));
    EMPR_OCAPT.declare();
    EMPR_OBRW.declare();
    EMPR_ORDEN.declare(1);
    EMPR_OBTN1.declare();
    EMPR_OBTN2.declare();

    // 3. The rows in number order; the placeholder stands for an empty table.
    DIRSIS("TARVELON");
    readRows(std::string("SELECT * FROM empresas ORDER BY ") + empresa::kNumero, true, std::move(previous));

    // 4. Fonts.
    auto font = gui::TFont::New("Lucida Console", 0, -13, true);
    EMPR_OFONT.declare(font);
    auto buttonFont = gui::TFont::New("Arial Black", 0, -13, true);
    utileria::BTN_OFONT.declare(buttonFont);

    // 5-8. The dialog, the list and the buttons.
    auto dlg = gui::TDialog::New({.title = "Captura de empresas", .bottom = 550, .right = 890,
                                  .back = 16777215, .font = font, .owner = owner});
    EMPR_OCAPT.declare(dlg);
    EMPR_OBRW.declare(makeList(dlg, font));
    formas::build(dlg, buttons(dlg, buttonFont));

    // 9. The screen's controls live only while it is shown.
    dlg->Activate(true, true);
    EMPR_OBRW.declare();
    EMPR_OCAPT.declare();
    return true;
}

void EMPRKEYS(int key)
{
    ROUTINE(key);
    if (key == gui::K_ENTER) {
        openForm("CAMBIOS", nullptr);
    } else if (key == gui::K_ESC) {
        if (auto d = EMPR_OCAPT.get()) d->End();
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
    if (!empr::hasCompany()) return;
    // 1.
    if (!MSGYESNOX("ROJO", rt::W("¿ Desea eliminar esta empresa ?"))) return;
    // 2. Only the row goes; the company's folders stay on disk.
    auto server = MENU_OSERVER();
    server->SqlQuery("DELETE FROM empresas" + empresa::whereNumber(db::quote(currentPair()->at(1).text())));
    UTILERIA_ACTUALIZAR_DB(server);
    // 3.
    empr::readList();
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
    EMPR_ORDEN.declare(order);
    if (auto list = browse()) {
        list->Refresh();
        list->SetFocus();
    }
}
