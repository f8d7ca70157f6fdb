// The GUI kit's application: its message loop, the screen, the mouse
// cursor, the beep, and the kit's helpers that belong to no window.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace gui {

// ---- application ----------------------------------------------------------
// Creates the application object once (QT_QPA_PLATFORM picks the platform).
void init(int argc = 0, char** argv = nullptr);
bool initialised();
void processEvents();        // let pending window messages run
// What the message loop does between two actions of the user: pending
// messages, then the windows and controls released meanwhile are destroyed.
// For tests that act many times from one answer of the test hook.
void idle();
// Whether windows are shown to a person (false on the headless platforms,
// where nobody could answer a box).
bool interactive();
// Runs the message loop until done() answers true: waits for the next
// message, dispatches every pending one, asks again. An idle wait takes no
// processor time. A failure raised by an action while it waits leaves it.
void RunUntil(const std::function<bool()>& done);
// The screen: its size in pixels and its density (dots per inch).
int ScreenWidth();
int ScreenHeight();
int ScreenDpi();
void beep();                 // the system's default beep
// The mouse cursor over every window of the program: the wait cursor while
// the program is busy, and back to the arrow.
void CursorWait();
void CursorArrow();

// ---- the kit's helpers -------------------------------------------------------------
// The keyed scrambler: Encrypt turns a text into bytes that only Decrypt with
// the same key turns back. It hides a text from a casual look; it is no cipher.
std::string Encrypt(const std::string& text, const std::string& key);
std::string Decrypt(const std::string& scrambled, const std::string& key);

// Makes the fonts of a font file (host path) available to the program, as
// Windows' AddFontResource; false when the file holds no font.
bool AddFontResource(const std::string& hostPath);

// The network-error flag that a failing shared open or append sets for its
// caller (the table layer's flag, rt::netErr).
bool NetErr();
void NetErr(bool on);

// The time since the program started: hours, minutes and seconds, each
// followed by "hours", "mins" or "secs" and a blank.
std::string TimeFromStart();

// The titles of the top-level windows of the program that are shown now.
std::vector<std::string> GetTasks();

// The free share, in percent, of the program's resources of a kind, as
// Windows' GetFreeSystemResources gives them: 0 the system's (free physical
// memory), 1 GDI (the kit's drawing objects alive), 2 User (the program's
// windows, controls and menus); the last two out of Windows' quota of 10,000
// objects of each kind per process.
int GetFreeSystemResources(int kind);

}  // namespace gui
