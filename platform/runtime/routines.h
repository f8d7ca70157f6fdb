// Named routines: callables looked up by upper-case name at run time.
#pragma once

#include <string>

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

}  // namespace rt
