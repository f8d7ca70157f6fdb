// The database class kit over the MariaDB embedded server library.
#include "platform/dbkit/dbkit.h"

#include <malloc.h>
#include <mysql.h>
#include <pthread.h>
#include <sched.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string_view>
#include <system_error>

#include "platform/os/os.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/error.h"
#include "platform/runtime/text.h"

namespace db {

namespace {

StatementObserver& observer()
{
    static StatementObserver o;
    return o;
}

void notify(const std::string& sql)
{
    if (observer()) {
        StatementObserver o = observer();   // the observer may replace itself
        o(sql);
    }
}

// Error numbers of the client library for failures that carry none of the server's.
constexpr int kUnknownError = 2000;   // CR_UNKNOWN_ERROR
constexpr int kOutOfMemory = 2008;    // CR_OUT_OF_MEMORY

rt::Value raiseServerError(int code, const std::string& message)
{
    rt::ErrorObject e;
    e.SUBSYSTEM = "MYSQL";
    e.SUBCODE = code;
    e.SEVERITY = rt::ES_ERROR;
    e.DESCRIPTION = message + " ";
    return rt::raise(std::move(e));
}

rt::Value raiseKitError(const std::string& text)
{
    rt::ErrorObject e;
    e.SUBSYSTEM = "DBKIT";
    e.SEVERITY = rt::ES_ERROR;
    e.DESCRIPTION = "Internal Error:" + text;
    return rt::raise(std::move(e));
}

// A failed operation of the kit gives nil when the error action returns.
rt::Value kitFailure(const std::string& text)
{
    raiseKitError(text);
    return {};
}

// ---- the server thread --------------------------------------------------------

// Everything the kit asks of the server library runs on one thread of its own:
// the start, the connection, every statement and the closing. The library
// binds a connection to the thread that opened it, and on a thread other than
// the process's first one the server finds its stack bounds without reading
// the process's whole memory map (which the C library does for the first
// thread, every time the server asks, once per statement). The caller waits
// for each job; what a job found out comes back as data, and errors are
// raised by the caller on its own thread (the error action may throw).
class ServerThread {
public:
    // Never destroyed: a connection held in a program-wide variable is closed
    // on this thread while the process ends.
    static ServerThread& instance()
    {
        static ServerThread* t = new ServerThread;
        return *t;
    }

    // Queues a job and returns at once; jobs run in the order queued.
    void post(std::function<void()> job)
    {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
            queued_.fetch_add(1, std::memory_order_release);
        }
        wake_.notify_one();
    }

    // Runs a job on the server thread: at once when called there, else queued
    // without waiting for it.
    void soon(std::function<void()> job)
    {
        if (pthread_equal(pthread_self(), thread_)) job();
        else post(std::move(job));
    }

    // Runs a job on the server thread after those queued before it, and waits
    // for its end. An exception leaving the job is rethrown here.
    void run(const std::function<void()>& job)
    {
        if (pthread_equal(pthread_self(), thread_)) {
            job();
            return;
        }
        std::atomic<bool> finished{false};
        std::exception_ptr failure;
        post([&] {
            try {
                job();
            } catch (...) {
                failure = std::current_exception();
            }
            {
                std::lock_guard lock(mutex_);
                finished.store(true, std::memory_order_release);
            }
            done_.notify_all();
        });
        if (!spinFor(kResultSpin, [&] { return finished.load(std::memory_order_acquire); })) {
            std::unique_lock lock(mutex_);
            done_.wait(lock, [&] { return finished.load(std::memory_order_acquire); });
        }
        if (failure) std::rethrow_exception(failure);
    }

private:
    // A statement takes from a few to a few hundred microseconds, and the
    // caller sends the next one soon after: waking a sleeping thread costs
    // about as much as the shorter ones, so each side first watches for a
    // while before it sleeps. Past the first microseconds the watcher yields
    // its processor to whoever else needs it.
    static constexpr auto kResultSpin = std::chrono::microseconds(1000);
    static constexpr auto kIdleSpin = std::chrono::microseconds(1000);

