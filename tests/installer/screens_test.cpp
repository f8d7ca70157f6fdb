// The installer's routines in this process: painting, the shortcut, the
// file check and the download-wait screens with their own boxes.
#include "installer/instalar.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "launcher/helpers/metrcirc.h"
#include "platform/guikit/testing.h"
#include "platform/guikit/timer.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The painter has a fixed size, ignores pictures and counts each fillRect call, so the number of
// bands painted can be checked.
struct NullPainter : gui::Painter {
    int w, h;
    int fills = 0;
    NullPainter(int w, int h) : w(w), h(h) {}
    int width() const override { return w; }
    int height() const override { return h; }
    void drawPicture(const gui::TPicture&, int, int, int, int) override {}
    void fillRect(int, int, int, int, gui::RGB) override { ++fills; }
};

class Screens : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/tarvelon-screens-XXXXXX";
        top = mkdtemp(tmpl);
        root = top / "c";
        // Tarvelon/Instalar is created below the drive root, but the Escritorio folder is not, so
        // a test can check that it gets made when missing.
        fs::create_directories(root / "Tarvelon/Instalar");
        setenv("TARVELON_DRIVE", root.c_str(), 1);
        setenv("TARVELON_DESKTOP_DIR", (top / "Escritorio").c_str(), 1);
        os::setDriveRoot(root.string());
        os::init();
        gui::init();
        rt::catchQuit();
        rt::setErrorAction([](rt::ErrorObject& e) -> rt::Value {
            ADD_FAILURE() << "run-time error: " << e.DESCRIPTION << " " << e.FILENAME;
            throw rt::BlockExit{e};
        });
    }
    void TearDown() override
    {
        // The show hook and INST_OMETER are cleared so that no later test's painting or boxes
        // reach this test's objects.
        gui::setShowHook(nullptr);
        rt::releasePublic("INST_OMETER");
        std::error_code ec;
        fs::remove_all(top, ec);
    }
    fs::path top, root;
};

}  // namespace

TEST_F(Screens, PaintingSpinsTheWheelWithOneTimerAndCentresIt)
{
    gui::TWindow::Options o;
    o.popup = true;
    auto window = gui::TWindow::New(o);
    auto wheel = TProgressWheel::New(200, 200, rt::Value::object(window), 0, 400, 400, true);
    // FILLBLUE finds the wheel through the public variable INST_OMETER.
    rt::setPublic("INST_OMETER", rt::Value::object(wheel));
    // Timers are counted against the number running before, because others may already be running.
    const int before = gui::TTimer::running();
    NullPainter p(1280, 801);
    // Fifty paints must still start only one timer between them.
    for (int i = 0; i < 50; ++i) instalar::FILLBLUE(p);
    EXPECT_TRUE(wheel->Indefinite());
    EXPECT_EQ(gui::TTimer::running() - before, 1);
    // 801 / 3 gives 267 bands of three pixels each, so the total is 50 * 267 = 13350 fills.
    EXPECT_EQ(p.fills, 50 * 267);   // bands three pixels high down the whole height
    // The wheel is centred across the width: (1280 - 400) / 2 = 440.
    EXPECT_EQ(wheel->x(), 440);
    EXPECT_EQ(wheel->y(), 200);     // int(801 / 2 - 200)
    EXPECT_EQ(wheel->w(), 400);
    wheel->Indefinite(false);
    // Turning the indefinite spin off stops its timer, bringing the count back to what it was
    // before.
    EXPECT_EQ(gui::TTimer::running(), before);
}

TEST_F(Screens, TheDesktopFolderIsMadeWhenMissingAndOnlyTheDesktopIsKnown)
{
    // Folder 16 resolves to the TARVELON_DESKTOP_DIR set in SetUp, and the call creates that
    // folder.
    EXPECT_EQ(instalar::C_GETSPECIALFOLDER(16), (top / "Escritorio").string());
    EXPECT_TRUE(fs::is_directory(top / "Escritorio"));
    EXPECT_EQ(instalar::C_GETSPECIALFOLDER(5), "");   // My Documents: Windows only
}

