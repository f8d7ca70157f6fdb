// The companies listing of N generated companies, timed from inside the
// launcher as "&Generar reporte" runs it (MREPEMPR with the destination the
// dialog stored), headless, the text viewer and the spreadsheet's handler
// faked, against floors that run the same query on the embedded server
// through the MariaDB client library alone and write the same output
// directly, interleaved in one process:
//   text         MREPEMPR to the text file (destination 4), from the press
//                that closes the destination dialog: the report, the text
//                file and its hand-off;
//   floor_text   "SELECT * FROM empresas", every row's fields taken, and the
//                bytes the listing produced written in one write;
//   xlsx         MREPEMPR to the spreadsheet (destination 3): the body
//                routine, the workbook written and handed to the handler;
//   floor_xlsx   the same query and the same cells, formats, borders, merges
//                and frozen panes written through libxlsxwriter.
// Prints one line per run (microseconds, kilobytes):
//   text floor_text xlsx floor_xlsx rss
// Usage: bench_listing companies [runs [text|xlsx|memory|floor-memory]]
// (default 7; TARVELON_DRIVE names the drive). "text" or "xlsx" runs that
// listing alone, without the floors, for a profiler. "memory" runs the text
// listing once and "floor-memory" the memory floor once (the same query with
// its rows streamed through the client library, each dropped once its fields
// are taken, and the text the listing left written in one write); each
// prints how far it took the process's peak resident memory above the
// resident memory it started from (kilobytes).
#include <fcntl.h>
#include <mysql.h>
#include <unistd.h>

#include <xlsxwriter.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/desktop_runs.h"
#include "bench/timing.h"
#include "admin/mrepempr.h"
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

using bench::micros;
using bench::residentKb;

[[noreturn]] void fail(const std::string& why) { bench::failAs("bench_listing", why); }

std::string readFile(const std::string& host)
{
    std::ifstream in(host, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The company's key of four characters: 0000 to 9999, then AA00 to ZZ99.
std::string numero(int i)
{
    if (i < 10000) return rt::padl(std::to_string(i), 4, '0');
    const int k = i - 10000;
    return std::string{char('A' + k / 2600 % 26), char('A' + k / 100 % 26)} + rt::padl(std::to_string(k % 100), 2, '0');
}

// Companies with every field the listing prints, names with accents and of
// varying lengths, the representative's 130 characters.
void plant(db::TDbServer& server, int n)
{
    server.SqlQuery("DELETE FROM empresas");
    const std::string words[] = {"COMERCIALIZADORA", rt::W("CAÑADA"), "DEL NORTE", rt::W("ÁLAMOS"),
                                 "SERVICIOS",        "INDUSTRIAL",    rt::W("MÉXICO"), "Y ASOCIADOS"};
    std::string values;
    for (int i = 0; i < n; ++i) {
        std::string name = "EMPRESA " + std::to_string(i);
        for (int w = 0; w < 1 + i % 6; ++w) name += " " + words[(i + w) % 8];
        name += ", S.A. DE C.V.";
        std::string repleg = rt::padr(rt::W("JOSÉ PÉREZ ") + std::to_string(i) + " APODERADO GENERAL", 103) +
                             "PEPJ800101HJCRRN05" + "XXXXXXXXX";
        values += std::string(values.empty() ? "" : ", ") + "(" + db::quote(numero(i)) +
                  ", " + db::quote(name) + ", 'COMERCIO AL POR MAYOR', " + db::quote(rt::W("AV. JUÁREZ")) +
                  ", '120', 'B', 'CENTRO', '44100', 'GUADALAJARA', 'JALISCO', " + db::quote(repleg) +
                  ", 'CLA010101AB1', 'PEPJ800101HJCRRN05', '12345678901')";
        if ((i + 1) % 500 == 0 || i + 1 == n) {
            server.SqlQuery("INSERT INTO empresas (NUMERO, NOMBRE, ACTIVIDAD, CALLE, EXTERIOR, INTERIOR, COLONIA, "
                            "CP, CIUDAD, ESTADO, REPLEG, RFC, CURP, IMSS) VALUES " +
                            values);
            values.clear();
        }
    }
    server.Execute("FLUSH TABLES");
}

// ---- the floors: the client library and libxlsxwriter alone ------------------------

struct Row {
    std::string numero, nombre, actividad, calle, exterior, interior, colonia, cp, ciudad, estado, repleg, rfc, curp,
        imss;
};

MYSQL* floorConnection()
{
    mysql_thread_init();
    MYSQL* m = mysql_init(nullptr);
    mysql_options(m, MYSQL_OPT_USE_EMBEDDED_CONNECTION, nullptr);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "latin1");
    if (!mysql_real_connect(m, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0) ||
        mysql_query(m, "USE empresas") != 0)
        fail(std::string("the floor's connection: ") + mysql_error(m));
    return m;
}

// The query with every field the listing prints taken from every row (char
// columns padded to their width, as the listing reads them).
std::vector<Row> floorQuery(MYSQL* m)
{
    if (mysql_query(m, "SELECT * FROM empresas") != 0) fail(mysql_error(m));
    MYSQL_RES* res = mysql_store_result(m);
    if (!res) fail(mysql_error(m));
    const unsigned nf = mysql_num_fields(res);
    MYSQL_FIELD* fields = mysql_fetch_fields(res);
    auto index = [&](const char* name) {
        for (unsigned i = 0; i < nf; ++i)
            if (std::string(fields[i].name) == name) return i;
        fail(std::string("no column ") + name);
    };
    const unsigned ix[14] = {index("NUMERO"), index("NOMBRE"), index("ACTIVIDAD"), index("CALLE"), index("EXTERIOR"),
                             index("INTERIOR"), index("COLONIA"), index("CP"), index("CIUDAD"), index("ESTADO"),
                             index("REPLEG"), index("RFC"), index("CURP"), index("IMSS")};
    std::vector<Row> rows;
    rows.reserve(mysql_num_rows(res));
    while (MYSQL_ROW r = mysql_fetch_row(res)) {
        unsigned long* len = mysql_fetch_lengths(res);
        auto take = [&](int k) {
            std::string v(r[ix[k]] ? r[ix[k]] : "", r[ix[k]] ? len[ix[k]] : 0);
            v.resize(fields[ix[k]].length, ' ');   // the declared width
            return v;
        };
        rows.push_back({take(0), take(1), take(2), take(3), take(4), take(5), take(6), take(7), take(8), take(9),
                        take(10), take(11), take(12), take(13)});
    }
    mysql_free_result(res);
    return rows;
}

long long floorText(MYSQL* m, const std::string& bytes, const std::string& file)
{
    const auto start = Clock::now();
    const std::vector<Row> rows = floorQuery(m);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) || ::close(fd) != 0)
        fail("the floor's text file");
    const auto end = Clock::now();
    if (rows.empty()) fail("no rows");
    return micros(start, end);
}

