/*
 * Tests the os layer's desktop side on Linux: where the desktop folder is found, how desktop
 * entries are written, how sounds reach a player, and how Program Manager commands become menu
 * files. Each test runs in a fresh temporary home, with the variables that would steer the code
 * cleared and the drive root placed inside it, so os::init sees only what the test builds.
 * TearDown drops any sound player a test installed and deletes the folder. The ProgramManager
 * fixture adds a drive root with a blank in its path and a launcher script that records how it was
 * started. Results are checked with the desktop's own tools, desktop-file-validate, gio and
 * xmllint, run through runProgram.
 */
#include "platform/os/os.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/stat.h>

#include "cups_spooler.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string readHost(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Desktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the XXXXXX in place, so tmpl then holds the created folder's path.
        char tmpl[] = "/tmp/os_desktop_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        top = tmpl;
        // Values from the machine running the tests would otherwise override what each test
        // expects.
        for (const char* v : {"TARVELON_DESKTOP_DIR", "XDG_DESKTOP_DIR", "XDG_CONFIG_HOME", "TARVELON_SOUND_PLAYER"})
            unsetenv(v);
        // With HOME here, ~/Desktop, ~/.config and ~/.local all resolve inside the temporary
        // folder.
        setenv("HOME", top.c_str(), 1);
        // Paths such as C:\TARVELON\... in the tests map below top/c.
        os::setDriveRoot(top + "/c");
        os::init();
    }
    void TearDown() override
    {
        // The player is global, so a fake left installed would take the sounds of the next test.
        os::setSoundPlayer(nullptr);
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        fs::remove_all(top, ec);
    }
    std::string top;
};

}  // namespace