TEST_F(Screens, AShortcutNeedsItsTargetAndFallsBackToTheBatchCopy)
{
    const std::string desktop = instalar::C_GETSPECIALFOLDER(16);
    // No launcher yet: no shortcut, no message.
    EXPECT_FALSE(instalar::PLNK("C:\\TARVELON\\launcher.EXE", desktop + "/Tarvelon.desktop", "", ""));
    EXPECT_FALSE(fs::exists(desktop + "/Tarvelon.desktop"));

    // The launcher file and the shipped Tarvelon.lnk are both created, so the second call finds
    // its target.
    std::ofstream(root / "Tarvelon/launcher.EXE") << "#!/bin/sh\n";
    std::ofstream(root / "Tarvelon/Instalar/Tarvelon.lnk") << "[Desktop Entry]\nName=Tarvelon\n";
    EXPECT_TRUE(instalar::PLNK("C:\\TARVELON\\launcher.EXE", desktop + "/Tarvelon.desktop", "", ""));
    const std::string entry = slurp(desktop + "/Tarvelon.desktop");
    // The Exec line starts the launcher through env with TARVELON_DRIVE set.
    // C:\TARVELON\launcher.EXE must come out as root/Tarvelon/launcher.EXE, in the letter case of
    // the folder that is actually on disk.
    EXPECT_NE(entry.find("Exec=env TARVELON_DRIVE=" + root.string() + " " + (root / "Tarvelon/launcher.EXE").string()),
              std::string::npos);
    EXPECT_NE(entry.find("\nPath=" + (root / "Tarvelon").string() + "\n"), std::string::npos);

    // A shortcut that cannot be saved: the batch file is written byte for byte
    // and its copy of the shipped shortcut carried out.
    fs::create_directories(top / "ocupado/Tarvelon.desktop");   // a folder where the entry would go
    EXPECT_TRUE(instalar::PLNK("C:\\TARVELON\\launcher.EXE", (top / "ocupado/Tarvelon.desktop").string(), "", ""));
    // The batch file must hold "COPY %1 %2" followed by the 0x1A end-of-file byte and nothing
    // else.
    EXPECT_EQ(slurp(root / "Tarvelon/Instalar/lnk.bat"), "COPY %1 %2\x1a");
    // The entry's place is still a folder afterwards, yet PLNK reports success.
    EXPECT_TRUE(fs::is_directory(top / "ocupado/Tarvelon.desktop"));
}

TEST_F(Screens, TheInstallerFileCheckNamesWhatIsWrong)
{
    // The archive begins after the image and the picture, so every case puts start bytes in front
    // of it.
    const std::int64_t start = instalar::INSTALAR_IMAGE_SIZE + instalar::INSTALAR_PICTURE_SIZE;
    // A complete, empty archive: only its end record, offsets from its own first byte.
    const std::string emptyZip = std::string("PK\x05\x06", 4) + std::string(18, '\0');
    std::string storedZip = std::string("PK\x03\x04", 4) + std::string(26, '\0');   // a member header to begin with
    std::string eocd = std::string("PK\x05\x06", 4) + std::string(8, '\0');
    // The end record holds its 4-byte signature, 8 zero bytes, a central directory size of 0, an
    // offset of 0x1e and a comment length of 0. The offset 30 is where storedZip ends (4 + 26
    // bytes), counted from the archive's own first byte and not from the file's.
    eocd += std::string("\0\0\0\0", 4) + std::string("\x1e\0\0\0", 4) + std::string(2, '\0');   // size 0 at 30
    struct Case {
        const char* what;
        std::string bytes;
        const char* found;   // UTF-8 part of the message, "" for a usable file
    };
    // The image and picture are stood in for by start bytes of 'i'.
    const std::string image(std::size_t(start), 'i');
    // In the last case the offset is 0x40 (64), which does not match the 30 bytes that come before
    // the end record, so the file must be rejected.
    const Case cases[] = {
        {"empty", "", "está incompleto"},
        {"image and picture only", image, "está incompleto"},
        {"not a zip", image + std::string(100, 'z'), "no es un archivo ZIP"},
        {"end record without a member header", image + emptyZip, "no es un archivo ZIP"},
        {"a complete archive", image + storedZip + eocd, ""},
        {"offsets counted from elsewhere", image + storedZip + std::string("PK\x05\x06", 4) + std::string(8, '\0') +
                                               std::string("\0\0\0\0", 4) + std::string("\x40\0\0\0", 4) +
                                               std::string(2, '\0'),
         "no es un archivo ZIP"},
    };
    for (const auto& c : cases) {
        const fs::path f = top / "instalar.bin";
        std::ofstream(f, std::ios::binary | std::ios::trunc) << c.bytes;
        // The message is converted from Windows-1252 to UTF-8 before the search, because the
        // expected parts are written in UTF-8.
        const std::string why = rt::cp1252ToUtf8(instalar::checkInstallerFile(f.string()));
        if (*c.found) EXPECT_NE(why.find(c.found), std::string::npos) << c.what << ": " << why;
        else EXPECT_EQ(why, "") << c.what;
    }
    // A path with no file behind it must give a non-empty message.
    EXPECT_NE(instalar::checkInstallerFile((top / "falta").string()), "");
}