// The memory floor: the same query, its rows streamed (mysql_use_result),
// every field of a row taken (char columns padded to their width) and dropped
// with it, and the listing's text written in one write.
void floorStreamed(MYSQL* m, const std::string& bytes, const std::string& file)
{
    if (mysql_query(m, "SELECT * FROM empresas") != 0) fail(mysql_error(m));
    MYSQL_RES* res = mysql_use_result(m);
    if (!res) fail(mysql_error(m));
    const unsigned nf = mysql_num_fields(res);
    MYSQL_FIELD* fields = mysql_fetch_fields(res);
    std::size_t taken = 0;
    while (MYSQL_ROW r = mysql_fetch_row(res)) {
        unsigned long* len = mysql_fetch_lengths(res);
        for (unsigned i = 0; i < nf; ++i) {
            std::string v(r[i] ? r[i] : "", r[i] ? len[i] : 0);
            if (fields[i].type == MYSQL_TYPE_STRING) v.resize(fields[i].length, ' ');
            taken += v.size();
        }
    }
    mysql_free_result(res);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) || ::close(fd) != 0)
        fail("the floor's text file");
    if (taken == 0) fail("no rows");
}

std::string latin1ToUtf8(const std::string& s)
{
    std::string out;
    out.reserve(s.size() + 8);
    for (unsigned char c : s) {
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string trimmed(const std::string& s)
{
    const auto a = s.find_first_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

long long floorXlsx(MYSQL* m, const std::string& file)
{
    const auto start = Clock::now();
    const std::vector<Row> rows = floorQuery(m);
    lxw_workbook* book = workbook_new(file.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "LISTA DE EMPRESAS");
    auto font = [&](lxw_format* f) {
        format_set_font_name(f, "Lucida console");
        format_set_font_size(f, 10);
        return f;
    };
    lxw_format* plain = font(workbook_add_format(book));
    lxw_format* left = font(workbook_add_format(book));
    format_set_align(left, LXW_ALIGN_LEFT);
    lxw_format* right = font(workbook_add_format(book));
    format_set_align(right, LXW_ALIGN_RIGHT);
    lxw_format* frame[3];   // top, middle and bottom rows of the titles' frame
    for (int k = 0; k < 3; ++k) {
        frame[k] = font(workbook_add_format(book));
        format_set_left(frame[k], LXW_BORDER_THICK);
        format_set_right(frame[k], LXW_BORDER_THICK);
        if (k == 0) format_set_top(frame[k], LXW_BORDER_THICK);
        if (k == 2) format_set_bottom(frame[k], LXW_BORDER_THICK);
    }
    worksheet_set_column(sheet, 0, 0, 2, plain);
    const double widths[4] = {4, 66, 30, 20};
    for (int c = 0; c < 4; ++c) worksheet_set_column(sheet, lxw_col_t(c + 1), lxw_col_t(c + 1), widths[c] * 1.3, plain);
    worksheet_set_column(sheet, 5, LXW_COL_MAX - 1, LXW_DEF_COL_WIDTH, plain);
    worksheet_set_selection(sheet, 6, 0, 6, LXW_COL_MAX - 1);
    worksheet_freeze_panes(sheet, 6, 0);
    const char* titles[4][5] = {{"Num."},
                                {"Nombre o razon social", "Actividad preponderante", "Direccion y CP", "Ciudad y estado"},
                                {"Datos del", "Representante", "Legal", "R.F.C.", "C.U.R.P."},
                                {"Registros", "Oficiales", "De la empresa"}};
    for (int k = 0; k < 5; ++k)
        for (int c = 0; c < 4; ++c) {
            lxw_format* f = frame[k == 0 ? 0 : k == 4 ? 2 : 1];
            if (titles[c][k]) worksheet_write_string(sheet, lxw_row_t(1 + k), lxw_col_t(c + 1), titles[c][k], f);
            else worksheet_write_blank(sheet, lxw_row_t(1 + k), lxw_col_t(c + 1), f);
        }
    lxw_row_t r = 7;
    auto put = [&](lxw_row_t row, int col, const std::string& text) {
        if (trimmed(text).empty()) return;
        worksheet_write_string(sheet, row, lxw_col_t(col), latin1ToUtf8(text).c_str(), col == 1 ? right : left);
    };
    for (const Row& c : rows) {
        ++r;   // the blank row
        put(r, 1, c.numero);
        put(r, 2, c.nombre);
        put(r, 3, c.repleg.substr(0, 30));
        put(r, 4, c.rfc);
        ++r;
        put(r, 2, c.actividad);
        put(r, 3, c.repleg.substr(30, 30));
        put(r, 4, c.curp);
        ++r;
        put(r, 2, trimmed(c.calle) + " " + trimmed(c.exterior) + " " + trimmed(c.interior) + " " + trimmed(c.colonia) +
                      ", CP " + trimmed(c.cp) + " ");
        put(r, 3, c.repleg.substr(60, 30));
        put(r, 4, c.imss);
        ++r;
        put(r, 2, trimmed(c.ciudad) + "," + c.estado);
        put(r, 3, c.repleg.substr(90, 13));
        put(r, 4, c.imss);
        ++r;
        put(r, 3, c.repleg.substr(103, 18));
        ++r;
    }
    if (workbook_close(book) != LXW_NO_ERROR) fail("the floor's workbook");
    const auto end = Clock::now();
    return micros(start, end);
}

// ---- the runs --------------------------------------------------------------------------

struct Run {
    long long text = 0, floorText = 0, xlsx = 0, floorXlsx = 0;
};

class Bench {
public:
    Bench(int companies, int runs, std::string mode) : companies_(companies), runs_(runs), mode_(std::move(mode)) {}
    bool done() const { return done_; }

    void onShown(gui::Shown& s)
    {
        if (s.kind == gui::Shown::Window) return onDesktop(s);
        // The destination chosen as a user chooses it; the listing's time
        // runs from the press that closes the dialog.
        if (s.kind == gui::Shown::Dialog && s.title == rt::W("Configuración del reporte: LISTA DE EMPRESAS")) {
            auto radio = rt::var("GENE_ORDB2").as<gui::TRadMenu>();
            auto accept = rt::var("DLG_OBTN2").as<gui::TRBtn>();
            if (!radio || !accept) fail("the destination dialog has no radio or no button");
            radio->Select(destination_);
            chosenAt_ = Clock::now();
            accept->Click();
            return;
        }
        // The wait boxes, the progress window and the backup window need no answer.
        if (s.kind == gui::Shown::WaitBox || s.kind == gui::Shown::Dialog) return;
        fail("unexpected box: " + s.title + " " + s.text);
    }

private:
    void onDesktop(gui::Shown& desktop)
    {
        auto server = MENU_OSERVER();
        if (!server) fail("no connection");
        plant(*server, companies_);
        floor_ = floorConnection();
        bench::tickOnDesktop(desktop, [this] {
            done_ = !tick();
            return !done_;
        });
    }

    long long listing(int code)
    {
        destination_ = code;
        chosenAt_ = {};
        MREPEMPR();
        const auto end = Clock::now();
        if (chosenAt_ == Clock::time_point{}) fail("the destination dialog was not shown");
        return micros(chosenAt_, end);
    }

    // The order alternates run by run so that neither side always follows the other.
    void inTurn(const std::function<void()>& floors, const std::function<void()>& ours) const
    {
        (counted_ % 2 == 0 ? floors : ours)();
        (counted_ % 2 == 0 ? ours : floors)();
    }

    bool tick()
    {
        const std::string temporal = os::resolve("\\TARVELON\\TEMPORAL");
        if (mode_ == "memory" || mode_ == "floor-memory") return memoryRun(temporal);
        if (!warmed_) {
            // A first run of each, not counted: the listing's text taken for the floor.
            if (mode_ != "xlsx") listing(4);
            if (mode_ != "text") listing(3);
            text_ = readFile(temporal + "/REPOEMPR.TXT");
            if (text_.empty() && mode_ != "xlsx") fail("the listing wrote no text");
            warmed_ = true;
            return true;
        }
        if (counted_ > 0) {
            std::printf("%lld %lld %lld %lld %ld\n", run_.text, run_.floorText, run_.xlsx, run_.floorXlsx, residentKb());
            std::fflush(stdout);
        }
        if (counted_ == runs_) return false;
        run_ = Run{};
        auto ours = [&] {
            if (mode_ != "xlsx") run_.text = listing(4);
            if (mode_ != "text") run_.xlsx = listing(3);
        };
        auto floors = [&] {
            if (!mode_.empty()) return;
            run_.floorText = floorText(floor_, text_, temporal + "/FLOOR.TXT");
            run_.floorXlsx = floorXlsx(floor_, temporal + "/FLOOR.xlsx");
        };
        inTurn(floors, ours);
        // Only the time in the title rows may differ from the first run's.
        if (mode_ != "xlsx" && readFile(temporal + "/REPOEMPR.TXT").size() != text_.size())
            fail("the listing's text changed");
        ++counted_;
        return true;
    }

    // The first run of the process, the text listing or the memory floor:
    // how far it takes the process's peak resident memory above the resident
    // memory it starts from. A run of its own in a fresh process: memory a
    // run has freed stays with the process, partly resident (the allocator
    // keeps the top of a thread's heap), and would serve the next run.
    bool memoryRun(const std::string& temporal)
    {
        if (mode_ == "floor-memory") text_ = readFile(temporal + "/REPOEMPR.TXT");
        if (mode_ == "floor-memory" && text_.empty()) fail("no listing's text for the floor: run the listing first");
        const long before = bench::resetPeakKb();
        if (mode_ == "memory") listing(4);
        else floorStreamed(floor_, text_, temporal + "/FLOOR.TXT");
        std::printf("%ld\n", bench::peakKb() - before);
        std::fflush(stdout);
        return false;
    }

    int companies_, runs_;
    std::string mode_;   // "", "text", "xlsx", "memory" or "floor-memory" (see the usage)
    bool warmed_ = false;
    int counted_ = 0;
    int destination_ = 0;
    Clock::time_point chosenAt_;
    Run run_;
    std::string text_;
    MYSQL* floor_ = nullptr;
    bool done_ = false;
};

}  // namespace

int main(int argc, char** argv)
{
    const int companies = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const std::string mode = argc > 3 ? argv[3] : "";
    if (!mode.empty() && mode != "text" && mode != "xlsx" && mode != "memory" && mode != "floor-memory")
        fail("no mode " + mode);
    Bench bench(companies, runs, mode);
    if (!bench::runLauncher(argc, argv, [&bench](gui::Shown& s) { bench.onShown(s); }, [&bench] { return bench.done(); }))
        fail("the desktop was not shown");
    rt::quit(0);
}
