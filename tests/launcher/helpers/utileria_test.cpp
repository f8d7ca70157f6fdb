/*
 * Tests the launcher's folder and message helpers: DIRSIS entering folders by key, VERIDIRE
 * creating them, MSGINFOX and MSGYESNOX laying out and answering their boxes, and BOTON_CONFIG
 * styling buttons. A Hook installs a show hook that records each thing the GUI shows (kind, title,
 * text, size and dialog controls) and then answers it, restoring the previous hook when it is
 * destroyed. controlsOf then picks the recorded controls of one type. The Helpers fixture
 * initialises the GUI, lets a quit surface as an rt::QuitCalled the tests catch, and sets the
 * system and user publics before each test, while Drive supplies the test drive the expected paths
 * are built from.
 */
#include "launcher/helpers/utileria.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fixture.h"
#include "platform/guikit/testing.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"
#include "platform/runtime/vars.h"

namespace fs = std::filesystem;
using testing_drive::Drive;

namespace {

// A copy of what one shown box held, taken at show time so it can still be read after the box is
// gone.
struct Seen {
    gui::Shown::Kind kind{};
    std::string title, text;
    int width = 0, height = 0;
    // Left empty for boxes without a dialog; controlsOf reads only this list.
    std::vector<gui::ControlP> controls;
};

// Answers every box with the given action after recording what it showed.
struct Hook {
    std::vector<Seen> seen;
    // When unset, the hook presses "Aceptar" if the box offers a press action, so boxes without a
    // custom answer close as if confirmed.
    std::function<void(gui::Shown&)> answer;
    // Restored by the destructor, so a Hook replaces the current hook only for its own lifetime
    // and hooks can nest.
    gui::ShowHook previous;
    Hook()
    {
        previous = gui::setShowHook([this](gui::Shown& s) {
            Seen r{s.kind, s.title, s.text, s.width, s.height, {}};
            // s.dialog is null for plain message boxes, so controls are taken only from dialogs.
            if (s.dialog) r.controls = s.dialog->controls();
            // Recorded before answering, so a box counts as seen whatever its answer then does.
            seen.push_back(r);
            if (answer) answer(s);
            else if (s.press) s.press("Aceptar");
        });
    }
    ~Hook() { gui::setShowHook(previous); }
};

// Keeps, in dialog order, the recorded controls that are of type T; for example,
// controlsOf<gui::TSay> gives the text lines and controlsOf<gui::TRBtn> the buttons.
template <class T> std::vector<std::shared_ptr<T>> controlsOf(const Seen& s)
{
    std::vector<std::shared_ptr<T>> out;
    for (const auto& c : s.controls)
        if (auto t = std::dynamic_pointer_cast<T>(c)) out.push_back(t);
    return out;
}

class Helpers : public ::testing::Test {
protected:
    void SetUp() override
    {
        gui::init();
        rt::catchQuit();
        // UDS_CSIS gives the user level Usuarios/TARVELON that the VERIDIRE tests expect; UDS_CCLV
        // starts empty, so there is no level below it until a test sets one.
        rt::setPublic("UDS_CSIS", "TARVELON");
        rt::setPublic("UDS_CCLV", "");
    }
    Drive drive{false};
};

}  // namespace