TEST_F(Screens, TheWelcomeScreenWithoutADownloadShowsError787AndEndsWithThree)
{
    std::vector<std::string> shown;
    gui::setShowHook([&](gui::Shown& s) {
        // Windows are let through. Every other box is recorded as its title plus its TSay lines
        // and answered with Enter.
        if (s.kind == gui::Shown::Window) return;
        std::string text = s.title;
        if (s.dialog)
            for (const auto& c : s.dialog->controls())
                if (auto say = std::dynamic_pointer_cast<gui::TSay>(c)) text += "|" + say->text();
        shown.push_back(text);
        s.key(gui::K_ENTER);
    });
    int code = -1;
    // INICIO ends through quit, which is caught here as QuitCalled to read its code.
    try {
        instalar::INICIO();
    } catch (const rt::QuitCalled& q) {
        code = q.code;
    }
    EXPECT_EQ(code, 3);
    EXPECT_EQ(shown, std::vector<std::string>{rt::W("Aviso|Error 787 Instalación fallida")});
    EXPECT_EQ(instalar::titleSay()->text(), "Bienvenido al instalador de sistemas");
    EXPECT_EQ(instalar::status2Say()->text(), "Espere por favor...");
    // LCHECK1 and LCHECK2 end up true, while LDESCARGA is never created.
    EXPECT_TRUE(rt::var("LCHECK1").logical());
    EXPECT_TRUE(rt::var("LCHECK2").logical());
    EXPECT_EQ(rt::findVar("LDESCARGA"), nullptr);
}

TEST_F(Screens, TheInstallersOwnBoxClosesOnlyOnEnterAndKeepsItsPlainButtonFont)
{
    int seen = 0;
    bool openAfterOtherKeys = false;
    std::shared_ptr<gui::TRBtn> button;
    gui::setShowHook([&](gui::Shown& s) {
        ++seen;
        for (const auto& c : s.dialog->controls())
            if (auto b = std::dynamic_pointer_cast<gui::TRBtn>(c)) button = b;
        // 'x' and Esc are pressed first and processEvents lets them be handled. The box must still
        // be among the shown titles after that, and only Enter closes it.
        s.key('x');
        s.key(gui::K_ESC);
        gui::processEvents();
        for (const auto& t : gui::shownTitles()) openAfterOtherKeys |= t == "Aviso";
        s.key(gui::K_ENTER);
    });
    instalar::MSGINFOX("Hola");
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(openAfterOtherKeys);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->caption(), "Aceptar");
    EXPECT_EQ(button->radius(), 10);
    // This is the same resting colour that the SALIR style gives in the next test.
    EXPECT_EQ(button->resting(), 1340927u);
    ASSERT_TRUE(button->font());
    EXPECT_EQ(button->font()->face, "Arial Black");
    EXPECT_EQ(button->font()->height, 13);
    EXPECT_FALSE(button->font()->bold);
}

TEST_F(Screens, TheInstallersButtonStylesSetNoFont)
{
    gui::TDialog::Options o;
    o.bottom = 100;
    o.right = 100;
    auto dlg = gui::TDialog::New(o);
    auto btn = gui::TRBtn::New(dlg, "&Si", [] {}, {});
    struct Case { const char* style; bool enabled; gui::RGB rest, over, text; };
    // Each style is applied in turn to the same button, so every case overwrites the one before
    // it. The last case checks a disabled SALIR button.
    for (const auto& c : {Case{"ROJO", true, 128, 255, 16777215}, Case{"VERDE", true, 2975797, 1173284, 16777215},
                          Case{"SALIR", true, 1340927, 2139391, 0}, Case{"SALIR", false, 8421504, 8421504, 12632256}}) {
        instalar::BOTON_CONFIG(btn, c.style, c.enabled);
        EXPECT_EQ(btn->enabled(), c.enabled) << c.style;
        EXPECT_EQ(btn->resting(), c.rest) << c.style;
        EXPECT_EQ(btn->over(), c.over) << c.style;
        EXPECT_EQ(btn->textColour(), c.text) << c.style;
        // None of the styles may set a font.
        EXPECT_FALSE(btn->font()) << c.style;
    }
}

TEST_F(Screens, TheProgramManagerGroupCommands)
{
    // For the drive "C:", the commands must come out exactly as written, including the spaces that
    // pad them.
    EXPECT_EQ(instalar::buildGroupCommands("C:"),
              (std::vector<std::string>{"[DeleteGroup( Tarvelon )]", "[CreateGroup( Tarvelon )]",
                                        "[  ShowGroup( Tarvelon )]",
                                        "[    AddItem(C:\\Tarvelon\\launcher.exe , Tarvelon NT , "
                                        "C:\\Tarvelon\\ico\\tarvelon.ico )]"}));
    // The group goes to the applications menu of the test's own folders.
    setenv("XDG_DATA_HOME", (top / "datos").c_str(), 1);
    // XDG_DATA_HOME and XDG_CONFIG_HOME point into the test's folder, so the menu files land below
    // top.
    setenv("XDG_CONFIG_HOME", (top / "config").c_str(), 1);
    instalar::BUILDGROUP();
    EXPECT_TRUE(fs::is_regular_file(top / "datos/applications/tarvelon-tarvelon-launcher.desktop"));
    EXPECT_TRUE(fs::is_regular_file(top / "config/menus/applications-merged/tarvelon-tarvelon.menu"));
    // APPSYS runs after BUILDGROUP. Nothing is checked here beyond the run-time error action set
    // up in SetUp.
    instalar::APPSYS();
}