    static void cpuRelax()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
    }

    template <class Ready>
    static bool spinFor(std::chrono::microseconds limit, Ready ready)
    {
        const auto start = std::chrono::steady_clock::now();
        for (unsigned i = 0;; ++i) {
            if (ready()) return true;
            if (i < 64) {
                cpuRelax();
                continue;
            }
            if (std::chrono::steady_clock::now() - start > limit) return false;
            sched_yield();
        }
    }

    ServerThread()
    {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        // Room for the server's own stack checks (its thread_stack) and deep statements.
        pthread_attr_setstacksize(&attr, 8u << 20);
        int rc = pthread_create(&thread_, &attr, &ServerThread::main, this);
        pthread_attr_destroy(&attr);
        if (rc != 0) throw std::system_error(rc, std::generic_category(), "server thread");
        pthread_detach(thread_);
    }

    static void* main(void* self)
    {
        static_cast<ServerThread*>(self)->loop();
        return nullptr;
    }

    [[noreturn]] void loop()
    {
        for (;;) {
            spinFor(kIdleSpin, [&] { return queued_.load(std::memory_order_acquire) != 0; });
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return !jobs_.empty(); });
                job = std::move(jobs_.front());
                jobs_.pop_front();
                queued_.fetch_sub(1, std::memory_order_relaxed);
            }
            job();
        }
    }

    pthread_t thread_{};
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<std::function<void()>> jobs_;   // guarded by mutex_
    std::atomic<unsigned> queued_{0};          // the number of jobs, read without the lock
};

// ---- starting the server ------------------------------------------------------

// The server's start, once per process: queued by the first caller, run on
// the server thread; its outcome is read by jobs queued after it.
struct ServerStart {
    std::mutex mutex;
    bool queued = false;   // guarded by mutex
    bool started = false;
    int code = 0;
    std::string message;
};

ServerStart& serverStart()
{
    static ServerStart s;
    return s;
}

// The server tells why it did not start only on its console, through the C
// library's standard error stream. While it starts, that stream (the variable
// stderr, which the C library lets a program set) is one that passes
// everything on to the real standard error at once, and keeps a copy of what
// the starting thread writes: the first error line there is the failure's
// message ("Got ERROR: "<text>" errno: <n>"). The program's other threads go
// on meanwhile; what they write is neither kept back nor lost, should the
// process end, and never taken for the server's words. The console itself
// (descriptor 2) is left as it is.
class ConsoleCopy {
public:
    // Never destroyed: another thread may still hold the stream when the start is over.
    static ConsoleCopy& instance()
    {
        static ConsoleCopy* c = new ConsoleCopy;
        return *c;
    }

    std::string run(const std::function<void()>& body)
    {
        std::fflush(stderr);
        FILE* real = stderr;
        if (!stream_) {
            cookie_io_functions_t io{};
            io.write = &ConsoleCopy::write;
            stream_ = fopencookie(this, "w", io);
            if (stream_) setvbuf(stream_, nullptr, _IONBF, 0);   // each write passed on as it comes
        }
        if (!stream_ || real == stream_) {
            body();
            return {};
        }
        {
            std::lock_guard lock(mutex_);
            real_ = real;
            copier_ = pthread_self();
            copying_ = true;
            text_.clear();
        }
        stderr = stream_;
        body();
        stderr = real;
        std::lock_guard lock(mutex_);
        copying_ = false;
        return std::move(text_);
    }

private:
    static ssize_t write(void* self, const char* buf, size_t size)
    {
        auto* c = static_cast<ConsoleCopy*>(self);
        FILE* real;
        {
            std::lock_guard lock(c->mutex_);
            if (c->copying_ && pthread_equal(pthread_self(), c->copier_)) c->text_.append(buf, size);
            real = c->real_;
        }
        std::fwrite(buf, 1, size, real);
        std::fflush(real);
        return static_cast<ssize_t>(size);
    }

