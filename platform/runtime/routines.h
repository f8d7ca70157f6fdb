// Named routines: callables looked up by upper-case name at run time.
#pragma once

#include <string>
#include <type_traits>
#include <utility>

#include "value.h"

namespace rt {

void registerRoutine(const std::string& name, Action routine);
const Action* findRoutine(const std::string& name);
// Calls a registered routine; an unknown name raises EG_NOFUNC.
Value callRoutine(const std::string& name, Args args = {});

// Registers a routine from a module's static initialisation.
struct RoutineRegistrar {
    RoutineRegistrar(const char* name, Action routine) { registerRoutine(name, std::move(routine)); }
};

// The argument at a 0-based place of a call by name; nil beyond the last one.
inline Value argAt(const Args& a, std::size_t i) { return i < a.size() ? a[i] : Value(); }

// An argument of a call by name as a parameter of a routine: a number as
// any arithmetic type, a text, a logical or the value itself. A missing
// argument, or one of another type, gives the type's empty value (0, "",
// false), as a routine called with fewer arguments sees them.
template <class T> T argAs(const Args& a, std::size_t i)
{
    using U = std::remove_cvref_t<T>;
    const Value v = argAt(a, i);
    if constexpr (std::is_same_v<U, Value>) return v;
    else if constexpr (std::is_same_v<U, bool>) return v.logical();
    else if constexpr (std::is_same_v<U, std::string>) return v.text();
    else {
        static_assert(std::is_arithmetic_v<U>, "a parameter a call by name cannot give");
        return static_cast<U>(v.number());
    }
}

// A routine of the program as a callable by name: its parameters taken from
// the arguments in order, its result (nil for none) given back as a value.
template <class R, class... P> Action routineOf(R (*routine)(P...))
{
    return [routine](Args& a) -> Value {
        auto call = [&]<std::size_t... I>(std::index_sequence<I...>) {
            return routine(argAs<std::remove_cvref_t<P>>(a, I)...);
        };
        if constexpr (std::is_void_v<R>) {
            call(std::index_sequence_for<P...>{});
            return Value();
        } else {
            return Value(call(std::index_sequence_for<P...>{}));
        }
    };
}

}  // namespace rt
