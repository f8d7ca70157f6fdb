// A real desktop for the tests that drive the launcher as a person does: a
// virtual X server (Xvfb) with a window manager (openbox), the launcher
// started on a drive of its own as a program of this machine, and real key
// and mouse events sent with xdotool. What the screen shows is read from the
// window system (window names, the active window) and kept as screenshots
// in $TARVELON_SHOTS (default /tmp/tarvelon-x11-shots).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace xsession {

class Desktop {
public:
    // Xvfb with a screen of that size and openbox; DISPLAY set for this process.
    explicit Desktop(int width = 1366, int height = 768);
    ~Desktop();   // the launcher, the window manager and the server end
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;
    bool ready() const { return !display_.empty(); }

    // Starts the launcher (the built one, or a copy of it) on the drive (off line, no web server).
    void startLauncher(const std::filesystem::path& driveRoot, const std::filesystem::path& program = {});
    bool launcherRunning();

    // xdotool's output (trailing newline removed).
    std::string xdo(const std::vector<std::string>& args);
    void key(const std::string& keys);        // "alt+c", "Escape", ...
    void type(const std::string& text);
    // Clicks at a point of the screen.
    void clickAt(int x, int y);
    // Waits until a window of that exact name is shown (true) or gone (false), up to seconds.
    bool waitShown(const std::string& name, double seconds = 15);
    bool waitGone(const std::string& name, double seconds = 15);
    bool shown(const std::string& name);
    std::string activeName();
    // Waits until the active window has that name.
    bool waitActive(const std::string& name, double seconds = 10);
    // A screenshot of the whole screen, under the shots folder.
    std::string shot(const std::string& name);

private:
    std::string display_;
    pid_t xvfb_ = -1, wm_ = -1, launcher_ = -1;
};

}  // namespace xsession