TEST_F(Helpers, DirsisEntersTheFolderOfEachKeyAndIgnoresUnknownKeys)
{
    fs::create_directories(drive.tarvelon() / "TEMPEWF");
    struct Case { const char* key; fs::path folder; };
    // TMP and USUARIOS both land in Temporal; the expected paths use the folder case found on disk
    // (BitMap, empresas), not the key's case.
    for (const auto& c : {Case{"TARVELON", "TARVELON"}, Case{"BITMAP", "TARVELON/BitMap"},
                          Case{"TMP", "TARVELON/Temporal"}, Case{"USUARIOS", "TARVELON/Temporal"},
                          Case{"SIS", "TARVELON/Sis"}, Case{"EMPRESAS", "TARVELON/empresas"},
                          Case{"TEMPEWF", "TARVELON/TEMPEWF"}}) {
        // Each case starts from the root, so a folder entered by the previous case cannot make the
        // next one pass.
        os::setCurrentFolder("\\");
        DIRSIS(c.key);
        EXPECT_EQ(fs::path(os::currentFolder()), drive.root / c.folder) << c.key;
    }
    Hook hook;
    os::setCurrentFolder("\\TARVELON\\Sis");
    // Unknown keys, a lower-case key and a key with a leading space all leave the current folder
    // unchanged and show no box, so keys must match exactly.
    for (const char* key : {"BMP", "ERRORES", "tarvelon", " TARVELON"}) {
        DIRSIS(key);
        EXPECT_EQ(fs::path(os::currentFolder()), drive.root / "TARVELON/Sis") << key;
    }
    EXPECT_TRUE(hook.seen.empty());
}

TEST_F(Helpers, DirsisOnAMissingFolderShowsItsBoxAndLeavesTheSystem)
{
    struct Case { const char* key; gui::Shown::Kind kind; const char* title; const char* text; };
    // ICO gives an Error box and TEMPEWF an Alerta box; the backup key gives a dialog whose
    // message sits in a TSay, so its text field is null here.
    for (const auto& c : {Case{"ICO", gui::Shown::MessageBox, "Error", "El directorio \\TARVELON\\ICO no existe."},
                          Case{"TEMPEWF", gui::Shown::MessageBox, "Alerta",
                               "El directorio \\TARVELON\\TEMPEWF no existe."},
                          Case{"COPIA_LUNES", gui::Shown::Dialog, "Aviso", nullptr}}) {
        // Removed on every pass so ICO is always missing; the other cases rely on their folders
        // not being on the test drive.
        fs::remove_all(drive.tarvelon() / "Ico");
        Hook hook;
        os::setCurrentFolder("\\TARVELON\\Sis");
        // Stays -1 if DIRSIS returns normally, and the expectation of 1 then reports it.
        int code = -1;
        try {
            DIRSIS(c.key);
        } catch (const rt::QuitCalled& q) {
            code = q.code;
        }
        EXPECT_EQ(code, 1) << c.key << ": without a main window the program ends";
        ASSERT_EQ(hook.seen.size(), 1u) << c.key;
        EXPECT_EQ(hook.seen[0].kind, c.kind) << c.key;
        EXPECT_EQ(hook.seen[0].title, c.title) << c.key;
        if (c.text) EXPECT_EQ(hook.seen[0].text, c.text) << c.key;
        else {
            auto says = controlsOf<gui::TSay>(hook.seen[0]);
            ASSERT_EQ(says.size(), 1u);
            EXPECT_EQ(says[0]->text(), "El directorio \\TARVELON\\EMPRESAS\\COPIA_DE_SEGURIDAD\\LUNES no existe.");
        }
        // After the box, the current folder is the drive's root, not Sis where the call began.
        EXPECT_EQ(fs::path(os::currentFolder()), drive.root) << "the drive's root is current afterwards";
    }
}

TEST_F(Helpers, CompanyKeysNeedTheCompanyNumber)
{
    bool raised = false;
    // Without UDS_EMNU, the company key raises an rt error with GENCODE EG_NOVAR, which
    // rt::protect hands to the handler instead of letting it propagate.
    rt::protect([] { DIRSIS("CONTAB"); }, [&](const rt::ErrorObject& e) { raised = e.GENCODE == rt::EG_NOVAR; });
    EXPECT_TRUE(raised);
    // With company number 0007, the company folder is EMPR0007, so CONTAB resolves to
    // TARVELON/EMPR0007/CONTAB.
    rt::setPublic("UDS_EMNU", "0007");
    fs::create_directories(drive.tarvelon() / "EMPR0007/CONTAB");
    DIRSIS("CONTAB");
    EXPECT_EQ(fs::path(os::currentFolder()), drive.tarvelon() / "EMPR0007/CONTAB");
}