    std::mutex mutex_;
    FILE* stream_ = nullptr;
    FILE* real_ = nullptr;
    pthread_t copier_{};
    bool copying_ = false;
    std::string text_;
};

void parseStartFailure(const std::string& console, int& code, std::string& message)
{
    code = kUnknownError;
    message = "The embedded server did not start";
    std::size_t pos = 0;
    std::string lastLine;
    while (pos < console.size()) {
        std::size_t end = console.find('\n', pos);
        if (end == std::string::npos) end = console.size();
        std::string line = console.substr(pos, end - pos);
        pos = end + 1;
        const std::string tag = "Got ERROR: \"";
        std::size_t t = line.find(tag);
        if (t != std::string::npos) {
            std::size_t from = t + tag.size();
            std::size_t quoteEnd = line.rfind('"');
            message = line.substr(from, quoteEnd > from ? quoteEnd - from : std::string::npos);
            std::size_t e = line.find("errno: ", quoteEnd == std::string::npos ? from : quoteEnd);
            if (e != std::string::npos) {
                int n = std::atoi(line.c_str() + e + 7);
                if (n > 0) code = n;
            }
            return;
        }
        if (!rt::alltrim(line).empty()) lastLine = rt::alltrim(line);
    }
    if (!lastLine.empty()) message = lastLine;
}

// The server takes the memory of a statement (its result rows, its sort
// buffers) from the C library and gives it back when the statement ends,
// megabytes for a list of thousands of rows. By default the C library hands
// blocks that large back to the system at once, so every such statement
// starts on fresh pages, each zeroed by the system at its first touch (a
// page fault; on this machine a read of 10,000 companies spent more time
// there than in the server). Memory of up to some megabytes is kept for the
// next statement instead. Set once the server has started, so that the
// server's own buffers, made once, stay as they were.
void keepStatementMemory()
{
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
}

// Queues the server's start on the server thread and returns at once; a
// second call does nothing (the library cannot be started a second time, so
// the first caller's arguments are the ones used).
void queueStart(const std::vector<std::string>& args, const std::vector<std::string>& groups)
{
    ServerStart& s = serverStart();
    {
        std::lock_guard lock(s.mutex);
        if (s.queued) return;
        s.queued = true;
    }
    std::vector<std::string> serverArgs = serverArguments(args);
    if (serverArgs.empty()) serverArgs.push_back("tarvelon");
    std::vector<std::string> groupNames;
    for (const auto& g : groups)
        if (!g.empty()) groupNames.push_back(g);
    ServerThread::instance().post([serverArgs = std::move(serverArgs), groupNames = std::move(groupNames)]() mutable {
        std::vector<char*> argv;
        for (auto& a : serverArgs) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> groupv;
        for (auto& g : groupNames) groupv.push_back(g.data());
        groupv.push_back(nullptr);
        int rc = 0;
        std::string console = ConsoleCopy::instance().run(
            [&] { rc = mysql_library_init(static_cast<int>(serverArgs.size()), argv.data(), groupv.data()); });
        ServerStart& s = serverStart();
        s.started = rc == 0;
        if (!s.started) parseStartFailure(console, s.code, s.message);
        else keepStatementMemory();
    });
}

std::string hostParentOf(const std::string& programFolder, std::string& lastComponent)
{
    std::string p = programFolder;
    while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
    std::size_t cut = p.find_last_of("/\\");
    std::string parent = cut == std::string::npos ? std::string(".") : p.substr(0, cut == 0 ? 1 : cut);
    lastComponent = cut == std::string::npos ? p : p.substr(cut + 1);
    return os::resolve(parent);
}

// The server's language folders and the message locale that selects each.
std::string messageLocale(const std::string& language)
{
    static const struct { const char* language; const char* locale; } table[] = {
        {"spanish", "es_ES"}, {"english", "en_US"}, {"portuguese", "pt_PT"}, {"french", "fr_FR"},
        {"german", "de_DE"},  {"italian", "it_IT"}, {"dutch", "nl_NL"},
    };
    std::string l = rt::lower(language);
    for (const auto& e : table)
        if (l == e.language) return e.locale;
    return {};
}

