// Internals of the operating-system layer shared by its own sources.
#pragma once

#include <string>
#include <vector>

namespace os {

// Runs a program of this machine (args[0]: a path, or a name looked up on
// PATH) with the argument list, in the current folder, its output and errors
// discarded, and waits for it. Its exit status; -1 when it did not start or
// did not end by itself.
int runQuietAndWait(std::vector<std::string> args);

// Whether a program can be started: a path (with a "/") that is executable,
// or a name found as an executable file in a folder of PATH.
bool programOnPath(const std::string& program);

}  // namespace os
