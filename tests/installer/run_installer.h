// Runs an installer file as a user would: its own process, headless, on a
// drive root of its own, with the desktop folder and the sound player pointed
// at the test's folder.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace installer_test {

namespace fs = std::filesystem;

// INSTALAR_FILE is a compile-time macro naming the built installer.
inline fs::path builtInstaller() { return fs::path(INSTALAR_FILE); }

// Reads the whole file as bytes. The result is empty when the file cannot be read.
inline std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Run {
    // exitCode stays -1 when the installer could not be started.
    int exitCode = -1;
    std::string err;
};

// A folder with a drive root "c", a desktop folder and a sound recorder.
class Machine {
public:
    Machine()
    {
        char tmpl[] = "/tmp/tarvelon-inst-XXXXXX";
        // Each Machine gets a fresh folder from mkdtemp, and root, desktop and player all lie
        // below it. The desktop folder itself is not created here.
        top = mkdtemp(tmpl);
        root = top / "c";
        fs::create_directories(root);
        desktop = top / "Desktop";
        player = top / "player.sh";
        // The sound player is a shell script that appends its first argument to played.txt,
        // keeping a record of what was asked to play.
        std::ofstream(player) << "#!/bin/sh\necho \"$1\" >> \"" << (top / "played.txt").string() << "\"\n";
        // owner_all gives the owner execute permission, so the script can be run as a program.
        fs::permissions(player, fs::perms::owner_all);
    }
    ~Machine()
    {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing when removal fails.
        fs::remove_all(top, ec);
    }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Run run(const fs::path& installer) const
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            // Inherited TARVELON_ and QT_QPA_PLATFORM entries are dropped, so only the values set
            // below reach the installer.
            if (v.rfind("TARVELON_", 0) == 0 || v.rfind("QT_QPA_PLATFORM=", 0) == 0) continue;
            env.push_back(v);
        }
        // The offscreen Qt platform lets the installer's windows run without a display.
        env.push_back("QT_QPA_PLATFORM=offscreen");
        env.push_back("TARVELON_DRIVE=" + root.string());
        env.push_back("TARVELON_DESKTOP_DIR=" + desktop.string());
        env.push_back("TARVELON_INSTALL_WAIT_MS=0");
        env.push_back("TARVELON_SOUND_PLAYER=" + player.string());
        std::vector<char*> envp;
        for (auto& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);
        const fs::path errFile = top / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard error goes to stderr.txt, which is truncated for each run. Standard input comes
        // from /dev/null, so the installer never waits for typed input.
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        std::string program = installer.string();
        char* argv[] = {program.data(), nullptr};
        pid_t pid = 0;
        Run r;
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) == 0) {
            int status = 0;
            // waitpid is retried for as long as it fails, for example when a signal interrupts the
            // wait.
            while (waitpid(pid, &status, 0) < 0) {
            }
            // A process killed by a signal is given 128 plus the signal number, as shells report
            // it. SIGKILL (9), for example, gives 137.
            r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        posix_spawn_file_actions_destroy(&actions);
        // The error file is read even when the spawn failed; in that case the result is empty.
        r.err = slurp(errFile);
        return r;
    }

    fs::path top, root, desktop, player;
};

}  // namespace installer_test