bool hasOption(const std::vector<std::string>& args, const std::string& name)
{
    for (const auto& a : args)
        if (a == name || a.rfind(name + "=", 0) == 0) return true;
    return false;
}

// A folder of this process for the server's own logs, made once and removed
// when the process ends.
struct PrivateFolder {
    std::string path;
    PrivateFolder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarvelon-server-XXXXXX";
        if (::mkdtemp(tmpl.data())) path = tmpl;
    }
    ~PrivateFolder()
    {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

std::string privateFolder()
{
    static PrivateFolder folder;
    return folder.path;
}

// ---- the connection -----------------------------------------------------------

// A connection is closed on the server thread, like everything else done with it.
struct MysqlCloser {
    void operator()(MYSQL* m) const
    {
        ServerThread::instance().run([m] { mysql_close(m); });
    }
};
using MysqlPtr = std::unique_ptr<MYSQL, MysqlCloser>;

// A result set is released on the server thread too, without waiting for it.
struct ResultFreer {
    void operator()(MYSQL_RES* r) const
    {
        if (r) ServerThread::instance().soon([r] { mysql_free_result(r); });
    }
};
using ResultPtr = std::unique_ptr<MYSQL_RES, ResultFreer>;

std::string backquoted(const std::string& name)
{
    std::string r = "`";
    for (char c : name) {
        if (c == '`') r += '`';
        r += c;
    }
    return r + "`";
}

}  // namespace

// ---- result sets ------------------------------------------------------------------

struct TDbQuery::Impl {
    enum class Kind { Text, PaddedText, Number, Logical, Date, DateTime };
    struct Column {
        std::string name;
        Kind kind = Kind::Text;
        std::size_t width = 0;   // characters, for padded texts
        int numWidth = 10;
        int decimals = 0;
        bool fixedDecimals = true;
    };
    std::vector<Column> columns;
    // The rows as the server library stored them, read in place: the result
    // set and where each row begins in it. The current row's values (a null
    // value is a null pointer) and lengths are looked up when first read.
    ResultPtr result;
    std::vector<MYSQL_ROW_OFFSET> rows;
    long row = 0;
    bool released = false;

    rt::Value value(const Column& c, const char* cell, unsigned long length) const;
    // The current row's values and lengths; nullptr when there is no row.
    MYSQL_ROW values(const unsigned long*& lengths);

private:
    long fetched = 0;   // the row whose values and lengths are at hand
    MYSQL_ROW fetchedValues = nullptr;
    const unsigned long* fetchedLengths = nullptr;
};

