#include "launcher/helpers/calendar.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "launcher/helpers/textos.h"
#include "launcher/helpers/utileria.h"
#include "platform/guikit/bars.h"
#include "platform/os/os.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "platform/runtime/workarea.h"

namespace {

// Host programs call the calendar and its parts by name.
const rt::RoutineRegistrar kCalendar("CALENDAR", [](rt::Args& a) {
    const long date = !a.empty() && a[0].isDate() ? a[0].date() : 0;
    const gui::GetP get = a.size() > 1 ? a[1].as<gui::TGet>() : nullptr;
    return rt::Value::date(CALENDAR(date, get));
});
const rt::RoutineRegistrar kImprcale("IMPRCALE", [](rt::Args&) {
    IMPRCALE();
    return rt::Value();
});
const rt::RoutineRegistrar kCaledias("CALEDIAS", [](rt::Args& a) {
    CALEDIAS(a.empty() ? nullptr : a[0].as<gui::TSay>());
    return rt::Value();
});
const rt::RoutineRegistrar kCaleexit1("CALEEXIT1", [](rt::Args&) { return rt::Value(CALEEXIT1()); });

// The host program's fiscal year: its year and its first and last months.
constexpr rt::Var<int> V_EJERCICIO{"V_EJERCICIO"};
constexpr rt::Var<int> V_MESINICIO{"V_MESINICIO"};
constexpr rt::Var<int> V_MESFINAL{"V_MESFINAL"};
// The calendar's own: the date chosen, the month shown, the dialog, the day
// cells (six lines of seven), the title line and its text, the month list,
// the four month buttons, and the aliases of the work areas closed with it.
constexpr rt::Var<rt::Value> CALE_DFECHA{"CALE_DFECHA"};
constexpr rt::Var<int> CALE_NMES{"CALE_NMES"};
constexpr rt::Var<gui::DialogP> CALE_ODLG{"CALE_ODLG"};
constexpr rt::Var<rt::Value> CALE_OSAY{"CALE_OSAY"};
constexpr rt::Var<gui::SayP> CALE_OSAY1{"CALE_OSAY1"};
constexpr rt::Var<std::string> CALE_VSAY1{"CALE_VSAY1"};
constexpr rt::Var<std::shared_ptr<gui::TComboBox>> CALE_OCMBX{"CALE_OCMBX"};
constexpr rt::Var<rt::Value> CALE_OBTN{"CALE_OBTN"};
constexpr rt::Var<rt::Value> CALE_ATALI{"CALE_ATALI"};

constexpr gui::RGB kBlack = 0, kWhite = 16777215, kNavy = 8388608, kGreen = 2876980;
const char* const kWeekdays[] = {"Dom", "Lun", "Mar", "Mie", "Jue", "Vie", "Sab"};
const int kCellRows[] = {30, 47, 64, 81, 98, 115};
const int kCellCols[] = {5, 22, 39, 56, 73, 90, 107};
const int kHeaderCols[] = {5, 22, 39, 56, 73, 90, 106};

// A variable the host must have: a missing one is a run-time error.
int year() { return int(V_EJERCICIO.value().number()); }
int shownMonth() { return int(CALE_NMES.value().number()); }

gui::SayP cellAt(int row, int col)
{
    const rt::Value& grid = CALE_OSAY.value();
    if (!grid.isArray() || std::size_t(row) > grid.len()) return nullptr;
    const rt::Value& line = grid.at(std::size_t(row));
    if (!line.isArray() || std::size_t(col) > line.len()) return nullptr;
    return line.at(std::size_t(col)).as<gui::TSay>();
}

// The calendar's variables, made again by every call.
void declareVariables(long date)
{
    CALE_DFECHA.declare(rt::Value::date(date));
    CALE_NMES.declare(0);
    CALE_ODLG.declare();
    rt::Array grid;
    for (int r = 0; r < 7; ++r) grid.push_back(rt::Value::array(7));
    CALE_OSAY.declare(rt::Value::array(grid));
    CALE_OSAY1.declare();
    CALE_VSAY1.declare("");
    CALE_OCMBX.declare();
    CALE_OBTN.declare(rt::Value::array(4));
    CALE_ATALI.declare(rt::Value::array(0));
}

// The title line in its frame.
void titleLine(const gui::DialogP& dlg)
{
    gui::TSay::New(dlg, "", {.row = 5, .col = 5, .w = 175, .h = 10, .shaded = true});
    CALE_OSAY1.declare(
        gui::TSay::New(dlg, CALE_VSAY1.get(), {.row = 6, .col = 6, .w = 173, .h = 8, .centred = true}));
}

// "&Aceptar" takes the date chosen; both close the calendar.
void closingButtons(const gui::DialogP& dlg, const std::shared_ptr<long>& result, const std::function<void()>& close)
{
    gui::TButton::New(dlg, "&Aceptar", [result, close] {
        *result = CALE_DFECHA.value().date();
        close();
    }, {.row = 20, .col = 130, .w = 50, .h = 10});
    gui::TButton::New(dlg, "&Salir", close, {.row = 35, .col = 130, .w = 50, .h = 10});
}

// The weekdays' heads, then the six lines of day cells; a click on a day chooses it.
void dayGrid(const gui::DialogP& dlg, const gui::FontP& dayFont)
{
    for (int c = 0; c < 7; ++c)
        gui::TSay::New(dlg, kWeekdays[c],
                       {.row = 20, .col = kHeaderCols[c], .w = 17, .h = 10, .right = true, .fore = kWhite,
                        .back = kGreen});
    for (int r = 0; r < 6; ++r) {
        rt::Value& line = CALE_OSAY.value().at(std::size_t(r + 1));
        for (int c = 0; c < 7; ++c) {
            auto cell = gui::TSay::New(dlg, "",
                                       {.row = kCellRows[r], .col = kCellCols[c], .w = 16, .h = 16, .right = true,
                                        .fore = kBlack, .back = kWhite, .shaded = true, .font = dayFont});
            std::weak_ptr<gui::TSay> weakCell = cell;
            cell->click = [weakCell] { CALEDIAS(weakCell.lock()); };
            line.at(std::size_t(c + 1)) = rt::Value::object(cell);
        }
    }
}

// The month list on the date's month; Esc in it closes the calendar.
void monthList(const gui::DialogP& dlg, long date, const std::function<void()>& close)
{
    CALE_NMES.declare(rt::ymdFromJdn(date).month);
    std::vector<std::string> months;
    const rt::Value names = MESES();
    for (std::size_t i = 1; i <= names.len(); ++i) months.push_back(names.at(i).text());
    auto list = gui::TComboBox::New(dlg, months, shownMonth(),
                                    {.row = 50, .col = 130, .w = 50, .h = 12, .listHeight = 70});
    std::weak_ptr<gui::TComboBox> weakList = list;
    list->change = [weakList] {
        if (auto l = weakList.lock()) CALE_NMES.declare(l->position());
        IMPRCALE();
    };
    list->keyDown = [close](int key) {
        if (key == gui::K_ESC) close();
    };
    CALE_OCMBX.declare(list);
}

// The month buttons: each goes to its month, then the grid is filled again.
struct MonthButton {
    int col;
    const char* picture;
    const char* tooltip;
    int (*month)();
};
const MonthButton kMonthButtons[] = {
    {130, "PRIMES.BMP", "Primer mes del periodo del ejercicio", [] { return int(V_MESINICIO.value().number()); }},
    {143, "ANTMES.BMP", "Mes anterior", [] { return shownMonth() - 1; }},
    {156, "SIGMES.BMP", "Siguiente mes", [] { return shownMonth() + 1; }},
    {169, "ULTMES.BMP", "Ultimo mes del periodo del ejercicio", [] { return int(V_MESFINAL.value().number()); }},
};

// Their pictures from the current folder ("BMP" names no folder).
void monthButtons(const gui::DialogP& dlg)
{
    DIRSIS("BMP");
    rt::Value& buttons = CALE_OBTN.value();
    std::size_t n = 0;
    for (const MonthButton& b : kMonthButtons) {
        auto month = b.month;
        buttons.at(++n) = rt::Value::object(gui::TBtnBmp::New(dlg, [month] {
            CALE_NMES.declare(month());
            IMPRCALE();
        }, {.row = 120, .col = b.col, .w = 12, .h = 12, .file = os::resolve(b.picture), .toolTip = b.tooltip,
            .border = true}));
    }
}

}  // namespace

