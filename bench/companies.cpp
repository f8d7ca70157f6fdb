// The companies catalog with 10,000 companies of 200-character names, timed
// from inside the launcher as a user drives it, against the same statements
// run by the floor program bench_companies_floor (bench/companies_floor.c: the
// embedded server library alone, on the same data folder with the same
// arguments, the rows kept as the list keeps them), run after run, the order
// alternating:
//   open   "&Capturas" > "&Empresas" (CAPTEMPR over the main window, as the
//          menu calls it) until the list's dialog is shown and painted once;
//   save   "&Guardar" on the form of a new company until the list holds the
//          10,001 rows again and has painted them;
//   floor  the statements the screen sent for each, as the first run (not
//          counted) captured them, sent to the floor program as one job each;
//   end    the End key in the list until its last row is current and painted;
//   rss    the process's resident memory after each run.
// Prints one line per run (microseconds, kilobytes):
//   open floor_open save floor_save end_opened end_saved rss
// Usage: bench_companies [runs]   (default 9; TARVELON_DRIVE names the drive)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/desktop_runs.h"
#include "bench/timing.h"
#include "admin/captempr.h"
#include "launcher/errores.h"
#include "launcher/helpers/utileria.h"
#include "launcher/menu.h"
#include "platform/dbkit/dbkit.h"
#include "platform/guikit/guikit.h"
#include "platform/guikit/testing.h"
#include "platform/guikit/timer.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"

namespace {

using Clock = bench::Clock;

constexpr int kCompanies = 10000;
constexpr int kFreeNumber = 5000;   // the one four-digit number left free for the new company
const std::string kList = "Captura de empresas";
const std::string kForm = "Registrar y modificar datos de empresas";
const std::string kSaved = "El registro ha sido grabado.";

using bench::micros;
using bench::residentKb;

[[noreturn]] void fail(const std::string& why) { bench::failAs("bench_companies", why); }

// A name of exactly 200 characters, different for every company.
std::string nameOf(int n)
{
    std::string name = "EMPRESA " + rt::padl(std::to_string(n), 5, '0') + " COMERCIALIZADORA DEL NORTE, S.A. DE C.V. ";
    while (name.size() < 200) name += "ABCDEFGHIJKLMNOPQRSTUVWXYZ"[(name.size() + n) % 26];
    return name.substr(0, 200);
}

// 10,000 companies: the four-digit numbers but one, and an older short number.
void plant(db::TDbServer& server)
{
    server.SqlQuery("DELETE FROM empresas");
    std::vector<std::string> numbers;
    for (int n = 0; n <= 9999; ++n)
        if (n != kFreeNumber) numbers.push_back(rt::padl(std::to_string(n), 4, '0'));
    numbers.push_back("12");
    std::string values;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        values += (values.empty() ? "" : ", ") + std::string("(") + db::quote(numbers[i]) + ", " +
                  db::quote(nameOf(static_cast<int>(i))) + ")";
        if ((i + 1) % 500 == 0 || i + 1 == numbers.size()) {
            server.SqlQuery("INSERT INTO empresas (NUMERO, NOMBRE) VALUES " + values);
            values.clear();
        }
    }
}

// The table flush the screens make, statement by statement.
void flush(db::TDbServer& server)
{
    server.BeginTransaction();
    server.Execute("FLUSH TABLES WITH READ LOCK");
    server.Execute("UNLOCK TABLES");
    server.CommitTransaction();
}

// The floor program, started once on the drive's data folder; each job is a
// list of statements, answered with its time and the number of rows it keeps.
class FloorProgram {
public:
    FloorProgram()
    {
        const std::string program = (std::filesystem::read_symlink("/proc/self/exe").parent_path() /
                                     "bench_companies_floor").string();
        const std::string data = os::resolve("\\TARVELON");
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) fail("no pipe for the floor program");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
        std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(data.c_str()), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            fail("the floor program did not start: " + program);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        to_ = fdopen(in[1], "w");
        from_ = fdopen(out[0], "r");
        if (!to_ || !from_) fail("no stream to the floor program");
    }
    ~FloorProgram()
    {
        std::fputs("0\n", to_);
        std::fclose(to_);
        std::fclose(from_);
        int status = 0;
        waitpid(pid_, &status, 0);
    }

    struct Answer {
        long long micros = 0;
        long rows = 0;
    };
    Answer run(const std::vector<std::string>& statements)
    {
        std::fprintf(to_, "%zu\n", statements.size());
        for (const auto& sql : statements) {
            std::fprintf(to_, "%zu\n", sql.size());
            std::fwrite(sql.data(), 1, sql.size(), to_);
        }
        std::fflush(to_);
        Answer a;
        if (std::fscanf(from_, "%lld %ld", &a.micros, &a.rows) != 2) fail("the floor program gave no answer");
        return a;
    }

