// The error report's dialog on an X server (scripts/xtest.sh): its notice
// stays above the frame below it, and "&Salir y no enviar" clicked with the
// mouse ends the program with its exit code.
#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "launcher/errores.h"
#include "platform/guikit/show_hook.h"
#include "platform/guikit/testing.h"
#include "platform/runtime/error.h"
#include "platform/runtime/text.h"
#include "xdesk.h"

namespace {

// How much of a part of a PNG is dark ink, by ImageMagick: 0 for none.
double inkIn(const std::string& png, int x, int y, int w, int h)
{
    const std::string geometry = std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" +
                                 std::to_string(y);
    const std::string mean = ostest::runProgram(
        {"convert", png, "-crop", geometry, "+repage", "-colorspace", "Gray", "-threshold", "50%", "-negate",
         "-format", "%[fx:mean]", "info:"});
    return std::stod(mean.empty() ? "1" : mean);
}

}  // namespace

TEST(ErrorDialogOnTheDesktop, TheNoticeEndsAboveTheFrameAndSalirEndsTheProgram)
{
    ASSERT_TRUE(gui::interactive()) << "run under scripts/xtest.sh";
    testing_drive::Drive drive;
    testing_drive::strictRunTime();
    rt::catchQuit();
    ERRORSYS();
    const std::string title = rt::W("TARVELON Contabilidad electr\xC3\xB3nica");
    std::string png;
    int x = -1, y = -1;
    bool placed = false;
    int frameTop = 0, salirX = 0, salirY = 0;
    guitest::Hook hook([&](gui::Shown& s) {
        if (s.kind != gui::Shown::Dialog || s.title != title) return;
        for (const auto& c : s.dialog->controls()) {
            if (auto g = std::dynamic_pointer_cast<gui::TGroup>(c)) frameTop = g->y();
            if (auto b = std::dynamic_pointer_cast<gui::TButton>(c); b && b->caption() == "&Salir y no enviar")
                b->windowCentre(salirX, salirY);
        }
        xdesk::drive([&] {
            const std::string win = xdesk::window(rt::cp1252ToUtf8(title));
            placed = xdesk::origin(win, x, y);
            png = xdesk::shot("error-dialog");
            xdesk::clickAt(win, salirX, salirY);
        });
    });
    rt::ErrorObject e;
    e.GENCODE = rt::EG_OPEN;
    e.OSCODE = 2;
    e.SUBSYSTEM = "BASE";
    e.SUBCODE = 2001;
    e.DESCRIPTION = "Open error";
    e.FILENAME = "CATAEMPR.DBF";
    int code = -1;
    try {
        rt::raise(e);
    } catch (const rt::QuitCalled& q) {
        code = q.code;
    }
    EXPECT_EQ(code, 1) << "ended by the click";
    ASSERT_FALSE(png.empty());
    ASSERT_TRUE(placed);
    ASSERT_GT(frameTop, 0);
    // The notice's box spans 104 to 336 across. From just above the frame's
    // top edge to well inside it each row there is the edge itself (ink all
    // across) or clear: no line of the notice runs through it.
    EXPECT_GT(inkIn(png, x + 104, y + 6, 232, 30), 0.0) << "the notice is there";
    for (int row = frameTop - 2; row <= frameTop + 16; ++row) {
        const double ink = inkIn(png, x + 104, y + row, 232, 1);
        EXPECT_TRUE(ink == 0.0 || ink > 0.9) << "row " << row << ": " << ink;
    }
}
