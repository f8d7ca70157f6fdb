// The desktop as far as the system touches it: the user's desktop folder,
// shortcuts as XDG desktop entries, and playing a sound file.
#include "platform/os/os.h"
#include "platform/os/os_p.h"

#include "platform/runtime/files.h"

#include <cerrno>
#include <fcntl.h>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace os {
namespace {

std::string homeFolder()
{
    const char* h = std::getenv("HOME");
    return h && *h ? h : "/tmp";
}

// The first line a program prints, waiting for it (bounded by the program
// itself: xdg-user-dir only reads one file). Empty when it cannot start.
std::string firstLineOf(const std::vector<std::string>& args)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string out;
    if (rc == 0) {
        char buf[4096];
        for (;;) {
            ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            out.append(buf, std::size_t(n));
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out.clear();
    }
    ::close(fds[0]);
    const std::size_t nl = out.find('\n');
    if (nl != std::string::npos) out.resize(nl);
    return out;
}

// One argument of an Exec line: quoted when it holds a reserved character,
// with the characters the quoting reserves escaped.
std::string execArgument(const std::string& a)
{
    std::string out;
    bool quote = a.empty();
    for (char c : a) {
        if (c == '%') {
            out += "%%";   // not a field code
            continue;
        }
        if (std::string(" \t\n\"'\\><~|&;$*?#()`").find(c) != std::string::npos) quote = true;
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    return quote ? "\"" + out + "\"" : out;
}

// A value of the entry's string type: backslashes and line ends escaped.
std::string escapeValue(const std::string& v)
{
    std::string out;
    for (char c : v) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

// ---- sound ----------------------------------------------------------------------

// The machine's player program, started with the file as its one argument.
class MachinePlayer : public SoundPlayer {
public:
    bool play(const std::string& hostFile) override
    {
        std::string program = setting("SOUND_PLAYER", "");
        if (program.empty()) {
            for (const char* p : {"aplay", "paplay", "pw-play"})
                if (programOnPath(p)) {
                    program = p;
                    break;
                }
        }
        if (program.empty()) return false;
        std::string file = hostFile;
        char* argv[] = {program.data(), file.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        pid_t pid = 0;
        const int rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) return false;
        try {
            std::thread([pid] {
                while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
                }
            }).detach();
        } catch (...) {
            // Unreaped until we end; it still plays.
        }
        return true;
    }
};

std::mutex soundMutex;
std::shared_ptr<SoundPlayer>& currentPlayer()
{
    static std::shared_ptr<SoundPlayer> p = std::make_shared<MachinePlayer>();
    return p;
}

}  // namespace

std::string desktopFolder()
{
    std::string dir = setting("DESKTOP_DIR", "");
    if (!dir.empty()) return dir;
    if (const char* x = std::getenv("XDG_DESKTOP_DIR"); x && *x) return x;
    dir = firstLineOf({"xdg-user-dir", "DESKTOP"});
    if (!dir.empty() && dir[0] == '/' && dir != homeFolder()) return dir;
    return homeFolder() + "/Desktop";
}

std::string desktopEntryText(const DesktopEntry& e)
{
    std::string exec;
    for (const auto& a : e.command) exec += (exec.empty() ? "" : " ") + execArgument(a);
    std::string s = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    s += "Name=" + escapeValue(e.name) + "\n";
    if (!e.comment.empty()) s += "Comment=" + escapeValue(e.comment) + "\n";
    s += "Exec=" + escapeValue(exec) + "\n";
    if (!e.workingFolder.empty()) s += "Path=" + escapeValue(e.workingFolder) + "\n";
    if (!e.icon.empty()) s += "Icon=" + escapeValue(e.icon) + "\n";
    s += "Terminal=false\n";
    return s;
}

bool writeDesktopEntry(const std::string& hostFile, const DesktopEntry& entry)
{
    if (!rt::writeWholeFile(hostFile, desktopEntryText(entry))) return false;
    return ::chmod(hostFile.c_str(), 0755) == 0;
}

std::shared_ptr<SoundPlayer> setSoundPlayer(std::shared_ptr<SoundPlayer> player)
{
    std::lock_guard lock(soundMutex);
    auto previous = currentPlayer();
    currentPlayer() = player ? std::move(player) : std::make_shared<MachinePlayer>();
    return previous;
}

bool sndPlaySound(const std::string& programPath, unsigned flags)
{
    (void)flags;
    if (!fileExists(programPath)) {
        beep();
        return false;
    }
    std::shared_ptr<SoundPlayer> player;
    {
        std::lock_guard lock(soundMutex);
        player = currentPlayer();
    }
    return player->play(resolve(programPath));
}

}  // namespace os
