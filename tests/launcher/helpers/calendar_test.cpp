// The month calendar as a host program uses it: the host keeps its fiscal
// year and company in program-wide variables and opens the calendar from a
// date field of its own dialog; the calendar is driven through the GUI
// kit's test hook as a user drives it.
#include "launcher/helpers/calendar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bmp_file.h"
#include "fixture.h"
#include "platform/guikit/bars.h"
#include "platform/guikit/guikit.h"
#include "platform/guikit/show_hook.h"
#include "platform/guikit/testing.h"
#include "platform/os/os.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/error.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "platform/runtime/workarea.h"

namespace fs = std::filesystem;
using rt::Value;
using Lines = std::vector<std::string>;
using guitest::controlsOf;
using guitest::isShown;

namespace {

// The hook tells the host dialog apart by kHost. kCalendar2024 is the title the calendar takes
// when V_EJERCICIO is 2024.
const std::string kHost = "Captura de polizas";
const std::string kCalendar2024 = "Calendario 2024";
constexpr gui::RGB kWhite = 16777215, kNavy = 8388608, kBlack = 0;

// Rows and columns are the indexes of the calendar's CALE_OSAY array, counted from 1.
gui::SayP cell(int row, int col) { return rt::var("CALE_OSAY").at(std::size_t(row)).at(std::size_t(col)).as<gui::TSay>(); }
gui::BtnBmpP monthButton(int n) { return rt::var("CALE_OBTN").at(std::size_t(n)).as<gui::TBtnBmp>(); }
gui::SayP titleLine() { return rt::var("CALE_OSAY1").as<gui::TSay>(); }
std::shared_ptr<gui::TComboBox> monthList() { return rt::var("CALE_OCMBX").as<gui::TComboBox>(); }
// The arguments come in day, month, year order and are passed to jdnFromYmd in year, month, day
// order.
long date(int d, int m, int y) { return rt::jdnFromYmd(y, m, d); }

// What the calendar shows: the title line, the month list, the chosen date
// and the grid, a row a line of the seven cells' texts.
struct Shown {
    std::string title, month, chosen;
    Lines grid;
    std::string marked;   // "row,col" of the cell in white on navy
    bool coloursRight = true;
    // For example, "15 - MARZO - 2024 / Marzo / 15/03/2024 / 3,6".
    std::string line() const { return title + " / " + month + " / " + chosen + " / " + marked; }
};

// Reads the 6 x 7 grid row by row, where an empty cell shows ".". Each marked cell's "row,col" is
// appended with no separator, so two marked cells make a text no case expects.
Shown shownNow()
{
    Shown s;
    s.title = titleLine()->text();
    s.month = monthList()->text();
    s.chosen = rt::DTOC(rt::var("CALE_DFECHA").date());
    for (int r = 1; r <= 6; ++r) {
        std::string line;
        for (int c = 1; c <= 7; ++c) {
            const auto say = cell(r, c);
            line += (c > 1 ? "|" : "") + say->text();
            const bool empty = say->text() == ".";
            const bool marked = say->fore() == kWhite && say->back() == kNavy;
            if (marked) s.marked += std::to_string(r) + "," + std::to_string(c);
            // Empty cells look empty, days are black on white, and no cell changes under the mouse.
            const bool right = (empty ? say->fore() == kWhite && say->back() == kWhite
                                      : marked || (say->fore() == kBlack && say->back() == kWhite)) &&
                               say->hoverColor() == say->fore();
            if (!right) s.coloursRight = false;
        }
        s.grid.push_back(line);
    }
    return s;
}

class Calendar : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts each test from released variables and the strict run time before creating the
        // company's CONTAB folder.
        rt::releaseAll();
        testing_drive::strictRunTime();
        fs::create_directories(drive.tarvelon() / "EMPR0001" / "CONTAB");
        // The month buttons' pictures in the folder that is current when the calendar opens.
        for (const char* b : {"PRIMES.BMP", "ANTMES.BMP", "SIGMES.BMP", "ULTMES.BMP"})
            testbmp::writeBmp((drive.tarvelon() / "BitMap" / b).string(), 12, 12, gui::rgb(0, 0, 200));
        // The pictures exist only in BitMap, and the calendar is checked to move to the company
        // folder. So a picture found shows it was loaded before that move.
        ASSERT_TRUE(os::setCurrentFolder("\\TARVELON\\BitMap"));
        hostVariables();
        // Every shown window's title is recorded. The host dialog runs onHost and is then closed.
        // A dialog titled "Calendario..." runs onCalendar and is left for that body to close.
        // Message boxes get "Aceptar", and any other window is closed. The callable is copied
        // first, so it stays alive even if the body reassigns the member.
        previous = gui::setShowHook([this](gui::Shown& s) {
            titles.push_back(s.title);
            if (s.kind == gui::Shown::Dialog && s.title == kHost && onHost) {
                auto body = onHost;
                body(s);
                s.close();
                return;
            }
            if (s.kind == gui::Shown::Dialog && s.title.rfind("Calendario", 0) == 0 && onCalendar) {
                auto body = onCalendar;
                body(s);
                return;
            }
            if (s.kind == gui::Shown::MessageBox) s.press("Aceptar");
            else s.close();
        });
    }
    void TearDown() override
    {
        // Restores the previous hook and closes every work area, so no alias carries into the next
        // test.
        gui::setShowHook(previous);
        rt::dbCloseAll();
    }

    // The host's fiscal year and company.
    static void hostVariables()
    {
        // The fiscal period runs from April to September of 2024. The first and last month buttons
        // jump to these months, and "0001" names the EMPR0001 folder.
        rt::setPublic("V_EJERCICIO", Value(2024));
        rt::setPublic("V_MESINICIO", Value(4));
        rt::setPublic("V_MESFINAL", Value(9));
        rt::setPublic("UDS_EMNU", Value("0001"));
    }

    // The host's dialog with its date field; from it the calendar opens on
    // the date and the body acts in it. The calendar's result.
    long open(long given, std::function<void(gui::Shown&)> body)
    {
        // onHost captures result, given and this frame by reference. That is why both callbacks
        // are cleared once Activate returns. result stays -1 if the host body never ran.
        onCalendar = std::move(body);
        long result = -1;
        gui::TDialog::Options o;
        o.title = kHost;
        o.right = 300;
        o.bottom = 200;
        host = gui::TDialog::New(o);
        gui::TGet::Options g;
        g.row = 10;
        g.col = 10;
        g.w = 60;
        g.h = 12;
        field = gui::TGet::New(host, rt::DTOC(given), g);
        gui::TGet::Options other = g;
        other.row = 40;
        auto second = gui::TGet::New(host, "", other);
        // Focus moves to the second field before CALENDAR is called, so fieldFocused shows the
        // calendar gave focus back to the date field.
        onHost = [&, second](gui::Shown&) {
            second->SetFocus();
            result = CALENDAR(given, field);
            fieldText = field->text();
            fieldFocused = field->hasFocus();
        };
        host->Activate();
        onHost = nullptr;
        onCalendar = nullptr;
        return result;
    }

    testing_drive::Drive drive{false};
    gui::ShowHook previous;
    std::function<void(gui::Shown&)> onHost, onCalendar;
    gui::DialogP host;
    gui::GetP field;
    std::string fieldText;
    bool fieldFocused = false;
    Lines titles;
};

}  // namespace

