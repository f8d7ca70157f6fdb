/*
 * Runs a virtual X server and a window manager as child processes, starts the launcher against
 * them and drives it by running xdotool once per action. The constructor reads the server's
 * display number and exports DISPLAY, so every later child inherits it: the window manager, the
 * launcher, xdotool and import. Queries poll in 0.1 s steps, and each input action pauses
 * afterwards so the launcher can handle its events before the next query. The destructor kills the
 * children in reverse order of their start.
 */
#include "xsession.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "cups_spooler.h"
#include "fixture.h"

// posix_spawnp is handed this process's environment, so the variables set with setenv reach each
// child.
extern char** environ;

namespace fs = std::filesystem;

namespace xsession {

namespace {

// Standard input and error always go to /dev/null. Standard output does too, unless outFd is
// given; then it is left as inherited, and outFd, which has no close-on-exec flag, stays open in
// the child.
pid_t spawn(const std::vector<std::string>& args, int outFd = -1)
{
    // argv needs mutable char pointers, so they point into this copy, which outlives the spawn.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (outFd < 0) posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // A failed spawn gives -1, which stop and launcherRunning treat as no process.
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// Kills the process and reaps it, then resets pid so a second call does nothing.
void stop(pid_t& pid)
{
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

void pause(double seconds) { std::this_thread::sleep_for(std::chrono::milliseconds(long(seconds * 1000))); }

fs::path shotsFolder()
{
    const char* own = std::getenv("TARVELON_SHOTS");
    fs::path p = own && *own ? own : "/tmp/tarvelon-x11-shots";
    fs::create_directories(p);
    return p;
}

}  // namespace

Desktop::Desktop(int width, int height)
{
    // The server tells its display number on a pipe once it accepts clients.
    int fds[2];
    if (::pipe(fds) != 0) return;
    xvfb_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                  std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"}, fds[1]);
    ::close(fds[1]);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    // With no number read, display_ stays empty and ready() reports false.
    if (number.empty()) return;
    display_ = ":" + number;
    ::setenv("DISPLAY", display_.c_str(), 1);
    wm_ = spawn({"openbox", "--sm-disable"});
    // Waits up to 50 × 0.1 s for an openbox window, then 0.5 s more.
    for (int i = 0; i < 50 && xdo({"search", "--class", "openbox"}).empty() && !shown("openbox"); ++i) pause(0.1);
    pause(0.5);
}

Desktop::~Desktop()
{
    stop(launcher_);
    stop(wm_);
    stop(xvfb_);
}

// The variables are set before the spawn so the launcher inherits them. QT_QPA_PLATFORM is then
// put back to offscreen for the children started later.
void Desktop::startLauncher(const fs::path& driveRoot, const fs::path& program)
{
    ::setenv("TARVELON_DRIVE", driveRoot.c_str(), 1);
    ::setenv("TARVELON_ONLINE_HOST", "", 1);
    ::setenv("TARVELON_WEB_HOST", "127.0.0.1:9", 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    launcher_ = spawn({program.empty() ? testing_drive::launcherProgram().string() : program.string()});
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

bool Desktop::launcherRunning()
{
    if (launcher_ <= 0) return false;
    int status = 0;
    // WNOHANG gives 0 while the child still runs. Any other answer means it has ended or cannot be
    // waited for, and it is not killed later.
    if (::waitpid(launcher_, &status, WNOHANG) == 0) return true;
    launcher_ = -1;
    return false;
}

std::string Desktop::xdo(const std::vector<std::string>& args)
{
    std::vector<std::string> all = {"xdotool"};
    all.insert(all.end(), args.begin(), args.end());
    std::string out = ostest::runProgram(all);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

void Desktop::key(const std::string& keys)
{
    xdo({"key", "--clearmodifiers", "--delay", "60", keys});
    pause(0.3);
}

void Desktop::type(const std::string& text)
{
    xdo({"type", "--delay", "40", text});
    pause(0.3);
}

void Desktop::clickAt(int x, int y)
{
    // The pointer comes to rest over the spot first, as a hand does.
    xdo({"mousemove", std::to_string(x), std::to_string(y)});
    pause(0.5);
    xdo({"click", "1"});
    pause(0.3);
}

bool Desktop::shown(const std::string& name)
{
    // Only windows that are mapped: a closed dialog may keep its window unmapped.
    return !xdo({"search", "--onlyvisible", "--name", "^" + name + "$"}).empty();
}

bool Desktop::waitShown(const std::string& name, double seconds)
{
    // The loop counts 0.1 s steps, but each shown() also runs a program, so the real wait is
    // longer than seconds.
    for (double t = 0; t < seconds; t += 0.1) {
        if (shown(name)) {
            pause(0.5);   // painted and given the focus
            return true;
        }
        pause(0.1);
    }
    return false;
}

bool Desktop::waitGone(const std::string& name, double seconds)
{
    for (double t = 0; t < seconds; t += 0.1) {
        if (!shown(name)) return true;
        pause(0.1);
    }
    return false;
}

std::string Desktop::activeName() { return xdo({"getactivewindow", "getwindowname"}); }

bool Desktop::waitActive(const std::string& name, double seconds)
{
    for (double t = 0; t < seconds; t += 0.1) {
        if (activeName() == name) return true;
        pause(0.1);
    }
    return false;
}

// The path is returned whether or not import wrote the file.
std::string Desktop::shot(const std::string& name)
{
    const std::string file = (shotsFolder() / (name + ".png")).string();
    ostest::runProgram({"import", "-window", "root", file});
    return file;
}

}  // namespace xsession
