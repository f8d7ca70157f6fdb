// Whole writes to an open file, and reading one to its end.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace base {

// Writes every byte, again after an interruption; false on an error or when
// nothing more can be written.
bool writeAll(int fd, std::string_view bytes);
// The same from a position of the file, whose offset stays where it was.
bool writeAllAt(int fd, std::string_view bytes, off_t at);
// Appends what is left of the file to out, again after an interruption;
// false on an error (out then holds what was read before it).
bool readAll(int fd, std::string& out);

}  // namespace base
