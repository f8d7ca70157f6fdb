// The desktop as far as the system touches it: the user's desktop folder,
// shortcuts as XDG desktop entries, and playing a sound file.
#include "platform/os/os.h"
#include "platform/os/os_p.h"

#include "platform/base/fd.h"

#include "platform/runtime/files.h"
#include "platform/runtime/text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace os {
namespace {

// The home folder from HOME, or "/tmp" when HOME is unset or empty.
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
    // O_CLOEXEC keeps both ends out of any other program started meanwhile; the dup2 onto standard
    // output gives the child a copy without that flag, so only the child writes to the pipe.
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    const base::Fd readEnd(fds[0]);
    base::Fd writeEnd(fds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    // The program's error messages go to /dev/null, so only its standard output is read.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    // posix_spawnp takes non-const char pointers, so the arguments are copied; the copy lives
    // until the call returns.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    writeEnd.reset();   // the child's copy is the only writer: its end is the end of the text
    std::string out;
    if (rc == 0) {
        char buf[4096];
        for (;;) {
            ssize_t n = ::read(readEnd.fd(), buf, sizeof buf);
            // A read cut short by a signal is retried; end of file or any other error ends the
            // text.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            out.append(buf, std::size_t(n));
        }
        int status = 0;
        // The child is reaped, retrying after signals, before its exit status is checked.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A program that fails or dies by a signal yields "", so callers fall back as when it
        // cannot start.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out.clear();
    }
    // Only the first line is kept, e.g. "/home/a/Desktop\n" gives "/home/a/Desktop".
    const std::size_t nl = out.find('\n');
    if (nl != std::string::npos) out.resize(nl);
    return out;
}

// One argument of an Exec line: quoted when it holds a reserved character,
// with the characters the quoting reserves escaped.
std::string execArgument(const std::string& a)
{
    std::string out;
    // An empty argument is quoted, so it stays one argument ("" becomes a pair of quotes).
    bool quote = a.empty();
    for (char c : a) {
        if (c == '%') {
            out += "%%";   // not a field code
            continue;
        }
        // Each character that gets a backslash is also in this list, so escapes only appear inside
        // quotes: "a$b" becomes "a\$b" in quotes, and "My File" is simply quoted.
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
        // One pass over the characters, so a backslash added here is never escaped again.
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

// ---- the applications menu ----------------------------------------------------------

constexpr const char* kVendor = "tarvelon-";

// A folder of the XDG base directories: the variable when it holds an
// absolute path (a relative one is to be ignored), else below the home.
std::string xdgFolder(const char* variable, const char* belowHome)
{
    // For example, XDG_DATA_HOME="data" is ignored and "$HOME/.local/share" is used.
    const char* v = std::getenv(variable);
    return v && v[0] == '/' ? std::string(v) : homeFolder() + "/" + belowHome;
}
std::string applicationsFolder() { return xdgFolder("XDG_DATA_HOME", ".local/share") + "/applications"; }
std::string directoriesFolder() { return xdgFolder("XDG_DATA_HOME", ".local/share") + "/desktop-directories"; }
std::string mergedMenusFolder() { return xdgFolder("XDG_CONFIG_HOME", ".config") + "/menus/applications-merged"; }

// A group's or program's name as part of a file name: lower-case letters and
// digits, "_" for anything else.
std::string fileNamePart(const std::string& name)
{
    std::string out;
    // For example, "My Games!" becomes "my_games_"; any byte outside a–z and 0–9 after lowering
    // becomes "_".
    for (unsigned char c : rt::lower(name)) out += (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? char(c) : '_';
    return out;
}

struct GroupFiles {
    std::string menu, directory, itemPrefix;   // itemPrefix: the items' file names begin so
};
GroupFiles groupFiles(const std::string& group)
{
    // For the group "Games": "tarvelon-games.menu" in the merged menus folder,
    // "tarvelon-games.directory" in the directories folder, and items named
    // "tarvelon-games-*.desktop".
    const std::string part = kVendor + fileNamePart(group);
    return {mergedMenusFolder() + "/" + part + ".menu", directoriesFolder() + "/" + part + ".directory", part + "-"};
}

// The names of the group's items in the applications folder, in order.
std::vector<std::string> groupItems(const GroupFiles& g)
{
    std::vector<std::string> items;
    std::error_code ec;
    // With the error code, a missing applications folder gives an empty list instead of an
    // exception.
    for (const auto& e : std::filesystem::directory_iterator(applicationsFolder(), ec)) {
        const std::string name = e.path().filename().string();
        // The size check requires at least one character before ".desktop", and rfind at 0 tests
        // the prefix.
        if (name.rfind(g.itemPrefix, 0) == 0 && name.size() > 8 && name.substr(name.size() - 8) == ".desktop")
            items.push_back(name);
    }
    // Directory order is unspecified; sorting gives the menu a stable order.
    std::sort(items.begin(), items.end());
    return items;
}

bool writeInFolder(const std::string& hostFile, const std::string& text)
{
    std::error_code ec;
    // Parent folders are made first; a failure here is ignored, since the write then fails and
    // reports false.
    std::filesystem::create_directories(std::filesystem::path(hostFile).parent_path(), ec);
    return rt::writeWholeFile(hostFile, text);
}

// The group's submenu of the applications menu, listing its items.
bool writeGroupMenu(const std::string& group, const GroupFiles& g)
{
    // The submenu sits inside "Applications" so it merges into the applications menu; the group
    // name is converted from cp1252 and escaped for XML, and the directory file is named without
    // its folder.
    std::string s = "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
                    " \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
                    "<Menu>\n  <Name>Applications</Name>\n  <Menu>\n    <Name>" +
                    rt::htmlText(rt::cp1252ToUtf8(group)) + "</Name>\n    <Directory>" +
                    std::filesystem::path(g.directory).filename().string() + "</Directory>\n    <Include>\n";
    // The Include list is rebuilt from the folder on each write, so it follows items added or
    // removed there.
    for (const std::string& item : groupItems(g)) s += "      <Filename>" + item + "</Filename>\n";
    s += "    </Include>\n  </Menu>\n</Menu>\n";
    return writeInFolder(g.menu, s);
}

// One command of the conversation: "[Name(argument, ...)]", the arguments
// separated by commas outside double quotes, without surrounding blanks.
bool parseCommand(const std::string& command, std::string& name, std::vector<std::string>& args)
{
    const std::string c = rt::alltrim(command);
    // The first "(" and the last ")" bound the arguments; only blanks may stand between ")" and
    // "]". For example, [AddItem(c:\app.exe, "My App")] gives ADDITEM with "c:\app.exe" and "My
    // App".
    const std::size_t open = c.find('('), close = c.rfind(')');
    if (c.size() < 2 || c.front() != '[' || c.back() != ']' || open == std::string::npos || close == std::string::npos ||
        close < open || !rt::alltrim(c.substr(close + 1, c.size() - close - 2)).empty())
        return false;
    // Command names are upper-cased, so they match in any case.
    name = rt::upper(rt::alltrim(c.substr(1, open - 1)));
    args.clear();
    std::string arg;
    bool quoted = false;
    for (char ch : c.substr(open + 1, close - open - 1)) {
        // Quote characters only switch the comma rule; they are dropped from the argument.
        if (ch == '"') quoted = !quoted;
        else if (ch == ',' && !quoted) {
            args.push_back(rt::alltrim(arg));
            arg.clear();
        } else arg += ch;
    }
    // "[X()]" gives no arguments, while "[X(a,)]" gives "a" and "", keeping the empty last one.
    if (!rt::alltrim(arg).empty() || !args.empty()) args.push_back(rt::alltrim(arg));
    return true;
}

// ---- sound ----------------------------------------------------------------------

// The machine's player program, started with the file as its one argument.
class MachinePlayer : public SoundPlayer {
public:
    bool play(const std::string& hostFile) override
    {
        // The SOUND_PLAYER setting wins; otherwise the first of these found on the path is used.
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
        // The player reads /dev/null instead of the caller's standard input.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        pid_t pid = 0;
        const int rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) return false;
        try {
            // A detached thread reaps the player when it ends, so play returns at once without
            // leaving it a zombie.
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

// Guards the shared pointer held by currentPlayer.
std::mutex soundMutex;
std::shared_ptr<SoundPlayer>& currentPlayer()
{
    // Made on first use; setSoundPlayer replaces it.
    static std::shared_ptr<SoundPlayer> p = std::make_shared<MachinePlayer>();
    return p;
}

}  // namespace

std::string desktopFolder()
{
    // Order: the DESKTOP_DIR setting, XDG_DESKTOP_DIR, xdg-user-dir's answer, then
    // "$HOME/Desktop".
    std::string dir = setting("DESKTOP_DIR", "");
    if (!dir.empty()) return dir;
    if (const char* x = std::getenv("XDG_DESKTOP_DIR"); x && *x) return x;
    dir = firstLineOf({"xdg-user-dir", "DESKTOP"});
    // A relative answer is not taken, and neither is the home folder itself.
    if (!dir.empty() && dir[0] == '/' && dir != homeFolder()) return dir;
    return homeFolder() + "/Desktop";
}

std::string desktopEntryText(const DesktopEntry& e)
{
    std::string exec;
    // Each argument is quoted on its own and joined with single spaces.
    for (const auto& a : e.command) exec += (exec.empty() ? "" : " ") + execArgument(a);
    std::string s = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    s += "Name=" + escapeValue(e.name) + "\n";
    if (!e.comment.empty()) s += "Comment=" + escapeValue(e.comment) + "\n";
    // Exec is escaped twice, as the entry format reads it: a backslash inside an argument becomes
    // two after quoting, then four in the file.
    s += "Exec=" + escapeValue(exec) + "\n";
    if (!e.workingFolder.empty()) s += "Path=" + escapeValue(e.workingFolder) + "\n";
    if (!e.icon.empty()) s += "Icon=" + escapeValue(e.icon) + "\n";
    s += "Terminal=false\n";
    return s;
}

bool writeDesktopEntry(const std::string& hostFile, const DesktopEntry& entry)
{
    if (!rt::writeWholeFile(hostFile, desktopEntryText(entry))) return false;
    // The entry is made executable; a failing chmod makes the call report false though the file
    // was written.
    return ::chmod(hostFile.c_str(), 0755) == 0;
}

std::vector<std::string> driveCommand(const std::string& programPath)
{
    // env puts driveRoot into TARVELON_DRIVE for the started program, which is given as resolve's
    // form of the path.
    return {"env", "TARVELON_DRIVE=" + driveRoot(), resolve(programPath)};
}

bool ProgramManager::Execute(const std::string& command)
{
    std::string name;
    std::vector<std::string> args;
    if (!parseCommand(command, name, args)) return false;
    // Group commands take the group as their first argument; ADDITEM instead reads a command line
    // there and uses the current group_.
    const std::string group = args.empty() ? std::string() : args[0];
    if (name == "DELETEGROUP" && !group.empty()) {
        const GroupFiles g = groupFiles(group);
        // Failed removals are ignored, and the command succeeds even when nothing existed; the
        // current group is forgotten when it matches in any case.
        for (const std::string& item : groupItems(g)) std::remove((applicationsFolder() + "/" + item).c_str());
        std::remove(g.menu.c_str());
        std::remove(g.directory.c_str());
        if (rt::upper(group_) == rt::upper(group)) group_.clear();
        return true;
    }
    if (name == "CREATEGROUP" && !group.empty()) {
        const GroupFiles g = groupFiles(group);
        const std::string directory = "[Desktop Entry]\nType=Directory\nVersion=1.0\nName=" +
                                      escapeValue(rt::cp1252ToUtf8(group)) + "\n";
        // group_ becomes the group only when both the directory file and the menu are written.
        if (!writeInFolder(g.directory, directory) || !writeGroupMenu(group, g)) return false;
        group_ = group;
        return true;
    }
    if (name == "SHOWGROUP" && !group.empty()) {
        // The submenu shows when the user opens the applications menu.
        struct stat st;
        // Only checks that the group's menu exists, then makes it current.
        if (::stat(groupFiles(group).menu.c_str(), &st) != 0) return false;
        group_ = group;
        return true;
    }
    if (name == "ADDITEM" && !group_.empty() && !args.empty()) {
        const std::vector<std::string> words = splitCommandLine(args[0]);
        if (words.empty() || words[0].empty()) return false;
        // "C:\APPS\EDIT.EXE" gives "EDIT.EXE", then "EDIT"; with no separator or no dot, that step
        // keeps the whole name.
        std::string program = words[0].substr(words[0].find_last_of("\\/:") + 1);
        program = program.substr(0, program.rfind('.'));
        DesktopEntry e;
        // The shown name is the second argument when given, else the program's name.
        e.name = rt::cp1252ToUtf8(args.size() > 1 && !args[1].empty() ? args[1] : program);
        e.command = driveCommand(words[0]);
        for (std::size_t i = 1; i < words.size(); ++i) e.command.push_back(rt::cp1252ToUtf8(words[i]));
        if (args.size() > 2 && !args[2].empty()) e.icon = resolve(args[2]);
        const GroupFiles g = groupFiles(group_);
        // The item is written before the menu is rebuilt, so the menu lists it; an item with the
        // same program name in the group replaces the old one.
        return writeInFolder(applicationsFolder() + "/" + g.itemPrefix + fileNamePart(program) + ".desktop",
                             desktopEntryText(e)) &&
               writeGroupMenu(group_, g);
    }
    // Unknown commands, and commands missing their group or current group, fail.
    return false;
}

std::shared_ptr<SoundPlayer> setSoundPlayer(std::shared_ptr<SoundPlayer> player)
{
    std::lock_guard lock(soundMutex);
    auto previous = currentPlayer();
    // A null player restores a new MachinePlayer; the previous one is returned so the caller can
    // put it back.
    currentPlayer() = player ? std::move(player) : std::make_shared<MachinePlayer>();
    return previous;
}

bool sndPlaySound(const std::string& programPath, unsigned flags)
{
    (void)flags;
    // A missing file gives a beep and false; flags are not used.
    if (!fileExists(programPath)) {
        beep();
        return false;
    }
    std::shared_ptr<SoundPlayer> player;
    {
        std::lock_guard lock(soundMutex);
        // The player is copied under the lock and played outside it, so a slow start does not hold
        // the lock and a concurrent swap cannot destroy it mid-play.
        player = currentPlayer();
    }
    return player->play(resolve(programPath));
}

}  // namespace os
