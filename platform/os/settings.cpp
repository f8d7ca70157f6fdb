// Settings that no file stores, and the sound of a beep.
#include "platform/os/os.h"

#include <cstdio>
#include <cstdlib>

namespace os {

std::string setting(const std::string& name, const std::string& defaultValue)
{
    const char* v = std::getenv(("TARVELON_" + name).c_str());
    return v ? std::string(v) : defaultValue;
}

void beep()
{
    std::fputs("\a", stderr);
    std::fflush(stderr);
}

}  // namespace os
