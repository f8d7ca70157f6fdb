#include "platform/os/os.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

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
        char tmpl[] = "/tmp/os_desktop_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        top = tmpl;
        for (const char* v : {"TARVELON_DESKTOP_DIR", "XDG_DESKTOP_DIR", "XDG_CONFIG_HOME", "TARVELON_SOUND_PLAYER"})
            unsetenv(v);
        setenv("HOME", top.c_str(), 1);
        os::setDriveRoot(top + "/c");
        os::init();
    }
    void TearDown() override
    {
        os::setSoundPlayer(nullptr);
        std::error_code ec;
        fs::remove_all(top, ec);
    }
    std::string top;
};

}  // namespace

TEST_F(Desktop, TheDesktopFolderComesFromTheSettingThenXdgThenTheHome)
{
    // Nothing configured: xdg-user-dir (when installed) and the plain fallback agree on ~/Desktop.
    EXPECT_EQ(os::desktopFolder(), top + "/Desktop");
    // The user's configured folder, as xdg-user-dir reads it.
    fs::create_directories(top + "/.config");
    std::ofstream(top + "/.config/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n";
    if (std::system("command -v xdg-user-dir >/dev/null") == 0) {
        EXPECT_EQ(os::desktopFolder(), top + "/Escritorio");
    }
    setenv("XDG_DESKTOP_DIR", "/srv/escritorio", 1);
    EXPECT_EQ(os::desktopFolder(), "/srv/escritorio");
    setenv("TARVELON_DESKTOP_DIR", (top + "/prueba").c_str(), 1);
    EXPECT_EQ(os::desktopFolder(), top + "/prueba");
}

TEST_F(Desktop, AnEntryQuotesItsCommandAndIsWrittenExecutable)
{
    os::DesktopEntry e;
    e.name = "Tarvelon";
    e.command = {"env", "TARVELON_DRIVE=/home/ana/mis datos/c", "/home/ana/mis datos/c/TARVELON/launcher.EXE", "50%"};
    e.workingFolder = "/home/ana/mis datos/c/TARVELON";
    e.icon = "/home/ana/mis datos/c/TARVELON/Ico/TARVELON.ICO";
    const std::string expected =
        "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Tarvelon\n"
        "Exec=env \"TARVELON_DRIVE=/home/ana/mis datos/c\" \"/home/ana/mis datos/c/TARVELON/launcher.EXE\" 50%%\n"
        "Path=/home/ana/mis datos/c/TARVELON\nIcon=/home/ana/mis datos/c/TARVELON/Ico/TARVELON.ICO\n"
        "Terminal=false\n";
    EXPECT_EQ(os::desktopEntryText(e), expected);
    // Characters the quoting reserves are escaped, then backslashes once more for the string type.
    e.command = {"/opt/a$b\"c"};
    EXPECT_NE(os::desktopEntryText(e).find("Exec=\"/opt/a\\\\$b\\\\\"c\"\n"), std::string::npos);

    fs::create_directories(top + "/Desktop");
    const std::string file = top + "/Desktop/Tarvelon.desktop";
    ASSERT_TRUE(os::writeDesktopEntry(file, e));
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(readHost(file), os::desktopEntryText(e));
    EXPECT_FALSE(os::writeDesktopEntry(top + "/falta/Tarvelon.desktop", e));
}

TEST_F(Desktop, SoundsGoToThePlayerAndAMissingFileBeepsInstead)
{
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
    std::ofstream(top + "/c/TARVELON/INSTALAR/BIENVENIDA.wav") << "RIFF";
    EXPECT_TRUE(os::sndPlaySound("C:\\TARVELON\\INSTALAR\\BIENVENIDA.WAV", os::SND_ASYNC));
    EXPECT_FALSE(os::sndPlaySound("C:\\TARVELON\\INSTALAR\\NADA.WAV", os::SND_ASYNC));
    EXPECT_EQ(fake->played, (std::vector<std::string>{top + "/c/TARVELON/INSTALAR/BIENVENIDA.wav"}));
}

TEST_F(Desktop, TheMachinePlayerIsStartedWithTheFileAndNotWaitedFor)
{
    // A player that records its argument only once it is allowed to go on.
    const std::string player = top + "/player.sh";
    std::ofstream(player) << "#!/bin/sh\nwhile [ ! -f \"" << top << "/go\" ]; do sleep 0.05; done\n"
                          << "echo \"$1\" > \"" << top << "/played.tmp\"; mv \"" << top << "/played.tmp\" \""
                          << top << "/played\"\n";
    fs::permissions(player, fs::perms::owner_all);
    setenv("TARVELON_SOUND_PLAYER", player.c_str(), 1);
    fs::create_directories(top + "/c/TARVELON");
    std::ofstream(top + "/c/TARVELON/sonido.wav") << "RIFF";
    ASSERT_TRUE(os::sndPlaySound("\\TARVELON\\SONIDO.WAV", os::SND_ASYNC));
    EXPECT_FALSE(fs::exists(top + "/played"));   // returned while the player waits
    std::ofstream(top + "/go") << "";
    for (int i = 0; i < 500 && !fs::exists(top + "/played"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(readHost(top + "/played"), top + "/c/TARVELON/sonido.wav\n");

    setenv("TARVELON_SOUND_PLAYER", (top + "/no-existe").c_str(), 1);
    EXPECT_FALSE(os::sndPlaySound("\\TARVELON\\SONIDO.WAV", os::SND_ASYNC));
}