long CALENDAR(long date, const gui::GetP& get)
{
    ROUTINE(date, get);
    // 1.
    declareVariables(date);
    auto result = std::make_shared<long>(date);

    // 2. The dialog over the get's window.
    const gui::FontP dialogFont = gui::TFont::New("Ms Sans Serif", 0, -8, true);
    const gui::FontP dayFont = gui::TFont::New("Courier", 0, -14, true);   // left to the end of the process
    auto dlg = gui::TDialog::New({.title = "Calendario " + rt::padl(rt::ntoc(year()), 4, '0'),
                                  .bottom = 270,
                                  .right = 370,
                                  .font = dialogFont,
                                  .ownerDialog = get ? get->dialog() : nullptr});
    CALE_ODLG.declare(dlg);
    std::weak_ptr<gui::TDialog> weak = dlg;
    auto close = [weak] {
        if (auto d = weak.lock()) d->End();
    };

    // 3. The title line in its frame, the buttons, the weekdays and the day cells.
    titleLine(dlg);
    closingButtons(dlg, result, close);
    dayGrid(dlg, dayFont);

    // 4. The month list, then the grid.
    monthList(dlg, date, close);
    IMPRCALE();

    // 5.
    monthButtons(dlg);

    // 6. The company's accounting folder, which stays current afterwards.
    DIRSIS("CONTAB");

    // 7. Esc closes; the close check; modal and centred.
    dlg->keyDown = [close](int key) {
        if (key == gui::K_ESC) close();
    };
    dlg->valid = [] { return CALEEXIT1(); };
    dlg->Activate(true, true);

    // 8. The result into the get.
    dialogFont->End();
    if (get) {
        get->VarPut(rt::DTOC(*result));
        get->Refresh();
        get->SetFocus();
    }
    return *result;
}