private:
    pid_t pid_ = 0;
    std::FILE* to_ = nullptr;
    std::FILE* from_ = nullptr;
};

long long floorRun(FloorProgram& floor, const std::vector<std::string>& statements, long rows, const char* what)
{
    const FloorProgram::Answer a = floor.run(statements);
    if (a.rows != rows) fail(std::string("the floor's ") + what + " kept " + std::to_string(a.rows) + " companies");
    return a.micros;
}

// The new company gone again, with the folder its save made. The flush
// before the statement lets this process see the tables as the floor
// program left them.
void forgetNewCompany(db::TDbServer& server)
{
    flush(server);
    server.SqlQuery("DELETE FROM empresas WHERE NUMERO = " + db::quote(rt::padl(std::to_string(kFreeNumber), 4, '0')));
    flush(server);
    std::error_code ec;
    std::filesystem::remove_all(os::resolve("\\Tarvelon\\Empr" + rt::padl(std::to_string(kFreeNumber), 4, '0')), ec);
}

template <class T> std::shared_ptr<T> controlOf(const gui::Shown& s)
{
    for (const auto& c : s.dialog->controls())
        if (auto t = std::dynamic_pointer_cast<T>(c)) return t;
    return nullptr;
}

// One run's figures.
struct Run {
    long long open = 0, floorOpen = 0, save = 0, floorSave = 0, endOpened = 0, endSaved = 0;
};

