// The remote client form: its texts and buttons, no login, and that it
// stores nothing.
#include "launcher/mproclie.h"

#include "remote_forms.h"
#include "platform/guikit/testing.h"
#include "platform/runtime/routines.h"

using namespace admintest;
using namespace remotetest;
using Lines = std::vector<std::string>;

namespace {

// The title as the suite writes it.
const std::string kForm = "Configurar este equipo como CLIEidor remoto";

class ClientForm : public Screens {};

}  // namespace

TEST_F(ClientForm, ShowsItsButtonsWithoutALoginAndOnlySalirClosesIt)
{
    onTheDesktop([&](gui::Shown&) {
        plant("JEFE", "Soporte", "clave");   // an administrator asks no login here
        std::map<std::string, std::string> before;
        Lines buttons, steps;
        std::vector<unsigned> resting;
        int width = 0, height = 0;
        std::string font;
        answers[kForm] = [&](gui::Shown& s) {
            before = filesUnder(drive.root);
            width = s.width;
            height = s.height;
            font = s.dialog->font()->face + " " + std::to_string(s.dialog->font()->height) +
                   (s.dialog->font()->bold ? " bold" : "");
            for (const auto& b : controlsOf<gui::TRBtn>(s)) {
                buttons.push_back(b->caption() + " " + std::to_string(b->w()) + "x" + std::to_string(b->h()));
                resting.push_back(b->resting());
            }
            struct Act { const char* what; std::function<void()> act; };
            for (const auto& a : {Act{"Esc", [&] { s.key(gui::K_ESC); }}, Act{"close box", [&] { s.close(); }},
                                  Act{"Conectar", [&] { s.press("&Conectar este equipo al servidor remoto"); }},
                                  Act{"Salir", [&] { s.press("&Salir"); }}}) {
                a.act();
                gui::processEvents();
                steps.push_back(std::string(a.what) + (isShown(kForm) ? " open" : " closed"));
            }
        };
        MPROCLIE();
        EXPECT_EQ(shown(kForm), 1);
        EXPECT_EQ(shown(kLogin), 0);
        EXPECT_EQ(width, 640);
        EXPECT_EQ(height, 190);
        EXPECT_EQ(font, "Lucida Console -14 bold");
        EXPECT_EQ(buttons, (Lines{"&Conectar este equipo al servidor remoto 310x30", "&Salir 110x30"}));
        EXPECT_EQ(resting, (std::vector<unsigned>{2282461, 2975797})) << "AMBAR, VERDE";
        EXPECT_EQ(steps, (Lines{"Esc open", "close box open", "Conectar open", "Salir closed"}));
        EXPECT_TRUE(rt::var("CLIE_LEND").logical());
        EXPECT_TRUE(filesUnder(drive.root) == before) << "no table or file differs";
    });
}

// Nothing opens the forms, the calendar or the printer lookup: the suite's
// programs call them by name, so the launcher must carry them although no
// code of its own calls them.
TEST(NamedRoutines, AreFoundByNameAndLinkedIntoTheLauncher)
{
    for (const char* name : {"MPROSERV", "MPROCLIE", "CALENDAR", "IMPRCALE", "CALEDIAS", "CALEEXIT1", "CONSIMPR"}) {
        EXPECT_NE(rt::findRoutine(name), nullptr) << name;
        EXPECT_TRUE(testing_drive::linkedIntoLauncher(name)) << name << " is not in " << testing_drive::launcherProgram();
    }
}