void IMPRCALE()
{
    ROUTINE();
    // 1-3. The month turns over at both ends; the chosen day stays within it.
    int month = shownMonth();
    if (month > 12) month = 1;
    if (month < 1) month = 12;
    CALE_NMES.declare(month);
    const int y = year();
    const int days = DIASXMES(y, month);
    const int day = std::min(rt::ymdFromJdn(CALE_DFECHA.value().date()).day, days);
    CALE_DFECHA.declare(rt::Value::date(rt::jdnFromYmd(y, month, day)));

    // 4-5. Day 1 under its weekday; every cell cleared first.
    int col = rt::DOW(rt::jdnFromYmd(y, month, 1)), row = 1;
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 7; ++c)
            if (auto cell = cellAt(r, c)) {
                cell->SetText(".");
                cell->SetColor(kBlack, kWhite);
            }
    // 6. The days in order, the chosen one white on navy.
    for (int d = 1; d <= days; ++d) {
        if (auto cell = cellAt(row, col)) {
            cell->SetText(rt::transform(rt::Value(d), "@Z ##"));
            if (d == day) cell->SetColor(kWhite, kNavy);
        }
        if (++col > 7) {
            col = 1;
            ++row;
        }
    }
    // 7. Cells without a day look empty; no cell changes its look under the mouse.
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 7; ++c)
            if (auto cell = cellAt(r, c)) {
                if (cell->text() == ".") cell->SetColor(kWhite, kWhite);
                cell->SetHoverColor(cell->fore());
            }

    // 8. The title line and the month list.
    const rt::Value names = MESES();
    CALE_VSAY1.declare(rt::str(day, 2) + " - " + rt::upper(names.at(std::size_t(month)).text()) + " - " +
                       rt::str(y, 4));
    if (auto title = CALE_OSAY1.get()) {
        title->SetText(CALE_VSAY1.get());
        title->Refresh();
    }
    if (auto list = CALE_OCMBX.get()) {
        list->SetPosition(month);
        list->Refresh();
    }
}

void CALEDIAS(const gui::SayP& cell)
{
    ROUTINE(cell);
    if (!cell) return;
    const int day = int(rt::val(cell->text()));
    if (day <= 0) return;
    CALE_DFECHA.declare(rt::Value::date(rt::jdnFromYmd(year(), shownMonth(), day)));
    IMPRCALE();
}

bool CALEEXIT1()
{
    ROUTINE();
    const rt::Value* aliases = CALE_ATALI.find();
    if (aliases && aliases->isArray()) {
        const int current = rt::dbSelect();
        for (std::size_t i = 1; i <= aliases->len(); ++i) {
            const rt::Value& alias = aliases->at(i);
            if (!alias.isText() || rt::dbAreaOf(alias.text()) == 0) continue;
            rt::dbSelectArea(alias.text());
            rt::dbCloseArea();
        }
        rt::dbSelectArea(current);
    }
    return true;
}