TEST_F(Calendar, ShowsTheFiscalYearsMonthWithItsControls)
{
    std::vector<std::string> buttons, weekdays, tips, months;
    int width = 0, height = 0, cells = 0, listHeight = 0;
    bool owned = false, pictures = true, bordered = true, headerColours = true, shaded = true, dayFont = true;
    gui::FontP dialogFont;
    open(date(15, 3, 2024), [&](gui::Shown& s) {
        width = s.width;
        height = s.height;
        owned = s.dialog->ownedBy(*host);
        for (const auto& b : controlsOf<gui::TButton>(s.dialog)) buttons.push_back(b->caption());
        for (const auto& say : controlsOf<gui::TSay>(s.dialog)) {
            // Weekday headers are told apart by white text on their own background. Each must be
            // right-aligned and 34 wide.
            if (say->fore() == kWhite && say->back() == 2876980) {
                weekdays.push_back(say->text());
                headerColours = headerColours && say->right() && say->w() == 34;
            }
        }
        for (int r = 1; r <= 6; ++r)
            for (int c = 1; c <= 7; ++c) {
                auto say = cell(r, c);
                ++cells;
                shaded = shaded && say->shaded() && say->right() && say->w() == 32 && say->h() == 32;
                dayFont = dayFont && say->font() && say->font()->face == "Courier" && say->font()->height == -14 &&
                          say->font()->bold;
            }
        for (int n = 1; n <= 4; ++n) {
            tips.push_back(monthButton(n)->toolTip());
            pictures = pictures && monthButton(n)->hasPicture();
            bordered = bordered && monthButton(n)->bordered() && monthButton(n)->w() == 24;
        }
        months = monthList()->items();
        listHeight = monthList()->dropHeight();
        EXPECT_EQ(monthList()->w(), 100);
        EXPECT_TRUE(titleLine()->centred());
        EXPECT_EQ(titleLine()->x(), 12);
        EXPECT_EQ(titleLine()->w(), 346);
        EXPECT_EQ(s.dialog->font()->face, "Ms Sans Serif");
        dialogFont = s.dialog->font();
        // The grid array has 7 rows of 7, and the seventh row holds nil.
        const rt::Value& grid = rt::var("CALE_OSAY");
        EXPECT_EQ(grid.len(), 7u);
        for (std::size_t r = 1; r <= grid.len(); ++r) EXPECT_EQ(grid.at(r).len(), 7u);
        EXPECT_TRUE(grid.at(7).at(1).isNil()) << "the seventh row holds no cell";
        EXPECT_EQ(rt::var("CALE_ODLG").as<gui::TDialog>(), s.dialog);
        EXPECT_EQ(rt::var("CALE_ATALI").len(), 0u);
        // While the calendar is open, the current folder is the company's CONTAB folder, not the
        // BitMap folder set in SetUp.
        EXPECT_EQ(os::currentFolder(), (drive.tarvelon() / "EMPR0001" / "CONTAB").string());
        s.press("&Salir");
    });
    EXPECT_EQ(width, 370);
    EXPECT_EQ(height, 270);
    EXPECT_TRUE(owned) << "over the get's window";
    EXPECT_EQ(buttons, (Lines{"&Aceptar", "&Salir"}));
    EXPECT_EQ(weekdays, (Lines{"Dom", "Lun", "Mar", "Mie", "Jue", "Vie", "Sab"}));
    EXPECT_TRUE(headerColours);
    EXPECT_EQ(cells, 42);
    EXPECT_TRUE(shaded);
    EXPECT_TRUE(dayFont);
    EXPECT_EQ(tips, (Lines{"Primer mes del periodo del ejercicio", "Mes anterior", "Siguiente mes",
                           "Ultimo mes del periodo del ejercicio"}));
    EXPECT_TRUE(pictures) << "read from the folder current at the start";
    EXPECT_TRUE(bordered);
    EXPECT_EQ(months, (Lines{"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio", "Agosto", "Septiembre",
                             "Octubre", "Noviembre", "Diciembre"}));
    EXPECT_EQ(listHeight, 140) << "70 units";
    // Only the host and the calendar were shown, so no message box appeared.
    EXPECT_EQ(titles, (Lines{kHost, kCalendar2024}));
    ASSERT_TRUE(dialogFont);
    // The dialog font has ended but the day font has not, so the two fonts are owned differently.
    EXPECT_TRUE(dialogFont->ended) << "the dialog font ended with the dialog";
    EXPECT_FALSE(cell(1, 1)->font()->ended) << "the day font is left to the end of the process";
    // The company's accounting folder stays current.
    EXPECT_EQ(os::currentFolder(), (drive.tarvelon() / "EMPR0001" / "CONTAB").string());
}