TEST_F(Helpers, VeridireCreatesTheLastLevelAndLeavesTheCurrentFolder)
{
    os::setCurrentFolder("\\TARVELON\\Sis");
    // The first call creates TEMPEWF but stays in Sis; the second call finds it and enters it.
    VERIDIRE("TEMPEWF");
    EXPECT_TRUE(fs::is_directory(drive.tarvelon() / "TEMPEWF"));
    EXPECT_EQ(fs::path(os::currentFolder()), drive.tarvelon() / "Sis") << "a created folder is not entered";
    VERIDIRE("TEMPEWF");
    EXPECT_EQ(fs::path(os::currentFolder()), drive.tarvelon() / "TEMPEWF") << "an existing folder is entered";

    // USUARIOS builds Usuarios/<UDS_CSIS>, and once UDS_CCLV is set it also builds a level named
    // by its trimmed value, so " ANA " becomes ANA.
    VERIDIRE("USUARIOS");
    EXPECT_TRUE(fs::is_directory(drive.tarvelon() / "Usuarios/TARVELON"));
    rt::setPublic("UDS_CCLV", " ANA ");
    VERIDIRE("USUARIOS");
    EXPECT_TRUE(fs::is_directory(drive.tarvelon() / "Usuarios/TARVELON/ANA"));
}

TEST_F(Helpers, VeridireUsersFolderWithoutItsParentEndsTheSystem)
{
    // Without Usuarios the user level cannot be made; the Error box names the path in upper case
    // and the program ends with code 1.
    fs::remove_all(drive.tarvelon() / "Usuarios");
    Hook hook;
    int code = -1;
    try {
        VERIDIRE("USUARIOS");
    } catch (const rt::QuitCalled& q) {
        code = q.code;
    }
    EXPECT_EQ(code, 1);
    ASSERT_EQ(hook.seen.size(), 1u);
    EXPECT_EQ(hook.seen[0].title, "Error");
    EXPECT_EQ(hook.seen[0].text, "El directorio \\TARVELON\\USUARIOS\\TARVELON no puede crearse");
}

TEST_F(Helpers, VeridireBackupKeyBuildsEveryLevelAndLeavesNoProbe)
{
    // A weekday backup key builds empresas/COPIA_DE_SEGURIDAD/JUEVES one level at a time and
    // enters the last level.
    VERIDIRE("COPIA_JUEVES");
    const fs::path folder = drive.tarvelon() / "empresas/COPIA_DE_SEGURIDAD/JUEVES";
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::path(os::currentFolder()), folder);
    // No entry named TEMP$ may remain anywhere on the drive after the levels are built.
    for (const auto& e : fs::recursive_directory_iterator(drive.root))
        EXPECT_NE(e.path().filename(), "TEMP$") << e.path();
    EXPECT_FALSE(fs::exists(drive.tarvelon() / "EMPRESAS")) << "the existing folder is reused, not duplicated";
}

TEST_F(Helpers, VeridireBackupKeyThatCannotBeWrittenWarnsAndGoesOn)
{
    // A file where a folder level should be: the levels cannot be made.
    fs::remove_all(drive.tarvelon() / "empresas");
    // A file named EMPRESAS stands where the folder would be, so no level below it can be created.
    std::ofstream(drive.tarvelon() / "EMPRESAS") << "x";
    Hook hook;
    // Unlike the user folder case, this only warns: one dialog with the message and Aviso, and no
    // quit.
    VERIDIRE("COPIA_LUNES");
    ASSERT_EQ(hook.seen.size(), 1u);
    auto says = controlsOf<gui::TSay>(hook.seen[0]);
    ASSERT_EQ(says.size(), 2u);
    EXPECT_EQ(says[0]->text(), "No es posible crear el directorio \\TARVELON\\EMPRESAS\\COPIA_DE_SEGURIDAD\\LUNES");
    EXPECT_EQ(says[1]->text(), "Aviso");
}

