// The print-range dialog driven by real mouse and key events on an X server
// (scripts/xtest.sh): a page refused by its field's rule keeps the cursor
// there and prints nothing, whichever way the person reaches "&Imprimir".
#include <gtest/gtest.h>

#include "platform/guikit/show_hook.h"
#include "platform/guikit/testing.h"
#include "printer_fixture.h"
#include "recorded_preview.h"
#include "xdesk.h"

using guitest::controlsOf;
using printertest::PrintingRoom;

TEST(PreviewPrintOnTheDesktop, ARefusedPageKeepsTheCursorInItsFieldAndPrintsNothingUntilMended)
{
    ASSERT_TRUE(gui::interactive()) << "run under scripts/xtest.sh";
    PrintingRoom room(300);
    auto preview = recorded(5);
    // On "Páginas": typed into "Desde" (0) and "Hasta" (1) in order, Tab
    // between them; "&Imprimir" clicked, refused; then BackSpace and the
    // mended value typed where the cursor is, and "&Imprimir" clicked again.
    struct Step { int field; const char* value; };
    struct Case { const char* name; std::vector<Step> typed; const char* mended; int first, last; };
    const Case cases[] = {
        {"hasta6", {{1, "6"}}, "3", 1, 3},
        {"desde0", {{0, "0"}}, "2", 2, 5},
        {"desde4hasta2", {{0, "4"}, {1, "2"}}, "5", 4, 5},
    };
    for (const Case& c : cases) {
        const std::size_t jobsBefore = os::fakeJobs().size();
        const int beepsBefore = gui::beeps();
        std::string refusedShot;
        guitest::Hook hook([&](gui::Shown& s) {
            if (s.kind != gui::Shown::Dialog || s.title != "Seleccione") return;
            const gui::DialogP d = s.dialog;
            xdesk::drive([&] {
                const std::string win = xdesk::window("Seleccione");
                const auto radio = controlsOf<gui::TRadMenu>(d).at(0);
                const auto fields = controlsOf<gui::TGet>(d);
                const auto buttons = controlsOf<gui::TRBtn>(d);
                // The third choice, "Páginas", in the lowest third of the column.
                xdesk::clickAt(win, radio->x() + 12, radio->y() + radio->h() * 5 / 6);
                for (std::size_t i = 0; i < c.typed.size(); ++i) {
                    if (i == 0) xdesk::click(win, *fields.at(std::size_t(c.typed[i].field)));
                    else xdesk::key("Tab");
                    xdesk::type(c.typed[i].value);
                }
                xdesk::click(win, *buttons.at(0));
                refusedShot = xdesk::shot(std::string("range-") + c.name + "-refused");
                xdesk::key("BackSpace");
                xdesk::type(c.mended);
                xdesk::click(win, *buttons.at(0));
            });
        });
        PrintPage(*preview);
        const auto jobs = os::fakeJobs();
        EXPECT_EQ(gui::beeps() - beepsBefore, 1) << c.name;
        ASSERT_EQ(jobs.size(), jobsBefore + 1) << c.name << ": the refused click printed nothing";
        EXPECT_EQ(jobs.back().pages, c.last - c.first + 1) << c.name;
        EXPECT_EQ(printertest::pdfInfo(jobs.back().file, "Pages"), std::to_string(c.last - c.first + 1)) << c.name;
        EXPECT_FALSE(refusedShot.empty());
    }
    preview->dev->End();
}