// The sources are added from weakest to strongest, each one expected to win over those before it.
TEST_F(Desktop, TheDesktopFolderComesFromTheSettingThenXdgThenTheHome)
{
    // Nothing configured: xdg-user-dir (when installed) and the plain fallback agree on ~/Desktop.
    EXPECT_EQ(os::desktopFolder(), top + "/Desktop");
    // The user's configured folder, as xdg-user-dir reads it.
    fs::create_directories(top + "/.config");
    // $HOME in the file is expanded by xdg-user-dir, giving top/Escritorio.
    std::ofstream(top + "/.config/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n";
    // Only checked where xdg-user-dir is installed; without it the file is not read.
    if (std::system("command -v xdg-user-dir >/dev/null") == 0) {
        EXPECT_EQ(os::desktopFolder(), top + "/Escritorio");
    }
    // The variable wins over the user-dirs file.
    setenv("XDG_DESKTOP_DIR", "/srv/escritorio", 1);
    EXPECT_EQ(os::desktopFolder(), "/srv/escritorio");
    // The program's own setting wins over everything.
    setenv("TARVELON_DESKTOP_DIR", (top + "/prueba").c_str(), 1);
    EXPECT_EQ(os::desktopFolder(), top + "/prueba");
}

TEST_F(Desktop, AnEntryQuotesItsCommandAndIsWrittenExecutable)
{
    os::DesktopEntry e;
    e.name = "Tarvelon";
    // Arguments with blanks and a '%' exercise both kinds of escaping.
    e.command = {"env", "TARVELON_DRIVE=/home/ana/mis datos/c", "/home/ana/mis datos/c/TARVELON/launcher.EXE", "50%"};
    e.workingFolder = "/home/ana/mis datos/c/TARVELON";
    e.icon = "/home/ana/mis datos/c/TARVELON/Ico/TARVELON.ICO";
    // Arguments with blanks are quoted, '%' is doubled to "%%", plain arguments stay bare, and
    // Path and Icon are written unquoted.
    const std::string expected =
        "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Tarvelon\n"
        "Exec=env \"TARVELON_DRIVE=/home/ana/mis datos/c\" \"/home/ana/mis datos/c/TARVELON/launcher.EXE\" 50%%\n"
        "Path=/home/ana/mis datos/c/TARVELON\nIcon=/home/ana/mis datos/c/TARVELON/Ico/TARVELON.ICO\n"
        "Terminal=false\n";
    EXPECT_EQ(os::desktopEntryText(e), expected);
    // Characters the quoting reserves are escaped, then backslashes once more for the string type.
    e.command = {"/opt/a$b\"c"};
    // In the file this reads Exec="/opt/a\\$b\\"c": the quoting puts one backslash before $ and ",
    // and string escaping then doubles that backslash.
    EXPECT_NE(os::desktopEntryText(e).find("Exec=\"/opt/a\\\\$b\\\\\"c\"\n"), std::string::npos);

    fs::create_directories(top + "/Desktop");
    const std::string file = top + "/Desktop/Tarvelon.desktop";
    ASSERT_TRUE(os::writeDesktopEntry(file, e));
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The entry must be executable for the desktop to launch it.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(readHost(file), os::desktopEntryText(e));
    // A missing parent folder makes the write fail instead of being created.
    EXPECT_FALSE(os::writeDesktopEntry(top + "/falta/Tarvelon.desktop", e));
}

TEST_F(Desktop, SoundsGoToThePlayerAndAMissingFileBeepsInstead)
{
    // Records each file it is given instead of playing it.
    struct Fake : os::SoundPlayer {
        std::vector<std::string> played;
        bool play(const std::string& f) override
        {
            played.push_back(f);
            return true;
        }
    };
    auto fake = std::make_shared<Fake>();
    os::setSoundPlayer(fake);
    fs::create_directories(top + "/c/TARVELON/INSTALAR");
    // The contents are never read, as the fake only records the path.
    std::ofstream(top + "/c/TARVELON/INSTALAR/BIENVENIDA.wav") << "RIFF";
    // The DOS path is matched to the file regardless of case: BIENVENIDA.WAV finds BIENVENIDA.wav.
    EXPECT_TRUE(os::sndPlaySound("C:\\TARVELON\\INSTALAR\\BIENVENIDA.WAV", os::SND_ASYNC));
    // A missing file returns false and never reaches the player, so played holds a single path.
    EXPECT_FALSE(os::sndPlaySound("C:\\TARVELON\\INSTALAR\\NADA.WAV", os::SND_ASYNC));
    EXPECT_EQ(fake->played, (std::vector<std::string>{top + "/c/TARVELON/INSTALAR/BIENVENIDA.wav"}));
}

TEST_F(Desktop, TheMachinePlayerIsStartedWithTheFileAndNotWaitedFor)
{
    // A player that records its argument only once it is allowed to go on.
    const std::string player = top + "/player.sh";
    // The player writes to a temporary name and renames it, so a poll that sees "played" reads it
    // whole.
    std::ofstream(player) << "#!/bin/sh\nwhile [ ! -f \"" << top << "/go\" ]; do sleep 0.05; done\n"
                          << "echo \"$1\" > \"" << top << "/played.tmp\"; mv \"" << top << "/played.tmp\" \""
                          << top << "/played\"\n";
    // owner_all includes the execute bit the script needs.
    fs::permissions(player, fs::perms::owner_all);
    setenv("TARVELON_SOUND_PLAYER", player.c_str(), 1);
    fs::create_directories(top + "/c/TARVELON");
    std::ofstream(top + "/c/TARVELON/sonido.wav") << "RIFF";
    // A path without a drive letter resolves under the drive root, finding the lowercase
    // sonido.wav.
    ASSERT_TRUE(os::sndPlaySound("\\TARVELON\\SONIDO.WAV", os::SND_ASYNC));
    // Had sndPlaySound waited for the player, it would never return, since "go" is created only
    // afterwards.
    EXPECT_FALSE(fs::exists(top + "/played"));   // returned while the player waits
    std::ofstream(top + "/go") << "";
    // Polls for up to 500 × 10 ms, five seconds.
    for (int i = 0; i < 500 && !fs::exists(top + "/played"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(readHost(top + "/played"), top + "/c/TARVELON/sonido.wav\n");

    // A player that does not exist makes the call return false.
    setenv("TARVELON_SOUND_PLAYER", (top + "/no-existe").c_str(), 1);
    EXPECT_FALSE(os::sndPlaySound("\\TARVELON\\SONIDO.WAV", os::SND_ASYNC));
}

namespace {

// What a program of this machine prints, and whether it ended well.
std::string outputOf(const std::vector<std::string>& args, bool* ok = nullptr)
{
    int status = -1;
    std::string out = ostest::runProgram(args, &status);
    // ok is true only for an exit status of 0.
    if (ok) *ok = status == 0;
    return out;
}

// The values an XPath expression finds in a menu file, as xmllint reads it.
std::string xpath(const std::string& file, const std::string& expression)
{
    // --nonet keeps xmllint from fetching anything over the network; the trailing newline it
    // prints is dropped below.
    std::string out = outputOf({"xmllint", "--nonet", "--xpath", expression, file});
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code overload turns a missing folder into an empty list; the sort makes the
    // unspecified directory order comparable.
    for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The Program Manager's conversation over the applications menu of a drive
// root with blanks in its path, whose program records how it was started.
class ProgramManager : public Desktop {
protected:
    void SetUp() override
    {
        Desktop::SetUp();
        // Unset so the applications folder falls back to ~/.local/share.
        unsetenv("XDG_DATA_HOME");
        // The blank in "mis datos" checks that paths survive quoting through the entry and the
        // launch.
        drive = top + "/mis datos/c";
        os::setDriveRoot(drive);
        fs::create_directories(drive + "/Tarvelon/Ico");
        // The script records $0, TARVELON_DRIVE and its arguments, writing to a temporary name and
        // renaming it so the poll never reads half a line.
        std::ofstream(drive + "/Tarvelon/launcher.EXE")
            << "#!/bin/sh\necho \"$0|$TARVELON_DRIVE|$*\" > '" << top << "/ran.tmp'; mv '" << top << "/ran.tmp' '"
            << top << "/ran'\n";
        fs::permissions(drive + "/Tarvelon/launcher.EXE", fs::perms::owner_all);
        std::ofstream(drive + "/Tarvelon/Ico/TARVELON.ICO") << "icono";
    }
    // The default folders when no XDG variable applies.
    std::string apps() const { return top + "/.local/share/applications"; }
    std::string merged() const { return top + "/.config/menus/applications-merged"; }
    std::string drive;
};

}  // namespace

TEST_F(ProgramManager, TheGroupIsASubmenuWhoseItemStartsTheProgramOnItsDrive)
{
    os::ProgramManager progman;
    // Blanks around the group name and before the command name are accepted.
    EXPECT_TRUE(progman.Execute("[CreateGroup( Tarvelon )]"));
    EXPECT_TRUE(progman.Execute("[  ShowGroup( Tarvelon )]"));
    // The icon's path differs in case from the file on disk; the entry must name the real file, as
    // checked below.
    EXPECT_TRUE(progman.Execute("[    AddItem(C:\\Tarvelon\\launcher.exe 50% , Tarvelon NT , "
                                "C:\\Tarvelon\\ico\\tarvelon.ico )]"));
    // Names are lowercased: the group appears twice, then the program's name without its
    // extension.
    EXPECT_EQ(filesIn(apps()), std::vector<std::string>{"tarvelon-tarvelon-launcher.desktop"});
    EXPECT_EQ(filesIn(merged()), std::vector<std::string>{"tarvelon-tarvelon.menu"});
    EXPECT_EQ(filesIn(top + "/.local/share/desktop-directories"),
              std::vector<std::string>{"tarvelon-tarvelon.directory"});

    // The desktop's own checker and launcher read the entry.
    const std::string entry = apps() + "/tarvelon-tarvelon-launcher.desktop";
    const std::string directory = top + "/.local/share/desktop-directories/tarvelon-tarvelon.directory";
    // A valid file makes the validator print nothing and exit with 0.
    for (const std::string& file : {entry, directory}) {
        bool valid = false;
        EXPECT_EQ(outputOf({"desktop-file-validate", file}, &valid), "") << file;
        EXPECT_TRUE(valid) << file;
    }
    EXPECT_NE(readHost(entry).find("\nName=Tarvelon NT\n"), std::string::npos);
    EXPECT_NE(readHost(entry).find("\nIcon=" + drive + "/Tarvelon/Ico/TARVELON.ICO\n"), std::string::npos);
    EXPECT_NE(readHost(directory).find("\nName=Tarvelon\n"), std::string::npos);
    bool launched = false;
    // gio starts the entry the way the desktop would.
    outputOf({"gio", "launch", entry}, &launched);
    EXPECT_TRUE(launched);
    for (int i = 0; i < 500 && !fs::exists(top + "/ran"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // $0 is the real-case path, TARVELON_DRIVE is the drive root, and the argument arrives as
    // "50%", so the "%%" was undone.
    EXPECT_EQ(readHost(top + "/ran"), drive + "/Tarvelon/launcher.EXE|" + drive + "|50%\n");

    // The submenu of the applications menu, as an XML reader finds it.
    const std::string menu = merged() + "/tarvelon-tarvelon.menu";
    // The file merges into the root Applications menu with one submenu per group.
    EXPECT_EQ(xpath(menu, "string(/Menu/Name)"), "Applications");
    EXPECT_EQ(xpath(menu, "string(/Menu/Menu/Name)"), "Tarvelon");
    EXPECT_EQ(xpath(menu, "string(/Menu/Menu/Directory)"), "tarvelon-tarvelon.directory");
    EXPECT_EQ(xpath(menu, "count(/Menu/Menu/Include/Filename)"), "1");
    EXPECT_EQ(xpath(menu, "string(/Menu/Menu/Include/Filename)"), "tarvelon-tarvelon-launcher.desktop");
}

TEST_F(ProgramManager, DeletingAGroupTakesOnlyItsOwnFilesAndBadCommandsChangeNothing)
{
    fs::create_directories(apps());
    // An entry of another program, which every step must leave in place.
    std::ofstream(apps() + "/otro-programa.desktop") << "[Desktop Entry]\n";
    os::ProgramManager progman;
    // No group chosen, no such group, no such command, not a command.
    for (const char* command : {"[AddItem(C:\\Tarvelon\\launcher.exe)]", "[ShowGroup(Tarvelon)]",
                                "[Reload(Tarvelon)]", "CreateGroup(Tarvelon)", "[CreateGroup(Tarvelon)",
                                "[CreateGroup()]", "[AddItem()]"})
        EXPECT_FALSE(progman.Execute(command)) << command;
    EXPECT_EQ(filesIn(apps()), std::vector<std::string>{"otro-programa.desktop"});
    EXPECT_FALSE(fs::exists(merged()));

    // Two groups with an item each; the second group's name only looks like the first.
    EXPECT_TRUE(progman.Execute("[CreateGroup(Tarvelon)]"));
    EXPECT_TRUE(progman.Execute("[AddItem(C:\\Tarvelon\\launcher.exe)]"));
    // The '-' in the name becomes '_', so the two groups' files have distinct names and deleting
    // Tarvelon leaves Tarvelon-2's, as checked after the deletion.
    EXPECT_TRUE(progman.Execute("[CreateGroup(\"Tarvelon-2\")]"));
    EXPECT_TRUE(progman.Execute("[AddItem(C:\\Tarvelon\\launcher.exe)]"));
    EXPECT_EQ(filesIn(apps()), (std::vector<std::string>{"otro-programa.desktop", "tarvelon-tarvelon-launcher.desktop",
                                                          "tarvelon-tarvelon_2-launcher.desktop"}));
    // Without a caption the item is named after its program.
    EXPECT_NE(readHost(apps() + "/tarvelon-tarvelon-launcher.desktop").find("\nName=launcher\n"), std::string::npos);
    // An item of a program already in the group replaces it; the group keeps its items when made again.
    EXPECT_TRUE(progman.Execute("[ShowGroup(TARVELON)]"));
    EXPECT_TRUE(progman.Execute("[AddItem(C:\\Tarvelon\\launcher.exe, Otra vez)]"));
    EXPECT_TRUE(progman.Execute("[CreateGroup(Tarvelon)]"));
    // Still one item, now carrying the new caption.
    EXPECT_EQ(xpath(merged() + "/tarvelon-tarvelon.menu", "count(/Menu/Menu/Include/Filename)"), "1");
    EXPECT_NE(readHost(apps() + "/tarvelon-tarvelon-launcher.desktop").find("\nName=Otra vez\n"), std::string::npos);

    EXPECT_TRUE(progman.Execute("[DeleteGroup(Tarvelon)]"));
    EXPECT_EQ(filesIn(apps()), (std::vector<std::string>{"otro-programa.desktop", "tarvelon-tarvelon_2-launcher.desktop"}));
    EXPECT_EQ(filesIn(merged()), std::vector<std::string>{"tarvelon-tarvelon_2.menu"});
    EXPECT_EQ(filesIn(top + "/.local/share/desktop-directories"),
              std::vector<std::string>{"tarvelon-tarvelon_2.directory"});
    // The deleted group is no longer the current one.
    EXPECT_FALSE(progman.Execute("[AddItem(C:\\Tarvelon\\launcher.exe)]"));
    EXPECT_EQ(filesIn(apps()).size(), 2u);
}

TEST_F(ProgramManager, TheMenuFoldersComeFromTheXdgVariablesWhenTheyAreAbsolute)
{
    setenv("XDG_DATA_HOME", (top + "/datos").c_str(), 1);
    // A relative XDG_CONFIG_HOME falls back to ~/.config, as the next check shows.
    setenv("XDG_CONFIG_HOME", "relativo", 1);   // to be ignored
    os::ProgramManager progman;
    EXPECT_TRUE(progman.Execute("[CreateGroup(Tarvelon)]"));
    EXPECT_TRUE(progman.Execute("[AddItem(C:\\Tarvelon\\launcher.exe)]"));
    EXPECT_EQ(filesIn(top + "/datos/applications"), std::vector<std::string>{"tarvelon-tarvelon-launcher.desktop"});
    EXPECT_EQ(filesIn(merged()), std::vector<std::string>{"tarvelon-tarvelon.menu"});
    // Changed on the same ProgramManager after construction, so the folders are read again for
    // each command.
    setenv("XDG_CONFIG_HOME", (top + "/config").c_str(), 1);
    EXPECT_TRUE(progman.Execute("[CreateGroup(Tarvelon)]"));
    EXPECT_EQ(filesIn(top + "/config/menus/applications-merged"), std::vector<std::string>{"tarvelon-tarvelon.menu"});
}