TEST_F(Helpers, MsginfoxSizesAndPlacesItsLines)
{
    struct Case { std::string l1, l2, l3; int height, width; std::vector<std::string> lines; int buttonRow, buttonCol; };
    const std::string longLine = "Imposible conectarme a la base de datos empresas.";   // 49 characters
    // Height is 100 plus 15 for each non-blank line (0→100, 1→115, 2→130), and the button row is
    // 20 plus 10 per line. Lines are trimmed and blank ones dropped, so "  uno  ","","tres" shows
    // two lines. Only the 49-character line widens the box, to 530, and moves the button to column
    // (25+245-55)/2 = 107.
    for (const auto& c : {Case{"", "", "", 100, 150, {}, 20, 10},
                          Case{"", "Hola", "", 115, 150, {"Hola"}, 30, 10},
                          Case{longLine, "Alerta", "", 130, 530, {longLine, "Alerta"}, 40, (25 + 5 * 49 - 55) / 2},
                          Case{"  uno  ", "", "tres", 130, 150, {"uno", "tres"}, 40, 10}}) {
        Hook hook;
        MSGINFOX(c.l1, c.l2, c.l3);
        ASSERT_EQ(hook.seen.size(), 1u);
        const Seen& s = hook.seen[0];
        EXPECT_EQ(s.title, "Aviso");
        EXPECT_EQ(s.height, c.height) << c.l1 << "|" << c.l2;
        EXPECT_EQ(s.width, c.width) << c.l1 << "|" << c.l2;
        auto says = controlsOf<gui::TSay>(s);
        ASSERT_EQ(says.size(), c.lines.size());
        for (std::size_t i = 0; i < says.size(); ++i) {
            EXPECT_EQ(says[i]->text(), c.lines[i]);
            // Rows 10, 20… are in units and doubled to pixels, so line i sits at y 20+20i, centred
            // from x 12.
            EXPECT_EQ(says[i]->y(), 2 * (10 + 10 * int(i)));
            EXPECT_EQ(says[i]->x(), 12);
            EXPECT_TRUE(says[i]->centred());
        }
        auto buttons = controlsOf<gui::TRBtn>(s);
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_EQ(buttons[0]->caption(), "Aceptar");
        EXPECT_EQ(buttons[0]->y(), 2 * c.buttonRow);
        EXPECT_EQ(buttons[0]->x(), 2 * c.buttonCol);
        EXPECT_EQ(buttons[0]->w(), 110);
        EXPECT_EQ(buttons[0]->radius(), 20);
        EXPECT_EQ(buttons[0]->resting(), 1340927u);
    }
    // MSGINFOX leaves its font in the public OFONT, a Lucida Console TFont.
    const rt::Value* font = rt::findVar("OFONT");
    ASSERT_TRUE(font && font->as<gui::TFont>());
    EXPECT_EQ(font->as<gui::TFont>()->face, "Lucida Console");
}

TEST_F(Helpers, MsginfoxClosesOnAnyKey)
{
    Hook hook;
    // Any key, here 'x', closes the box after it is shown once.
    hook.answer = [](gui::Shown& s) { s.key('x'); };
    MSGINFOX("Hola");
    EXPECT_EQ(hook.seen.size(), 1u);
}

