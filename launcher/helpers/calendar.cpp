#include "launcher/helpers/calendar.h"

#include <algorithm>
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

constexpr gui::RGB kBlack = 0, kWhite = 16777215, kNavy = 8388608, kGreen = 2876980;
const char* const kWeekdays[] = {"Dom", "Lun", "Mar", "Mie", "Jue", "Vie", "Sab"};
const int kCellRows[] = {30, 47, 64, 81, 98, 115};
const int kCellCols[] = {5, 22, 39, 56, 73, 90, 107};
const int kHeaderCols[] = {5, 22, 39, 56, 73, 90, 106};

int numberOf(const char* name) { return int(rt::var(name).number()); }
int year() { return numberOf("V_EJERCICIO"); }

gui::SayP cellAt(int row, int col)
{
    const rt::Value& grid = rt::var("CALE_OSAY");
    if (!grid.isArray() || std::size_t(row) > grid.len()) return nullptr;
    const rt::Value& line = grid.at(std::size_t(row));
    if (!line.isArray() || std::size_t(col) > line.len()) return nullptr;
    return line.at(std::size_t(col)).as<gui::TSay>();
}

template <class T> std::shared_ptr<T> objectVar(const char* name)
{
    const rt::Value* v = rt::findVar(name);
    return v ? v->as<T>() : nullptr;
}

// A month button: the month it goes to, then the grid filled again.
gui::BtnBmpP monthButton(const gui::DialogP& dlg, int col, const char* picture, const std::string& tooltip,
                         int (*month)())
{
    gui::TBtnBmp::DialogOptions o;
    o.row = 120;
    o.col = col;
    o.w = 12;
    o.h = 12;
    o.file = os::resolve(picture);
    o.toolTip = tooltip;
    o.border = true;
    return gui::TBtnBmp::New(dlg, [month] {
        rt::setPublic("CALE_NMES", rt::Value(month()));
        IMPRCALE();
    }, o);
}

}  // namespace