TEST_F(Calendar, TheGridPutsEachDayUnderItsWeekdayInTheFiscalYear)
{
    struct Case {
        long given;
        int year;   // V_EJERCICIO
        std::string line;
        Lines grid;
    };
    const std::vector<Case> cases = {
        // The year of the date given is ignored.
        {date(15, 3, 2019), 2024, "15 - MARZO - 2024 / Marzo / 15/03/2024 / 3,6",
         {".|.|.|.|.| 1| 2", " 3| 4| 5| 6| 7| 8| 9", "10|11|12|13|14|15|16", "17|18|19|20|21|22|23",
          "24|25|26|27|28|29|30", "31|.|.|.|.|.|."}},
        // 31 days from a Saturday: all six rows.
        {date(31, 3, 2024), 2025, "31 - MARZO - 2025 / Marzo / 31/03/2025 / 6,2",
         {".|.|.|.|.|.| 1", " 2| 3| 4| 5| 6| 7| 8", " 9|10|11|12|13|14|15", "16|17|18|19|20|21|22",
          "23|24|25|26|27|28|29", "30|31|.|.|.|.|."}},
        // February of a leap year, and of another year: the day kept within the month.
        {date(29, 2, 2024), 2024, "29 - FEBRERO - 2024 / Febrero / 29/02/2024 / 5,5",
         {".|.|.|.| 1| 2| 3", " 4| 5| 6| 7| 8| 9|10", "11|12|13|14|15|16|17", "18|19|20|21|22|23|24",
          "25|26|27|28|29|.|.", ".|.|.|.|.|.|."}},
        {date(29, 2, 2024), 2023, "28 - FEBRERO - 2023 / Febrero / 28/02/2023 / 5,3",
         {".|.|.| 1| 2| 3| 4", " 5| 6| 7| 8| 9|10|11", "12|13|14|15|16|17|18", "19|20|21|22|23|24|25",
          "26|27|28|.|.|.|.", ".|.|.|.|.|.|."}},
        // A day below 10: the title begins with a blank.
        {date(5, 12, 2024), 2024, " 5 - DICIEMBRE - 2024 / Diciembre / 05/12/2024 / 1,5",
         {" 1| 2| 3| 4| 5| 6| 7", " 8| 9|10|11|12|13|14", "15|16|17|18|19|20|21", "22|23|24|25|26|27|28",
          "29|30|31|.|.|.|.", ".|.|.|.|.|.|."}},
    };
    for (const auto& c : cases) {
        rt::setPublic("V_EJERCICIO", Value(c.year));
        Shown shown;
        open(c.given, [&](gui::Shown& s) {
            shown = shownNow();
            s.press("&Salir");
        });
        EXPECT_EQ(shown.line(), c.line);
        EXPECT_EQ(shown.grid, c.grid) << c.line;
        EXPECT_TRUE(shown.coloursRight) << c.line;
        EXPECT_EQ(titles.back(), "Calendario " + std::to_string(c.year));
    }
}

