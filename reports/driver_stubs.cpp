// TEMPORARY stand-ins for the routines declared in reports/driver_stubs.h,
// deleted with that header when their own modules are merged:
// - CONFIMPR shows no dialog: the destination is the one IMP_TDR already holds;
// - REPO_RESTORE restores every variable of the file, whatever its mask;
// - os::runBatch carries out nothing.
#include "reports/driver_stubs.h"

#include "platform/os/os.h"
#include "platform/runtime/memvar.h"
#include "platform/runtime/vars.h"

bool CONFIMPR(const std::string&)
{
    const rt::Value* v = rt::findVar("IMP_TDR");
    return v && v->isNumber() && v->number() != 0;
}

bool REPO_RESTORE(const std::string& programPath, const std::string&)
{
    if (!os::fileExists(programPath)) return false;
    rt::memRestore(programPath, true);
    return true;
}

namespace os {
bool runBatch(const std::string&, const std::vector<std::string>&) { return false; }
}  // namespace os
