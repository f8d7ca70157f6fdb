// Memory variables: program-wide (public) variables by name and private
// variables owned by the routine frame that created them.
#pragma once

#include <string>
#include <vector>

#include "value.h"

namespace rt {

struct Frame {
    const char* routine = "";
    const char* module = "";
    int line = 0;
    Frame* caller = nullptr;
    std::vector<std::string> privates;   // upper-case names created in this frame
};

// Opens a routine frame for the lifetime of the guard.
class FrameGuard {
public:
    FrameGuard(const char* routine, const char* module, int line);
    ~FrameGuard();
    FrameGuard(const FrameGuard&) = delete;
    FrameGuard& operator=(const FrameGuard&) = delete;
    Frame frame;
};

// Every routine of the system opens its frame with this line at its top.
#define ROUTINE() ::rt::FrameGuard rt_routine_frame_(__func__, __FILE__, __LINE__)

Frame* currentFrame();                      // nullptr outside any routine
std::vector<const Frame*> callStack();      // innermost first
bool routineActive(const std::string& routineName);  // is a routine of this name on the stack
// The frame so many calls up from the current routine (0: the current one);
// nullptr beyond the outermost.
const Frame* frameAt(int level);
// Its routine's name ("" beyond the outermost), its source module (the file
// name without folders) and the line where its frame opened (0 beyond).
std::string procName(int level);
std::string procModule(int level);
int procLine(int level);
// The private variables a frame created, in order of creation, with their values.
std::vector<std::pair<std::string, Value>> framePrivates(const Frame* frame);

// Names are compared without regard to case and stored upper case.
std::string varName(const std::string& name);

// Program-wide variables. Creating without a value gives false.
void setPublic(const std::string& name, Value v = Value(false));
// Private variable in the current frame (or in the given one).
void createPrivate(const std::string& name, Value v = Value(false));
void createPrivateIn(Frame* frame, const std::string& name, Value v = Value(false));

// The visible variable of that name: the most recent private, else the public one.
Value* findVar(const std::string& name);
bool varExists(const std::string& name);
// The text a visible variable holds; "" when it is missing or holds no text.
std::string textVar(const std::string& name);
// The value of a visible variable; raises a run-time error (undefined variable) when missing.
Value& var(const std::string& name);
// Assigns a visible variable, or creates a private one in the current frame.
void assignVar(const std::string& name, Value v);

void releasePublic(const std::string& name);
void releaseAll();                          // every public and private variable

// Names that have a visible value, in ascending order.
std::vector<std::string> visibleNames();

}  // namespace rt