TEST_F(Calendar, TheMonthChangesThroughTheButtonsTheListAndADayThroughAClick)
{
    using Act = std::function<void()>;
    // Buttons 1 to 4 are first, previous, next and last month, as their tooltips name them.
    const Act next = [] { gui::mouseClick(*monthButton(3)); };
    const Act previousMonth = [] { gui::mouseClick(*monthButton(2)); };
    const Act first = [] { gui::mouseClick(*monthButton(1)); };
    const Act last = [] { gui::mouseClick(*monthButton(4)); };
    struct Step {
        const char* what;
        Act act;
        std::string line;   // title / month / chosen date / marked cell
    };
    struct Case {
        long given;
        int year;
        std::vector<Step> steps;
    };
    // From 31 January, next gives 29 February, and another next keeps 29 rather than going back to
    // 31. Previous from January and next from December stay within the fiscal year. A click on an
    // empty cell changes nothing.
    const std::vector<Case> cases = {
        {date(31, 1, 2024), 2024,
         {{"next: February of a leap year", next, "29 - FEBRERO - 2024 / Febrero / 29/02/2024 / 5,5"},
          {"next again: the day stays 29", next, "29 - MARZO - 2024 / Marzo / 29/03/2024 / 5,6"}}},
        {date(31, 1, 2023), 2023, {{"next: February", next, "28 - FEBRERO - 2023 / Febrero / 28/02/2023 / 5,3"}}},
        // An empty date: month 0 turns over to December, with no day chosen until one is clicked.
        {0, 2024,
         {{"as opened", [] {}, " 0 - DICIEMBRE - 2024 / Diciembre / " + rt::DTOC(0) + " / "},
          {"a click on a day", [] { gui::mouseClick(*cell(2, 1)); }, " 8 - DICIEMBRE - 2024 / Diciembre / 08/12/2024 / 2,1"}}},
        {date(10, 1, 2024), 2024,
         {{"previous from January: December of the same year", previousMonth,
           "10 - DICIEMBRE - 2024 / Diciembre / 10/12/2024 / 2,3"},
          {"next from December: January of the same year", next, "10 - ENERO - 2024 / Enero / 10/01/2024 / 2,4"}}},
        {date(31, 5, 2024), 2024,
         {{"the period's first month", first, "30 - ABRIL - 2024 / Abril / 30/04/2024 / 5,3"},
          {"the period's last month", last, "30 - SEPTIEMBRE - 2024 / Septiembre / 30/09/2024 / 5,2"},
          {"the list", [] { monthList()->Select(6); }, "30 - JUNIO - 2024 / Junio / 30/06/2024 / 6,1"},
          {"a click on a day", [] { gui::mouseClick(*cell(2, 3)); }, " 4 - JUNIO - 2024 / Junio / 04/06/2024 / 2,3"},
          {"a click on an empty cell", [] { gui::mouseClick(*cell(6, 2)); },
           " 4 - JUNIO - 2024 / Junio / 04/06/2024 / 2,3"},
          {"CALEDIAS by name", [] { rt::callRoutine("CALEDIAS", {Value::object(cell(3, 1))}); },
           " 9 - JUNIO - 2024 / Junio / 09/06/2024 / 3,1"}}},
    };
    for (const auto& c : cases) {
        rt::setPublic("V_EJERCICIO", Value(c.year));
        std::vector<std::string> lines;
        bool colours = true;
        open(c.given, [&](gui::Shown& s) {
            // Every step runs inside the open calendar and is followed by a snapshot, so each
            // expected line reflects all the steps before it.
            for (const auto& step : c.steps) {
                step.act();
                const Shown now = shownNow();
                lines.push_back(now.line());
                colours = colours && now.coloursRight;
            }
            s.press("&Salir");
        });
        ASSERT_EQ(lines.size(), c.steps.size());
        for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], c.steps[i].line) << c.steps[i].what;
        EXPECT_TRUE(colours);
    }
}

