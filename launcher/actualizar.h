// Downloads from the maker's web server.
#pragma once

#include <string>

// The system's download of an address into a file: 0 on success.
long DOWNLOADFILE(const std::string& address, const std::string& file);
// True when the download succeeded.
bool URLDOWNLOAD(const std::string& address, const std::string& file);
// "https://" + the maker's web server (a setting) + path.
std::string MAKER_URL(const std::string& path);
