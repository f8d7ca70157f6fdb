// The download primitive: an address of the maker's web server fetched into
// a local file (the start-up's picture, the update check, the error-report
// sender and the administrator's screens).
#pragma once

#include <string>

// The system's download of an address into a file: 0 on success.
long DOWNLOADFILE(const std::string& address, const std::string& file);
// True when the download succeeded.
bool URLDOWNLOAD(const std::string& address, const std::string& file);
namespace descarga {

// "https://" + the maker's web server (a setting) + path.
std::string makerUrl(const std::string& path);

}  // namespace descarga
