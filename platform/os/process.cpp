// Starting programs: an argument list through posix_spawn, never a shell,
// in the logical current folder, without waiting for them.
#include "platform/os/os.h"
#include "platform/os/os_p.h"

#include "platform/base/fd.h"

#include "platform/runtime/files.h"
#include "platform/runtime/text.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace os {
namespace {

constexpr unsigned kStarted = 33;
constexpr unsigned kFileNotFound = 2;   // ERROR_FILE_NOT_FOUND

bool isExecutableFile(const std::string& host)
{
    struct stat st;
    return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(host.c_str(), X_OK) == 0;
}

// Nobody waits for a started program, so a detached thread reaps it.
void reapLater(pid_t pid)
{
    try {
        std::thread([pid] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
        // Without a thread the child stays a zombie until we end; it still ran.
    }
}

// Starts a program with the argument vector in the current folder; searchPath
// looks the program up on PATH. 0 when it could not start.
// quiet: its output and errors go nowhere.
pid_t spawn(const std::string& program, char* const* argv, bool searchPath, bool quiet = false)
{
    const std::string cwd = currentFolder();
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    // The child starts with no blocked signals and default dispositions.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    int rc = searchPath ? ::posix_spawnp(&pid, program.c_str(), &actions, &attr, argv, environ)
                        : ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : 0;
}

// Starts a program and lets a thread reap it.
bool spawnDetached(const std::string& program, char* const* argv, bool searchPath)
{
    const pid_t pid = spawn(program, argv, searchPath);
    if (pid == 0) return false;
    reapLater(pid);
    return true;
}

// The desktop's text viewer, given the files as host paths.
bool textViewer(const std::vector<std::string>& hostFiles, std::vector<std::string>& args, bool& searchPath)
{
    args.assign(1, setting("TEXT_VIEWER", "xdg-open"));
    if (args[0].empty()) return false;
    searchPath = args[0].find('/') == std::string::npos;
    args.insert(args.end(), hostFiles.begin(), hostFiles.end());
    return true;
}

// One folder of the process for the viewer's copies, only its user's.
std::string viewerFolder()
{
    static std::mutex m;
    static std::string folder;
    std::lock_guard lock(m);
    struct stat st;
    if (folder.empty() || ::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        folder.clear();
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarvelon-texto-XXXXXX";
        if (::mkdtemp(pattern.data())) folder = pattern;
    }
    return folder;
}

// The file the viewer is given for a text file of the program: a UTF-8 copy
// decoded from its code page, of the same name (which the viewer shows), up
// to the end-of-file byte 0x1A the program's whole-file writes put last.
// A file that cannot be read is given as it is, so the viewer says so; made
// tells which. The copy is made a block of 256 KiB at a time, each read
// into one buffer and converted into another, so that a long report takes
// no more memory than a block.
std::string viewerCopy(const std::string& hostFile, TextCodePage codePage, bool& made)
{
    made = false;
    struct stat st;
    if (::stat(hostFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return hostFile;
    const std::string folder = viewerFolder();
    if (folder.empty()) return hostFile;
    const base::Fd in(hostFile, O_RDONLY);
    if (!in.ok()) return hostFile;
    const std::string copy = folder + "/" + hostFile.substr(hostFile.find_last_of('/') + 1);
    std::string bytes, text;
    bytes.resize(256 * 1024);
    std::size_t held = 0;   // the last byte read is held back until it is known not to end the file
    const rt::Blocks blocks = [&](std::string_view& block) {
        ssize_t n;
        do n = ::read(in.fd(), bytes.data() + held, bytes.size() - held);
        while (n < 0 && errno == EINTR);
        if (n < 0) return rt::BlockState::Failed;
        const std::size_t have = held + std::size_t(n);
        const bool last = n == 0;
        std::size_t take = last ? have : have - 1;
        if (last && take > 0 && bytes[take - 1] == '\x1A') --take;
        const std::string_view part(bytes.data(), take);
        if (codePage == TextCodePage::Dos850) rt::cp850ToUtf8(part, text);
        else rt::cp1252ToUtf8(part, text);
        block = text;
        held = last ? 0 : 1;
        if (held) bytes[0] = bytes[have - 1];
        return last ? rt::BlockState::Last : rt::BlockState::More;
    };
    const bool written = rt::writeWholeFile(copy, blocks, false);
    if (!written) return hostFile;
    made = true;
    return copy;
}

bool isNotepad(const std::string& word)
{
    const std::string w = rt::upper(word);
    return w == "NOTEPAD" || w == "NOTEPAD.EXE";
}

// A command line as a program to start and its arguments (host forms).
// searchPath is set when the program is to be looked up on PATH.
bool prepare(const std::string& commandLine, std::vector<std::string>& args, bool& searchPath)
{
    const std::vector<std::string> words = splitCommandLine(commandLine);
    if (words.empty() || words[0].empty()) return false;
    args.clear();
    searchPath = false;
    if (isNotepad(words[0])) {
        // Notepad reads a file of a Windows program as Windows-1252.
        std::vector<std::string> files;
        bool made = false;
        for (std::size_t i = 1; i < words.size(); ++i)
            files.push_back(viewerCopy(resolve(words[i]), TextCodePage::Windows1252, made));
        return textViewer(files, args, searchPath);
    }
    std::string program = resolve(words[0]);
    if (!isExecutableFile(program)) {
        // As on Windows, a name without an extension may mean the ".EXE".
        const std::size_t cut = words[0].find_last_of("\\/:");
        if (words[0].find('.', cut == std::string::npos ? 0 : cut + 1) != std::string::npos) return false;
        program = resolve(words[0] + ".EXE");
        if (!isExecutableFile(program)) return false;
    }
    // Host programs take their arguments in UTF-8.
    args.push_back(program);
    for (std::size_t i = 1; i < words.size(); ++i) args.push_back(rt::cp1252ToUtf8(words[i]));
    return true;
}

std::vector<char*> argvOf(std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// Waits for a started program, running whileWaiting about every 2
// milliseconds, until it ends or, with a limit, the limit passes. True when it
// ended (status gets how); false leaves it running.
bool waitWhile(pid_t pid, const std::function<void()>& whileWaiting, int& status,
               const std::chrono::steady_clock::time_point* limit = nullptr)
{
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return true;
        if (r < 0 && errno != EINTR) {
            status = -1;
            return true;
        }
        if (limit && std::chrono::steady_clock::now() >= *limit) return false;
        if (whileWaiting) whileWaiting();
        ::usleep(2000);
    }
}

}  // namespace

std::vector<std::string> splitCommandLine(const std::string& commandLine)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (char c : commandLine) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;   // "" is an empty argument
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

unsigned WinExec(const std::string& commandLine, int show)
{
    try {
        std::vector<std::string> args;
        bool searchPath = false;
        if (!prepare(commandLine, args, searchPath)) return kFileNotFound;
        std::vector<char*> argv = argvOf(args);
        if (!spawnDetached(args[0], argv.data(), searchPath)) return kFileNotFound;
        return kStarted;
    } catch (...) {
        return kFileNotFound;
    }
}

bool runHiddenAndWait(const std::string& commandLine, const std::function<void()>& whileWaiting)
{
    std::vector<std::string> args;
    bool searchPath = false;
    try {
        if (!prepare(commandLine, args, searchPath)) return false;
    } catch (...) {
        return false;
    }
    std::vector<char*> argv = argvOf(args);
    const pid_t pid = spawn(args[0], argv.data(), searchPath);
    if (pid == 0) return false;
    int status = 0;
    waitWhile(pid, whileWaiting, status);
    return true;
}

Watched startAndWatch(std::vector<std::string> args, long waitMs, const std::function<void()>& whileWaiting)
{
    Watched w;
    pid_t pid = 0;
    try {
        if (args.empty() || args[0].empty()) return w;
        std::vector<char*> argv = argvOf(args);
        pid = spawn(args[0], argv.data(), args[0].find('/') == std::string::npos, true);
    } catch (...) {
        return w;
    }
    if (pid == 0) return w;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0L, waitMs));
    int status = 0;
    bool ended = false;
    try {
        ended = waitWhile(pid, whileWaiting, status, &limit);
    } catch (...) {
        reapLater(pid);   // what ran meanwhile failed: the program runs on by itself
        throw;
    }
    if (!ended) {
        w.state = Watched::Running;
        reapLater(pid);
        return w;
    }
    w.state = Watched::Ended;
    w.exitStatus = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return w;
}

bool showTextFile(const std::string& hostFile, TextCodePage codePage)
{
    try {
        std::vector<std::string> args;
        bool searchPath = false;
        bool made = false;
        if (!textViewer({viewerCopy(hostFile, codePage, made)}, args, searchPath)) return false;
        std::vector<char*> argv = argvOf(args);
        return spawnDetached(args[0], argv.data(), searchPath) && made;
    } catch (...) {
        return false;
    }
}

int runQuietAndWait(std::vector<std::string> args)
{
    try {
        if (args.empty() || args[0].empty()) return -1;
        std::vector<char*> argv = argvOf(args);
        const pid_t pid = spawn(args[0], argv.data(), args[0].find('/') == std::string::npos, true);
        if (pid == 0) return -1;
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } catch (...) {
        return -1;
    }
}

bool ShellExecuteOpen(const std::string& address)
{
    try {
        const std::string lowered = rt::lower(address);
        if (lowered.rfind("http://", 0) != 0 && lowered.rfind("https://", 0) != 0) return false;
        std::string opener = setting("OPENER", "xdg-open");
        std::string url = rt::cp1252ToUtf8(address);
        char* argv[] = {opener.data(), url.data(), nullptr};
        return spawnDetached(opener, argv, true);
    } catch (...) {
        return false;
    }
}

bool programOnPath(const std::string& program)
{
    if (program.find('/') != std::string::npos) return isExecutableFile(program);
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    std::size_t i = 0;
    while (i <= p.size()) {
        std::size_t j = p.find(':', i);
        if (j == std::string::npos) j = p.size();
        // An empty entry is the working folder.
        std::string full = j > i ? p.substr(i, j - i) : std::string(".");
        full += '/';
        full += program;
        if (isExecutableFile(full)) return true;
        i = j + 1;
    }
    return false;
}

bool desktopOpenerAvailable()
{
    const std::string opener = setting("FILE_OPENER", "xdg-open");
    return !opener.empty() && programOnPath(opener);
}

bool openWithDesktop(const std::string& programPath)
{
    try {
        std::string file = resolve(programPath);
        struct stat st;
        if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
        std::string opener = setting("FILE_OPENER", "xdg-open");
        if (opener.empty()) return false;
        char* argv[] = {opener.data(), file.data(), nullptr};
        return spawnDetached(opener, argv, opener.find('/') == std::string::npos);
    } catch (...) {
        return false;
    }
}

}  // namespace os
