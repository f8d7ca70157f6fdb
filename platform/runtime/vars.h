// Memory variables: program-wide (public) variables by name and private
// variables owned by the routine frame that created them.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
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
// values and objects as they are, lists as arrays, a parameter given by
// address (a pointer) as what it points to, an optional one as its value or
// nil, a callable as an action; anything else is nil. A kit's own records
// (a rectangle) are converted by a paramValue of their namespace.
Value paramValue(const ErrorObject& e);   // an object of the class "ERROR"
inline Value paramValue(const Value& v) { return v; }
inline Value paramValue(const std::string& s) { return Value(s); }
inline Value paramValue(const char* s) { return s ? Value(s) : Value(); }
template <class T> Value paramValue(const std::vector<T>& list);
template <class T> Value paramValue(const std::optional<T>& v);
template <class T> Value paramValue(T* const& p);
template <class R, class... A> Value paramValue(const std::function<R(A...)>& f);
template <class T> Value paramValue(const T& v)
{
    if constexpr (std::is_same_v<T, bool>) return Value(v);
    else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) return Value(double(v));
    // No object given is nil.
    else if constexpr (std::is_convertible_v<const T&, std::shared_ptr<Object>>)
        return v ? Value::object(v) : Value();
    // An object passed by reference lives as long as the frame that shows it.
    else if constexpr (std::is_base_of_v<Object, T>)
        return Value::object(std::shared_ptr<Object>(std::shared_ptr<Object>(), const_cast<T*>(&v)));
    // Another face of an object (an interface it also has).
    else if constexpr (std::is_polymorphic_v<T>) {
        if (auto* o = dynamic_cast<const Object*>(&v))
            return Value::object(std::shared_ptr<Object>(std::shared_ptr<Object>(), const_cast<Object*>(o)));
        return Value();
    } else return Value();
}
template <class T> Value paramValue(const std::vector<T>& list)
{
    Array a;
    for (const auto& e : list) a.push_back(paramValue(e));
    return Value::array(std::move(a));
}
template <class T> Value paramValue(const std::optional<T>& v) { return v ? paramValue(*v) : Value(); }
template <class T> Value paramValue(T* const& p) { return p ? paramValue(*p) : Value(); }
// A callable without parameters is called by the action; one with
// parameters is shown as an action, which gives nil when it is called.
template <class R, class... A> Value paramValue(const std::function<R(A...)>& f)
{
    if (!f) return Value();
    if constexpr (std::is_same_v<std::function<R(A...)>, Action>) return Value::action(f);
    else if constexpr (sizeof...(A) == 0)
        return Value::action([f](Args&) {
            if constexpr (std::is_void_v<R>) {
                f();
                return Value();
            } else {
                return paramValue(f());
            }
        });
    else return Value::action([](Args&) { return Value(); });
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

// A program-wide variable as a module declares it, once, with the type the
// module keeps in it:
//     inline constexpr rt::Var<std::string> DIRSIS{"DIRSIS"};
// and reads and writes it through that handle instead of spelling its name
// at each use. The handle names the visible variable (the most recent
// private of that name, else the public one), as the by-name functions
// above do:
//   get()       its value as T: "" / 0 / false / nil / no object when it is
//               missing or holds another type (what textVar gives for texts);
//   value()     the variable itself; a missing one raises the run-time error
//               for an undefined variable (rt::var);
//   find()      the variable, nullptr when missing (rt::findVar);
//   exists()    whether it is visible;
//   set(v)      assigns the visible one, or creates a private one in the
//               current frame (rt::assignVar);
//   declare(v)  creates or replaces the public one (rt::setPublic);
//   declarePrivate(v)  creates a private one in the current frame
//               (rt::createPrivate);
//   release()   releases the public one.
// T is std::string, double, int, long, bool, Value or std::shared_ptr of an
// object class.
template <class T> struct VarType;
template <> struct VarType<Value> {
    static Value from(const Value& v) { return v; }
    static Value to(Value v) { return v; }
};
template <> struct VarType<std::string> {
    static std::string from(const Value& v) { return v.isText() ? v.text() : std::string(); }
    static Value to(std::string s) { return Value(std::move(s)); }
};
template <> struct VarType<double> {
    static double from(const Value& v) { return v.number(); }
    static Value to(double n) { return Value(n); }
};
template <> struct VarType<int> {
    static int from(const Value& v) { return int(v.number()); }
    static Value to(int n) { return Value(n); }
};
template <> struct VarType<long> {
    static long from(const Value& v) { return long(v.number()); }
    static Value to(long n) { return Value(n); }
};
template <> struct VarType<bool> {
    static bool from(const Value& v) { return v.logical(); }
    static Value to(bool b) { return Value(b); }
};
template <class O> struct VarType<std::shared_ptr<O>> {
    static std::shared_ptr<O> from(const Value& v) { return v.as<O>(); }
    static Value to(std::shared_ptr<O> o) { return o ? Value::object(std::move(o)) : Value(); }
};

template <class T>
class Var {
public:
    explicit constexpr Var(const char* name) : name_(name) {}
    const char* name() const { return name_; }
    T get() const
    {
        const Value* v = findVar(name_);
        return v ? VarType<T>::from(*v) : VarType<T>::from(Value());
    }
    Value& value() const { return var(name_); }
    Value* find() const { return findVar(name_); }
    bool exists() const { return findVar(name_) != nullptr; }
    void set(T v) const { assignVar(name_, VarType<T>::to(std::move(v))); }
    void declare(T v) const { setPublic(name_, VarType<T>::to(std::move(v))); }
    void declare() const { setPublic(name_); }
    void declarePrivate(T v) const { createPrivate(name_, VarType<T>::to(std::move(v))); }
    void release() const { releasePublic(name_); }

private:
    const char* name_;
};

}  // namespace rt