TEST_F(Helpers, MsgyesnoxAnswersByButtonAndKey)
{
    struct Case { std::function<void(gui::Shown&)> act; bool answer; const char* what; };
    // Enter and N answer no, S or s answer yes, and other keys are ignored, so after 'x' the S
    // still answers; closing the box counts as no.
    for (const auto& c : {Case{[](gui::Shown& s) { s.key(13); }, false, "Enter"},
                          Case{[](gui::Shown& s) { s.key('S'); }, true, "S"},
                          Case{[](gui::Shown& s) { s.key('s'); }, true, "s"},
                          Case{[](gui::Shown& s) { s.key('N'); }, false, "N"},
                          Case{[](gui::Shown& s) { s.press("&Si"); }, true, "Si button"},
                          Case{[](gui::Shown& s) { s.press("&No"); }, false, "No button"},
                          Case{[](gui::Shown& s) { s.key('x'); s.key('S'); }, true, "other keys do nothing"},
                          Case{[](gui::Shown& s) { s.close(); }, false, "closed"}}) {
        Hook hook;
        hook.answer = c.act;
        // The padded style " VERDE " still colours the yes button; the 78-character line gives
        // width 820 and the yes button column C = (390-10)/2-25 = 165, with no 39 units further
        // right.
        EXPECT_EQ(MSGYESNOX(" VERDE ", std::string(78, 'a')), c.answer) << c.what;
        ASSERT_EQ(hook.seen.size(), 1u);
        EXPECT_EQ(hook.seen[0].title, "Seleccione");
        EXPECT_EQ(hook.seen[0].height, 115);
        EXPECT_EQ(hook.seen[0].width, 820);
        auto buttons = controlsOf<gui::TRBtn>(hook.seen[0]);
        ASSERT_EQ(buttons.size(), 2u);
        const int C = (5 * 78 - 10) / 2 - 25;
        EXPECT_EQ(buttons[0]->x(), 2 * C);
        EXPECT_EQ(buttons[1]->x(), 2 * (C + 39));
        EXPECT_EQ(buttons[0]->resting(), 2975797u) << "the given style colours yes";
        EXPECT_EQ(buttons[1]->resting(), 1340927u) << "no is always SALIR";
    }
}

TEST_F(Helpers, BotonConfigStyles)
{
    gui::TDialog::Options o;
    o.bottom = 100;
    o.right = 100;
    auto dlg = gui::TDialog::New(o);
    // One button is restyled through every case, so each case also checks that the previous style
    // leaves nothing behind.
    auto btn = gui::TRBtn::New(dlg, "&Si", [] {}, {});
    struct Case { const char* style; bool enabled; bool isEnabled; gui::RGB rest, over, text; };
    // A disabled MAGEN gets its own colours rather than the enabled ones; the final SALIR case
    // re-enables the button after it.
    for (const auto& c : {Case{"ROJO", true, true, 128, 255, 16777215}, Case{"AMBAR", true, true, 2282461, 2095855, 0},
                          Case{"VERDE", true, true, 2975797, 1173284, 16777215},
                          Case{"MAGEN", true, true, 8404992, 16711680, 16777215},
                          Case{"SALIR", true, true, 1340927, 2139391, 0},
                          Case{"MAGEN", false, false, 8421504, 8421504, 12632256},
                          Case{"SALIR", true, true, 1340927, 2139391, 0}}) {
        BOTON_CONFIG(btn, c.style, c.enabled);
        EXPECT_EQ(btn->enabled(), c.isEnabled) << c.style;
        EXPECT_EQ(btn->resting(), c.rest) << c.style;
        EXPECT_EQ(btn->over(), c.over) << c.style;
        EXPECT_EQ(btn->textColour(), c.text) << c.style;
        // Every style leaves the button without a brush and with a bold, 13-high Arial Black font.
        EXPECT_FALSE(btn->hasBrush());
        ASSERT_TRUE(btn->font());
        EXPECT_EQ(btn->font()->face, "Arial Black");
        EXPECT_EQ(btn->font()->height, 13);
        EXPECT_TRUE(btn->font()->bold);
    }
    // A style outside the table enables nothing and changes no colour, but sets the font.
    btn->Disable();
    // The button stays disabled and keeps the SALIR colours from the last case.
    BOTON_CONFIG(btn, "AZUL", true);
    EXPECT_FALSE(btn->enabled());
    EXPECT_EQ(btn->resting(), 1340927u);
    // The font lives in the public BTN_OFONT, and the button holds that same object.
    const rt::Value* f = rt::findVar("BTN_OFONT");
    ASSERT_TRUE(f && f->as<gui::TFont>());
    EXPECT_EQ(f->as<gui::TFont>(), btn->font());
}
