/*
 * Shared helpers for the launcher's tests. Drive builds a temporary drive root under /tmp and
 * points the program at it through TARVELON_DRIVE and os::setDriveRoot. It lays down the
 * installation folders, the server's message file and the descriptor files, and removes the tree
 * when destroyed. The other functions check results from outside the program: MyISAM files through
 * myisamchk, the company database through the separate sql_peer program, and the built launcher's
 * symbols through nm.
 */
#include "fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so sql_peer inherits this process's environment, including the
// TARVELON_DRIVE that Drive sets.
extern char** environ;

#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"
#include "platform/runtime/memvar.h"
#include "platform/runtime/text.h"

namespace fs = std::filesystem;

namespace testing_drive {

void strictRunTime()
{
    gui::init();
    rt::catchQuit();
    // Any run-time error records a test failure naming its subsystem, subcode and description. It
    // then throws BlockExit to leave the failing block rather than carrying on with a value.
    rt::setErrorAction([](rt::ErrorObject& e) -> rt::Value {
        ADD_FAILURE() << "run-time error: " << e.SUBSYSTEM << " " << e.SUBCODE << " " << e.DESCRIPTION;
        throw rt::BlockExit{e};
    });
}

bool myisamchkClean(const fs::path& myi, std::string& output)
{
    const std::string command = "myisamchk -e '" + myi.string() + "' 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    output.clear();
    if (!p) return false;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) output += buf;
    const int rc = ::pclose(p);
    // A nonzero exit or any warning or error text counts as not clean. "arning" and "rror" match
    // either capital.
    return rc == 0 && output.find("arning") == std::string::npos && output.find("rror") == std::string::npos;
}

namespace {

std::string shellQuoted(const std::string& s)
{
    std::string r = "'";
    // Wraps the text in single quotes and writes each quote as '\''. For example, it's becomes
    // 'it'\''s'.
    for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

// Collects a command's whole standard output. The status stays -1 when popen fails.
std::string output(const std::string& command, int* status = nullptr)
{
    std::string out;
    int rc = -1;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        rc = ::pclose(p);
    }
    if (status) *status = rc;
    return out;
}

}  // namespace

std::vector<std::string> peerSql(const fs::path& driveRoot, const std::vector<std::string>& statements)
{
    // Each statement one argument, without a shell (a statement may be long).
    std::vector<std::string> args = {(buildDir() / "tests/launcher/sql_peer").string(), driveRoot.string()};
    args.insert(args.end(), statements.begin(), statements.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    // Write end goes to the child's standard output and standard error to /dev/null, so only rows
    // reach the pipe.
    if (::pipe(out) != 0) return {"ERROR pipe"};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, std::size_t(n));
    ::close(out[0]);
    int status = -1;
    // Waits only for a process that was started. When posix_spawn fails, status stays -1.
    if (rc == 0) ::waitpid(pid, &status, 0);
    std::vector<std::string> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    // A program that did not run (or failed without a word) says so too.
    if (status != 0 && (rows.empty() || rows.back().rfind("ERROR", 0) != 0)) rows.push_back("ERROR exit " + std::to_string(status));
    return rows;
}

long myisamRecords(const fs::path& myi)
{
    const std::string out = output("myisamchk -dv " + shellQuoted(myi.string()) + " 2>&1");
    const std::size_t at = out.find("Data records:");
    if (at == std::string::npos) return -1;
    // Skips the 13 characters of "Data records:". strtol skips the spaces before the number.
    return std::strtol(out.c_str() + at + 13, nullptr, 10);
}

fs::path buildDir()
{
    return fs::path(TARVELON_BUILD_DIR);
}

fs::path launcherProgram() { return buildDir() / "launcher" / "launcher"; }

