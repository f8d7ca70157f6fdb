// Facts about this machine and this process for the error report: the
// operating system's version, the processor, memory, the program file.
#include "platform/os/os.h"

#include "platform/runtime/dates.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace os {
namespace {

// The value of the first "key : value" line of a /proc file whose key is the given one.
std::string procField(const char* file, const std::string& key, char separator)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t sep = line.find(separator);
        if (sep == std::string::npos) continue;
        std::string k = line.substr(0, sep);
        while (!k.empty() && (k.back() == ' ' || k.back() == '\t')) k.pop_back();
        if (k != key) continue;
        std::string v = line.substr(sep + 1);
        const std::size_t first = v.find_first_not_of(" \t");
        return first == std::string::npos ? std::string() : v.substr(first);
    }
    return {};
}

}  // namespace

OsVersion osVersion()
{
    OsVersion v;
    utsname u{};
    if (::uname(&u) == 0) {
        // The kernel's release: major.minor.patch-rest
        std::istringstream in(u.release);
        char dot = 0;
        in >> v.major >> dot >> v.minor >> dot;
        long patch = 0;
        if (in >> patch) v.build = std::to_string(patch);
    }
    std::string name = procField("/etc/os-release", "PRETTY_NAME", '=');
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    v.servicePack = name;
    return v;
}

std::string cpuName() { return procField("/proc/cpuinfo", "model name", ':'); }

long cpuMhz()
{
    const std::string mhz = procField("/proc/cpuinfo", "cpu MHz", ':');
    return mhz.empty() ? 0 : std::lround(std::strtod(mhz.c_str(), nullptr));
}

long totalMemoryMB()
{
    struct sysinfo si{};
    if (::sysinfo(&si) != 0) return 0;
    return long((unsigned long long)si.totalram * si.mem_unit / (1024 * 1024));
}

int availableMemoryPercent()
{
    const long total = std::strtol(procField("/proc/meminfo", "MemTotal", ':').c_str(), nullptr, 10);
    const long available = std::strtol(procField("/proc/meminfo", "MemAvailable", ':').c_str(), nullptr, 10);
    return total > 0 ? int(available * 100 / total) : 0;
}

MemoryUse memoryUse()
{
    // One reading of one file: the resident size now and its highest mark,
    // which the kernel gives as at least the size now.
    MemoryUse m;
    std::ifstream in("/proc/self/status");
    std::string line;
    auto bytes = [&line](std::size_t from) { return std::strtoll(line.c_str() + from, nullptr, 10) * 1024; };
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) m.inUse = bytes(6);
        else if (line.rfind("VmHWM:", 0) == 0) m.highest = bytes(6);
    }
    m.highest = std::max(m.highest, m.inUse);
    return m;
}

long long memoryInUse() { return memoryUse().inUse; }

std::string programFile()
{
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, std::size_t(n)) : std::string();
}

long long programFileSize()
{
    struct stat st;
    return ::stat("/proc/self/exe", &st) == 0 ? (long long)st.st_size : -1;
}

long programFileDate()
{
    struct stat st;
    if (::stat("/proc/self/exe", &st) != 0) return 0;
    std::tm tm{};
    const time_t t = st.st_mtime;
    if (!localtime_r(&t, &tm)) return 0;
    return rt::jdnFromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

std::uint64_t tickCount()
{
    timespec t{};
    ::clock_gettime(CLOCK_BOOTTIME, &t);
    return std::uint64_t(t.tv_sec) * 1000 + std::uint64_t(t.tv_nsec / 1000000);
}

}  // namespace os