TEST_F(Calendar, OnlyAceptarHandsBackTheChosenDateAndTheFieldShowsTheResult)
{
    struct Case {
        const char* how;
        std::function<void(gui::Shown&)> leave;
        std::string result;
    };
    // Only &Aceptar and its Alt+A key hand back the chosen day. Every other way out returns the
    // date given.
    const std::vector<Case> cases = {
        {"&Aceptar", [](gui::Shown& s) { s.press("&Aceptar"); }, "07/08/2024"},
        {"Alt+A", [](gui::Shown& s) { s.key(gui::K_ALT | 'A'); }, "07/08/2024"},
        {"&Salir", [](gui::Shown& s) { s.press("&Salir"); }, "15/03/2019"},
        {"Esc", [](gui::Shown& s) { s.key(gui::K_ESC); }, "15/03/2019"},
        {"Esc in the month list", [](gui::Shown& s) {
             monthList()->SetFocus();
             s.key(gui::K_ESC);
         }, "15/03/2019"},
        {"the close box", [](gui::Shown& s) { s.close(); }, "15/03/2019"},
    };
    for (const auto& c : cases) {
        bool closed = false;
        const long result = open(date(15, 3, 2019), [&](gui::Shown& s) {
            // Month 8 of 2024 is selected; 1 August is a Thursday, so cell 2,4 is Wednesday the
            // 7th.
            monthList()->Select(8);
            gui::mouseClick(*cell(2, 4));   // Wednesday 7 August 2024
            c.leave(s);
            closed = !isShown(kCalendar2024);
        });
        EXPECT_TRUE(closed) << c.how;
        EXPECT_EQ(rt::DTOC(result), c.result) << c.how;
        EXPECT_EQ(rt::trim(fieldText), c.result) << c.how;
        EXPECT_TRUE(fieldFocused) << c.how;
        // What the calendar chose stays behind in its variables.
        EXPECT_EQ(rt::DTOC(rt::var("CALE_DFECHA").date()), "07/08/2024") << c.how;
        EXPECT_EQ(rt::var("CALE_NMES").number(), 8) << c.how;
    }
}