bool linkedIntoLauncher(const std::string& name)
{
    // nm runs once per process, and later calls search the same listing. If the launcher can't be
    // listed, the text is empty and every name is reported missing.
    static const std::string symbols = [] {
        std::string out;
        if (FILE* p = ::popen(("nm -C --defined-only '" + launcherProgram().string() + "'").c_str(), "r")) {
            char buf[4096];
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
            ::pclose(p);
        }
        return out;
    }();
    // "SEELEE[abi:cxx11](int)" for a routine that gives a text.
    const std::string symbol = " " + name;
    // The leading space and the following ( or [ match only the whole name, so SEE does not match
    // SEELEE(.
    return symbols.find(symbol + "(") != std::string::npos || symbols.find(symbol + "[") != std::string::npos;
}

Drive::Drive(bool withDescriptors)
{
    char tmpl[] = "/tmp/tarvelon-drive-XXXXXX";
    // mkdtemp replaces the X characters in place, giving each Drive its own folder.
    root = mkdtemp(tmpl);
    setenv("TARVELON_DRIVE", root.c_str(), 1);
    setenv("TARVELON_WEB_HOST", "127.0.0.1:9", 1);   // nothing answers there
    setenv("TARVELON_ONLINE_HOST", "", 1);           // off line: no update check
    os::setDriveRoot(root.string());
    os::init();
    for (const char* d : {"TARVELON", "TARVELON/BitMap", "TARVELON/BMP", "TARVELON/Ico", "TARVELON/Sis",
                          "TARVELON/empresas", "TARVELON/Temporal", "TARVELON/Usuarios", "TARVELON/sysdir",
                          "TARVELON/sysdir/spanish"})
        fs::create_directories(root / d);
    // The server needs this message file to report errors in Spanish.
    fs::copy_file("/usr/share/mysql/spanish/errmsg.sys", root / "TARVELON/sysdir/spanish/errmsg.sys");
    if (withDescriptors) {
        descriptor("CONT.SIS7", "Contabilidad 7.32", "\\Tarvelon\\Ico\\CONT.ICO", "\\Tarvelon\\BRAMELDA.EXE");
        descriptor("DXMLA.SIS7", "Descargas XML Analitica", "\\Tarvelon\\Ico\\DXMLA.ICO", "\\Tarvelon\\DOVESKA.EXE");
        descriptor("NOMI.SIS7", rt::W("Nómina 6.32.5"), "\\Tarvelon\\Ico\\NOMI.ICO", "\\Tarvelon\\FESTORI.EXE");
        descriptor("VENT.SIS7", "Ventas 7.32", "\\Tarvelon\\Ico\\VENT.ICO", "\\Tarvelon\\QUIRNEL.EXE");
    }
}

Drive::~Drive()
{
    std::error_code ec;
    // The error_code form keeps the destructor from throwing when removal fails.
    fs::remove_all(root, ec);
}

void Drive::descriptor(const std::string& file, const std::string& nombre, const std::string& icono,
                       const std::string& exe)
{
    std::vector<std::pair<std::string, rt::Value>> records;
    if (!nombre.empty()) records.emplace_back("SIS_NOMBRE", rt::Value(nombre));
    if (!icono.empty()) records.emplace_back("SIS_ICONO", rt::Value(icono));
    if (!exe.empty()) records.emplace_back("SIS_EXE", rt::Value(exe));
    std::string bytes;
    for (const auto& [name, value] : records) bytes += rt::encodeMemRecord(name, value);
    std::ofstream out(root / "TARVELON/Sis" / file, std::ios::binary);
    // The records are written back to back, followed by one 0x1A byte.
    out << bytes << '\x1a';
}

void Drive::program(const std::string& nameInRoot)
{
    // Overwrites an existing file, so a test may lay down the same program name twice.
    fs::copy_file(buildDir() / "tests/launcher/recorder", tarvelon() / nameInRoot,
                  fs::copy_options::overwrite_existing);
}

std::string Drive::read(const fs::path& p) const
{
    // A missing file gives an empty string, which callers such as reportLines treat as nothing
    // written.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace testing_drive

// The system's font configuration library keeps its caches until the process
// ends; a sanitizer build does not count them as the tests' leaks. Every test
// of the launcher's screens links this file.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
