// What the in-process benchmarks share: elapsed microseconds, the process's
// resident memory and its peak, and ending on a failure with the program's name.
#pragma once

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace bench {

using Clock = std::chrono::steady_clock;

inline long long micros(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(to - from).count();
}

inline long residentKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// The process's peak resident memory (kilobytes) since it started or since
// the last reset.
inline long peakKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Starts the peak afresh from the resident memory of now, which it returns:
// the memory the allocator holds free is given back first, so that what a
// run needs shows, and not only what it needs beyond an earlier run's.
inline long resetPeakKb()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return residentKb();
}

[[noreturn]] inline void failAs(const char* program, const std::string& why)
{
    std::fprintf(stderr, "%s: %s\n", program, why.c_str());
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace bench
