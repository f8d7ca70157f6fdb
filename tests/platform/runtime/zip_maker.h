// Writes ZIP archives for tests with minizip: names, data, stored dates and
// Unix mode bits exactly as given.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ziptest {

struct Entry {
    std::string name;
    std::string data;
    unsigned mode = 0;        // unix mode bits stored (0: made on a system without them)
    bool stored = false;      // no compression
    int year = 2021, month = 3, day = 14, hour = 9, minute = 26, second = 52;
};

// False when minizip refused any step.
bool makeZip(const std::filesystem::path& file, const std::vector<Entry>& entries);

}  // namespace ziptest