long CALENDAR(long date, const gui::GetP& get)
{
    ROUTINE(date, get);
    // 1. The calendar's variables, made again by every call.
    rt::setPublic("CALE_DFECHA", rt::Value::date(date));
    rt::setPublic("CALE_NMES", rt::Value(0));
    rt::setPublic("CALE_ODLG");
    rt::Array grid;
    for (int r = 0; r < 7; ++r) grid.push_back(rt::Value::array(7));
    rt::setPublic("CALE_OSAY", rt::Value::array(grid));
    rt::setPublic("CALE_OSAY1");
    rt::setPublic("CALE_VSAY1", rt::Value(""));
    rt::setPublic("CALE_OCMBX");
    rt::setPublic("CALE_OBTN", rt::Value::array(4));
    rt::setPublic("CALE_ATALI", rt::Value::array(0));
    auto result = std::make_shared<long>(date);

    // 2. The dialog over the get's window.
    const gui::FontP dialogFont = gui::TFont::New("Ms Sans Serif", 0, -8, true);
    const gui::FontP dayFont = gui::TFont::New("Courier", 0, -14, true);   // left to the end of the process
    gui::TDialog::Options o;
    o.title = "Calendario " + rt::padl(rt::ntoc(year()), 4, '0');
    o.pixels = true;
    o.bottom = 270;
    o.right = 370;
    o.font = dialogFont;
    o.ownerDialog = get ? get->dialog() : nullptr;
    auto dlg = gui::TDialog::New(o);
    rt::setPublic("CALE_ODLG", rt::Value::object(dlg));
    std::weak_ptr<gui::TDialog> weak = dlg;
    auto close = [weak] {
        if (auto d = weak.lock()) d->End();
    };

    // 3. The title line in its frame, the buttons, the weekdays and the day cells.
    gui::TSay::Options frame;
    frame.row = 5;
    frame.col = 5;
    frame.w = 175;
    frame.h = 10;
    frame.shaded = true;
    gui::TSay::New(dlg, "", frame);
    gui::TSay::Options title;
    title.row = 6;
    title.col = 6;
    title.w = 173;
    title.h = 8;
    title.centred = true;
    rt::setPublic("CALE_OSAY1", rt::Value::object(gui::TSay::New(dlg, rt::textVar("CALE_VSAY1"), title)));

    gui::TButton::Options b;
    b.row = 20;
    b.col = 130;
    b.w = 50;
    b.h = 10;
    gui::TButton::New(dlg, "&Aceptar", [result, close] {
        *result = rt::var("CALE_DFECHA").date();
        close();
    }, b);
    b.row = 35;
    gui::TButton::New(dlg, "&Salir", close, b);

    for (int c = 0; c < 7; ++c) {
        gui::TSay::Options h;
        h.row = 20;
        h.col = kHeaderCols[c];
        h.w = 17;
        h.h = 10;
        h.right = true;
        h.fore = kWhite;
        h.back = kGreen;
        gui::TSay::New(dlg, kWeekdays[c], h);
    }
    for (int r = 0; r < 6; ++r) {
        rt::Value& line = rt::var("CALE_OSAY").at(std::size_t(r + 1));
        for (int c = 0; c < 7; ++c) {
            gui::TSay::Options d;
            d.row = kCellRows[r];
            d.col = kCellCols[c];
            d.w = 16;
            d.h = 16;
            d.right = true;
            d.shaded = true;
            d.fore = kBlack;
            d.back = kWhite;
            d.font = dayFont;
            auto cell = gui::TSay::New(dlg, "", d);
            std::weak_ptr<gui::TSay> weakCell = cell;
            // A click on a day chooses it.
            cell->click = [weakCell] { CALEDIAS(weakCell.lock()); };
            line.at(std::size_t(c + 1)) = rt::Value::object(cell);
        }
    }

    // 4. The month list on the date's month, then the grid.
    rt::setPublic("CALE_NMES", rt::Value(rt::ymdFromJdn(date).month));
    gui::TComboBox::Options m;
    m.row = 50;
    m.col = 130;
    m.w = 50;
    m.h = 12;
    m.listHeight = 70;
    std::vector<std::string> months;
    const rt::Value names = MESES();
    for (std::size_t i = 1; i <= names.len(); ++i) months.push_back(names.at(i).text());
    auto list = gui::TComboBox::New(dlg, months, numberOf("CALE_NMES"), m);
    std::weak_ptr<gui::TComboBox> weakList = list;
    list->change = [weakList] {
        if (auto l = weakList.lock()) rt::setPublic("CALE_NMES", rt::Value(l->position()));
        IMPRCALE();
    };
    list->keyDown = [close](int key) {
        if (key == gui::K_ESC) close();
    };
    rt::setPublic("CALE_OCMBX", rt::Value::object(list));
    IMPRCALE();

    // 5. The month buttons' pictures: "BMP" names no folder, so from the current one.
    DIRSIS("BMP");
    rt::Value& buttons = rt::var("CALE_OBTN");
    buttons.at(1) = rt::Value::object(monthButton(dlg, 130, "PRIMES.BMP", "Primer mes del periodo del ejercicio",
                                                  [] { return numberOf("V_MESINICIO"); }));
    buttons.at(2) = rt::Value::object(
        monthButton(dlg, 143, "ANTMES.BMP", "Mes anterior", [] { return numberOf("CALE_NMES") - 1; }));
    buttons.at(3) = rt::Value::object(
        monthButton(dlg, 156, "SIGMES.BMP", "Siguiente mes", [] { return numberOf("CALE_NMES") + 1; }));
    buttons.at(4) = rt::Value::object(monthButton(dlg, 169, "ULTMES.BMP", "Ultimo mes del periodo del ejercicio",
                                                  [] { return numberOf("V_MESFINAL"); }));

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
    int month = numberOf("CALE_NMES");
    if (month > 12) month = 1;
    if (month < 1) month = 12;
    rt::setPublic("CALE_NMES", rt::Value(month));
    const int y = year();
    const int days = DIASXMES(y, month);
    const int day = std::min(rt::ymdFromJdn(rt::var("CALE_DFECHA").date()).day, days);
    rt::setPublic("CALE_DFECHA", rt::Value::date(rt::jdnFromYmd(y, month, day)));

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
    rt::setPublic("CALE_VSAY1", rt::Value(rt::str(day, 2) + " - " + rt::upper(names.at(std::size_t(month)).text()) +
                                          " - " + rt::str(y, 4)));
    if (auto title = objectVar<gui::TSay>("CALE_OSAY1")) {
        title->SetText(rt::textVar("CALE_VSAY1"));
        title->Refresh();
    }
    if (auto list = objectVar<gui::TComboBox>("CALE_OCMBX")) {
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
    rt::setPublic("CALE_DFECHA", rt::Value::date(rt::jdnFromYmd(year(), numberOf("CALE_NMES"), day)));
    IMPRCALE();
}

bool CALEEXIT1()
{
    ROUTINE();
    const rt::Value* aliases = rt::findVar("CALE_ATALI");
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