namespace {

bool isIntegerType(enum_field_types t)
{
    return t == MYSQL_TYPE_TINY || t == MYSQL_TYPE_SHORT || t == MYSQL_TYPE_INT24 || t == MYSQL_TYPE_LONG ||
           t == MYSQL_TYPE_LONGLONG;
}

TDbQuery::Impl::Column describe(const MYSQL_FIELD& f, unsigned mbmaxlen)
{
    using Kind = TDbQuery::Impl::Kind;
    TDbQuery::Impl::Column c;
    c.name = f.name ? f.name : "";
    // A one-digit tiny integer is a logical column (the server's BOOLEAN).
    // The server's own catalogs report flags as one-digit integers of other
    // sizes (SHOW INDEX's Non_unique is a BIGINT(1)); they are logicals too.
    bool catalog = f.db && std::strcmp(f.db, "information_schema") == 0;
    if (isIntegerType(f.type) && f.length == 1 && (f.type == MYSQL_TYPE_TINY || catalog)) {
        c.kind = Kind::Logical;
        return c;
    }
    switch (f.type) {
    case MYSQL_TYPE_TINY: case MYSQL_TYPE_SHORT: case MYSQL_TYPE_INT24: case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG: case MYSQL_TYPE_YEAR: case MYSQL_TYPE_DECIMAL: case MYSQL_TYPE_NEWDECIMAL:
    case MYSQL_TYPE_FLOAT: case MYSQL_TYPE_DOUBLE:
        c.kind = Kind::Number;
        c.numWidth = static_cast<int>(f.length);
        // Decimals above 30 mean "not fixed" (a float without a declared scale).
        c.fixedDecimals = f.decimals <= 30;
        c.decimals = c.fixedDecimals ? static_cast<int>(f.decimals) : 0;
        return c;
    case MYSQL_TYPE_DATE: case MYSQL_TYPE_NEWDATE:
        c.kind = Kind::Date;
        return c;
    case MYSQL_TYPE_DATETIME: case MYSQL_TYPE_TIMESTAMP:
        c.kind = Kind::DateTime;
        return c;
    case MYSQL_TYPE_STRING: case MYSQL_TYPE_VAR_STRING: case MYSQL_TYPE_VARCHAR:
        c.kind = Kind::PaddedText;
        // The length is in bytes of the result's character set; binary strings have one byte a character.
        c.width = f.length / (f.charsetnr == 63 || mbmaxlen == 0 ? 1 : mbmaxlen);
        return c;
    default:   // TEXT and BLOB columns, TIME, BIT, ...: the text as it comes
        c.kind = Kind::Text;
        return c;
    }
}

long parseDate(const char* s)
{
    int y = 0, m = 0, d = 0;
    if (std::sscanf(s, "%d-%d-%d", &y, &m, &d) != 3) return 0;
    return rt::jdnFromYmd(y, m, d);
}

}  // namespace

MYSQL_ROW TDbQuery::Impl::values(const unsigned long*& lengths)
{
    if (row < 1 || row > static_cast<long>(rows.size())) return nullptr;
    if (fetched != row) {
        mysql_row_seek(result.get(), rows[static_cast<std::size_t>(row - 1)]);
        fetchedValues = mysql_fetch_row(result.get());
        fetchedLengths = mysql_fetch_lengths(result.get());
        fetched = row;
    }
    lengths = fetchedLengths;
    return fetchedValues;
}

// A value as the server library gives it: its bytes, followed by a zero byte.
rt::Value TDbQuery::Impl::value(const Column& c, const char* cell, unsigned long length) const
{
    switch (c.kind) {
    case Kind::Logical:
        return cell ? std::strtoll(cell, nullptr, 10) != 0 : false;
    case Kind::Number: {
        // The server writes a full stop, whatever the process's C locale.
        double n = 0.0;
        if (cell) std::from_chars(cell, cell + length, n);
        int decimals = c.decimals;
        if (!c.fixedDecimals && cell) {
            const std::string_view text(cell, length);
            std::size_t dot = text.find('.');
            if (dot != std::string_view::npos && text.find_first_of("eE") == std::string_view::npos)
                decimals = static_cast<int>(length - dot - 1);
        }
        return rt::Value::number(n, c.numWidth, decimals);
    }
    case Kind::Date:
        return rt::Value::date(cell ? parseDate(cell) : 0);
    case Kind::DateTime: {
        if (!cell) return rt::Value::dateTime(0);
        int y = 0, mo = 0, d = 0, h = 0, mi = 0;
        double sec = 0;
        std::sscanf(cell, "%d-%d-%d %d:%d:%lf", &y, &mo, &d, &h, &mi, &sec);
        long jdn = rt::jdnFromYmd(y, mo, d);
        return rt::Value::dateTime(jdn ? jdn + (h * 3600 + mi * 60 + sec) / 86400.0 : 0);
    }
    case Kind::PaddedText: {
        // One allocation: the value and its blanks together.
        std::string s;
        if (!cell) length = 0;
        s.reserve(std::max<std::size_t>(length, c.width));
        s.append(cell ? cell : "", length);
        if (s.size() < c.width) s.append(c.width - s.size(), ' ');
        return s;
    }
    case Kind::Text:
        break;
    }
    return cell ? std::string(cell, length) : std::string();
}