// The message loop let run for a while, as while a user looks at the screen:
// whatever waited to be painted is painted before the next timed action.
void settle()
{
    const auto until = Clock::now() + std::chrono::milliseconds(40);
    while (Clock::now() < until) {
        gui::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The End key in the list until the last row is current and the list painted.
long long timeEnd(gui::Shown& s, const gui::BrowseP& list)
{
    list->SetFocus();
    settle();
    const auto start = Clock::now();
    s.key(gui::K_END);
    gui::pixelAt(*list, 1, 1);
    const auto end = Clock::now();
    if (list->nAt() != list->rows())
        fail("End left the list on row " + std::to_string(list->nAt()) + " of " + std::to_string(list->rows()));
    return micros(start, end);
}

class Bench {
public:
    explicit Bench(int runs) : runs_(runs) {}
    bool done() const { return done_; }

    void onShown(gui::Shown& s)
    {
        if (s.kind == gui::Shown::WaitBox) return;
        if (s.kind == gui::Shown::Window) return onDesktop(s);
        if (s.kind == gui::Shown::Dialog && s.title.empty()) return;   // the backup window
        if (s.title == kList) return onList(s);
        if (s.title == kForm) return onForm(s);
        if (s.title == "Aviso") {
            std::string text = s.text;
            if (auto say = controlOf<gui::TSay>(s)) text = say->text();
            if (text != kSaved) fail("unexpected message: " + text);
            s.press("Aceptar");
            return;
        }
        fail("unexpected box: " + s.title + " " + s.text);
    }

private:
    // The companies planted, then one run at each tick of a timer: each run
    // starts from the desktop's message loop, as a menu choice does, so that
    // what the screens released is gone before the next run, as between two
    // choices of a user.
    void onDesktop(gui::Shown& desktop)
    {
        server_ = MENU_OSERVER();
        if (!server_) fail("no connection");
        plant(*server_);
        flush(*server_);
        bench::tickOnDesktop(desktop, [this] {
            done_ = !tick();
            return !done_;
        });
    }

    // One run, after the line of the run before with its resident memory;
    // false when every run is done.
    bool tick()
    {
        if (counted_ > 0) {
            std::printf("%lld %lld %lld %lld %lld %lld %ld\n", run_.open, run_.floorOpen, run_.save, run_.floorSave,
                        run_.endOpened, run_.endSaved, residentKb());
            std::fflush(stdout);
        }
        db::TDbServer& server = *server_;
        if (!floor_) {
            // A first run, not counted: everything read once, and the
            // statements of the opening and of the save taken as they are
            // sent, for the floor program to send the same.
            db::setStatementObserver([this](const std::string& sql) {
                if (capturing_) capturing_->push_back(sql);
            });
            capturing_ = &openStatements_;
            openList();
            db::setStatementObserver(nullptr);
            if (saveStatements_.empty()) fail("the form sent nothing");
            forgetNewCompany(server);
            floor_ = std::make_unique<FloorProgram>();
            floorRun(*floor_, openStatements_, kCompanies, "opening");
            floorRun(*floor_, saveStatements_, kCompanies + 1, "save");
            forgetNewCompany(server);
            return true;
        }
        if (counted_ == runs_) {
            floor_.reset();
            return false;
        }
        run_ = Run{};
        auto screens = [&] {
            openList();
            forgetNewCompany(server);
        };
        auto floors = [&] {
            run_.floorOpen = floorRun(*floor_, openStatements_, kCompanies, "opening");
            run_.floorSave = floorRun(*floor_, saveStatements_, kCompanies + 1, "save");
            forgetNewCompany(server);
        };
        // The order alternates so that neither side always follows the other.
        if (counted_ % 2 == 0) {
            floors();
            screens();
        } else {
            screens();
            floors();
        }
        ++counted_;
        return true;
    }

    void openList()
    {
        shownAt_ = {};
        const auto start = Clock::now();
        if (!CAPTEMPR(OWTARVE())) fail("the list was not shown");
        run_.open = micros(start, shownAt_);
    }

    // Shown, and painted once: the dialog rendered as the window system
    // would paint it.
    void onList(gui::Shown& s)
    {
        gui::pixelAt(*s.dialog, 0, 0);
        shownAt_ = Clock::now();
        capturing_ = nullptr;
        auto list = controlOf<gui::TBrowse>(s);
        if (!list || list->rows() != kCompanies || list->cellText(kCompanies, 1) != "9999")
            fail("the list does not show the companies");
        run_.endOpened = timeEnd(s, list);
        s.press("&Agregar");
        if (list->rows() != kCompanies + 1 || list->nAt() != 1) fail("the list was not rebuilt on its first row");
        run_.endSaved = timeEnd(s, list);
        s.press("&Salir");
    }

    void onForm(gui::Shown& s)
    {
        // Typed as a user types: the number, then the name (leaving the
        // number checks it), then the RFC on its page.
        auto field = [](int n) { return rt::var("EMP1_O").at(static_cast<std::size_t>(n)).as<gui::TGet>(); };
        field(1)->SetFocus();
        field(1)->SetText(std::to_string(kFreeNumber));
        field(2)->SetFocus();
        field(2)->SetText(nameOf(kCompanies));
        rt::var("EMP1_OFLD").as<gui::TFolder>()->SetOption(2);
        field(4)->SetFocus();
        field(4)->SetText("ABC010101AB1");
        const gui::BrowseP list = rt::var("EMPR_OBRW").as<gui::TBrowse>();
        settle();
        if (!floor_) capturing_ = &saveStatements_;
        const auto start = Clock::now();
        s.press("&Guardar");
        gui::pixelAt(*list, 1, 1);
        const auto end = Clock::now();
        capturing_ = nullptr;
        // In number order the new company follows 0000 to 4999 and the older "12".
        if (list->rows() != kCompanies + 1 || list->cellText(kFreeNumber + 2, 1) != "5000")
            fail("the save did not rebuild the list");
        run_.save = micros(start, end);
    }

    int runs_;
    int counted_ = 0;
    Run run_;
    Clock::time_point shownAt_;
    std::vector<std::string> openStatements_, saveStatements_;
    std::vector<std::string>* capturing_ = nullptr;   // where the statements sent go, while they are taken
    std::unique_ptr<FloorProgram> floor_;
    std::shared_ptr<db::TDbServer> server_;
    bool done_ = false;
};

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    Bench bench(runs);
    if (!bench::runLauncher(argc, argv, [&bench](gui::Shown& s) { bench.onShown(s); }, [&bench] { return bench.done(); }))
        fail("the desktop was not shown");
    rt::quit(0);
}
