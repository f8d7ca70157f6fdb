/*
 * Runs a private cupsd for tests. The constructor builds a temporary server root with
 * configuration, a copying backend and the given queues, points this process's CUPS environment at
 * its socket, starts the daemon and waits for the socket to answer. Jobs appear as files in
 * jobsFolder(), which waitForJobs polls and sorts by job number, and log() joins the daemon's
 * logs. For Kind::Pdf, when run as root with cups-pdf installed, the queues print through cups-pdf
 * using settings files under /etc/cups, which the destructor removes along with the folder.
 * runProgram runs a command and returns its standard output.
 */
#include "cups_spooler.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace ostest {

namespace {

// Writes the text first and then sets the mode, 0600 unless told otherwise.
void write(const std::string& path, const std::string& text, fs::perms mode = fs::perms::owner_read |
                                                                             fs::perms::owner_write)
{
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, mode);
}

// The constructor treats a successful connection to the Unix socket as the sign that cupsd is
// ready. A path longer than sun_path is cut short by snprintf.
bool socketAnswers(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// The backend: without arguments it lists its device; with a job it copies
// the file (or standard input) under a temporary name and then renames it.
const char* kBackend = R"(#!/bin/sh
[ $# -eq 0 ] && { echo 'direct copyjob "Unknown" "Copy jobs to a folder"'; exit 0; }
dir=${DEVICE_URI#copyjob:}
if [ $# -ge 6 ]; then cp "$6" "$dir/job-$1.tmp"; else cat > "$dir/job-$1.tmp"; fi || exit 1
printf '%s' "$3" > "$dir/job-$1.title"
mv "$dir/job-$1.tmp" "$dir/job-$1.prn"
)";

}  // namespace

// cups-pdf's PostProcessing: the PDF it has written whole joins the jobs.
constexpr const char* kPdfDone = R"(#!/bin/sh
mv "$1" "$(dirname "$0")/../jobs/"
)";

CupsSpooler::CupsSpooler(const std::vector<std::string>& queues, const std::string& defaultQueue, Kind kind)
{
    char tmpl[] = "/tmp/tv-cups-XXXXXX";
    // If no folder can be made, nothing is built and no daemon is started, and dir_ stays empty.
    if (!::mkdtemp(tmpl)) return;
    dir_ = tmpl;
    // Mode 0755 lets other users enter and read the folder, as the filters and backends need.
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    for (const char* sub : {"conf", "conf/ppd", "conf/ssl", "bin", "bin/backend", "spool", "tmp", "cache", "state",
                            "log", "jobs", "client", "home"})
        fs::create_directories(dir_ + "/" + sub);
    // ServerBin below points into this folder, so the daemon and notifier programs are linked in
    // from the system's CUPS.
    fs::create_directory_symlink("/usr/lib/cups/daemon", dir_ + "/bin/daemon");
    fs::create_directory_symlink("/usr/lib/cups/notifier", dir_ + "/bin/notifier");
    // A backend of mode 0700 runs with the spooler's own rights.
    write(dir_ + "/bin/backend/copyjob", kBackend, fs::perms::owner_all);
    const std::string sock = dir_ + "/cups.sock";
    // cupsd listens only on the socket inside the folder, allows every request, and keeps the web
    // interface and browsing off.
    write(dir_ + "/conf/cupsd.conf", "Listen " + sock +
                                         "\nLogLevel warn\nWebInterface No\nBrowsing Off\n"
                                         "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                         "<Policy default>\n<Limit All>\nOrder allow,deny\nAllow all\n</Limit>\n"
                                         "</Policy>\n");
    write(dir_ + "/conf/cups-files.conf",
          "ServerRoot " + dir_ + "/conf\nServerBin " + dir_ + "/bin\nDataDir /usr/share/cups\nRequestRoot " + dir_ +
              "/spool\nTempDir " + dir_ + "/tmp\nCacheDir " + dir_ + "/cache\nStateDir " + dir_ +
              "/state\nAccessLog " + dir_ + "/log/access_log\nErrorLog " + dir_ + "/log/error_log\nPageLog " + dir_ +
              "/log/page_log\nPrintcap none\n");
    // cups-pdf is used only when all four conditions hold; otherwise even a Pdf spooler uses
    // copyjob.
    const bool cupsPdf = kind == Kind::Pdf && ::geteuid() == 0 && fs::exists("/usr/lib/cups/backend/cups-pdf") &&
                         fs::is_directory("/etc/cups");
    if (cupsPdf) {
        // The filters run as the spooler's user and write their temporary files here.
        fs::permissions(dir_ + "/tmp", fs::perms::all | fs::perms::sticky_bit);
        fs::create_directory_symlink("/usr/lib/cups/filter", dir_ + "/bin/filter");
        fs::create_symlink("/usr/lib/cups/backend/cups-pdf", dir_ + "/bin/backend/cups-pdf");
        for (const char* sub : {"pdf-out", "pdf-spool", "pdf-bin"}) fs::create_directories(dir_ + "/" + sub);
        write(dir_ + "/pdf-bin/done", kPdfDone, fs::perms::owner_all);
    }
    std::string printers;
    for (const auto& q : queues) {
        const char* tag = q == defaultQueue ? "DefaultPrinter" : "Printer";
        // The backend script recovers the jobs folder by stripping "copyjob:" from DEVICE_URI.
        std::string device = "copyjob:" + jobsFolder();
        if (cupsPdf) {
            // Each queue reads its own settings, named after the instance of its address.
            const std::string instance = "tv" + std::to_string(::getpid()) + fs::path(dir_).filename().string() + q;
            const std::string settings = "/etc/cups/cups-pdf-" + instance + ".conf";
            // PostProcessing runs the done script, which moves each finished PDF into the jobs
            // folder.
            write(settings, "Out " + dir_ + "/pdf-out\nSpool " + dir_ + "/pdf-spool\nLog " + dir_ +
                                "/log\nGrp root\nLabel 2\nTitlePref 1\nPostProcessing " + dir_ + "/pdf-bin/done\n");
            pdfSettings_.push_back(settings);
            device = "cups-pdf:/" + instance;
            fs::copy_file("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd", dir_ + "/conf/ppd/" + q + ".ppd");
        }
        // PostScript for cups-pdf made by poppler's Cairo renderer (Ghostscript's
        // loses the glyphs of the fonts Qt embeds).
        const std::string options = cupsPdf ? "Option pdftops-renderer pdftocairo\n" : "";
        // The default queue is written with the DefaultPrinter tag and every other queue with
        // Printer.
        printers += std::string("<") + tag + " " + q + ">\nInfo " + q + "\nDeviceURI " + device +
                    "\nState Idle\nAccepting Yes\n" + options + "</" + tag + ">\n";
    }
    write(dir_ + "/conf/printers.conf", printers);

    // Every CUPS call of this process goes to this spooler, and the user's
    // choices are stored in its folders.
    ::setenv("CUPS_SERVER", sock.c_str(), 1);
    ::setenv("CUPS_SERVERROOT", (dir_ + "/client").c_str(), 1);
    ::setenv("HOME", (dir_ + "/home").c_str(), 1);
    ::unsetenv("PRINTER");
    ::unsetenv("LPDEST");

    // Set in this process, the variables above pass to every child started from now on.
    const std::string conf = dir_ + "/conf/cupsd.conf", files = dir_ + "/conf/cups-files.conf";
    const std::string out = dir_ + "/log/cupsd.out";
    // With -f cupsd stays in the foreground, so pid_ is the daemon itself and the destructor can
    // stop and reap it.
    std::vector<std::string> args = {"/usr/sbin/cupsd", "-f", "-c", conf, "-s", files};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Standard output goes to log/cupsd.out, standard error joins it, and input comes from
    // /dev/null.
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return;
    pid_ = pid;
    // Waits up to 200 × 50 ms, about 10 seconds. If the socket never answers, the daemon is
    // stopped and pid_ is set to -1 so the destructor leaves it alone.
    for (int i = 0; i < 200 && !socketAnswers(sock); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!socketAnswers(sock)) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

CupsSpooler::~CupsSpooler()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    // These settings files lie outside dir_, so they are removed one by one.
    for (const auto& f : pdfSettings_) fs::remove(f, ec);
    if (!dir_.empty()) fs::remove_all(dir_, ec);
}

// Polls every 50 ms until at least count jobs are present or timeoutMs has passed, and returns
// whatever was found. Only renamed .prn and .pdf files count, so a copy still under its .tmp name
// is never listed.
std::vector<std::string> CupsSpooler::waitForJobs(std::size_t count, int timeoutMs) const
{
    std::vector<std::pair<int, std::string>> found;
    for (int waited = 0;; waited += 50) {
        found.clear();
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(jobsFolder(), ec)) {
            const std::string name = e.path().filename().string();
            // Both copyjob's job-N.prn and cups-pdf's …-job_N.pdf are keyed by N; stoi reads the
            // leading digits and stops at the dot, and sorting by N gives job order.
            const std::size_t pdfLabel = name.rfind("-job_");
            if (name.rfind("job-", 0) == 0 && e.path().extension() == ".prn")
                found.emplace_back(std::stoi(name.substr(4)), e.path().string());
            else if (pdfLabel != std::string::npos && e.path().extension() == ".pdf")
                found.emplace_back(std::stoi(name.substr(pdfLabel + 5)), e.path().string());
        }
        if (found.size() >= count || waited >= timeoutMs) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> files;
    for (auto& f : found) files.push_back(f.second);
    return files;
}

std::string CupsSpooler::log() const
{
    std::ifstream in(dir_ + "/log/error_log");
    std::stringstream s;
    s << in.rdbuf();
    std::ifstream out(dir_ + "/log/cupsd.out");
    s << out.rdbuf();
    return s.str();
}

// Runs args[0], searched on PATH, with standard output on a pipe and standard error sent to
// /dev/null. It reads until end of file and then waits for the program; status is set only when
// the spawn succeeded, and an empty string comes back on failure.
std::string runProgram(const std::vector<std::string>& args, int* status)
{
    int pipefd[2];
    // O_CLOEXEC keeps both pipe ends out of the child except through the dup2 onto its standard
    // output.
    if (::pipe2(pipefd, O_CLOEXEC) != 0) return {};
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(pipefd[1]);
    // The parent's write end was closed just above; otherwise read would never see end of file.
    std::string out;
    if (rc == 0) {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) out.append(buf, std::size_t(n));
        int st = 0;
        ::waitpid(pid, &st, 0);
        if (status) *status = st;
    }
    ::close(pipefd[0]);
    return out;
}

}  // namespace ostest
