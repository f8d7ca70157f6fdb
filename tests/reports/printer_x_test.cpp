// The kit's print set-up dialog driven by real mouse and key events on an X
// server (scripts/xtest.sh): each list is clicked where it is drawn, its
// entry chosen with the keyboard, and the set-up takes the three choices.
#include <gtest/gtest.h>

#include "platform/guikit/devicecontext.h"
#include "platform/guikit/show_hook.h"
#include "platform/guikit/testing.h"
#include "platform/os/printers.h"
#include "platform/runtime/text.h"
#include "printer_fixture.h"
#include "xdesk.h"

using guitest::controlsOf;
using printertest::PrintingRoom;

TEST(PrintSetUpOnTheDesktop, EachListIsClickedWhereItIsDrawnAndTheSetUpTakesTheChoices)
{
    ASSERT_TRUE(gui::interactive()) << "run under scripts/xtest.sh";
    PrintingRoom room(300);
    const std::string other = "Oficina planta alta";
    os::installFakePrinter({.name = other, .dpi = 300, .folder = room.jobs.string()});
    os::printSetup().orientation = 1;
    os::printSetup().paper = 1;
    const std::string title = rt::W("Configurar impresión");
    room.answerDialog = [&](gui::Shown& s) {
        const gui::DialogP d = s.dialog;
        xdesk::drive([&] {
            const std::string win = xdesk::window(rt::cp1252ToUtf8(title));
            const auto lists = controlsOf<gui::TComboBox>(d);
            xdesk::shot("print-setup");
            // Printer, orientation, paper: the second entry of each.
            for (std::size_t i = 0; i < lists.size(); ++i) {
                xdesk::click(win, *lists[i]);
                if (i == 2) xdesk::shot("print-setup-paper-open");
                xdesk::key("Down");
                xdesk::key("Return");
            }
            xdesk::shot("print-setup-chosen");
            for (const auto& b : controlsOf<gui::TButton>(d))
                if (b->caption() == "Aceptar") xdesk::click(win, *b);
        });
    };
    EXPECT_TRUE(gui::PrintSetupDialog());
    ASSERT_EQ(room.shown.size(), 1u);
    EXPECT_EQ(room.shown[0].title, title);
    EXPECT_EQ(os::printSetup().printer, other);
    EXPECT_EQ(os::printSetup().orientation, 2);
    EXPECT_EQ(os::printSetup().paper, 5) << "Oficio";
}
