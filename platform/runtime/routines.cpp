/*
 * Keeps one process-wide map from routine name to Action: registerRoutine stores or replaces an
 * entry, findRoutine looks one up, and callRoutine runs it or raises an undefined-function error.
 * Every path trims and upper-cases the name, so " foo " and "FOO" are the same entry.
 */
#include "platform/runtime/routines.h"

#include <map>

#include "platform/runtime/error.h"
#include "platform/runtime/text.h"

namespace rt {

namespace {
std::map<std::string, Action>& registry()
{
    // A function-local static is constructed on first use, so RoutineRegistrar objects in other
    // modules' static initialisation can register before this file's globals exist.
    static std::map<std::string, Action> r;
    return r;
}
}  // namespace

void registerRoutine(const std::string& name, Action routine) { registry()[upper(alltrim(name))] = std::move(routine); }

const Action* findRoutine(const std::string& name)
{
    auto it = registry().find(upper(alltrim(name)));
    return it == registry().end() ? nullptr : &it->second;
}

Value callRoutine(const std::string& name, Args args)
{
    if (const Action* routine = findRoutine(name)) {
        Action copy = *routine;  // the routine may re-register names while it runs
        return copy(args);
    }
    ErrorObject e;
    e.GENCODE = EG_NOFUNC;
    e.SUBCODE = 1001;
    e.SUBSYSTEM = "BASE";
    e.DESCRIPTION = "Undefined function";
    e.OPERATION = upper(alltrim(name));
    e.ARGS = args;
    // Whatever the error handler answers becomes the call's result.
    return raise(e);
}

}  // namespace rt
