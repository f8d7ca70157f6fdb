// Check boxes, a dialog's default button, pictures and frozen columns in a
// browse over a work area, and a dialog's action once it is shown; driven
// headless through the kit's test hook.
#include "platform/guikit/bars.h"
#include "platform/guikit/guikit.h"
#include "platform/guikit/testing.h"
#include "platform/runtime/text.h"
#include "platform/runtime/workarea.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "bmp_file.h"
#include "show_hook.h"

// LeakSanitizer reads this function for its suppressions. The entry hides leaks reported inside
// libfontconfig, so a sanitized run does not fail on them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace fs = std::filesystem;
using namespace gui;

namespace {

using guitest::Hook;

// Every dialog here is titled "Caja"; the shown-action test expects the hook to see that title.
DialogP box(int w, int h)
{
    TDialog::Options o;
    o.title = "Caja";
    o.right = w;
    o.bottom = h;
    return TDialog::New(o);
}

// Each process gets its own temporary directory, named by its pid, so parallel runs do not share
// DBF or BMP files.
class DialogControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        init();
        dir = fs::temp_directory_path() / ("guikit_controls_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        // Open work areas are closed before their directory is removed, so no table is still open
        // when its file is deleted.
        rt::dbCloseAll();
        fs::remove_all(dir);
    }
    std::string file(const std::string& name) const { return (dir / name).string(); }
    fs::path dir;
};

}  // namespace

TEST_F(DialogControls, AMeterIsRepaintedOnlyWhenWhatItShowsChanges)
{
    auto dlg = box(300, 100);
    TMeter::Options o;
    o.w = 140;
    o.h = 10;
    o.total = 2000;
    auto meter = TMeter::New(dlg, o);
    dlg->Activate(true, false);
    processEvents();
    // With a total of 2000, position 1 is half a thousandth and 1.5 is three quarters of one. The
    // expectations put both on the same bar step, so only the first repaints. 1999 is 99.95% of
    // the total, yet it already shows "100%".
    struct Step { double position; bool repainted; const char* text; };
    // The bar counts thousandths of the total, the figure hundredths.
    const Step steps[] = {
        {1, true, "0%"},        // the bar moved
        {1.5, false, "0%"},     // neither the bar nor the figure changed
        {1.5, false, "0%"},     // the same position again
        {20, true, "1%"},
        {20.5, false, "1%"},
        {1999, true, "100%"},
        {2000, false, "100%"},
        {5000, false, "100%"},  // beyond the total it shows the same
    };
    for (const Step& s : steps) {
        const int before = meter->repaints();
        meter->Set(s.position);
        // Each Set may cause at most one repaint. position() keeps the raw value even past the
        // total, as with 5000.
        EXPECT_EQ(meter->repaints() - before, s.repainted ? 1 : 0) << s.position;
        EXPECT_EQ(meter->text(), s.text) << s.position;
        EXPECT_EQ(meter->position(), s.position);
    }
    dlg->End();
}