TEST_F(Calendar, TheCloseCheckClosesTheAreasItListsAndNoOther)
{
    ASSERT_TRUE(rt::dbCreate("\\TARVELON\\UNO.DBF", {{"X", 'C', 1, 0}}));
    // The same file is opened twice, under the aliases UNO and DOS.
    for (const char* alias : {"UNO", "DOS"}) ASSERT_TRUE(rt::dbUseArea(true, "\\TARVELON\\UNO.DBF", alias, true));
    // The calendar itself lists none: the host's areas stay open.
    open(date(1, 1, 2024), [](gui::Shown& s) { s.press("&Salir"); });
    EXPECT_NE(rt::dbAreaOf("UNO"), 0);
    EXPECT_NE(rt::dbAreaOf("DOS"), 0);
    // A list of aliases: those are closed, the current area stays current.
    rt::dbSelectArea("DOS");
    // "NINGUNA" names no open area. The check still returns true and closes only UNO.
    rt::setPublic("CALE_ATALI", Value::array({Value("UNO"), Value("NINGUNA")}));
    EXPECT_TRUE(CALEEXIT1());
    EXPECT_EQ(rt::dbAreaOf("UNO"), 0);
    EXPECT_EQ(rt::dbAlias(), "DOS");
    EXPECT_TRUE(rt::callRoutine("CALEEXIT1").logical());
}

TEST_F(Calendar, AHostWithoutItsVariablesGetsARunTimeError)
{
    struct Case {
        const char* missing;
        bool shown;   // the calendar was shown before the error
    };
    // V_EJERCICIO and UDS_EMNU are needed before the calendar shows. The period months are read
    // only when button 1 or 4 is clicked, so with those missing the calendar shows first.
    for (const auto& c : {Case{"V_EJERCICIO", false}, Case{"UDS_EMNU", false}, Case{"V_MESINICIO", true},
                          Case{"V_MESFINAL", true}}) {
        // Sets every variable again, so the one released in the previous case is back before the
        // next is released.
        hostVariables();
        rt::releasePublic(c.missing);
        std::vector<rt::ErrorObject> errors;
        titles.clear();
        onCalendar = [](gui::Shown&) {
            for (int n : {1, 4}) gui::mouseClick(*monthButton(n));
        };
        // No field is passed. The error handler collects the error, so the loop can check its code
        // and the variable it names.
        rt::protect([&] { CALENDAR(date(1, 6, 2024), nullptr); },
                    [&](const rt::ErrorObject& e) { errors.push_back(e); });
        onCalendar = nullptr;
        ASSERT_EQ(errors.size(), 1u) << c.missing;
        EXPECT_EQ(errors[0].GENCODE, rt::EG_NOVAR) << c.missing;
        EXPECT_EQ(errors[0].OPERATION, c.missing);
        EXPECT_EQ(titles.size(), c.shown ? 1u : 0u) << c.missing;
        gui::idle();
        EXPECT_FALSE(isShown(kCalendar2024)) << c.missing << ": the calendar is gone";
    }
}

TEST_F(Calendar, HostsCallItsRoutinesByName)
{
    for (const char* name : {"CALENDAR", "IMPRCALE", "CALEDIAS", "CALEEXIT1"})
        EXPECT_NE(rt::findRoutine(name), nullptr) << name;
    onCalendar = [](gui::Shown& s) {
        gui::mouseClick(*monthButton(3));
        s.press("&Aceptar");
    };
    // Nil as the field; next month from 20 November 2024 followed by &Aceptar gives 20 December
    // 2024.
    const Value result = rt::callRoutine("CALENDAR", {Value::date(date(20, 11, 2024)), Value()});
    onCalendar = nullptr;
    ASSERT_TRUE(result.isDate());
    EXPECT_EQ(rt::DTOC(result.date()), "20/12/2024");
}