TDbQuery::TDbQuery(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TDbQuery::~TDbQuery() = default;

long TDbQuery::LastRec() const { return static_cast<long>(impl_->rows.size()); }

bool TDbQuery::GetRow(long row)
{
    if (impl_->released) {
        raiseKitError("GetRow on a released result set");
        return false;
    }
    if (row < 1 || row > LastRec()) return false;
    impl_->row = row;
    return true;
}

long TDbQuery::RecNo() const { return impl_->row; }

int TDbQuery::FCount() const { return static_cast<int>(impl_->columns.size()); }

std::string TDbQuery::FieldName(int oneBasedColumn) const
{
    if (oneBasedColumn < 1 || oneBasedColumn > FCount()) return {};
    return impl_->columns[oneBasedColumn - 1].name;
}

rt::Value TDbQuery::FieldGet(int oneBasedColumn) const
{
    if (impl_->released) return kitFailure("FieldGet on a released result set");
    if (oneBasedColumn < 1 || oneBasedColumn > FCount())
        return kitFailure("FieldGet: no column " + std::to_string(oneBasedColumn));
    const auto& column = impl_->columns[oneBasedColumn - 1];
    // Without a current row (an empty result) every column gives its empty value.
    const unsigned long* lengths = nullptr;
    MYSQL_ROW values = impl_->values(lengths);
    if (!values || !lengths) return impl_->value(column, nullptr, 0);
    return impl_->value(column, values[oneBasedColumn - 1], lengths[oneBasedColumn - 1]);
}

bool TDbQuery::FieldIs(int oneBasedColumn, const rt::Value& value) const
{
    if (impl_->released || oneBasedColumn < 1 || oneBasedColumn > FCount() || !value.isText()) return false;
    const auto& column = impl_->columns[oneBasedColumn - 1];
    if (column.kind != Impl::Kind::PaddedText && column.kind != Impl::Kind::Text) return false;
    const unsigned long* lengths = nullptr;
    MYSQL_ROW values = impl_->values(lengths);
    const char* cell = values && lengths ? values[oneBasedColumn - 1] : nullptr;
    const std::string_view text(cell ? cell : "", cell ? lengths[oneBasedColumn - 1] : 0);
    // As FieldGet makes it: the value, then blanks up to the column's width.
    const std::string& s = value.text();
    const std::size_t width = column.kind == Impl::Kind::PaddedText ? std::max(text.size(), column.width) : text.size();
    return s.size() == width && std::string_view(s).substr(0, text.size()) == text &&
           s.find_first_not_of(' ', text.size()) == std::string::npos;
}

rt::Value TDbQuery::FieldGet(const std::string& column) const
{
    if (impl_->released) return kitFailure("FieldGet on a released result set");
    // Names compared without regard to case, as the server compares them.
    const std::string wanted = rt::alltrim(column);
    for (int i = 0; i < FCount(); ++i)
        if (strcasecmp(impl_->columns[i].name.c_str(), wanted.c_str()) == 0) return FieldGet(i + 1);
    return kitFailure("FieldGet: no column " + column);
}

void TDbQuery::End()
{
    impl_->rows.clear();
    impl_->result.reset();
    impl_->columns.clear();
    impl_->row = 0;
    impl_->released = true;
}

// ---- the server connection --------------------------------------------------------

namespace {

// What a job on the server thread found out: the caller raises the error.
struct Outcome {
    bool ok = true;
    int code = 0;
    std::string message;
};

Outcome failureOf(MYSQL* m)
{
    return {false, static_cast<int>(mysql_errno(m)), mysql_error(m)};
}

// Gives a result set to the kit's own: its columns described, and where
// each row begins in what the library keeps.
void takeResult(MYSQL* m, ResultPtr result, TDbQuery::Impl& into)
{
    MY_CHARSET_INFO cs{};
    mysql_get_character_set_info(m, &cs);
    unsigned n = mysql_num_fields(result.get());
    MYSQL_FIELD* fields = mysql_fetch_fields(result.get());
    for (unsigned i = 0; i < n; ++i) into.columns.push_back(describe(fields[i], cs.mbmaxlen));
    into.rows.reserve(static_cast<std::size_t>(mysql_num_rows(result.get())));
    for (;;) {
        const MYSQL_ROW_OFFSET at = mysql_row_tell(result.get());
        if (!mysql_fetch_row(result.get())) break;
        into.rows.push_back(at);
    }
    into.result = std::move(result);
}

}  // namespace

struct TDbServer::Impl {
    MysqlPtr mysql;

    // Sends a statement on the server thread and waits for it; the rows of a
    // statement that gives any are copied into `rows` when given, else dropped.
    Outcome execute(const std::string& sql, TDbQuery::Impl* rows)
    {
        notify(sql);
        MYSQL* m = mysql.get();
        Outcome outcome;
        ServerThread::instance().run([&] {
            if (mysql_real_query(m, sql.data(), sql.size()) != 0) {
                outcome = failureOf(m);
                return;
            }
            ResultPtr result(mysql_store_result(m));
            if (!result && mysql_field_count(m) != 0) {
                outcome = failureOf(m);
                return;
            }
            if (rows && result) takeResult(m, std::move(result), *rows);
        });
        return outcome;
    }

    // Runs a statement that gives no rows; on refusal raises the server's
    // error and gives false.
    bool run(const std::string& sql)
    {
        Outcome o = execute(sql, nullptr);
        if (!o.ok) {
            raiseServerError(o.code, o.message);
            return false;
        }
        return true;
    }
};

TDbServer::TDbServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TDbServer::~TDbServer() = default;

void TDbServer::StartEmbedded(const std::vector<std::string>& args, const std::vector<std::string>& groups)
{
    queueStart(args, groups);
}

std::shared_ptr<TDbServer> TDbServer::Embedded(const std::string& database, const std::vector<std::string>& args,
                                               const std::vector<std::string>& groups)
{
    queueStart(args, groups);
    // After the start (queued before it), on the server thread: the connection.
    bool started = false;
    Outcome outcome;
    MYSQL* connection = nullptr;
    ServerThread::instance().run([&] {
        started = serverStart().started;
        if (!started) return;
        MysqlPtr mysql(mysql_init(nullptr));
        if (!mysql) {
            outcome = {false, kOutOfMemory, "mysql_init failed"};
            return;
        }
        mysql_options(mysql.get(), MYSQL_OPT_USE_EMBEDDED_CONNECTION, nullptr);
        // latin1 is the server's name for Windows-1252, the program's own code page.
        mysql_options(mysql.get(), MYSQL_SET_CHARSET_NAME, "latin1");
        // The embedded connection reports a missing database with no error number
        // when the database is named here, so the database is chosen with USE below.
        if (!mysql_real_connect(mysql.get(), nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0)) {
            outcome = failureOf(mysql.get());
            if (!outcome.code) outcome.code = kUnknownError;
            return;
        }
        connection = mysql.release();
    });
    if (!started) {
        raiseServerError(serverStart().code, serverStart().message);
        return nullptr;
    }
    if (!outcome.ok) {
        raiseServerError(outcome.code, outcome.message);
        return nullptr;
    }
    auto server = std::make_shared<TDbServer>(std::make_unique<Impl>());
    server->impl_->mysql.reset(connection);
    if (!database.empty() && !server->impl_->run("USE " + backquoted(database))) return nullptr;
    // The lenient mode of the older servers: a value too long for its column is
    // cut, a missing value takes the column's default, a bad date becomes
    // 0000-00-00, with warnings instead of refusals.
    if (!server->impl_->run("SET SESSION sql_mode = ''")) return nullptr;
    return server;
}

std::shared_ptr<TDbQuery> TDbServer::Query(const std::string& sql)
{
    auto impl = std::make_unique<TDbQuery::Impl>();
    Outcome o = impl_->execute(sql, impl.get());
    if (!o.ok) {
        raiseServerError(o.code, o.message);
        return nullptr;
    }
    impl->row = impl->rows.empty() ? 0 : 1;
    return std::make_shared<TDbQuery>(std::move(impl));
}

bool TDbServer::SqlQuery(const std::string& sql) { return impl_->run(sql); }

bool TDbServer::Execute(const std::string& sql) { return impl_->run(sql); }

bool TDbServer::TableExist(const std::string& table)
{
    // The name is a LIKE pattern: its wildcards and escape character are escaped.
    std::string pattern;
    for (char c : rt::lower(table)) {
        if (c == '%' || c == '_' || c == '\\') pattern += '\\';
        pattern += c;
    }
    auto result = Query("SHOW TABLES LIKE " + quote(pattern));
    return result && result->LastRec() > 0;
}

bool TDbServer::BeginTransaction() { return impl_->run("BEGIN"); }

bool TDbServer::CommitTransaction() { return impl_->run("COMMIT"); }

// ---- free functions ----------------------------------------------------------------

std::string quote(const std::string& text)
{
    // What mysql_real_escape_string does for a single-byte character set.
    std::string r = "'";
    for (char c : text) {
        switch (c) {
        case '\0': r += "\\0"; break;
        case '\n': r += "\\n"; break;
        case '\r': r += "\\r"; break;
        case '\\': r += "\\\\"; break;
        case '\'': r += "\\'"; break;
        case '"': r += "\\\""; break;
        case '\x1a': r += "\\Z"; break;
        default: r += c;
        }
    }
    return r + "'";
}

void setStatementObserver(StatementObserver o) { observer() = std::move(o); }

std::vector<std::string> serverArguments(const std::vector<std::string>& args)
{
    std::vector<std::string> out;
    for (const auto& a : args) {
        if (a.rfind("--datadir=", 0) == 0) {
            out.push_back("--datadir=" + os::resolve(a.substr(10)));
        } else if (a.rfind("--language=", 0) == 0) {
            // The server of today ignores --language; the message file is found
            // as <lc-messages-dir>/<language>/errmsg.sys, the language chosen by
            // its locale.
            std::string language;
            std::string parent = hostParentOf(a.substr(11), language);
            out.push_back("--lc-messages-dir=" + parent);
            std::string locale = messageLocale(language);
            if (!locale.empty()) out.push_back("--lc-messages=" + locale);
        } else if (a == "--skip-innodb") {
            out.push_back(a);
            // Without InnoDB the server refuses to start unless its default
            // engine is one it has.
            if (!hasOption(args, "--default-storage-engine")) out.push_back("--default-storage-engine=MyISAM");
        } else {
            out.push_back(a);
        }
    }
    // Table names are taken without regard to case, as on the server's home
    // system: the tables are created in lower case and named as declared.
    if (!hasOption(args, "--lower-case-table-names")) out.push_back("--lower-case-table-names=1");
    // The embedded server checks no privileges; this also keeps it from
    // looking for the system database (mysql.plugin, mysql.func), which the
    // data folder does not have and whose absence it reports as errors.
    if (!hasOption(args, "--skip-grant-tables")) out.push_back("--skip-grant-tables");
    // The suite's other programs (and a second launcher) open the same table
    // files: each table is locked on the disk while a statement uses it.
    if (!hasOption(args, "--external-locking") && !hasOption(args, "--skip-external-locking"))
        out.push_back("--external-locking");
    // The server's own logs (the internal tables' log and the log of table
    // changes to redo after a crash) belong to this process only: in the data
    // folder a second program on the same drive would wait for them.
    const std::string own = privateFolder();
    if (!own.empty()) {
        if (!hasOption(args, "--aria-log-dir-path")) out.push_back("--aria-log-dir-path=" + own);
        if (!hasOption(args, "--log-ddl-recovery")) out.push_back("--log-ddl-recovery=" + own + "/ddl_recovery.log");
    }
    return out;
}

}  // namespace db
