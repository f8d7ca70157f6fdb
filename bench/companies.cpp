// The companies catalog with 10,000 companies of 200-character names, timed
// from inside the launcher as a user drives it, against the same statements
// run bare through the database kit, interleaved in one process:
//   open   "&Capturas" > "&Empresas" (CAPTEMPR over the main window, as the
//          menu calls it) until the list's dialog is shown and painted once;
//   save   "&Guardar" on the form of a new company until the list holds the
//          10,001 rows again and has painted them;
//   floor  the flush, "SELECT * FROM administrador" and the companies read
//          into an array (open); the form's INSERT, the flush and
//          "SELECT NUMERO,NOMBRE ..." read into an array (save);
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

#include "bench/desktop_runs.h"
#include "bench/timing.h"
#include "admin/captempr.h"
#include "launcher/errores.h"
#include "launcher/helpers/utileria.h"
#include "launcher/menu.h"
#include "platform/dbkit/dbkit.h"
#include "platform/guikit/guikit.h"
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

using Pairs = std::vector<std::pair<rt::Value, rt::Value>>;

Pairs readPairs(db::TDbServer& server, const std::string& statement)
{
    Pairs pairs;
    auto q = server.Query(statement);
    if (!q) fail("the query failed: " + statement);
    pairs.reserve(static_cast<std::size_t>(q->LastRec()));
    for (long r = 1; r <= q->LastRec(); ++r) {
        q->GetRow(r);
        pairs.emplace_back(q->FieldGet("NUMERO"), q->FieldGet("NOMBRE"));
    }
    q->End();
    return pairs;
}

// The floor keeps the rows it read as the screen keeps its array: each read
// replaces (and releases) the rows of the read before.
long long floorOpen(db::TDbServer& server, Pairs& rows)
{
    const auto start = Clock::now();
    flush(server);
    server.Query("SELECT * FROM administrador")->End();
    flush(server);
    rows = readPairs(server, "SELECT * FROM empresas ORDER BY NUMERO");
    const auto end = Clock::now();
    if (rows.size() != kCompanies) fail("the floor read " + std::to_string(rows.size()) + " companies");
    return micros(start, end);
}

long long floorSave(db::TDbServer& server, const std::string& insert, Pairs& rows)
{
    const auto start = Clock::now();
    server.SqlQuery(insert);
    flush(server);
    rows = readPairs(server, "SELECT NUMERO,NOMBRE FROM empresas ORDER BY NUMERO");
    const auto end = Clock::now();
    if (rows.size() != kCompanies + 1) fail("the floor's save read " + std::to_string(rows.size()) + " companies");
    return micros(start, end);
}

// The new company gone again, with the folder its save made.
void forgetNewCompany(db::TDbServer& server)
{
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
        if (insert_.empty()) {
            // A first run, not counted: everything read once, and the form's
            // INSERT taken as it is sent, for the floor to send the same.
            db::setStatementObserver([this](const std::string& sql) {
                if (sql.rfind("INSERT INTO empresas", 0) == 0) insert_ = sql;
            });
            openList();
            db::setStatementObserver(nullptr);
            if (insert_.empty()) fail("the form sent no INSERT");
            forgetNewCompany(server);
            return true;
        }
        if (counted_ == runs_) return false;
        run_ = Run{};
        auto screens = [&] {
            openList();
            forgetNewCompany(server);
        };
        auto floors = [&] {
            run_.floorOpen = floorOpen(server, floorRows_);
            run_.floorSave = floorSave(server, insert_, floorRows_);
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
        const auto start = Clock::now();
        s.press("&Guardar");
        gui::pixelAt(*list, 1, 1);
        const auto end = Clock::now();
        // In number order the new company follows 0000 to 4999 and the older "12".
        if (list->rows() != kCompanies + 1 || list->cellText(kFreeNumber + 2, 1) != "5000")
            fail("the save did not rebuild the list");
        run_.save = micros(start, end);
    }

    int runs_;
    int counted_ = 0;
    Run run_;
    Clock::time_point shownAt_;
    std::string insert_;
    Pairs floorRows_;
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
