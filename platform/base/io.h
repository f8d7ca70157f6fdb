// Whole writes to an open file.
#pragma once

#include <string_view>

namespace base {

// Writes every byte, again after an interruption; false on an error or when
// nothing more can be written.
bool writeAll(int fd, std::string_view bytes);

}  // namespace base
