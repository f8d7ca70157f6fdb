// The office suite for the tests of the roads through it: a private
// temporary folder (TMPDIR) where the suite's profile and the page pictures
// go, what is left there afterwards (files, and the processes that mention
// the folder or serve the suite), and the suite converting a document to PDF
// with a profile of its own, as a reader independent of the program.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cups_spooler.h"
#include "platform/os/os.h"

namespace officetest {

namespace fs = std::filesystem;

// A file of /proc/PID: "" when the process is gone (even while it is read).
inline std::string procFile(const std::string& pid, const char* name)
{
    std::string bytes;
    const int fd = ::open(("/proc/" + pid + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, std::size_t(n));
    ::close(fd);
    return bytes;
}

// A process's command line with its arguments separated by blanks.
inline std::string commandLine(const std::string& pid)
{
    std::string line = procFile(pid, "cmdline");
    for (char& c : line)
        if (c == '\0') c = ' ';
    return line;
}

// The parent of a process, from /proc/PID/stat ("pid (name) state ppid ...").
inline long parentOf(const std::string& pid)
{
    const std::string stat = procFile(pid, "stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    long parent = -1;
    rest >> state >> parent;
    return parent;
}

// The processes other than this one whose command line mentions text, or
// that are children of this one serving the suite: "pid: command line".
inline std::vector<std::string> processesMentioning(const std::string& text)
{
    std::vector<std::string> found;
    const std::string self = std::to_string(::getpid());
    DIR* proc = ::opendir("/proc");
    if (!proc) return found;
    while (const dirent* e = ::readdir(proc)) {
        const std::string pid = e->d_name;
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self) continue;
        const std::string line = commandLine(pid);
        const bool helper = parentOf(pid) == ::getpid() && line.find("tarvelon-office-") != std::string::npos;
        if (line.find(text) != std::string::npos || helper) found.push_back(pid + ": " + line.substr(0, 160));
    }
    ::closedir(proc);
    return found;
}

// TMPDIR of the process is a new folder while the room stands.
class OfficeRoom {
public:
    OfficeRoom()
    {
        std::string pattern = "/tmp/tarvelon-officetest-XXXXXX";
        if (::mkdtemp(pattern.data())) dir = pattern;
        const char* before = std::getenv("TMPDIR");
        if (before) {
            tmpBefore_ = before;
            hadTmp_ = true;
        }
        ::setenv("TMPDIR", dir.c_str(), 1);
        // A program of the toolkit without a runtime folder makes one in
        // TMPDIR: the programs started from here get one away from the room.
        if (!std::getenv("XDG_RUNTIME_DIR")) {
            std::string runtime = "/tmp/tarvelon-officetest-runtime-XXXXXX";
            if (::mkdtemp(runtime.data())) {
                runtime_ = runtime;
                ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            }
        }
    }
    ~OfficeRoom()
    {
        if (hadTmp_) ::setenv("TMPDIR", tmpBefore_.c_str(), 1);
        else ::unsetenv("TMPDIR");
        std::error_code ec;
        fs::remove_all(dir, ec);
        if (!runtime_.empty()) {
            ::unsetenv("XDG_RUNTIME_DIR");
            fs::remove_all(runtime_, ec);
        }
    }
    OfficeRoom(const OfficeRoom&) = delete;
    OfficeRoom& operator=(const OfficeRoom&) = delete;

    // What the suite left: the entries of the folder, then the processes.
    std::vector<std::string> leftovers() const
    {
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
        for (const std::string& p : processesMentioning(dir.string())) left.push_back(p);
        return left;
    }
    // Only what the suite's road makes there (its profiles, the page
    // pictures), and the processes: for a program that keeps files of its
    // own in the folder while it runs.
    std::vector<std::string> suiteLeftovers() const
    {
        std::vector<std::string> left;
        for (const std::string& l : leftovers())
            if (l.rfind("tarvelon-", 0) != 0 || l.rfind("tarvelon-office-", 0) == 0 || l.rfind("tarvelon-pages-", 0) == 0)
                left.push_back(l);
        return left;
    }
    // The folders of the suite's profiles there now.
    int profiles() const
    {
        int n = 0;
        for (const auto& e : fs::directory_iterator(dir))
            n += e.path().filename().string().rfind("tarvelon-office-", 0) == 0;
        return n;
    }

    fs::path dir;

private:
    std::string tmpBefore_, runtime_;
    bool hadTmp_ = false;
};

// The documents converted to PDF by the suite itself, in a process of its
// own with its own profile (under work): the PDFs, in the documents' order,
// "" for one that was not written.
inline std::vector<std::string> asPdf(const std::vector<std::string>& documents, const fs::path& work)
{
    fs::create_directories(work / "read");
    std::vector<std::string> argv = {"timeout", "240", "soffice",
                                     "-env:UserInstallation=" + os::fileUrl((work / "reader-profile").string()),
                                     "--headless", "--convert-to", "pdf", "--outdir", (work / "read").string()};
    argv.insert(argv.end(), documents.begin(), documents.end());
    ostest::runProgram(argv);
    std::vector<std::string> pdfs;
    for (const std::string& d : documents) {
        const fs::path pdf = work / "read" / (fs::path(d).stem().string() + ".pdf");
        pdfs.push_back(fs::exists(pdf) ? pdf.string() : "");
    }
    return pdfs;
}

}  // namespace officetest
