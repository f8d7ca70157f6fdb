// Real input on a real X server: the test's own screens driven by mouse and
// key events that xdotool puts into the server (XTEST), as a person's hands
// would, while the screen runs its own loop. Run under scripts/xtest.sh
// (Xvfb with a window manager, the xcb platform).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cups_spooler.h"
#include "platform/guikit/guikit.h"

namespace xdesk {

inline std::string xdotool(std::vector<std::string> args)
{
    args.insert(args.begin(), "xdotool");
    return ostest::runProgram(args);
}

// The window titled exactly so, once it is shown on the screen and the
// window manager has made it the active one (for up to ten seconds): on a
// busy machine a dialog can be mapped a while before it takes the keyboard,
// and keys typed in between would go to the window under it.
inline std::string window(const std::string& title)
{
    std::string id = xdotool({"search", "--sync", "--onlyvisible", "--name", "^" + title + "$"});
    id = id.substr(0, id.find('\n'));
    for (int i = 0; i < 200; ++i) {
        std::string active = xdotool({"getactivewindow"});
        if (active.substr(0, active.find('\n')) == id) return id;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::fprintf(stderr, "xdesk: \"%s\" is shown but not the active window\n", title.c_str());
    return id;
}

// Where a window's client area lies on the screen (xwininfo's absolute
// corner; xdotool's own answer counts the frame twice).
inline bool origin(const std::string& win, int& x, int& y)
{
    const std::string info = ostest::runProgram({"xwininfo", "-id", win});
    const auto field = [&](const std::string& name) {
        const std::size_t at = info.find(name);
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + name.size()));
    };
    x = field("Absolute upper-left X:");
    y = field("Absolute upper-left Y:");
    return x >= 0 && y >= 0;
}

// A click of the left button at a point of a window (pixels of its client area).
inline void clickAt(const std::string& win, int x, int y)
{
    xdotool({"mousemove", "--sync", "--window", win, std::to_string(x), std::to_string(y), "click", "1"});
}

inline void click(const std::string& win, const gui::TControl& control)
{
    int x = 0, y = 0;
    if (control.windowCentre(x, y)) clickAt(win, x, y);
}

inline void clickTab(const std::string& win, const gui::TFolder& folder, int page)
{
    int x = 0, y = 0;
    if (folder.tabCentre(page, x, y)) clickAt(win, x, y);
}

// Text typed on the keyboard (UTF-8), and named keys ("Tab", "BackSpace", "Return").
inline void type(const std::string& text) { xdotool({"type", "--delay", "40", text}); }
inline void key(const std::string& name) { xdotool({"key", "--delay", "40", name}); }

// The whole screen as a PNG in $XTEST_SHOTS (or /tmp/xtest_shots), for a person to look at.
inline std::string shot(const std::string& name)
{
    const char* dir = std::getenv("XTEST_SHOTS");
    const std::filesystem::path folder = dir && *dir ? dir : "/tmp/xtest_shots";
    std::filesystem::create_directories(folder);
    const std::string png = (folder / (name + ".png")).string();
    ostest::runProgram({"import", "-window", "root", png});
    return png;
}

// Runs hands (the person's actions) beside the screen's loop, which goes on
// handling the events they make until they are done; their last event wakes it.
inline void drive(const std::function<void()>& hands)
{
    std::atomic<bool> done{false};
    std::thread person([&] {
        hands();
        done = true;
        xdotool({"mousemove_relative", "--", "1", "0"});
    });
    gui::RunUntil([&] { return done.load(); });
    person.join();
}

}  // namespace xdesk
