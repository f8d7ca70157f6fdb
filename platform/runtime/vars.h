// Memory variables: program-wide (public) variables by name and private
// variables owned by the routine frame that created them.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "value.h"

namespace rt {

struct ErrorObject;

// A parameter of a routine as its frame sees it: where it lies and how it
// reads as a value. It is read only when asked for (the error report), so a
// routine call costs no copy of its arguments.
struct FrameParam {
    const void* at = nullptr;
    Value (*read)(const void*) = nullptr;
};

struct Frame {
    const char* routine = "";
    const char* module = "";
    int line = 0;
    Frame* caller = nullptr;
    std::vector<std::string> privates;   // upper-case names created in this frame
    const FrameParam* params = nullptr;  // the routine's parameters, in order
    std::size_t paramCount = 0;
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

// A routine's parameter as a value of the program: texts, numbers, logicals,
// values and objects as they are, lists as arrays; anything else is nil.
Value paramValue(const ErrorObject& e);   // an object of the class "ERROR"
inline Value paramValue(const Value& v) { return v; }
inline Value paramValue(const std::string& s) { return Value(s); }
inline Value paramValue(const char* s) { return s ? Value(s) : Value(); }
template <class T> Value paramValue(const std::vector<T>& list);
template <class T> Value paramValue(const T& v)
{
    if constexpr (std::is_same_v<T, bool>) return Value(v);
    else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) return Value(double(v));
    else if constexpr (std::is_convertible_v<const T&, std::shared_ptr<Object>>) return Value::object(v);
    // An object passed by reference lives as long as the frame that shows it.
    else if constexpr (std::is_base_of_v<Object, T>)
        return Value::object(std::shared_ptr<Object>(std::shared_ptr<Object>(), const_cast<T*>(&v)));
    else return Value();
}
template <class T> Value paramValue(const std::vector<T>& list)
{
    Array a;
    for (const auto& e : list) a.push_back(paramValue(e));
    return Value::array(std::move(a));
}

// A routine frame with the routine's parameters.
template <class... P>
class RoutineFrame : public FrameGuard {
public:
    RoutineFrame(const char* routine, const char* module, int line, const P&... params)
        : FrameGuard(routine, module, line), params_{FrameParam{&params, &read<P>}...}
    {
        frame.params = params_.data();
        frame.paramCount = sizeof...(P);
    }

private:
    template <class T> static Value read(const void* at) { return paramValue(*static_cast<const T*>(at)); }
    std::array<FrameParam, sizeof...(P)> params_;
};

// Every routine of the system opens its frame with this line at its top,
// naming its parameters: ROUTINE(), ROUTINE(cKey), ROUTINE(aRow, nStyle).
#define ROUTINE(...) ::rt::RoutineFrame rt_routine_frame_(__func__, __FILE__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)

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
// The values of a frame's parameters, in order.
std::vector<Value> frameParams(const Frame* frame);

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
// A variable a routine run for every row of a report reads by name each
// time: found by findVar once, then again at once for as long as no variable
// has been created or released since.
class VarRef {
public:
    explicit VarRef(std::string name) : name_(std::move(name)) {}
    Value* get();

private:
    std::string name_;
    unsigned long long generation_ = 0;   // 0: never looked up
    Value* at_ = nullptr;
};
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
