#include "launcher/helpers/tablas.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "launcher/helpers/utileria.h"
#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/vars.h"
#include "platform/runtime/workarea.h"

namespace {

// The older programs call these by name.
const rt::RoutineRegistrar kBlock("BLOCK", [](rt::Args&) { return rt::Value(BLOCK()); });
const rt::RoutineRegistrar kCreatemp("CREATEMP", [](rt::Args&) { return rt::Value(CREATEMP()); });

const std::vector<rt::DbField> kTempFields = {
    {"REGISTRO", 'N', 6, 0}, {"TRANSFERIR", 'C', 1, 0}, {"LLAVE", 'C', 15, 0}, {"OBS", 'C', 5, 0}};

constexpr int kLastTemp = 9999;

std::string tempName(int n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "TEMP%04d", n);
    return buf;
}

}  // namespace

bool BLOCK(double seconds)
{
    ROUTINE(seconds);
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (rt::dbRLock()) return true;
        // No record, or no table: no lock will ever be granted.
        if (!rt::dbUsed() || rt::dbEof()) return false;
        if (std::chrono::steady_clock::now() >= until) return false;
        gui::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(tablas::kBlockPauseMs));
    }
}

std::string CREATEMP()
{
    ROUTINE();
    // 1. The temporary folder; when it is missing the system is being left.
    DIRSIS("TMP");
    if (!os::folderExists(utileria::dirsisFolder("TMP"))) return "";
    for (;;) {
        // 2. The first name nobody has: the file is made only where none exists.
        int code = 0;
        for (int n = 0; n <= kLastTemp; ++n) {
            const std::string name = tempName(n);
            code = rt::dbCreateNew(name + ".REG", kTempFields);
            if (code < 0) return "";
            if (code != 0) continue;
            // 3. Made with its four fields; opened alone once, as the older programs expect.
            if (rt::dbUseArea(false, name + ".REG", "TEMP", false)) rt::dbCloseArea();
            // 4.
            return name;
        }
        rt::ErrorObject e = rt::errorOf(rt::EG_CREATE, rt::EDBF_CREATE, "DBFNTX", "Create error", "CREATEMP",
                                        tempName(kLastTemp) + ".REG");
        e.OSCODE = code;
        e.CANRETRY = true;
        e.CANDEFAULT = true;
        const rt::Value answer = rt::raise(e);
        if (!(answer.isLogical() && answer.logical())) return "";
    }
}
