// The database class kit over the MariaDB embedded server library.
#include "platform/dbkit/dbkit.h"

#include <mysql.h>
#include <unistd.h>

#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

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

// ---- starting the server ------------------------------------------------------

struct ServerStart {
    bool tried = false;
    bool started = false;
    int code = 0;
    std::string message;
};

ServerStart& serverStart()
{
    static ServerStart s;
    return s;
}

// The server tells why it did not start only on its console (standard error).
// While it starts, standard error goes to a temporary file; everything is then
// passed on to the real standard error, and the first error line is kept as
// the failure's message ("Got ERROR: "<text>" errno: <n>").
std::string runCapturingStderr(const std::function<void()>& body)
{
    std::fflush(stderr);
    FILE* capture = std::tmpfile();
    int saved = capture ? dup(STDERR_FILENO) : -1;
    if (saved < 0 || dup2(fileno(capture), STDERR_FILENO) < 0) {
        if (saved >= 0) close(saved);
        if (capture) std::fclose(capture);
        body();
        return {};
    }
    body();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text;
    std::rewind(capture);
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, capture)) > 0;) text.append(buf, n);
    std::fclose(capture);
    if (!text.empty()) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
    return text;
}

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

bool startServer(const std::vector<std::string>& args, const std::vector<std::string>& groups)
{
    ServerStart& s = serverStart();
    if (s.tried) return s.started;   // the library cannot be started a second time
    s.tried = true;

    std::vector<std::string> serverArgs = serverArguments(args);
    if (serverArgs.empty()) serverArgs.push_back("tarvelon");
    std::vector<char*> argv;
    for (auto& a : serverArgs) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> groupNames(groups.begin(), groups.end());
    std::vector<char*> groupv;
    for (auto& g : groupNames)
        if (!g.empty()) groupv.push_back(g.data());
    groupv.push_back(nullptr);

    int rc = 0;
    std::string console = runCapturingStderr(
        [&] { rc = mysql_library_init(static_cast<int>(serverArgs.size()), argv.data(), groupv.data()); });
    s.started = rc == 0;
    if (!s.started) parseStartFailure(console, s.code, s.message);
    return s.started;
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

struct MysqlCloser {
    void operator()(MYSQL* m) const { mysql_close(m); }
};
using MysqlPtr = std::unique_ptr<MYSQL, MysqlCloser>;

struct ResultFreer {
    void operator()(MYSQL_RES* r) const { mysql_free_result(r); }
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
    std::vector<std::vector<std::optional<std::string>>> rows;
    long row = 0;
    bool released = false;

    rt::Value value(const Column& c, const std::optional<std::string>& cell) const;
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

long parseDate(const std::string& s)
{
    int y = 0, m = 0, d = 0;
    if (std::sscanf(s.c_str(), "%d-%d-%d", &y, &m, &d) != 3) return 0;
    return rt::jdnFromYmd(y, m, d);
}

}  // namespace

rt::Value TDbQuery::Impl::value(const Column& c, const std::optional<std::string>& cell) const
{
    switch (c.kind) {
    case Kind::Logical:
        return cell ? std::strtoll(cell->c_str(), nullptr, 10) != 0 : false;
    case Kind::Number: {
        double n = cell ? std::strtod(cell->c_str(), nullptr) : 0.0;
        int decimals = c.decimals;
        if (!c.fixedDecimals && cell) {
            std::size_t dot = cell->find('.');
            if (dot != std::string::npos && cell->find_first_of("eE") == std::string::npos)
                decimals = static_cast<int>(cell->size() - dot - 1);
        }
        return rt::Value::number(n, c.numWidth, decimals);
    }
    case Kind::Date:
        return rt::Value::date(cell ? parseDate(*cell) : 0);
    case Kind::DateTime: {
        if (!cell) return rt::Value::dateTime(0);
        int y = 0, mo = 0, d = 0, h = 0, mi = 0;
        double sec = 0;
        std::sscanf(cell->c_str(), "%d-%d-%d %d:%d:%lf", &y, &mo, &d, &h, &mi, &sec);
        long jdn = rt::jdnFromYmd(y, mo, d);
        return rt::Value::dateTime(jdn ? jdn + (h * 3600 + mi * 60 + sec) / 86400.0 : 0);
    }
    case Kind::PaddedText: {
        std::string s = cell ? *cell : std::string();
        if (s.size() < c.width) s.append(c.width - s.size(), ' ');
        return s;
    }
    case Kind::Text:
        break;
    }
    return cell ? *cell : std::string();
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
    if (impl_->row < 1 || impl_->row > LastRec()) return impl_->value(column, std::nullopt);
    return impl_->value(column, impl_->rows[impl_->row - 1][oneBasedColumn - 1]);
}

rt::Value TDbQuery::FieldGet(const std::string& column) const
{
    if (impl_->released) return kitFailure("FieldGet on a released result set");
    std::string wanted = rt::upper(rt::alltrim(column));
    for (int i = 0; i < FCount(); ++i)
        if (rt::upper(impl_->columns[i].name) == wanted) return FieldGet(i + 1);
    return kitFailure("FieldGet: no column " + column);
}

void TDbQuery::End()
{
    impl_->rows.clear();
    impl_->columns.clear();
    impl_->row = 0;
    impl_->released = true;
}

// ---- the server connection --------------------------------------------------------

struct TDbServer::Impl {
    MysqlPtr mysql;

    // Sends a statement; on refusal raises the server's error and gives false.
    bool send(const std::string& sql)
    {
        notify(sql);
        if (mysql_real_query(mysql.get(), sql.data(), sql.size()) != 0) {
            raiseServerError(static_cast<int>(mysql_errno(mysql.get())), mysql_error(mysql.get()));
            return false;
        }
        return true;
    }

    // Runs a statement that gives no rows; any rows it does give are dropped.
    bool run(const std::string& sql)
    {
        if (!send(sql)) return false;
        ResultPtr result(mysql_store_result(mysql.get()));
        if (!result && mysql_field_count(mysql.get()) != 0) {
            raiseServerError(static_cast<int>(mysql_errno(mysql.get())), mysql_error(mysql.get()));
            return false;
        }
        return true;
    }
};

TDbServer::TDbServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TDbServer::~TDbServer() = default;

std::shared_ptr<TDbServer> TDbServer::Embedded(const std::string& database, const std::vector<std::string>& args,
                                               const std::vector<std::string>& groups)
{
    if (!startServer(args, groups)) {
        raiseServerError(serverStart().code, serverStart().message);
        return nullptr;
    }
    MysqlPtr mysql(mysql_init(nullptr));
    if (!mysql) {
        raiseServerError(kOutOfMemory, "mysql_init failed");
        return nullptr;
    }
    mysql_options(mysql.get(), MYSQL_OPT_USE_EMBEDDED_CONNECTION, nullptr);
    // latin1 is the server's name for Windows-1252, the program's own code page.
    mysql_options(mysql.get(), MYSQL_SET_CHARSET_NAME, "latin1");
    // The embedded connection reports a missing database with no error number
    // when the database is named here, so the database is chosen with USE below.
    if (!mysql_real_connect(mysql.get(), nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0)) {
        int code = static_cast<int>(mysql_errno(mysql.get()));
        raiseServerError(code ? code : kUnknownError, mysql_error(mysql.get()));
        return nullptr;
    }
    auto server = std::make_shared<TDbServer>(std::make_unique<Impl>());
    server->impl_->mysql = std::move(mysql);
    if (!database.empty() && !server->impl_->run("USE " + backquoted(database))) return nullptr;
    // The lenient mode of the older servers: a value too long for its column is
    // cut, a missing value takes the column's default, a bad date becomes
    // 0000-00-00, with warnings instead of refusals.
    if (!server->impl_->run("SET SESSION sql_mode = ''")) return nullptr;
    return server;
}

std::shared_ptr<TDbQuery> TDbServer::Query(const std::string& sql)
{
    MYSQL* m = impl_->mysql.get();
    if (!impl_->send(sql)) return nullptr;
    ResultPtr result(mysql_store_result(m));
    if (!result && mysql_field_count(m) != 0) {
        raiseServerError(static_cast<int>(mysql_errno(m)), mysql_error(m));
        return nullptr;
    }
    auto impl = std::make_unique<TDbQuery::Impl>();
    if (result) {
        MY_CHARSET_INFO cs{};
        mysql_get_character_set_info(m, &cs);
        unsigned n = mysql_num_fields(result.get());
        MYSQL_FIELD* fields = mysql_fetch_fields(result.get());
        for (unsigned i = 0; i < n; ++i) impl->columns.push_back(describe(fields[i], cs.mbmaxlen));
        while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
            unsigned long* lengths = mysql_fetch_lengths(result.get());
            std::vector<std::optional<std::string>> cells(n);
            for (unsigned i = 0; i < n; ++i)
                if (row[i]) cells[i] = std::string(row[i], lengths[i]);
            impl->rows.push_back(std::move(cells));
        }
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
