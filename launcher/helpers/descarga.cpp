/*
 * Wrap the system download. DOWNLOADFILE passes its result code through, URLDOWNLOAD reads 0 as
 * success, and makerUrl builds addresses from a host setting, with a default host when it is
 * unset.
 */
#include "launcher/helpers/descarga.h"

#include "platform/os/os.h"
#include "platform/runtime/vars.h"

long DOWNLOADFILE(const std::string& address, const std::string& file)
{
    ROUTINE(address, file);
    return os::downloadFile(address, file);
}

bool URLDOWNLOAD(const std::string& address, const std::string& file)
{
    ROUTINE(address, file);
    return DOWNLOADFILE(address, file) == 0;
}

std::string descarga::makerUrl(const std::string& path)
{
    ROUTINE(path);
    return "https://" + os::setting("WEB_HOST", "www.tarvelon.com.mx") + path;
}