TEST_F(DialogControls, ACheckBoxTurnsOverOnTheUsersClicksAndReportsOnlyThose)
{
    auto dlg = box(200, 100);
    TCheckBox::Options o;
    o.row = 5;
    o.col = 5;
    o.w = 80;
    o.h = 10;
    auto check = TCheckBox::New(dlg, "Guardar seleccion", true, o);
    std::vector<bool> changes;
    check->change = [&] { changes.push_back(check->checked()); };
    EXPECT_EQ(check->caption(), "Guardar seleccion");
    EXPECT_TRUE(check->checked());
    // A change made by the program fires no change event. The two clicks then report true and
    // false, and the click on the disabled box reports nothing.
    check->SetCheck(false);   // the program: no report
    EXPECT_FALSE(check->checked());
    check->Click();
    check->Click();
    check->Disable();
    check->Click();           // disabled: nothing
    EXPECT_FALSE(check->checked());
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(DialogControls, ACheckBoxReportsTheFocusComingAndGoing)
{
    auto dlg = box(200, 100);
    TGet::Options g;
    g.row = 30;
    g.w = 40;
    g.h = 10;
    // The get is created first, so it has the focus when the dialog opens. The check box's click
    // happens without the focus moving, which is why "change" comes before "got".
    auto get = TGet::New(dlg, "     ", g);   // the first control: it has the focus at the start
    TCheckBox::Options o;
    o.row = 5;
    o.w = 80;
    o.h = 10;
    auto check = TCheckBox::New(dlg, " Acceso en todas las empresas ", false, o);
    std::vector<std::string> events, whileShown;
    check->gotFocus = [&] { events.push_back("got"); };
    check->lostFocus = [&] { events.push_back("lost"); };
    check->change = [&] { events.push_back("change"); };
    Hook hook([&](Shown& s) {
        check->Click();   // a click without the focus moving
        check->SetFocus();
        get->SetFocus();
        // The events are copied here, so only what happened up to this point is compared, not
        // anything closing the dialog adds.
        whileShown = events;
        s.close();
    });
    dlg->Activate();
    EXPECT_EQ(whileShown, (std::vector<std::string>{"change", "got", "lost"}));
}

TEST_F(DialogControls, ADoubleClickOnARowRunsTheListsActionWithThatRowCurrent)
{
    // A 12 by 12 red picture, shown in the picture column through the name "ROJO".
    testbmp::writeBmp(file("ROJO.BMP"), 12, 12, rgb(255, 0, 0));
    ASSERT_TRUE(rt::dbCreate(file("LISTA.DBF"), {{"NUMEMP", 'C', 4, 0}}));
    ASSERT_TRUE(rt::dbUseArea(true, file("LISTA.DBF"), "LISTA", false));
    const int area = rt::dbSelect();
    for (const char* n : {"0001", "0002", "0003"}) {
        ASSERT_TRUE(rt::dbAppend());
        rt::dbReplace("NUMEMP", rt::Value(std::string(n)));
    }
    // With the first column frozen the click lands on the frozen columns' view.
    for (int frozen : {0, 1}) {
        rt::dbGoTop();
        auto dlg = box(400, 300);
        TBrowse::Options o;
        o.w = 150;
        o.h = 80;
        o.columns = {{"", 30, true}, {"Numero", 60, false}};
        o.pictures = {{"ROJO", TPicture::Load(file("ROJO.BMP"))}};
        o.frozen = frozen;
        auto list = TBrowse::NewOnArea(dlg, o, [](int column) {
            return column == 1 ? std::string("ROJO") : rt::dbField("NUMEMP").text();
        }, area);
        std::vector<long> clicked;
        // The action reads the area's record number. Getting {3, 2} shows that DoubleClick moved
        // the area to that row's record before running the action.
        list->dblClick = [&] { clicked.push_back(rt::dbRecNo()); };
        Hook hook([&](Shown& s) {
            list->DoubleClick(3);
            list->DoubleClick(2);
            list->Disable();
            list->DoubleClick(1);   // disabled: nothing
            s.close();
        });
        dlg->Activate();
        EXPECT_EQ(clicked, (std::vector<long>{3, 2})) << frozen << " frozen";
    }
}

TEST_F(DialogControls, EnterPressesTheDefaultButtonUnlessTheListWithTheFocusTakesIt)
{
    auto dlg = box(300, 200);
    TBrowse::Options bo;
    bo.w = 100;
    bo.h = 40;
    bo.columns = {{"Uno", 50}};
    auto list = TBrowse::New(dlg, bo, [](int) { return std::string("x"); }, 3);
    std::vector<int> listKeys;
    list->keyDown = [&](int k) { listKeys.push_back(k); };
    TCheckBox::Options co;
    co.row = 50;
    co.w = 60;
    co.h = 10;
    auto check = TCheckBox::New(dlg, "Marca", false, co);
    int pressedDefault = 0, pressedOther = 0;
    TButton::Options b;
    b.row = 70;
    b.w = 40;
    b.h = 10;
    auto other = TButton::New(dlg, "&Otro", [&] { ++pressedOther; }, b);
    b.col = 50;
    b.isDefault = true;
    auto def = TButton::New(dlg, "S&eleccionar ", [&] { ++pressedDefault; }, b);
    EXPECT_TRUE(def->isDefault());
    EXPECT_FALSE(other->isDefault());
    std::vector<int> seen;
    // Enter with the focus on the check box presses the default button (1). With the focus on the
    // list, the list's keyDown takes Enter, so the count stays 1. After def is disabled, Enter
    // presses nothing (still 1). The other button is never pressed.
    Hook hook([&](Shown& s) {
        check->SetFocus();
        s.key(K_ENTER);
        seen.push_back(pressedDefault);
        list->SetFocus();
        s.key(K_ENTER);
        seen.push_back(pressedDefault);
        def->Disable();
        check->SetFocus();
        s.key(K_ENTER);
        seen.push_back(pressedDefault);
        s.close();
    });
    dlg->Activate();
    EXPECT_EQ(seen, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(listKeys, (std::vector<int>{K_ENTER}));
    EXPECT_EQ(pressedOther, 0);
}

TEST_F(DialogControls, AnAreaBrowseAsksTheScreenOnEachRowsRecordAndDrawsItsPicturesCentred)
{
    testbmp::writeBmp(file("ROJO.BMP"), 12, 12, rgb(255, 0, 0));
    testbmp::writeBmp(file("AZUL.BMP"), 12, 12, rgb(0, 0, 255));
    ASSERT_TRUE(rt::dbCreate(file("LISTA.DBF"), {{"NUMEMP", 'C', 4, 0}, {"MARCA", 'L', 1, 0}}));
    ASSERT_TRUE(rt::dbCreate(file("OTRA.DBF"), {{"X", 'C', 1, 0}}));
    // OTRA, with two records, is the other area that the cell reader moves to partway through.
    ASSERT_TRUE(rt::dbUseArea(true, file("OTRA.DBF"), "OTRA", false));
    ASSERT_TRUE(rt::dbAppend());
    ASSERT_TRUE(rt::dbAppend());
    const int other = rt::dbSelect();
    ASSERT_TRUE(rt::dbUseArea(true, file("LISTA.DBF"), "LISTA", false));
    const int area = rt::dbSelect();
    for (const char* n : {"0001", "0002", "0003"}) {
        ASSERT_TRUE(rt::dbAppend());
        rt::dbReplace("NUMEMP", rt::Value(std::string(n)));
        rt::dbReplace("MARCA", rt::Value(n[3] == '2'));
    }
    // LISTA is left on record 3 and the current area is then moved to OTRA. The list is therefore
    // built while a different area is current.
    rt::dbGoto(3);
    rt::dbSelectArea(other);
    rt::dbGoto(1);

    auto dlg = box(400, 300);
    TBrowse::Options o;
    o.w = 150;
    o.h = 80;
    o.columns = {{"", 30, true}, {"Numero", 60, false}};
    o.pictures = {{"ROJO", TPicture::Load(file("ROJO.BMP"))}, {"AZUL", TPicture::Load(file("AZUL.BMP"))}};
    std::vector<long> asked;   // the record each cell was asked on
    // The reader asserts that the list's area is selected each time it is called, then moves to
    // OTRA record 2. The list has to reselect its own area and the row's record for every cell,
    // and afterwards give back the program's area.
    auto list = TBrowse::NewOnArea(dlg, o, [&](int column) -> std::string {
        EXPECT_EQ(rt::dbSelect(), area);
        asked.push_back(rt::dbRecNo());
        const bool marked = rt::dbField("MARCA").logical();
        const std::string number = rt::dbField("NUMEMP").text();
        rt::dbSelectArea(other);   // the reader may look elsewhere
        rt::dbGoto(2);
        // Record 2 is marked and gives "ROJO". Record 3 gives "NINGUNA", which is not among the
        // pictures. Record 1 gives "AZUL".
        if (column == 1) return marked ? "ROJO" : number == "0003" ? "NINGUNA" : "AZUL";
        return number;
    }, area);
    ASSERT_EQ(list->rows(), 3);
    EXPECT_EQ(list->nAt(), 3) << "on the area's record";
    EXPECT_EQ(list->headers(), (std::vector<std::string>{"", "Numero"}));
    // The list is cleared so only the three cellText calls below are recorded. Getting {1, 2, 3}
    // shows that each row was read on its own record.
    asked.clear();
    EXPECT_EQ(list->cellText(1, 2), "0001");
    EXPECT_EQ(list->cellText(2, 1), "ROJO");
    EXPECT_EQ(list->cellText(3, 1), "NINGUNA");
    EXPECT_EQ(asked, (std::vector<long>{1, 2, 3}));
    EXPECT_EQ(list->cellPicture(2, 1), o.pictures[0].second);
    EXPECT_EQ(list->cellPicture(1, 1), o.pictures[1].second);
    EXPECT_EQ(list->cellPicture(3, 1), nullptr) << "a name that is not there draws nothing";
    EXPECT_EQ(list->cellPicture(1, 2), nullptr) << "a text column has no picture";
    EXPECT_EQ(rt::dbSelect(), other) << "the program's current area is given back";
    rt::dbSelectArea(area);
    EXPECT_EQ(rt::dbRecNo(), 3) << "and the list's area is back on its record";

    // Drawn: the picture in the middle of its cell, not the name.
    Hook hook([&](Shown& s) {
        // A 12-pixel picture centred in the 30-pixel column covers about x 9 to 20, so x 16 falls
        // inside it. x 3 would only be red if the picture were drawn at the left edge.
        bool red = false, blue = false, text = false;
        for (int y = 0; y < list->h(); ++y) {
            red = red || pixelAt(*list, 16, y) == rgb(255, 0, 0);
            blue = blue || pixelAt(*list, 16, y) == rgb(0, 0, 255);
            text = text || pixelAt(*list, 3, y) == rgb(255, 0, 0);
        }
        EXPECT_TRUE(red);
        EXPECT_TRUE(blue);
        EXPECT_FALSE(text) << "nothing at the cell's left edge";
        s.close();
    });
    dlg->Activate();
}

TEST_F(DialogControls, AnAreaBrowseShownWithItsAreaAtTheEndLeavesItThereUntilTheUserMoves)
{
    ASSERT_TRUE(rt::dbCreate(file("FIN.DBF"), {{"CLAVE", 'C', 4, 0}}));
    ASSERT_TRUE(rt::dbUseArea(true, file("FIN.DBF"), "FIN", false));
    for (const char* k : {"A", "B", "C"}) {
        ASSERT_TRUE(rt::dbAppend());
        rt::dbReplace("CLAVE", rt::Value(std::string(k)));
    }
    rt::dbGoBottom();
    // Skipping past the last record puts the area at end of file. The list is then shown in that
    // state.
    rt::dbSkip(1);
    ASSERT_TRUE(rt::dbEof());
    auto dlg = box(400, 300);
    TBrowse::Options o;
    o.w = 150;
    o.h = 80;
    auto list = TBrowse::NewOnArea(dlg, o);
    bool atEndWhenShown = false, focused = false;
    long afterDown = 0;
    // The end-of-file state is sampled when the dialog is shown and again after Refresh. Only the
    // Down key should move the area onto a real record, which makes afterDown positive.
    Hook hook([&](Shown& s) {
        focused = list->hasFocus();
        atEndWhenShown = rt::dbEof();
        list->Refresh();
        atEndWhenShown = atEndWhenShown && rt::dbEof();
        s.key(K_DOWN);   // the user moves: the list takes a row
        afterDown = rt::dbEof() ? 0 : rt::dbRecNo();
        s.close();
    });
    dlg->Activate();
    EXPECT_TRUE(focused);
    EXPECT_TRUE(atEndWhenShown) << "the list's focus alone moves nothing";
    EXPECT_GT(afterDown, 0);
}

TEST_F(DialogControls, FrozenColumnsStayInPlaceWhenTheListScrollsSideways)
{
    testbmp::writeBmp(file("ROJO.BMP"), 16, 16, rgb(255, 0, 0));
    struct Case { int frozen; bool redAtTheLeft; };
    for (auto c : {Case{1, true}, Case{0, false}}) {
        auto dlg = box(300, 200);
        TBrowse::Options o;
        o.w = 80;   // 160 pixels for 30 + 3 x 200
        o.h = 60;
        o.columns = {{"", 30, true}, {"Uno", 200}, {"Dos", 200}, {"Tres", 200}};
        o.pictures = {{"ROJO", TPicture::Load(file("ROJO.BMP"))}};
        o.frozen = c.frozen;
        auto list = TBrowse::New(dlg, o, [](int column) { return std::string(column == 1 ? "ROJO" : "texto"); }, 2);
        int redAt = -1;
        Hook hook([&](Shown& s) {
            list->SetFocus();
            // Four presses of Right scroll the wide columns sideways. A frozen picture column
            // stays at x 0 to 29. An unfrozen one scrolls off, leaving no red there.
            for (int i = 0; i < 4; ++i) s.key(K_RIGHT);
            processEvents();
            redAt = -1;
            // Rows are sampled every 4 pixels, and the scan stops at the first red column found.
            for (int x = 0; x < list->w() && redAt < 0; ++x)
                for (int y = 0; y < list->h() && redAt < 0; y += 4)
                    if (pixelAt(*list, x, y) == rgb(255, 0, 0)) redAt = x;
            s.close();
        });
        dlg->Activate();
        EXPECT_EQ(list->frozen(), c.frozen);
        EXPECT_EQ(redAt >= 0 && redAt < 30, c.redAtTheLeft) << c.frozen << " frozen: red at " << redAt;
    }
}

TEST_F(DialogControls, TheShownActionRunsFromTheLoopOnceTheDialogWasShown)
{
    auto dlg = box(200, 100);
    std::vector<std::string> steps;
    dlg->initAction = [&] { steps.push_back("init"); };
    dlg->shownAction = [&] {
        steps.push_back("shown");
        dlg->End();
    };
    Hook hook([&](Shown& s) { steps.push_back("hook " + s.title); });
    // initAction runs before the dialog is shown and the hook runs as it is shown. shownAction
    // then runs from the event loop and ends the dialog itself, so the hook does not close it.
    dlg->Activate();
    EXPECT_EQ(steps, (std::vector<std::string>{"init", "hook Caja", "shown"}));
}

// A say recoloured by its program, in another colour under the mouse, and
// answering the user's clicks only; the dialog it lies in is known to it.
TEST_F(DialogControls, ASayTakesNewColoursAHoverColourAndClicks)
{
    auto dlg = box(200, 100);
    TSay::Options o;
    o.row = 5;
    o.col = 5;
    o.w = 30;
    o.h = 20;
    o.right = true;
    o.shaded = true;
    o.font = TFont::New("Courier", 0, -14, true);
    auto say = TSay::New(dlg, "88", o);
    auto plain = TSay::New(dlg, "", TSay::Options{});
    EXPECT_TRUE(say->shaded());
    EXPECT_TRUE(say->right());
    EXPECT_FALSE(plain->shaded());
    EXPECT_EQ(say->dialog(), dlg);
    // A hover colour of 0 means none has been set, so the text keeps its own colour under the
    // mouse.
    EXPECT_EQ(say->hoverColor(), 0u) << "the text colour until one is set";
    int clicks = 0;
    say->click = [&] { ++clicks; };

    // The colours of the text under and away from the mouse, as drawn.
    auto inks = [&] {
        std::set<RGB> found;
        for (int x = 2; x < say->w() - 2; ++x)
            for (int y = 2; y < say->h() - 2; ++y) found.insert(pixelAt(*say, x, y));
        return found;
    };
    const RGB red = rgb(255, 0, 0), navy = 8388608, white = 16777215;
    struct Step { const char* what; std::function<void()> act; RGB back; bool redText; };
    // Setting a hover colour alone leaves the text as it was. The red appears only while the mouse
    // is over the say and goes when it leaves.
    const Step steps[] = {
        {"as made", [] {}, white, false},
        {"hover colour set, mouse away", [&] { say->SetHoverColor(red); }, white, false},
        {"mouse over", [&] { mouseEnter(*say); }, white, true},
        {"mouse gone", [&] { mouseLeave(*say); }, white, false},
        {"white on navy", [&] { say->SetColor(white, navy); }, navy, false},
    };
    for (const auto& s : steps) {
        s.act();
        const auto found = inks();
        EXPECT_TRUE(found.count(s.back)) << s.what;
        EXPECT_EQ(found.count(red) > 0, s.redText) << s.what;
    }
    EXPECT_EQ(say->fore(), white);
    EXPECT_EQ(say->back(), navy);
    EXPECT_EQ(say->hoverColor(), red);
    mouseClick(*say);
    mouseClick(*plain);   // no action: nothing
    EXPECT_EQ(clicks, 1);
    say->Disable();
    mouseClick(*say);
    EXPECT_EQ(clicks, 1) << "a disabled say gets no click";
}

TEST_F(DialogControls, ABitmapButtonShowsItsPictureAndTooltipAndRunsItsAction)
{
    testbmp::writeBmp(file("SIGMES.BMP"), 12, 12, rgb(0, 0, 255));
    struct Case { const char* picture; bool border; bool shown; };
    // FALTA.BMP is never written, so that button has no picture and no blue pixels, but its action
    // still runs.
    for (const auto& c : {Case{"SIGMES.BMP", true, true}, Case{"FALTA.BMP", false, false}}) {
        auto dlg = box(200, 100);
        TBtnBmp::DialogOptions o;
        o.row = 10;
        o.col = 10;
        o.w = 12;
        o.h = 12;
        o.file = file(c.picture);
        o.toolTip = "Siguiente mes";
        o.border = c.border;
        int runs = 0;
        auto b = TBtnBmp::New(dlg, [&] { ++runs; }, o);
        EXPECT_EQ(b->toolTip(), "Siguiente mes");
        EXPECT_EQ(b->hasPicture(), c.shown) << c.picture;
        EXPECT_EQ(b->bordered(), c.border);
        // The 12 units of o.w come out as 24 pixels, the same factor of two that turns the combo's
        // 70 units into 140.
        EXPECT_EQ(b->w(), 24);
        EXPECT_EQ(b->dialog(), dlg);
        // mouseClick and Click each run the action once, giving runs of 2. After Disable neither
        // runs, so 2 holds for both cases.
        Hook hook([&](Shown& s) {
            mouseClick(*b);
            b->Click();
            bool blue = false;
            for (int x = 0; x < b->w(); ++x)
                for (int y = 0; y < b->h(); ++y) blue = blue || pixelAt(*b, x, y) == rgb(0, 0, 255);
            EXPECT_EQ(blue, c.shown) << c.picture;
            b->Disable();
            mouseClick(*b);
            b->Click();
            s.close();
        });
        dlg->Activate();
        EXPECT_EQ(runs, 2) << c.picture;
    }
}

TEST_F(DialogControls, AComboBoxSetByTheProgramReportsNoChange)
{
    auto dlg = box(200, 200);
    TComboBox::Options o;
    o.row = 50;
    o.col = 130;
    o.w = 50;
    o.h = 12;
    o.listHeight = 70;
    auto combo = TComboBox::New(dlg, {"Enero", "Febrero", "Marzo"}, 1, o);
    std::vector<int> changes;
    combo->change = [&] { changes.push_back(combo->position()); };
    struct Step { std::function<void()> act; int position; std::string text; };
    const Step steps[] = {
        {[&] { combo->SetPosition(3); }, 3, "Marzo"},
        {[&] { combo->Select(2); }, 2, "Febrero"},
        {[&] { combo->SetPosition(0); }, 0, ""},      // outside the entries: none shown
        {[&] { combo->SetPosition(4); }, 0, ""},
        {[&] { combo->SetPosition(1); }, 1, "Enero"},
    };
    // SetPosition, even with 0 or 4 outside the entries, reports nothing. Only Select(2), which
    // stands for the user's choice, adds to changes.
    for (const auto& s : steps) {
        s.act();
        EXPECT_EQ(combo->position(), s.position);
        EXPECT_EQ(combo->text(), s.text);
    }
    EXPECT_EQ(changes, std::vector<int>{2}) << "only the user's choice";
    EXPECT_EQ(combo->dropHeight(), 140) << "70 units";
    EXPECT_EQ(combo->h(), 24) << "the box itself keeps its height";
}

TEST_F(DialogControls, ABrowsesColumnsAlignTheirTexts)
{
    auto dlg = box(400, 200);
    TBrowse::Options o;
    o.w = 180;
    o.h = 60;
    // No headers: only the cells' texts are dark.
    o.columns = {{"", 100, false, TBrowse::Column::Centre}, {"", 150, false, TBrowse::Column::Left},
                 {"", 100, false, TBrowse::Column::Right}};
    // Two rows: the second is not highlighted, its texts black on white.
    auto list = TBrowse::New(dlg, o, [](int) { return std::string("ab"); }, 2);
    struct Case { int column; TBrowse::Column::Align align; };
    for (auto c : {Case{1, TBrowse::Column::Centre}, Case{2, TBrowse::Column::Left}, Case{3, TBrowse::Column::Right},
                   Case{4, TBrowse::Column::Left}})
        EXPECT_EQ(list->column(c.column).align, c.align) << c.column;
    EXPECT_EQ(list->column(2).width, 150);
    EXPECT_EQ(list->column(4).width, 0) << "out of range: an empty column";
    // Where each column's text is drawn: its dark pixels' mean position in the cell.
    Hook hook([&](Shown& s) {
        processEvents();
        std::vector<double> middle;
        int left = 0;
        for (int c = 1; c <= 3; ++c) {
            const int width = o.columns[std::size_t(c - 1)].width;
            double sum = 0;
            int n = 0;
            // For each column, the x offset of every dark pixel (all three channels below 100) is
            // averaged and divided by the width. The scan skips the cell's first and last pixel so
            // the grid lines are not counted. "ab" centred in 100 pixels averages near 50, giving
            // 0.5, and -1 means no dark pixel was found.
            for (int x = left + 1; x < left + width - 1; x += 2)
                for (int y = 0; y < list->h(); y += 2)
                    if (const RGB p = pixelAt(*list, x, y);
                        (p & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && ((p >> 16) & 0xFF) < 100) {
                        sum += x - left;
                        ++n;
                    }
            middle.push_back(n ? sum / n / width : -1);
            left += width;
        }
        ASSERT_EQ(middle.size(), 3u);
        EXPECT_NEAR(middle[0], 0.5, 0.1) << "centred";
        EXPECT_LT(middle[1], 0.2) << "left";
        EXPECT_GT(middle[2], 0.8) << "right";
        s.close();
    });
    dlg->Activate();
}

TEST_F(DialogControls, AGetGivenANewValueOfItsVariableShowsItWhole)
{
    auto dlg = box(300, 100);
    TGet::Options o;
    o.w = 100;
    o.h = 10;
    struct Case { const char* initial; const char* value; std::string text; };
    for (const auto& c : {Case{"Epson", "Okidata Microline 320   ", "Okidata Microline 320   "},
                          Case{"15/03/2024", "07/08/2024", "07/08/2024"}, Case{"Larga", "", ""},
                          Case{"", "abc", "abc"}}) {
        auto get = TGet::New(dlg, c.initial, o);
        // VarPut sets both the text and the get's width. Afterwards SetText("x") is padded to that
        // width, so "07/08/2024" (10 characters) leaves "x" followed by 9 blanks.
        get->VarPut(c.value);
        EXPECT_EQ(get->text(), c.text) << c.initial;
        get->SetText("x");
        // The new width stays (an empty value sets none).
        EXPECT_EQ(get->text(), c.text.empty() ? "x" : rt::padr("x", c.text.size())) << c.initial;
    }
    // A get of digits keeps its picture's length.
    o.picture = "999";
    auto digits = TGet::New(dlg, "1", o);
    // The picture "999" allows three characters, so "12345" is cut to "123".
    digits->VarPut("12345");
    EXPECT_EQ(digits->text(), "123");
}
