// DBF tables and work areas: the file layout checked against Debian's
// python3-dbfread and python3-dbf, values and positioning, orders and seeks,
// locks held by helper processes, concurrent appends and damaged files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "amounts.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/error.h"
#include "platform/runtime/text.h"
#include "platform/runtime/workarea.h"

#include "comma_locale.h"
#include "open_files.h"

namespace fs = std::filesystem;
using rt::DbField;
using rt::Value;
using rt::W;

namespace {

// Reads every byte of the file unaltered (binary mode, no newline translation); a file that cannot
// be opened gives an empty string.
std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes exactly these bytes, creating or truncating the file; the tests call it with an empty
// string to leave an empty index file before opening a table with an order on it, and with chosen
// bytes to plant damaged tables.
void spit(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Lower-case hex, two digits per byte, high half first, the same text Python's bytes.hex() prints
// in the dbfread dump: the byte 0x41 gives "41".
std::string hex(const std::string& s)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    // The byte is taken as unsigned so that bytes above 0x7F, as in accented cp1252 text, index
    // digits[] with 8 to 15 rather than a negative value.
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Runs a Python script with Debian's interpreter (where python3-dbfread and
// python3-dbf live) and gives its standard output.
std::string python(const fs::path& dir, const std::string& script, const std::vector<std::string>& args = {})
{
    // The script is written into the test's temporary directory as script.py on each call,
    // replacing the previous one.
    const fs::path file = dir / "script.py";
    spit(file, script);
    std::string command = "/usr/bin/python3 -W ignore " + file.string();
    // Each argument reaches the script as one word of sys.argv, wrapped in single quotes for the
    // shell that popen starts.
    for (const auto& a : args) command += " '" + a + "'";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return "popen failed";
    std::string out;
    char buf[4096];
    // Reads standard output until fread returns 0, at its end or on an error; standard error is
    // not captured and goes to the test's own output.
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int status = pclose(p);
    // A script that fails still returns what it printed, with pclose's raw wait status appended,
    // so a comparison with expected text fails and shows both.
    if (status != 0) out += "\nexit status " + std::to_string(status);
    return out;
}

// dbfread's view of a table in a form the test can write down: the header,
// the fields, then the undeleted and the deleted records, each value tagged
// (S: the stored text's bytes in hex, N: a number, D: a date, L: a logical,
// "-": nothing).
const char* kDbfreadDump = R"(
import sys
from dbfread import DBF
t = DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict')
h = t.header
print('H', h.dbversion, h.numrecords, h.headerlen, h.recordlen, t.date.isoformat())
for f in t.fields:
    print('F', f.name, f.type, f.length, f.decimal_count)
def tag(v):
    if v is None: return '-'
    if isinstance(v, bool): return 'L:%d' % v
    if isinstance(v, str): return 'S:' + v.encode('cp1252').hex()
    if isinstance(v, (int, float)): return 'N:%.4f' % v
    return 'D:' + v.isoformat()
for r in t.records: print('R', '|'.join(tag(v) for v in r.values()))
for r in t.deleted: print('X', '|'.join(tag(v) for v in r.values()))
)";

// Formats a Julian day as YYYY-MM-DD, the text Python's date.isoformat() gives, for comparing with
// dbfread's dates and header date.
std::string isoDate(long jdn)
{
    const rt::Ymd d = rt::ymdFromJdn(jdn);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

// What dbfread shows for a value we stored in a field (nil: a blank field).
std::string dbfreadTag(const DbField& f, const Value& v)
{
    // A field left blank is expected back from dbfread as empty text for a character field ("S:"
    // with no hex) and as nothing ("-") for every other type.
    if (v.isNil()) return f.type == 'C' ? "S:" : f.type == 'M' ? "-" : "-";
    switch (f.type) {
    case 'N': {
        char buf[64];
        // The expected number is the one the field can hold: the value is written at the field's
        // width and decimals with rt::str and read back with rt::val, so 12.345 in an N(10,2)
        // field is expected as "N:12.3500".
        std::snprintf(buf, sizeof buf, "N:%.4f", rt::val(rt::str(v.number(), f.len, f.dec)));
        return buf;
    }
    // A date of 0 is the blank date, which dbfread gives as nothing.
    case 'D': return v.date() ? "D:" + isoDate(v.date()) : "-";
    case 'L': return v.logical() ? "L:1" : "L:0";
    // An empty memo is expected as nothing, any other as its bytes in hex.
    case 'M': return v.text().empty() ? "-" : "S:" + hex(v.text());
    // Character fields: the text is cut to the field's length in bytes and trimmed, since dbfread
    // gives the stored text without its padding; "una clave muy larga" in a C(12) field is
    // expected as the hex of "una clave mu".
    default: return "S:" + hex(rt::trim(rt::left(v.text(), std::size_t(f.len))));
    }
}

// One record for make() and expectedDump(): values by field position, nil or missing ones leaving
// their fields blank.
struct Row {
    bool deleted;
    std::vector<Value> values;   // nil leaves the field blank
};

// The header's date is the day the table was written, and make() writes it during the test, so the
// expected header carries today.
std::string todayIso() { return isoDate(rt::today()); }

// Holds something in a helper process (a table open, a lock) until released.
class Holder {
public:
    // Forks a child that runs hold(), reports through the ready pipe whether it succeeded, then
    // blocks until release() closes the quit pipe; the constructor returns only after the report,
    // so whatever hold() took is in place before the test goes on.
    explicit Holder(const std::function<bool()>& hold)
    {
        int ready[2], quit[2];
        // Without both pipes the helper could neither report nor be told to end, so the test
        // process stops at once.
        if (pipe(ready) != 0 || pipe(quit) != 0) std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(quit[1]);
            // hold() runs in the child, so the tables it opens and the locks it takes belong to
            // another process, as with another program working on the same files.
            const char ok = hold() ? 'y' : 'n';
            if (::write(ready[1], &ok, 1) != 1) _exit(3);
            char c;
            (void)!::read(quit[0], &c, 1);
            // _exit ends the child without running destructors or atexit handlers inherited from
            // the test process; its descriptors close and its locks go as the process ends.
            _exit(0);
        }
        ::close(ready[1]);
        ::close(quit[0]);
        // Once the child has closed its copy, the parent's quit[1] is the last write end of that
        // pipe, so closing it in release() makes the child's read return 0.
        quit_ = quit[1];
        char c = 'n';
        // Only a 'y' counts as held; if the child dies before writing, the read sees end of file
        // (the parent's write end is already closed) and held_ stays false instead of the read
        // blocking.
        held_ = ::read(ready[0], &c, 1) == 1 && c == 'y';
        ::close(ready[0]);
    }
    ~Holder() { release(); }
    bool held() const { return held_; }
    void release()
    {
        // A second call, as from the destructor after an explicit release(), does nothing; a
        // failed fork (pid_ of -1) is passed over as well.
        if (pid_ <= 0) return;
        ::close(quit_);
        int status = 0;
        // Waiting for the child's exit means its descriptors and locks are gone when release()
        // returns, so the test can at once open the table exclusively or lock the byte itself.
        waitpid(pid_, &status, 0);
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
    int quit_ = -1;
    bool held_ = false;
};

// Holds one lock byte of a file as another program would.
bool holdByte(const fs::path& file, off_t at, short type)
{
    // F_OFD_SETLK does not wait: it fails at once when another open description holds a
    // conflicting lock on that byte, so false means the byte is taken or the file could not be
    // opened.
    const int fd = ::open(file.c_str(), O_RDWR);
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    // l_start is an absolute offset and may lie far past the end of the file; fcntl locks bytes
    // that do not exist.
    fl.l_start = at;
    fl.l_len = 1;
    return fd >= 0 && fcntl(fd, F_OFD_SETLK, &fl) == 0;   // kept open until the helper ends
}

// Each test gets its own temporary directory, deleted records hidden, soft seek off and NETERR
// cleared; every error the runtime raises is recorded in errors and answered by answer, which by
// default declines a retry. TearDown closes every work area before the directory is removed and
// puts the deleted setting back.
struct Dbf : ::testing::Test {
    fs::path dir;
    std::vector<rt::ErrorObject> errors;
    std::function<Value(rt::ErrorObject&)> answer = [](rt::ErrorObject&) { return Value(false); };
    bool hidden = false;

    void SetUp() override
    {
        // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array, not a
        // string literal.
        char tmpl[] = "/tmp/rt-dbf-XXXXXX";
        dir = mkdtemp(tmpl);
        // The previous setting is kept for TearDown, since runSettings() is shared by every test
        // in the process.
        hidden = rt::runSettings().deletedHidden;
        rt::runSettings().deletedHidden = true;
        rt::setSoftSeek(false);
        rt::setNetErr(false);
        rt::setErrorAction([this](rt::ErrorObject& e) {
            errors.push_back(e);
            return answer(e);
        });
    }
    void TearDown() override
    {
        // Areas are closed first so that their files are written and released before the directory
        // goes.
        rt::dbCloseAll();
        rt::setErrorAction(nullptr);
        rt::runSettings().deletedHidden = hidden;
        fs::remove_all(dir);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }

    // Creates a table and writes the rows through the layer (exclusive).
    void make(const std::string& name, const std::vector<DbField>& fields, const std::vector<Row>& rows)
    {
        // ASSERT_ in a helper returns only from make(); the calling test goes on, so a failed
        // creation also shows up as later failures.
        ASSERT_TRUE(rt::dbCreate(path(name), fields));
        // The first argument true takes a free area, as the work-area test shows; the last
        // argument false opens the table exclusively, under the alias MADE.
        ASSERT_TRUE(rt::dbUseArea(true, path(name), "MADE", false));
        for (const auto& r : rows) {
            ASSERT_TRUE(rt::dbAppend());
            for (std::size_t i = 0; i < r.values.size(); ++i)
                if (!r.values[i].isNil()) rt::dbFieldPut(int(i) + 1, r.values[i]);
            // The record is deleted after its values are put, so a deleted row keeps its values,
            // which dbfread lists among the deleted records.
            if (r.deleted) rt::dbDelete();
        }
        // Closing the exclusive table writes its held-back records and its count, so the file is
        // whole for dbfread.
        rt::dbCloseArea();
    }
    std::string dump(const std::string& name) { return python(dir, kDbfreadDump, {path(name)}); }
    // Builds the text kDbfreadDump should print for rows made by make(): the header line, one F
    // line per field, then the rows not deleted followed by the deleted ones, each group in the
    // rows' order, as dbfread lists its records and then its deleted records.
    std::string expectedDump(int version, const std::vector<DbField>& fields, const std::vector<Row>& rows)
    {
        // The record length is one deletion-flag byte plus every field's length; the header length
        // is 32 bytes per field descriptor, plus 32 for the table header, plus 1 for the
        // terminator. kEveryType gives 225 and 47.
        int recLen = 1;
        for (const auto& f : fields) recLen += f.len;
        std::string out = "H " + std::to_string(version) + " " + std::to_string(rows.size()) + " " +
                          std::to_string(32 * fields.size() + 33) + " " + std::to_string(recLen) + " " + todayIso() + "\n";
        for (const auto& f : fields)
            out += "F " + f.name + " " + f.type + " " + std::to_string(f.len) + " " + std::to_string(f.dec) + "\n";
        for (bool deleted : {false, true})
            for (const auto& r : rows) {
                if (r.deleted != deleted) continue;
                std::string line = deleted ? "X " : "R ";
                for (std::size_t i = 0; i < fields.size(); ++i)
                    line += (i ? "|" : "") + dbfreadTag(fields[i], i < r.values.size() ? r.values[i] : Value());
                out += line + "\n";
            }
        return out;
    }
    // Counts the recorded errors of one general code, so a test can pass over errors it does not
    // check.
    int gencodes(int gen) const
    {
        int n = 0;
        for (const auto& e : errors) n += e.GENCODE == gen;
        return n;
    }
};

Value num(double n) { return Value(n); }
Value day(int y, int m, int d) { return Value::date(rt::jdnFromYmd(y, m, d)); }

// One field of each type the tests use; the memo field makes the table a 0x83 one with a .DBT file
// beside it, with a header of 225 bytes and records of 47.
const std::vector<DbField> kEveryType = {{"NOMBRE", 'C', 12, 0}, {"IMPORTE", 'N', 10, 2}, {"CUENTA", 'N', 5, 0},
                                         {"FECHA", 'D', 8, 0},   {"ACTIVO", 'L', 1, 0},    {"NOTAS", 'M', 10, 0}};
// Five character fields and no memo: a 0x03 table with a header of 32 * 5 + 33 = 193 bytes and
// records of 1 + 10 + 30 + 3 * 200 = 641 bytes.
const std::vector<DbField> kPrinters = {{"CLAVE", 'C', 10, 0},
                                        {"DESCRIPCIO", 'C', 30, 0},
                                        {"SALTHOJA", 'C', 200, 0},
                                        {"LETRNORM", 'C', 200, 0},
                                        {"LETRCHIC", 'C', 200, 0}};

}  // namespace

// ---- the file layout -------------------------------------------------------------------------

TEST_F(Dbf, TablesItWritesReadEqualInDbfread)
{
    const std::string longMemo = rt::replicate(W("línea ñ «€»\r\n"), 90);   // spans several memo blocks
    struct Case {
        const char* name;
        std::vector<DbField> fields;
        std::vector<Row> rows;
        int version;
    };
    // The first table has a memo field and is expected as version 0x83, the second has none and is
    // 0x03; the second's deleted row gives 40 and 250 characters to fields of 30 and 200, which
    // are expected cut, and only three of its five values, leaving the last two blank.
    const std::vector<Case> cases = {
        {"TODO.DBF",
         kEveryType,
         {{false, {W("Peña"), num(-12.5), num(7), day(2024, 2, 29), Value(true), W("nota «uno»")}},
          {true, {W("Borrado"), num(1234567.89), num(-9999), day(1900, 1, 1), Value(false), longMemo}},
          {false, {W("Ñandú € 'x' \\"), num(0.005), num(99999), Value::date(0), Value(false), Value("")}},
          {false, {}},   // an appended blank record
          {false, {W("corto"), Value(), Value(), day(2099, 12, 31), Value(true), W("línea\r\n")}}},
         0x83},
        {"IMPRESOR.REG",
         kPrinters,
         {{false, {Value("EPSON"), Value("Epson de matriz"), Value("\\12"), Value("\\27\\64"), Value("\\15")}},
          {true, {Value("OKI"), Value(rt::replicate("x", 40)), Value(rt::replicate("9", 250))}}},
         0x03},
    };
    for (const auto& c : cases) {
        make(c.name, c.fields, c.rows);
        EXPECT_EQ(dump(c.name), expectedDump(c.version, c.fields, c.rows)) << c.name;
        EXPECT_EQ(fs::exists(dir / "TODO.DBT"), true);
    }
    // The second table has no memo field and gets no memo file; its size is the header, two
    // records and one end-of-file byte.
    EXPECT_FALSE(fs::exists(dir / "IMPRESOR.DBT"));
    // The printer catalog's layout: a header of 193 bytes, records of 641.
    EXPECT_EQ(slurp(dir / "IMPRESOR.REG").size(), 193u + 2 * 641 + 1);
    EXPECT_TRUE(errors.empty());
}

// Amounts at every magnitude the numeric fields hold, read back by dbfread as
// stored text and compared with their decimal texts rounded by Python.
TEST_F(Dbf, AmountsAreStoredRoundedHalfAwayFromZeroAtEveryMagnitude)
{
    // One text field holding each amount's text, and numeric fields of several widths and
    // decimals, each given the amount only where it fits.
    const std::vector<DbField> fields = {{"TEXTO", 'C', 30, 0}, {"IMPORTE", 'N', 12, 2}, {"ENTERO", 'N', 12, 0},
                                         {"TASA", 'N', 14, 4}, {"CORTO", 'N', 10, 2}};
    std::vector<Row> rows;
    for (const auto& text : testing_amounts::amountTexts()) {
        Row r{false, {Value(text)}};
        // testing_amounts decides what fits; an amount that does not fit is left nil, so that
        // field stays blank.
        for (std::size_t i = 1; i < fields.size(); ++i)
            r.values.push_back(testing_amounts::fitsField(text, fields[i].len, fields[i].dec)
                                   ? num(testing_amounts::amountOf(text))
                                   : Value());
        rows.push_back(r);
    }
    make("IMPORTES.DBF", fields, rows);
    // The test expects no BAD in the script's output and a CHECKED count above 1000, so a script
    // that compared almost nothing fails too.
    const std::string out = python(dir, slurp(AMOUNTS_PY), {path("IMPORTES.DBF")});
    EXPECT_EQ(out.find("BAD"), std::string::npos) << out;
    EXPECT_NE(out.find("CHECKED "), std::string::npos) << out;
    // 8 is the length of "CHECKED "; stoi reads the count that follows.
    EXPECT_GT(std::stoi(out.substr(out.find("CHECKED ") + 8)), 1000) << out;
}

TEST_F(Dbf, HeaderBytesTerminatorEndByteCountsAndDate)
{
    // Fields A C(3) and B N(4,1): a header of 32 + 2 * 32 + 1 = 97 bytes and records of 1 + 3 + 4
    // = 8 bytes; record 2 is deleted, with B blank.
    make("T.DBF", {{"A", 'C', 3, 0}, {"B", 'N', 4, 1}}, {{false, {Value("x"), num(1.5)}}, {true, {Value("y")}}});
    const std::string b = slurp(dir / "T.DBF");
    const rt::Ymd d = rt::ymdFromJdn(rt::today());
    EXPECT_EQ(b[0], '\x03');
    // Bytes 1 to 3 are the date the table was written: the year less 1900, the month, the day
    // (2024 gives 124).
    EXPECT_EQ(b.substr(1, 3), std::string({char(d.year - 1900), char(d.month), char(d.day)}));
    // Bytes 4 to 7 hold the record count, low byte first, deleted records included.
    EXPECT_EQ(b.substr(4, 4), std::string("\x02\0\0\0", 4));
    EXPECT_EQ(b.substr(8, 4), std::string("\x61\0\x08\0", 4));   // header 97, record 8
    // Each field descriptor is 32 bytes from offset 32: the name padded with NUL bytes to 11, the
    // type at 11, the length at 16 and the decimals at 17.
    EXPECT_EQ(b.substr(32, 11), std::string("A\0\0\0\0\0\0\0\0\0\0", 11));
    EXPECT_EQ(b.substr(43, 1), "C");
    EXPECT_EQ(b.substr(64 + 11, 1), "N");
    EXPECT_EQ(b[64 + 16], '\x04');
    EXPECT_EQ(b[64 + 17], '\x01');
    // The terminator is the last header byte, at the header length less 1.
    EXPECT_EQ(b[96], '\x0D');
    // Record 1 is a blank flag, "x" padded to 3 and 1.5 right-aligned in 4; record 2 is "*", "y"
    // padded and a blank number; then the end-of-file byte 0x1A.
    EXPECT_EQ(b.substr(97), std::string(" x   1.5*y      \x1A"));
}

TEST_F(Dbf, ExclusiveTablesWriteTheirCountAtCloseSharedOnesAtEachAppend)
{
    ASSERT_TRUE(rt::dbCreate(path("T.DBF"), {{"A", 'C', 2, 0}}));
    // Reads only byte 4, the low byte of the count, which is enough for counts under 256.
    auto countOnDisk = [&] { return int((unsigned char)slurp(dir / "T.DBF")[4]); };
    ASSERT_TRUE(rt::dbUseArea(true, path("T.DBF"), "", false));
    ASSERT_TRUE(rt::dbAppend());
    ASSERT_TRUE(rt::dbAppend());
    // An exclusive table holds its count back: two appends leave 0 on disk until dbCommit writes
    // it, and the third reaches the disk only with dbCloseArea.
    EXPECT_EQ(countOnDisk(), 0);
    rt::dbCommit();
    EXPECT_EQ(countOnDisk(), 2);
    ASSERT_TRUE(rt::dbAppend());
    rt::dbCloseArea();
    EXPECT_EQ(countOnDisk(), 3);

    // Opened shared, the table has its count written by each append at once.
    ASSERT_TRUE(rt::dbUseArea(true, path("T.DBF"), "", true));
    ASSERT_TRUE(rt::dbAppend());
    EXPECT_EQ(countOnDisk(), 4);
    const std::string b = slurp(dir / "T.DBF");
    // A header of 32 + 32 + 1 = 65 bytes, four records of 1 + 2 bytes, one end-of-file byte: 78.
    EXPECT_EQ(b.size(), 32u + 32 + 1 + 4 * 3 + 1);
    EXPECT_EQ(b.back(), '\x1A');
}

TEST_F(Dbf, CreateNewMakesATableOnlyUnderANameNobodyHas)
{
    const std::vector<DbField> fields = {{"CLAVE", 'C', 4, 0}, {"NOTAS", 'M', 10, 0}};
    // dbCreateNew answers with a number: 0 when it made the table and its memo file; the cases
    // below expect 80 for a name already taken, 2 for a missing directory and -1 for a refused
    // structure.
    EXPECT_EQ(rt::dbCreateNew(path("NUEVA.DBF"), fields), 0);
    EXPECT_EQ(dump("NUEVA.DBF"), expectedDump(0x83, fields, {}));
    // A memo file that holds no text yet is 512 bytes.
    EXPECT_EQ(slurp(dir / "NUEVA.DBT").size(), 512u);
    ASSERT_TRUE(rt::dbUseArea(true, path("NUEVA.DBF"), "", false)) << "a table like any other";
    rt::dbCloseArea();

    // Taken: whatever is there stays as it was, and nothing is raised.
    spit(dir / "OCUPADA.DBF", "de otro programa");
    EXPECT_EQ(rt::dbCreateNew(path("OCUPADA.DBF"), fields), 80);
    EXPECT_EQ(slurp(dir / "OCUPADA.DBF"), "de otro programa");
    EXPECT_FALSE(fs::exists(dir / "OCUPADA.DBT"));
    // A table it made itself counts as taken too: a second create on NUEVA.DBF with another
    // structure is refused, and the dump still shows the first structure.
    EXPECT_EQ(rt::dbCreateNew(path("NUEVA.DBF"), {{"OTRO", 'N', 3, 0}}), 80);
    EXPECT_EQ(dump("NUEVA.DBF"), expectedDump(0x83, fields, {}));
    EXPECT_EQ(rt::dbCreateNew(path("NO/HAY/CARPETA.DBF"), fields), 2);
    EXPECT_TRUE(errors.empty());

    // A structure the layer refuses is an argument error, and no file.
    EXPECT_EQ(rt::dbCreateNew(path("MALA.DBF"), {{"FECHA", 'X', 8, 0}}), -1);
    // 'X' is no field type the layer accepts; the refusal raises exactly one EG_ARG error, unlike
    // the refusals above, which raise nothing.
    EXPECT_EQ(gencodes(rt::EG_ARG), 1);
    EXPECT_FALSE(fs::exists(dir / "MALA.DBF"));
}

TEST_F(Dbf, SyncPutsAnExclusiveTableOnTheDiskAndTellsOfAWriteThatFailed)
{
    ASSERT_TRUE(rt::dbCreate(path("S.DBF"), {{"A", 'C', 2, 0}}));
    ASSERT_TRUE(rt::dbUseArea(true, path("S.DBF"), "", false));
    for (const char* v : {"a", "b", "c"}) {
        ASSERT_TRUE(rt::dbAppend());
        rt::dbReplace("A", Value(v));
    }
    // dbSync writes the held-back records and the count of the exclusive table while it stays
    // open, so dbfread reads all three before any close.
    EXPECT_TRUE(rt::dbSync());
    EXPECT_EQ(dump("S.DBF"), expectedDump(3, {{"A", 'C', 2, 0}}, {{false, {Value("a")}}, {false, {Value("b")}}, {false, {Value("c")}}}))
        << "whole before it is closed";

    // A file that may not grow any more (as on a full disk).
    const auto size = fs::file_size(dir / "S.DBF");
    // RLIMIT_FSIZE caps how large the process may make a file; set to 4 bytes past the table's
    // size, it keeps the held-back appends from all being written.
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of the signal ending
    // the test process; the old handler is put back afterwards.
    void (*signalBefore)(int) = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = rlim_t(size + 4);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The 50 appends of 3 bytes each pass, being held back in memory; the writes, and their
    // failure, come with dbSync.
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(rt::dbAppend());
    const bool synced = rt::dbSync();
    // The limit is restored before any assertion on the result, so the checks and TearDown write
    // files freely.
    setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, signalBefore);
    EXPECT_FALSE(synced);
    EXPECT_GE(gencodes(rt::EG_WRITE), 1);
    EXPECT_FALSE(rt::dbSync()) << "a failed write is not forgotten";
    rt::dbCloseArea();
}

TEST_F(Dbf, AppendFromCopiesFieldsAsStoredKeepingTheOrdersCurrent)
{
    make("DE.DBF", kEveryType,
         {{false, {Value(W("Señor López")), num(1234.5), num(7), day(2024, 2, 29), Value(true), Value("nota")}},
          {true, {Value("borrado"), num(1), num(2), day(2000, 1, 1), Value(false)}}});
    // The source is opened shared (true), the target below exclusively (false).
    auto from = rt::DbfTable::open(path("DE.DBF"), true);
    ASSERT_TRUE(from);
    // Another order of the fields, a shorter and a longer text, one field of its own.
    const std::vector<DbField> fields = {{"FECHA", 'D', 8, 0}, {"CORTO", 'C', 5, 0}, {"LARGO", 'C', 20, 0},
                                         {"IMPORTE", 'N', 10, 2}, {"PROPIO", 'C', 3, 0}};
    ASSERT_TRUE(rt::dbCreate(path("A.DBF"), fields));
    // An empty index file for the order addOrder puts on CORTO.
    spit(dir / "A.IND", "");
    auto to = rt::DbfTable::open(path("A.DBF"), false);
    ASSERT_TRUE(to);
    ASSERT_TRUE(to->addOrder(path("A.IND"), "CORTO"));
    // Pairs are (target field, source field): FECHA from FECHA, CORTO and LARGO from NOMBRE,
    // IMPORTE from IMPORTE; (9, 1) names no target field and (5, 99) no source field, and both are
    // passed over without an error, leaving PROPIO blank.
    const std::vector<std::pair<int, int>> pairs = {{1, 4}, {2, 1}, {3, 1}, {4, 2}, {9, 1}, {5, 99}};
    // Source records 1, 2 and 1 become target records 1, 2 and 3; record 2 is deleted in the
    // source, yet its copy is not.
    for (long r : {1L, 2L, 1L}) {
        from->goTo(r);
        ASSERT_TRUE(to->appendFrom(*from, pairs));
    }
    EXPECT_FALSE(to->deleted()) << "the deletion flag is not a field";
    // The order follows the copied keys: "Se" before "bo", ties by record number.
    to->goTop();
    // In the CORTO order "Señor" of records 1 and 3 comes before "borra" of record 2, since 'S'
    // (0x53) is below 'b' (0x62), so the top is record 1 and the next is record 3.
    EXPECT_EQ(to->recNo(), 1);
    to->skip(1);
    EXPECT_EQ(to->recNo(), 3);
    // The seek finds record 2 by "borra", its NOMBRE cut to CORTO's 5 bytes.
    EXPECT_TRUE(to->seek(Value("borra"), false));
    EXPECT_EQ(to->recNo(), 2);
    // The target is closed and released before dbfread reads it, so its records are on the disk.
    to->close();
    to.reset();
    // Values as stored: NOMBRE cut to 5 bytes in CORTO, kept whole in the 20 of LARGO, PROPIO
    // blank.
    const std::vector<Value> copied = {day(2024, 2, 29), Value(W("Señor")), Value(W("Señor López")), num(1234.5), Value()};
    const std::vector<Value> deleted = {day(2000, 1, 1), Value("borra"), Value("borrado"), num(1), Value()};
    EXPECT_EQ(dump("A.DBF"), expectedDump(3, fields, {{false, copied}, {false, deleted}, {false, copied}}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(Dbf, AppendRecordsMovesEveryRecordNotDeletedInLargeRunsAndKeepsTheOrders)
{
    // Many runs of reads and of writes, every seventh record deleted, and
    // records the old table still holds back in memory.
    const std::vector<DbField> old = {{"CLAVE", 'C', 8, 0}, {"NOMBRE", 'C', 20, 0}, {"IMPORTE", 'N', 10, 2}};
    std::vector<Row> rows;
    // Record i is deleted when i is a multiple of 7, 4285 of 30000; the key (i * 7919) % 30011
    // spreads the keys out of record order, so record 8 gets 3330.
    for (int i = 1; i <= 30000; ++i)
        rows.push_back({i % 7 == 0, {Value(rt::str(double((i * 7919) % 30011), 8, 0)), Value("Nombre " + std::to_string(i)), num(i / 4.0)}});
    make("SRC.DBF", old, rows);
    // Opened exclusively, the source takes ten more records keyed X1 to X10, which come after
    // every numeric key in the order because their text begins with a letter and the others with
    // blanks or digits.
    auto from = rt::DbfTable::open(path("SRC.DBF"), false);
    ASSERT_TRUE(from);
    for (int i = 1; i <= 10; ++i) {
        ASSERT_TRUE(from->append());
        from->put(1, Value("X" + std::to_string(i)));
        from->put(2, Value(W("Añadido ") + std::to_string(i)));
    }
    const std::vector<DbField> fields = {{"NOMBRE", 'C', 10, 0}, {"CLAVE", 'C', 8, 0}, {"INICIO", 'C', 3, 0}};
    ASSERT_TRUE(rt::dbCreate(path("DST.DBF"), fields));
    spit(dir / "DST.IND", "");

    // A shared table takes no records this way.
    auto shared = rt::DbfTable::open(path("DST.DBF"), true);
    ASSERT_TRUE(shared);
    EXPECT_FALSE(shared->appendRecords(*from, {{1, 2}}, false, nullptr));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].GENCODE, rt::EG_SHARED);
    shared.reset();
    errors.clear();

    auto to = rt::DbfTable::open(path("DST.DBF"), false);
    ASSERT_TRUE(to);
    ASSERT_TRUE(to->addOrder(path("DST.IND"), "CLAVE"));
    std::vector<long> seen;
    // Positioned, each record gets a field of its own from the old record.
    ASSERT_TRUE(to->appendRecords(*from, {{1, 2}, {2, 1}}, true, [&](long recno) {
        seen.push_back(recno);
        to->put(3, Value(rt::left(rt::trim(from->get(2).text()), 3)));
    }));
    // Afterwards the source stands at its end and the target on its last record.
    EXPECT_TRUE(from->eof());
    EXPECT_EQ(to->recNo(), to->recCount()) << "on its last record";
    // 30000 - 4285 records not deleted plus the 10 appended: 25725 calls, one per copied record.
    EXPECT_EQ(long(seen.size()), 30000 - 30000 / 7 + 10);
    // Strictly increasing: each copied record is reported once, in record order.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()) && std::adjacent_find(seen.begin(), seen.end()) == seen.end());
    // The order holds the new records.
    ASSERT_TRUE(to->seek(Value("X7"), false));
    // The record keyed X7 holds "Añadido 7" cut to the target's 10-byte NOMBRE.
    EXPECT_EQ(rt::trim(to->get(1).text()), W("Añadido 7").substr(0, 10));
    // Record 8 is not deleted and has the key (8 * 7919) % 30011 = 3330, written 8 wide as "
    // 3330"; its name comes back padded to 10 bytes.
    ASSERT_TRUE(to->seek(Value(rt::str(double((8 * 7919) % 30011), 8, 0)), false));
    EXPECT_EQ(to->get(1).text(), "Nombre 8  ");
    // Both tables are closed before dbfread reads them.
    from.reset();
    to.reset();

    // dbfread: the new table holds the old one's records not deleted, in order, each field as copied.
    const std::string check = python(dir, R"(
import sys
from dbfread import DBF
src = list(DBF(sys.argv[1], encoding='cp1252'))
dst = list(DBF(sys.argv[2], encoding='cp1252'))
want = [(r['NOMBRE'][:10].rstrip(), r['CLAVE'], r['NOMBRE'][:3]) for r in src]
got = [(r['NOMBRE'], r['CLAVE'], r['INICIO']) for r in dst]
print(len(src), len(dst), 'same' if want == got else 'differ at %d' % next(i for i in range(len(want)) if want[i] != got[i]))
)",
                                    {path("SRC.DBF"), path("DST.DBF")});
    // dbfread leaves deleted records out of its records, so both lists hold 25725 entries and are
    // compared record by record.
    EXPECT_EQ(check, "25725 25725 same\n");
    EXPECT_TRUE(errors.empty());
}

TEST(DbfNames, AMemoFileTakesTheTablesNameWithDbtInTheCaseOfItsExtension)
{
    // The memo name swaps the table's extension for DBT, in upper case unless the extension is all
    // lower case: X.Reg gives X.DBT, x.reg gives x.dbt. A name with no extension in its last part
    // gets .DBT added; the dot in the directory A.B is not taken for one.
    struct Case { const char* table; const char* memo; };
    for (auto c : {Case{"P.DBF", "P.DBT"}, Case{"p.dbf", "p.dbt"}, Case{"X.Reg", "X.DBT"}, Case{"x.reg", "x.dbt"},
                   Case{"\\A.B\\P", "\\A.B\\P.DBT"}, Case{"TEMP.DBF", "TEMP.DBT"}})
        EXPECT_EQ(rt::memoFileName(c.table), c.memo) << c.table;
}

TEST_F(Dbf, TablesWrittenByPythonDbfReadBackEqual)
{
    // The dbf library writes a dBase III table with a memo file; record 2 is deleted and has a
    // blank date, and record 3 has an unset logical and a 700-byte memo.
    const std::string script = R"(
import dbf, datetime, sys
t = dbf.Table(sys.argv[1], 'NOMBRE C(12); IMPORTE N(10,2); FECHA D; ACTIVO L; NOTAS M', dbf_type='db3', codepage='cp1252')
t.open(dbf.READ_WRITE)
t.append(('Año ñandú', 3.25, datetime.date(1999, 12, 31), True, 'memo «uno»'))
t.append(('Borrado', -1, None, False, ''))
t.append(('Tercero', 0, datetime.date(2000, 1, 1), None, 'x' * 700))
dbf.delete(t[1])
t.close()
)";
    // The script prints nothing when it succeeds, and python() appends the exit status when it
    // fails.
    ASSERT_EQ(python(dir, script, {path("p.dbf")}), "");
    ASSERT_TRUE(fs::exists(dir / "p.dbt"));
    struct Expect {
        long recno;
        bool deleted;
        std::string nombre;
        double importe;
        long fecha;
        bool activo;
        std::string notas;
    };
    // Expected reading: C fields padded to 12, a blank date as 0, an unset logical as false, an
    // empty memo as empty text.
    const std::vector<Expect> rows = {
        {1, false, W("Año ñandú   "), 3.25, rt::jdnFromYmd(1999, 12, 31), true, W("memo «uno»")},
        {2, true, "Borrado     ", -1, 0, false, ""},
        {3, false, "Tercero     ", 0, rt::jdnFromYmd(2000, 1, 1), false, std::string(700, 'x')},
    };
    rt::runSettings().deletedHidden = false;
    ASSERT_TRUE(rt::dbUseArea(true, path("p.dbf"), "", true));
    // The alias comes from the file name without its extension, in upper case: p.dbf gives P.
    EXPECT_EQ(rt::dbAlias(), "P");
    EXPECT_EQ(rt::dbLastRec(), 3);
    EXPECT_EQ(rt::dbStruct(), (std::vector<DbField>{{"NOMBRE", 'C', 12, 0}, {"IMPORTE", 'N', 10, 2},
                                                    {"FECHA", 'D', 8, 0}, {"ACTIVO", 'L', 1, 0}, {"NOTAS", 'M', 10, 0}}));
    for (const auto& r : rows) {
        rt::dbGoto(r.recno);
        EXPECT_EQ(rt::dbDeleted(), r.deleted) << r.recno;
        EXPECT_EQ(rt::dbField("NOMBRE").text(), r.nombre) << r.recno;
        EXPECT_EQ(rt::dbField("IMPORTE").number(), r.importe) << r.recno;
        EXPECT_EQ(rt::dbField("FECHA").date(), r.fecha) << r.recno;
        EXPECT_EQ(rt::dbField("ACTIVO").logical(), r.activo) << r.recno;
        EXPECT_EQ(rt::dbField("NOTAS").text(), r.notas) << r.recno;
    }
    // Hidden again, deleted record 2 is passed over in a walk from the top.
    rt::runSettings().deletedHidden = true;
    std::vector<long> visible;
    for (rt::dbGoTop(); !rt::dbEof(); rt::dbSkip()) visible.push_back(rt::dbRecNo());
    EXPECT_EQ(visible, (std::vector<long>{1, 3}));
    EXPECT_TRUE(errors.empty());
}

// ---- values ------------------------------------------------------------------------------------

TEST_F(Dbf, FieldValuesTheirKindsWidthsAndWhatAPutStores)
{
    // One blank record to write into; the table is opened exclusively, so dbCommit is what puts
    // each change on the disk before its bytes are read.
    make("V.DBF", kEveryType, {{false, {}}});
    ASSERT_TRUE(rt::dbUseArea(true, path("V.DBF"), "", false));
    struct Case {
        const char* field;
        Value put;
        std::string stored;   // the field's bytes afterwards
        char kind;            // of the value read back
    };
    // Puts and the bytes they leave: rounding half away from zero (12.345 to 12.35, 12.5 to 13 in
    // N(5,0)), -0.004 rounded to 0.00 without a sign, text cut to the field's 12 bytes, the blank
    // date as 8 blanks.
    const std::vector<Case> cases = {
        {"NOMBRE", W("Peña"), W("Peña        "), 'C'},
        {"NOMBRE", Value("una clave muy larga"), "una clave mu", 'C'},
        {"IMPORTE", num(12.345), "     12.35", 'N'},
        {"IMPORTE", num(-0.004), "      0.00", 'N'},
        {"CUENTA", num(12.5), "   13", 'N'},
        {"FECHA", day(2025, 1, 31), "20250131", 'D'},
        {"FECHA", Value::date(0), "        ", 'D'},
        {"ACTIVO", Value(true), "T", 'L'},
        {"ACTIVO", Value(false), "F", 'L'},
    };
    for (const auto& c : cases) {
        rt::dbReplace(c.field, c.put);
        rt::dbCommit();
        const int pos = rt::dbFieldPos(c.field);
        int at = 1;
        for (int i = 1; i < pos; ++i) at += rt::dbFieldLen(i);
        // The field's bytes lie after the header of 32 * 6 + 33 = 225 bytes, the deletion flag and
        // the earlier fields: IMPORTE starts at 225 + 1 + 12 = 238.
        EXPECT_EQ(slurp(dir / "V.DBF").substr(std::size_t(32 * 6 + 33 + at), std::size_t(rt::dbFieldLen(pos))), c.stored)
            << c.field;
        EXPECT_EQ(rt::dbField(c.field).typeLetter(), c.kind) << c.field;
    }
    const Value n = rt::dbField("IMPORTE");
    // A number read from N(10,2) has width 7, the field length less the point and the two
    // decimals; the N(5,0) field gives 5.
    EXPECT_EQ(n.width(), 7);
    EXPECT_EQ(n.decimals(), 2);
    EXPECT_EQ(rt::dbField("CUENTA").width(), 5);

    // Refused puts change nothing: a value of another kind, a number too wide.
    errors.clear();
    // Three puts refused in turn: text into a numeric field (EG_DATATYPE), 123456 with six digits
    // into a five-wide integer field (EG_DATAWIDTH), text into a date field (EG_DATATYPE); the
    // fields keep 13 and the blank date.
    rt::dbReplace("CUENTA", Value("12"));
    rt::dbReplace("CUENTA", num(123456));
    rt::dbReplace("FECHA", Value("20250101"));
    EXPECT_EQ(rt::dbField("CUENTA").number(), 13);
    EXPECT_EQ(rt::dbField("FECHA").date(), 0);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].GENCODE, rt::EG_DATATYPE);
    EXPECT_EQ(errors[1].GENCODE, rt::EG_DATAWIDTH);
    EXPECT_EQ(errors[2].GENCODE, rt::EG_DATATYPE);

    // Type queries and the structure array.
    EXPECT_EQ(rt::dbFCount(), 6);
    EXPECT_EQ(rt::dbFieldName(2), "IMPORTE");
    EXPECT_EQ(rt::dbFieldType(6), 'M');
    // Past the last field the type is 'U', and a read of field 0 gives nil; names are found
    // without regard to case, and an unknown one gives position 0.
    EXPECT_EQ(rt::dbFieldType(7), 'U');
    EXPECT_EQ(rt::dbFieldLen(2), 10);
    EXPECT_EQ(rt::dbFieldDec(2), 2);
    EXPECT_EQ(rt::dbFieldPos("importe"), 2);
    EXPECT_EQ(rt::dbFieldPos("OTRO"), 0);
    EXPECT_TRUE(rt::dbFieldGet(0).isNil());
    // The structure array made from kEveryType turns back into the same fields.
    EXPECT_EQ(rt::dbFieldsOf(rt::dbStructArray(kEveryType)), kEveryType);
    errors.clear();
    // Reading an unknown field by name gives nil and raises one EG_NOVAR.
    EXPECT_TRUE(rt::dbField("OTRO").isNil());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].GENCODE, rt::EG_NOVAR);
}

TEST_F(Dbf, NumbersAreStoredAndSoughtWithAFullStopUnderACommaLocale)
{
    const std::vector<DbField> fields = {{"IMPORTE", 'N', 10, 2}};
    // Two records are made before the comma locale is set and the third is put under it; all three
    // must hold a full stop.
    make("C.DBF", fields, {{false, {num(12.345)}}, {false, {num(-0.5)}}});
    spit(dir / "C.IND", "");
    testlocale::CommaDecimals comma;
    // The test stops when no locale writing a decimal comma could be set.
    ASSERT_TRUE(comma.active()) << "no comma locale: scripts/setup.sh generates de_DE.UTF-8";
    // The table is opened exclusively with one order on IMPORTE, kept in C.IND.
    ASSERT_TRUE(rt::dbUseArea(true, path("C.DBF"), "", false, {{path("C.IND"), "IMPORTE"}}));
    ASSERT_TRUE(rt::dbAppend());
    rt::dbReplace("IMPORTE", num(1234.5));
    rt::dbCommit();
    const std::string bytes = slurp(dir / "C.DBF");
    // Offsets: a header of 32 + 33 = 65 bytes and records of 1 + 10 bytes, each number after its
    // flag byte.
    EXPECT_EQ(bytes.substr(32 + 33 + 1, 10), "     12.35");
    EXPECT_EQ(bytes.substr(32 + 33 + 11 + 1, 10), "     -0.50");
    EXPECT_EQ(bytes.substr(32 + 33 + 22 + 1, 10), "   1234.50");
    EXPECT_TRUE(rt::dbSeek(num(-0.5)));
    EXPECT_EQ(rt::dbRecNo(), 2);
    EXPECT_DOUBLE_EQ(rt::dbField("IMPORTE").number(), -0.5);
}

TEST_F(Dbf, AMemoReplacedKeepsTheNewTextAndEmptiesToBlanks)
{
    // The first memo is written while the table is exclusive; the area below is shared, so each
    // put needs the record lock first.
    make("M.DBF", kEveryType, {{false, {Value("a"), Value(), Value(), Value(), Value(), W("primera versión")}}});
    ASSERT_TRUE(rt::dbUseArea(true, path("M.DBF"), "", true));
    ASSERT_TRUE(rt::dbRLock());
    // A longer text replaces the first one and reads back whole after the lock is dropped and the
    // record is read again.
    rt::dbReplace("NOTAS", Value(std::string(1500, 'm')));
    rt::dbUnlock();
    rt::dbGoTop();
    EXPECT_EQ(rt::dbField("NOTAS").text(), std::string(1500, 'm'));
    ASSERT_TRUE(rt::dbRLock());
    rt::dbReplace("NOTAS", Value(""));
    // Emptied to "", the memo is expected by dbfread as nothing, the same as a memo never written;
    // closing the area ends the lock.
    rt::dbCloseArea();
    EXPECT_EQ(dump("M.DBF"), expectedDump(0x83, kEveryType, {{false, {Value("a")}}}));
}

// ---- positioning ---------------------------------------------------------------------------------

TEST_F(Dbf, TopBottomSkipAndTheEndsWithDeletedRecordsHiddenOrShown)
{
    // Records 1 and 4 are deleted.
    make("N.DBF", {{"K", 'C', 2, 0}},
         {{true, {Value("a")}}, {false, {Value("b")}}, {false, {Value("c")}}, {true, {Value("d")}}, {false, {Value("e")}}});
    // Opened shared; record 6, one past the last record, is where the table stands at its end.
    ASSERT_TRUE(rt::dbUseArea(true, path("N.DBF"), "", true));
    struct Case {
        bool hidden;
        std::function<void()> move;
        const char* what;
        long recno;
        bool bof, eof;
    };
    // Builds a move that goes to record r and then runs then, so each case starts from a known
    // record.
    auto at = [](long r, std::function<void()> then) {
        return [r, then] {
            rt::dbGoto(r);
            then();
        };
    };
    // Each case sets the deleted setting, moves, and checks the record number and both ends: a
    // skip back from the first visible record stays on it with Bof set, a skip past the last lands
    // on record 6 with Eof set, and dbGoto reaches record 4 even when deleted records are hidden.
    const std::vector<Case> cases = {
        {true, rt::dbGoTop, "top skips a deleted first record", 2, false, false},
        {false, rt::dbGoTop, "top shows it when not hidden", 1, false, false},
        {true, rt::dbGoBottom, "bottom", 5, false, false},
        {true, at(3, [] { rt::dbSkip(); }), "skip passes over a deleted record", 5, false, false},
        {false, at(3, [] { rt::dbSkip(); }), "skip lands on it when shown", 4, false, false},
        {true, at(5, [] { rt::dbSkip(); }), "past the last: the end", 6, false, true},
        {true, at(6, [] { rt::dbSkip(); }), "skip at the end stays there", 6, false, true},
        {true, at(6, [] { rt::dbSkip(-1); }), "back from the end: the last record", 5, false, false},
        {true, at(2, [] { rt::dbSkip(-1); }), "before the first: on the first, at the start", 2, true, false},
        {true, at(5, [] { rt::dbSkip(-10); }), "many back: on the first, at the start", 2, true, false},
        {true, at(2, [] { rt::dbSkip(2); }), "two on", 5, false, false},
        {true, at(4, [] {}), "goto reaches a deleted record", 4, false, false},
        {true, at(9, [] {}), "goto past the records: the end", 6, false, true},
        {true, at(0, [] {}), "goto 0: the end", 6, false, true},
    };
    for (const auto& c : cases) {
        rt::runSettings().deletedHidden = c.hidden;
        c.move();
        EXPECT_EQ(rt::dbRecNo(), c.recno) << c.what;
        EXPECT_EQ(rt::dbBof(), c.bof) << c.what;
        EXPECT_EQ(rt::dbEof(), c.eof) << c.what;
    }
    // The record past the end is blank.
    rt::dbGoto(6);
    // The record past the end reads blank, is not deleted and does not count in dbLastRec.
    EXPECT_EQ(rt::dbField("K").text(), "  ");
    EXPECT_FALSE(rt::dbDeleted());
    EXPECT_EQ(rt::dbLastRec(), 5);
}

TEST_F(Dbf, AnEmptyTableOrOneOfDeletedRecordsIsAtItsStartAndEndAtOnce)
{
    // E.DBF has no records and D.DBF only deleted ones, which are hidden; both open with an order
    // on K from the same empty index file.
    make("E.DBF", {{"K", 'C', 2, 0}}, {});
    make("D.DBF", {{"K", 'C', 2, 0}}, {{true, {Value("a")}}, {true, {Value("b")}}});
    spit(dir / "K.IND", "");
    for (const char* name : {"E.DBF", "D.DBF"}) {
        ASSERT_TRUE(rt::dbUseArea(true, path(name), "", true, {{path("K.IND"), "K"}})) << name;
        for (auto move : {std::function<void()>(rt::dbGoTop), std::function<void()>(rt::dbGoBottom),
                          std::function<void()>([] { rt::dbSkip(-1); }), std::function<void()>([] { rt::dbSeek(Value("a"), true); })}) {
            // Top, bottom, a skip back and a soft seek all leave both Bof and Eof set.
            move();
            EXPECT_TRUE(rt::dbBof() && rt::dbEof()) << name;
        }
    }
}

// ---- orders and seeks --------------------------------------------------------------------------

TEST_F(Dbf, SeeksExactPrefixAndSoftInKeyOrderTiesByRecordNumber)
{
    // Records: 1 "BA", 2 "AB", 3 "ABC"(deleted), 4 "B", 5 "AB", 6 "ABD", 7 "C".
    make("S.DBF", {{"CLAVE", 'C', 5, 0}, {"N", 'N', 3, 0}},
         {{false, {Value("BA"), num(1)}},
          {false, {Value("AB"), num(2)}},
          {true, {Value("ABC"), num(3)}},
          {false, {Value("B"), num(4)}},
          {false, {Value("AB"), num(5)}},
          {false, {Value("ABD"), num(6)}},
          {false, {Value("C"), num(7)}}});
    spit(dir / "S.IND", "");
    ASSERT_TRUE(rt::dbUseArea(true, path("S.DBF"), "", true, {{path("S"), "CLAVE"}}));   // ".IND" added

    // In CLAVE order the two AB keys of records 2 and 5 keep record order, "B" padded with blanks
    // comes before "BA", and deleted record 3 is passed over.
    std::vector<long> order;
    for (rt::dbGoTop(); !rt::dbEof(); rt::dbSkip()) order.push_back(rt::dbRecNo());
    EXPECT_EQ(order, (std::vector<long>{2, 5, 6, 4, 1, 7}));

    struct Case {
        Value key;
        bool soft;
        bool found;
        long recno;   // 8: the end
        long keyNo;   // place among all keys, the deleted one included
    };
    // keyNo counts every key in the order, the deleted "ABC" included: AB 1, AB 2, ABC 3, ABD 4, B
    // 5, BA 6, C 7; a failed exact seek gives 0 and the end, record 8.
    const std::vector<Case> cases = {
        {Value("AB   "), false, true, 2, 1},    // every byte of the key
        {Value("AB"), false, true, 2, 1},       // a prefix: the first of its ties
        {Value("ABC"), false, false, 8, 0},     // only a deleted record has it
        {Value("ABC"), true, false, 6, 4},      // soft: the next key
        {Value("A"), false, true, 2, 1},
        {Value("B"), false, true, 4, 5},        // "B   " comes before "BA"
        {Value("BA"), false, true, 1, 6},
        {Value("BB"), true, false, 7, 7},
        {Value("D"), false, false, 8, 0},
        {Value("D"), true, false, 8, 0},        // soft, nothing after: the end
        {Value(""), false, true, 2, 1},
        {Value("C    and more"), false, true, 7, 7},   // cut to the key's length
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rt::dbSeek(c.key, c.soft), c.found) << c.key.text() << " soft " << c.soft;
        EXPECT_EQ(rt::dbFound(), c.found) << c.key.text();
        EXPECT_EQ(rt::dbRecNo(), c.recno) << c.key.text() << " soft " << c.soft;
        EXPECT_EQ(rt::dbEof(), c.recno == 8) << c.key.text();
        EXPECT_EQ(rt::dbKeyNo(), c.keyNo) << c.key.text();
    }
    // The setting decides when the seek does not say.
    rt::setSoftSeek(true);
    EXPECT_FALSE(rt::dbSeek(Value("ABC")));
    EXPECT_EQ(rt::dbRecNo(), 6);
    rt::setSoftSeek(false);
    EXPECT_FALSE(rt::dbSeek(Value("ABC")));
    EXPECT_TRUE(rt::dbEof());

    // Physical order again, and no seek without an order.
    EXPECT_EQ(rt::dbSetOrder(0), 1);
    rt::dbGoTop();
    rt::dbSkip();
    EXPECT_EQ(rt::dbRecNo(), 2);
    EXPECT_EQ(rt::dbKeyNo(), 2);
    errors.clear();
    // With no order the seek fails and raises one EG_NOORDER.
    EXPECT_FALSE(rt::dbSeek(Value("AB")));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].GENCODE, rt::EG_NOORDER);
}

TEST_F(Dbf, NumberAndDateKeysAndOrdersKeptCurrentOnOurWrites)
{
    make("K.DBF", {{"NUM", 'N', 6, 2}, {"DIA", 'D', 8, 0}},
         {{false, {num(10), day(2024, 5, 1)}}, {false, {num(2.5), day(2023, 1, 1)}}, {false, {num(100), day(2025, 1, 1)}}});
    spit(dir / "K.IND", "");
    spit(dir / "KD.IND", "");
    // Opened exclusively with two orders, NUM from K.IND (its extension added) and DIA from
    // KD.IND; dbSetOrder(2) answers the 1 it replaces.
    ASSERT_TRUE(rt::dbUseArea(true, path("K.DBF"), "", false, {{path("K"), "NUM"}, {path("KD.IND"), "DIA"}}));
    EXPECT_TRUE(rt::dbSeek(num(10)));
    EXPECT_EQ(rt::dbRecNo(), 1);
    EXPECT_EQ(rt::dbSetOrder(2), 1);
    EXPECT_TRUE(rt::dbSeek(day(2023, 1, 1)));
    EXPECT_EQ(rt::dbRecNo(), 2);

    // A changed key moves its record; an appended record takes its place in both orders.
    rt::dbReplace("DIA", day(2026, 1, 1));
    // Record 2's date becomes 2026 and record 4 arrives with 5 and 2020-06-01: by date 4 (2020), 1
    // (2024), 3 (2025), 2 (2026); by number 2 (2.5), 4 (5), 1 (10), 3 (100).
    ASSERT_TRUE(rt::dbAppend());
    rt::dbReplace("NUM", num(5));
    rt::dbReplace("DIA", day(2020, 6, 1));
    auto walk = [] {
        std::vector<long> r;
        for (rt::dbGoTop(); !rt::dbEof(); rt::dbSkip()) r.push_back(rt::dbRecNo());
        return r;
    };
    EXPECT_EQ(walk(), (std::vector<long>{4, 1, 3, 2}));
    rt::dbSetOrder(1);
    EXPECT_EQ(walk(), (std::vector<long>{2, 4, 1, 3}));
    EXPECT_TRUE(rt::dbSeek(num(5)));
    EXPECT_EQ(rt::dbRecNo(), 4);
    // Key 5 is the second in the number order.
    EXPECT_EQ(rt::dbKeyNo(), 2);
}

TEST_F(Dbf, KeysPutWithBytesNoKeyHadBeforeTakeTheirPlaceInTheOrder)
{
    // The order is built on the bytes its keys hold; later keys bring others
    // (a letter, an accented one) by a put and by appends.
    make("K3.DBF", {{"CLAVE", 'C', 3, 0}}, {{false, {Value("B10")}}, {false, {Value("A20")}}, {false, {Value("B05")}}});
    spit(dir / "K3.IND", "");
    ASSERT_TRUE(rt::dbUseArea(true, path("K3.DBF"), "", false, {{path("K3"), "CLAVE"}}));
    auto walk = [] {
        std::vector<long> r;
        for (rt::dbGoTop(); !rt::dbEof(); rt::dbSkip()) r.push_back(rt::dbRecNo());
        return r;
    };
    struct Step {
        long recno;   // 0: a record appended
        const char* key;
        std::vector<long> order;
    };
    // Step by step: A15 still sorts first; B07 lands between B05 and B10; the byte 0xD1 sorts
    // after every ASCII letter, moving record 3 last; a second A15 follows the first by record
    // number; "C" on record 1 keeps its place between B07 and 0xD1; an appended record with no put
    // has a blank key, which sorts first.
    const Step steps[] = {
        {2, "A15", {2, 3, 1}},
        {0, "B07", {2, 3, 4, 1}},
        {3, "\xD1" "05", {2, 4, 1, 3}},
        {0, "A15", {2, 5, 4, 1, 3}},
        {1, "C", {2, 5, 4, 1, 3}},
        {0, "", {6, 2, 5, 4, 1, 3}},
    };
    for (const Step& s : steps) {
        if (s.recno) rt::dbGoto(s.recno);
        else ASSERT_TRUE(rt::dbAppend());
        if (*s.key) rt::dbReplace("CLAVE", Value(s.key));
        EXPECT_EQ(walk(), s.order) << s.key;
    }
    struct Sought {
        const char* key;
        long recno, keyNo;
    };
    // Positions among the keys of records 6, 2, 5, 4, 1, 3: the 0xD1 key is sixth, B07 fourth by
    // the prefix B0, A15 of record 2 second, and C with blanks fifth.
    for (const Sought& c : {Sought{"\xD1", 3, 6}, Sought{"B0", 4, 4}, Sought{"A15", 2, 2}, Sought{"C  ", 1, 5}}) {
        EXPECT_TRUE(rt::dbSeek(Value(c.key), false)) << c.key;
        EXPECT_EQ(rt::dbRecNo(), c.recno) << c.key;
        EXPECT_EQ(rt::dbKeyNo(), c.keyNo) << c.key;
    }
    rt::dbCloseArea();
    EXPECT_EQ(errors.size(), 0u);
}

TEST_F(Dbf, LongKeysAreOrderedOverEveryByteAndTiesByRecordNumber)
{
    // Keys of 20 bytes that differ only at byte 3, 10, 15 or 20, and two ties.
    const std::string base = "ABCDEFGHIJKLMNOPQRST";
    // at(i, c) is the base with its i-th byte, counted from 1, replaced by c.
    auto at = [&](std::size_t i, char c) { return Value(std::string(base).replace(i - 1, 1, 1, c)); };
    make("L.DBF", {{"K", 'C', 20, 0}},
         {{false, {at(20, 'Z')}}, {false, {at(15, 'A')}}, {false, {at(10, 'A')}}, {false, {Value(base)}},
          {false, {at(3, 'A')}}, {false, {at(20, 'A')}}, {false, {Value(base)}}, {false, {at(15, 'Z')}},
          {false, {at(10, 'Z')}}});
    spit(dir / "L.IND", "");
    ASSERT_TRUE(rt::dbUseArea(true, path("L.DBF"), "", true, {{path("L"), "K"}}));
    std::vector<long> order;
    for (rt::dbGoTop(); !rt::dbEof(); rt::dbSkip()) order.push_back(rt::dbRecNo());
    // The earliest differing byte decides: record 5 ('A' at byte 3) first, then 3, 2, 6 with 'A'
    // at bytes 10, 15, 20, then the base twice (4 before 7 by record number), then 1, 8, 9 with
    // 'Z' at bytes 20, 15, 10.
    EXPECT_EQ(order, (std::vector<long>{5, 3, 2, 6, 4, 7, 1, 8, 9}));
    // An exact seek of the base lands on the first of its ties, record 4.
    EXPECT_TRUE(rt::dbSeek(Value(base)));
    EXPECT_EQ(rt::dbRecNo(), 4);
}


// A table written by Python, keys of one shape and a filler field, some
// records deleted; Python prints the order it expects: the records not
// deleted by their keys' bytes, ties by record number.
const char* kShapedKeys = R"(
import random, struct, sys
path, shape, count, filler = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
rnd = random.Random(shape)
letters = b'ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefgh\xc1\xc9\xd1\xe1\xe9\xf1\xfc'
def key(r):
    if shape == 'digits': return b'%10d' % rnd.randrange(10**9)
    if shape == 'sequential': return b'%10d' % r
    if shape == 'lettersLater': return b'%8d' % rnd.randrange(10**8) if r <= count // 2 else bytes(rnd.choice(letters) for _ in range(8))
    if shape == 'names':
        head = rnd.choice([b'GARCIA ', b'GOMEZ ', b'L\xd3PEZ ', b'MART\xcdNEZ ', b''])
        return (head + bytes(rnd.choice(letters) for _ in range(rnd.randrange(0, 14)))).ljust(20)[:20]
    if shape == 'mostlyOne': return b'AAAA0000' if rnd.random() < 0.99 else b'AAAA%04d' % rnd.randrange(10**4)
    if shape == 'amounts': return b'%12.2f' % rnd.uniform(-10**6, 10**6)
    if shape == 'lateDifference': return b'X' * 50 + b'%10d' % rnd.randrange(10**4)
    if shape == 'fewValues': return rnd.choice([b'T', b'F', b'?'])
keys = [key(r) for r in range(1, count + 1)]
length = len(keys[0]) if keys else 10
ftype = b'N' if shape == 'amounts' else b'C'
fields = [(b'K', ftype, length, 2 if shape == 'amounts' else 0), (b'F', b'C', filler, 0)]
reclen = 1 + length + filler
head = struct.pack('<B3BIHH20x', 3, 124, 1, 1, count, 32 + 32 * len(fields) + 1, reclen)
for name, t, n, d in fields:
    head += name.ljust(11, b'\0') + t + b'\0' * 4 + bytes([n, d]) + b'\0' * 14
deleted = set(range(97, count + 1, 97))
records = ((b'*' if r in deleted else b' ') + k + (b'%d' % r).ljust(filler)[:filler] for r, k in enumerate(keys, 1))
open(path, 'wb').write(head + b'\r' + b''.join(records) + b'\x1a')
open(path[:-4] + '.IND', 'wb').close()
for r in sorted((r for r in range(1, count + 1) if r not in deleted), key=lambda r: (keys[r - 1], r)): print(r)
)";

TEST_F(Dbf, OrdersOfLargeTablesFollowTheKeysBytesWhateverTheirShape)
{
    struct Case {
        const char* shape;
        long records;
        int filler;   // bytes of the other field: the table's size decides how many parts read it
    };
    const Case cases[] = {
        {"digits", 300000, 60},        // ten bytes, nine of digits or blanks: each key one number
        {"sequential", 200000, 20},    // the first records' keys lack the digits of the later ones
        {"lettersLater", 100000, 20},  // and here their letters
        {"names", 120000, 10},         // more bytes than a number holds, accented, many ties
        {"mostlyOne", 150000, 10},     // nearly every key the same
        {"amounts", 100000, 100},      // a numeric field, negative amounts
        {"lateDifference", 70000, 10}, // keys differing only in their last ten bytes
        {"fewValues", 5000, 1},
        {"digits", 20, 1},
        {"digits", 1, 1},
        {"digits", 0, 1},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.shape) + std::to_string(c.records) + ".DBF";
        // The script writes the table and its empty index file, then prints the expected record
        // numbers one per line, the form the walk below builds; every 97th record is deleted and
        // left out.
        const std::string expected =
            python(dir, kShapedKeys, {path(name), c.shape, std::to_string(c.records), std::to_string(c.filler)});
        // The index is named after the table with its extension dropped, and the open adds .IND.
        ASSERT_TRUE(rt::dbUseArea(true, path(name), "", true, {{path(name.substr(0, name.size() - 4)), "K"}})) << name;
        std::string walked;
        for (rt::dbGoTop(); !rt::dbEof(); rt::dbSkip()) walked += std::to_string(rt::dbRecNo()) + "\n";
        // On a mismatch the message gives the byte where the two texts part and the first 120
        // bytes of each, instead of texts that may run to hundreds of thousands of lines.
        EXPECT_TRUE(walked == expected) << name << ": the first difference at byte "
                                        << std::mismatch(walked.begin(), walked.end(), expected.begin(), expected.end()).first -
                                               walked.begin()
                                        << "\n" << walked.substr(0, 120) << "\nexpected\n" << expected.substr(0, 120);
        rt::dbCloseArea();
    }
    EXPECT_EQ(errors.size(), 0u);
}
TEST_F(Dbf, AMissingIndexFileOrKeyFieldIsAnOpenErrorAndTheAreaStaysFree)
{
    make("I.DBF", {{"K", 'C', 2, 0}, {"M", 'M', 10, 0}}, {});
    spit(dir / "I.IND", "");
    struct Case {
        const char* index;
        const char* field;
        int gencode, subcode, oscode;
    };
    // A missing index file is an open error with OS code 2; an unknown key field and a memo key
    // field are argument errors with OS code 0. Each raises one error and leaves the area unused.
    for (const auto& c : {Case{"FALTA.IND", "K", rt::EG_OPEN, rt::EDBF_OPEN_INDEX, 2},
                          Case{"I.IND", "NADA", rt::EG_ARG, rt::EDBF_KEYFIELD, 0},
                          Case{"I.IND", "M", rt::EG_ARG, rt::EDBF_KEYFIELD, 0}}) {
        errors.clear();
        // The table itself is sound; the failing order makes the whole open fail.
        EXPECT_FALSE(rt::dbUseArea(true, path("I.DBF"), "", true, {{path(c.index), c.field}})) << c.index;
        EXPECT_FALSE(rt::dbUsed());
        ASSERT_EQ(errors.size(), 1u) << c.index;
        EXPECT_EQ(errors[0].GENCODE, c.gencode) << c.index;
        EXPECT_EQ(errors[0].SUBCODE, c.subcode) << c.index;
        EXPECT_EQ(errors[0].OSCODE, c.oscode) << c.index;
    }
}

// ---- work areas ----------------------------------------------------------------------------------

TEST_F(Dbf, WorkAreasByNumberAndAlias)
{
    make("UNO.DBF", {{"K", 'C', 2, 0}}, {{false, {Value("u")}}});
    make("DOS.DBF", {{"K", 'C', 2, 0}}, {{false, {Value("d")}}});
    // Selection starts at area 1; an open in a free area makes that area current, so DOS under the
    // alias SEGUNDA lands in area 2.
    EXPECT_EQ(rt::dbSelect(), 1);
    ASSERT_TRUE(rt::dbUseArea(true, path("UNO.DBF"), "", true));
    ASSERT_TRUE(rt::dbUseArea(true, path("DOS"), "SEGUNDA", true));
    EXPECT_EQ(rt::dbSelect(), 2);
    EXPECT_EQ(rt::dbAlias(), "SEGUNDA");
    EXPECT_EQ(rt::dbAlias(1), "UNO");
    EXPECT_EQ(rt::dbAreaOf("segunda"), 2);
    // dbSelectArea answers the area it leaves, 2, and makes area 1 current; dbAreaOf finds an
    // alias without regard to case.
    EXPECT_EQ(rt::dbSelectArea("UNO"), 2);
    EXPECT_EQ(rt::dbField("K").text(), "u ");
    rt::dbCloseArea();
    EXPECT_FALSE(rt::dbUsed());
    // A closed area reads as empty: both ends, record 0, no fields.
    EXPECT_TRUE(rt::dbEof() && rt::dbBof());
    EXPECT_EQ(rt::dbRecNo(), 0);
    EXPECT_EQ(rt::dbFCount(), 0);
    rt::dbSelectArea(2);
    // Opening in the current area closes what it held; a free number is taken first.
    ASSERT_TRUE(rt::dbUseArea(false, path("UNO.DBF"), "", true));
    // The first argument false opens in the current area 2, closing SEGUNDA there; the next open
    // in a free area takes area 1, freed earlier.
    EXPECT_EQ(rt::dbAreaOf("SEGUNDA"), 0);
    EXPECT_EQ(rt::dbSelect(), 2);
    ASSERT_TRUE(rt::dbUseArea(true, path("DOS.DBF"), "", true));
    EXPECT_EQ(rt::dbSelect(), 1);

    errors.clear();
    // Four errors in this order: the alias UNO already in use, the unknown alias NINGUNA, then a
    // field read and an append in area 3, which holds no table.
    EXPECT_FALSE(rt::dbUseArea(true, path("DOS.DBF"), "UNO", true));   // alias in use
    rt::dbSelectArea("NINGUNA");
    EXPECT_EQ(rt::dbSelect(), 3);
    EXPECT_TRUE(rt::dbFieldGet(1).isNil());
    EXPECT_FALSE(rt::dbAppend());
    std::vector<int> codes;
    for (const auto& e : errors) codes.push_back(e.GENCODE);
    EXPECT_EQ(codes, (std::vector<int>{rt::EG_DUPALIAS, rt::EG_NOALIAS, rt::EG_NOTABLE, rt::EG_NOTABLE}));

    // dbCloseAll frees every area and makes area 1 current.
    rt::dbCloseAll();
    EXPECT_EQ(rt::dbSelect(), 1);
    EXPECT_EQ(rt::dbAreaOf("UNO"), 0);
    EXPECT_EQ(rt::dbAreaOf("DOS"), 0);
}

TEST_F(Dbf, ZapEmptiesAnExclusiveTableAndItsMemoAndIsRefusedOnASharedOne)
{
    make("Z.DBF", kEveryType, {{false, {Value("a"), Value(), Value(), Value(), Value(), Value("texto")}}, {false, {}}});
    // Opened shared, the zap is refused with EG_SHARED and both records stay; the same area is
    // then opened again exclusively.
    ASSERT_TRUE(rt::dbUseArea(true, path("Z.DBF"), "", true));
    rt::dbZap();
    EXPECT_EQ(gencodes(rt::EG_SHARED), 1);
    EXPECT_EQ(rt::dbLastRec(), 2);
    ASSERT_TRUE(rt::dbUseArea(false, path("Z.DBF"), "", false));
    rt::dbZap();
    // The emptied table stands at both ends at once, and its memo file goes back to the 512 bytes
    // of an empty one.
    EXPECT_TRUE(rt::dbEof() && rt::dbBof());
    EXPECT_EQ(rt::dbLastRec(), 0);
    ASSERT_TRUE(rt::dbAppend());
    rt::dbReplace("NOMBRE", Value("nuevo"));
    rt::dbCloseArea();
    EXPECT_EQ(dump("Z.DBF"), expectedDump(0x83, kEveryType, {{false, {Value("nuevo")}}}));
    EXPECT_EQ(slurp(dir / "Z.DBT").size(), 512u);
}

TEST_F(Dbf, ManyAppendsToAnExclusiveTableReadBackWithTheirKeys)
{
    // More than the appended bytes an exclusive table holds back before writing them.
    ASSERT_TRUE(rt::dbCreate(path("G.DBF"), kPrinters));
    spit(dir / "G.IND", "");
    ASSERT_TRUE(rt::dbUseArea(true, path("G.DBF"), "", false, {{path("G"), "CLAVE"}}));
    const long n = 4000;
    for (long i = 1; i <= n; ++i) {
        ASSERT_TRUE(rt::dbAppend());
        // Keys n - i are written 10 wide, so the order runs opposite to record order: record 4000
        // holds 0 and is the first key.
        rt::dbReplace("CLAVE", Value(rt::str(double(n - i), 10, 0)));
        rt::dbReplace("LETRCHIC", Value(rt::replicate(rt::ntoc(double(i)), 20)));
    }
    EXPECT_TRUE(rt::dbSeek(Value(rt::str(0, 10, 0))));
    EXPECT_EQ(rt::dbRecNo(), n);
    EXPECT_EQ(rt::dbKeyNo(), 1);
    rt::dbCloseArea();
    // Reopened shared, the table shows every record the exclusive area wrote, and the order gives
    // the same answers.
    ASSERT_TRUE(rt::dbUseArea(true, path("G.DBF"), "", true, {{path("G"), "CLAVE"}}));
    EXPECT_EQ(rt::dbLastRec(), n);
    for (long i : {1L, 1500L, 1636L, 1637L, 4000L}) {
        ASSERT_TRUE(rt::dbSeek(Value(rt::str(double(n - i), 10, 0)))) << i;
        EXPECT_EQ(rt::dbRecNo(), i);
        EXPECT_EQ(rt::trim(rt::dbField("LETRCHIC").text()), rt::replicate(rt::ntoc(double(i)), 20)) << i;
    }
    // A 193-byte header, 4000 records of 641 bytes, one end-of-file byte.
    EXPECT_EQ(slurp(dir / "G.DBF").size(), 193u + std::size_t(n) * 641 + 1);
}

// ---- locks held by another process -----------------------------------------------------------

TEST_F(Dbf, ATableHeldElsewhereRefusesTheOpenWithCode21AndOsCode32)
{
    make("L.DBF", {{"K", 'C', 2, 0}}, {{false, {Value("a")}}});
    struct Case {
        bool holderShared, oursShared, refused;
    };
    // Only a shared holder with a shared open of ours lets the open through; every other pair is
    // refused.
    for (const auto& c : {Case{false, true, true}, Case{false, false, true}, Case{true, false, true},
                          Case{true, true, false}}) {
        // release() takes the table out of its unique_ptr, so it is not closed when the lambda
        // returns; the child keeps it open until it exits.
        Holder holder([&] { return rt::DbfTable::open(path("L.DBF"), c.holderShared).release() != nullptr; });
        ASSERT_TRUE(holder.held());
        errors.clear();
        // NETERR is set to the opposite of the expected outcome, so the check below shows that the
        // open itself set it.
        rt::setNetErr(!c.refused);
        EXPECT_EQ(rt::dbUseArea(true, path("L.DBF"), "", c.oursShared), !c.refused);
        EXPECT_EQ(rt::netErr(), c.refused);
        if (c.refused) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].GENCODE, rt::EG_OPEN);
            EXPECT_EQ(errors[0].SUBCODE, rt::EDBF_OPEN_DBF);
            EXPECT_EQ(errors[0].OSCODE, 32);
            EXPECT_TRUE(errors[0].CANDEFAULT);
            EXPECT_EQ(errors[0].FILENAME, path("L.DBF"));
            EXPECT_FALSE(rt::dbUsed());
        } else {
            EXPECT_TRUE(errors.empty());
        }
        rt::dbCloseAll();
        holder.release();
        // After release() has waited for the helper to exit, an exclusive open succeeds again.
        EXPECT_TRUE(rt::dbUseArea(true, path("L.DBF"), "", false));
        rt::dbCloseAll();
    }
    // Creating over a held table is refused the same way.
    Holder holder([&] { return rt::DbfTable::open(path("L.DBF"), true).release() != nullptr; });
    errors.clear();
    const std::string before = slurp(dir / "L.DBF");
    // dbCreate over a table held open shared elsewhere raises EG_CREATE with the same OS code and
    // leaves the old file's bytes.
    EXPECT_FALSE(rt::dbCreate(path("L.DBF"), {{"OTRO", 'C', 5, 0}}));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].GENCODE, rt::EG_CREATE);
    EXPECT_EQ(errors[0].OSCODE, 32);
    EXPECT_EQ(slurp(dir / "L.DBF"), before);
}

// A table the error action is asked about is closed before it is asked (a
// retry opens it anew); a table and its memo file are open while the table
// is, and closed with it; making a table leaves nothing open either.
TEST_F(Dbf, NoDescriptorStaysOpenOnATableOrItsMemoAcrossRetriesOrAfterClosing)
{
    const std::vector<DbField> fields = {{"K", 'C', 2, 0}, {"NOTAS", 'M', 10, 0}};
    make("M.DBF", fields, {{false, {Value("a"), Value("nota")}}});
    const fs::path table = dir / "M.DBF", memo = dir / "M.DBT";
    // Gives the counts of descriptors open on the table and on its memo file, as "table+memo".
    auto open = [&] { return std::to_string(testfiles::descriptorsOn(table)) + "+" + std::to_string(testfiles::descriptorsOn(memo)); };
    {
        Holder holder([&] { return rt::DbfTable::open(path("M.DBF"), false).release() != nullptr; });
        ASSERT_TRUE(holder.held());
        std::vector<std::string> asked;
        // Retries while TRIES is below 3: from 1, each operation asks three times (two retries,
        // then a refusal), six asks over the open and the create, each finding nothing open.
        answer = [&](rt::ErrorObject& e) {
            asked.push_back(open());
            return Value(e.TRIES < 3);
        };
        EXPECT_FALSE(rt::dbUseArea(true, path("M.DBF"), "", true));
        EXPECT_FALSE(rt::dbCreate(path("M.DBF"), fields));
        EXPECT_EQ(asked, (std::vector<std::string>(6, "0+0")));
        EXPECT_EQ(open(), "0+0");
    }
    answer = [](rt::ErrorObject&) { return Value(false); };
    errors.clear();
    ASSERT_TRUE(rt::dbUseArea(true, path("M.DBF"), "", true));
    // An open table holds exactly one descriptor on each of its two files, and closing releases
    // both.
    EXPECT_EQ(open(), "1+1");
    rt::dbCloseArea();
    EXPECT_EQ(open(), "0+0");

    // Its memo file gone, the table is refused and closed again.
    fs::rename(memo, dir / "APARTE.DBT");
    EXPECT_FALSE(rt::dbUseArea(true, path("M.DBF"), "", true));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].SUBCODE, rt::EDBF_OPEN_MEMO);
    // After the memo error the table's own descriptor is closed as well.
    EXPECT_EQ(testfiles::descriptorsOn(table), 0);

    EXPECT_TRUE(rt::dbCreate(path("M.DBF"), fields));
    EXPECT_EQ(rt::dbCreateNew(path("N.DBF"), fields), 0);
    // Making a table, with dbCreate or dbCreateNew, leaves neither new file open.
    EXPECT_EQ(open() + " " + std::to_string(testfiles::descriptorsOn(dir / "N.DBF")) + "+" +
                  std::to_string(testfiles::descriptorsOn(dir / "N.DBT")),
              "0+0 0+0");
}

TEST_F(Dbf, ARecordLockedElsewhereIsRefusedAndItsRecordCannotBeWritten)
{
    make("R.DBF", {{"K", 'C', 2, 0}}, {{false, {Value("a")}}, {false, {Value("b")}}, {false, {Value("c")}}});
    // The helper opens the table shared, goes to record 2 and locks it; with the table taken out
    // of its unique_ptr, the lock lasts until the child exits.
    Holder holder([&] {
        auto t = rt::DbfTable::open(path("R.DBF"), true).release();
        t->goTo(2);
        return t->lockRecord();
    });
    ASSERT_TRUE(holder.held());
    const std::string before = slurp(dir / "R.DBF");
    ASSERT_TRUE(rt::dbUseArea(true, path("R.DBF"), "", true));
    rt::dbGoto(2);
    // Our lock on record 2 fails; the put and the delete on the unlocked record each raise
    // EG_UNLOCKED and write nothing.
    EXPECT_FALSE(rt::dbRLock());
    rt::dbReplace("K", Value("x"));
    rt::dbDelete();
    rt::dbSkip(0);
    EXPECT_EQ(gencodes(rt::EG_UNLOCKED), 2);
    EXPECT_EQ(slurp(dir / "R.DBF"), before);
    // Record 3 is free: it is locked, written and unlocked.
    rt::dbGoto(3);
    EXPECT_TRUE(rt::dbRLock());
    rt::dbReplace("K", Value("z"));
    rt::dbUnlock();
    holder.release();
    rt::dbGoto(2);
    EXPECT_TRUE(rt::dbRLock());
    rt::dbCloseAll();
    // After the header of 32 + 32 + 1 = 65 bytes: records a, b and z of 1 + 2 bytes each, then the
    // end-of-file byte.
    EXPECT_EQ(slurp(dir / "R.DBF").substr(65), " a  b  z \x1A");
}

TEST_F(Dbf, AnAppendWhileTheHeaderIsHeldRaisesCode40AndChangesNothing)
{
    make("H.DBF", {{"K", 'C', 2, 0}}, {{false, {Value("a")}}});
    // Another process holds a write lock on the byte kLockBase + 1, the one the append below
    // cannot get; the table is opened shared.
    Holder holder([&] { return holdByte(dir / "H.DBF", rt::kLockBase + 1, F_WRLCK); });
    ASSERT_TRUE(holder.held());
    const std::string before = slurp(dir / "H.DBF");
    ASSERT_TRUE(rt::dbUseArea(true, path("H.DBF"), "", true));
    // The append fails at once, sets NETERR, raises one EG_APPENDLOCK that allows a default, and
    // leaves the file and the record pointer as they were.
    EXPECT_FALSE(rt::dbAppend());
    EXPECT_TRUE(rt::netErr());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].GENCODE, rt::EG_APPENDLOCK);
    EXPECT_TRUE(errors[0].CANDEFAULT);
    EXPECT_EQ(slurp(dir / "H.DBF"), before);
    EXPECT_EQ(rt::dbRecNo(), 1);
    holder.release();
    // Once the byte is free the append succeeds and clears NETERR.
    EXPECT_TRUE(rt::dbAppend());
    EXPECT_FALSE(rt::netErr());
    EXPECT_EQ(rt::dbRecNo(), 2);
}

TEST_F(Dbf, TheLockBytesLieWhereTheReadmeSays)
{
    make("B.DBF", {{"K", 'C', 2, 0}}, {{false, {Value("a")}}, {false, {Value("b")}}});
    ASSERT_TRUE(rt::dbUseArea(true, path("B.DBF"), "", true));
    // With record 2 locked by this process, each probe in a fresh helper process tries one byte:
    // kLockBase takes a read lock but not a write lock, kLockBase + 1 is free, and of kLockBase +
    // 2 and + 3 only the second, record 2's, is taken.
    rt::dbGoto(2);
    ASSERT_TRUE(rt::dbRLock());
    struct Case {
        off_t at;
        short type;
        bool free;
    };
    for (const auto& c : {Case{rt::kLockBase, F_RDLCK, true}, Case{rt::kLockBase, F_WRLCK, false},
                          Case{rt::kLockBase + 1, F_WRLCK, true}, Case{rt::kLockBase + 2, F_WRLCK, true},
                          Case{rt::kLockBase + 3, F_WRLCK, false}}) {
        Holder probe([&] { return holdByte(dir / "B.DBF", c.at, c.type); });
        EXPECT_EQ(probe.held(), c.free) << c.at - rt::kLockBase;
    }
    EXPECT_EQ(rt::kLockBase, off_t(0x10000000000));
}

TEST_F(Dbf, TwoProcessesAppendingAtOnceLeaveEveryRecordWholeAndTheCountRight)
{
    // Fields WHO C(1), SEQ N(5,0) and CHECK C(40): records of 1 + 1 + 5 + 40 = 47 bytes and a
    // header of 32 * 4 + 1 = 129.
    ASSERT_TRUE(rt::dbCreate(path("A.DBF"), {{"WHO", 'C', 1, 0}, {"SEQ", 'N', 5, 0}, {"CHECK", 'C', 40, 0}}));
    spit(dir / "A.IND", "");
    const int perWriter = 400;
    // Runs in a forked child and never returns: it installs its own error action that declines
    // retries, appends 400 records, and ends with _exit, status 2 when the open fails and 3 on an
    // append failure not caused by a lock.
    auto writer = [&](char who) {
        rt::setErrorAction([](rt::ErrorObject&) { return Value(false); });
        if (!rt::dbUseArea(true, path("A.DBF"), "WRITER", true)) _exit(2);
        for (int i = 1; i <= perWriter; ++i) {
            // An append refused for a lock sets NETERR and is tried again; any other failure ends
            // the child.
            while (!rt::dbAppend())
                if (!rt::netErr()) _exit(3);
            rt::dbReplace("WHO", Value(std::string(1, who)));
            rt::dbReplace("SEQ", num(i));
            // CHECK repeats the writer and the sequence, "x12" eight times for x's twelfth record,
            // so a record mixed from two writers fails the check in the walk below.
            rt::dbReplace("CHECK", Value(rt::replicate(std::string(1, who) + rt::ntoc(i), 8)));
            // The record the append left locked is freed here, and the other writer's appends can
            // go on.
            rt::dbUnlock();
        }
        rt::dbCloseAll();
        _exit(0);
    };
    // This process keeps the table open with an order while the others append.
    ASSERT_TRUE(rt::dbUseArea(true, path("A.DBF"), "", true, {{path("A"), "SEQ"}}));
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> pids;
    for (char who : {'x', 'y'}) {
        const pid_t pid = fork();
        if (pid == 0) {
            ::close(go[1]);
            char c;
            (void)!::read(go[0], &c, 1);   // returns when the parent closes its end
            // The child goes into writer(), which ends the process; it never comes back into the
            // loop.
            writer(who);
        }
        pids.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]);   // both start now
    // Each writer must end with status 0.
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // This process, open the whole time, sees all 800 records.
    EXPECT_EQ(rt::dbLastRec(), 2 * perWriter);
    std::map<char, std::set<int>> seen;
    for (rt::dbGoTop(); !rt::dbEof(); rt::dbSkip()) {
        const std::string who = rt::dbField("WHO").text();
        const int seq = int(rt::dbField("SEQ").number());
        EXPECT_EQ(rt::trim(rt::dbField("CHECK").text()), rt::replicate(who + rt::ntoc(seq), 8)) << rt::dbRecNo();
        seen[who[0]].insert(seq);
    }
    EXPECT_EQ(seen['x'].size(), std::size_t(perWriter));
    EXPECT_EQ(seen['y'].size(), std::size_t(perWriter));
    // The order was built again from what the others wrote: both records of a number, in record order.
    EXPECT_TRUE(rt::dbSeek(num(perWriter)));
    const long first = rt::dbRecNo();
    rt::dbSkip();
    EXPECT_EQ(rt::dbField("SEQ").number(), perWriter);
    EXPECT_GT(rt::dbRecNo(), first);
    EXPECT_EQ(rt::dbKeyNo(), 2 * perWriter);
    rt::dbCloseAll();
    // A 129-byte header, 800 records of 47 bytes, one end-of-file byte.
    EXPECT_EQ(slurp(dir / "A.DBF").size(), 32u * 4 + 1 + 2 * perWriter * 47 + 1);
    const std::string head = "H 3 " + std::to_string(2 * perWriter) + " 129 47 ";
    EXPECT_EQ(dump("A.DBF").substr(0, head.size()), head);
}

TEST_F(Dbf, AnotherWritersKeyChangeIsSeenByTheNextSeek)
{
    make("W.DBF", {{"K", 'C', 4, 0}}, {{false, {Value("a")}}, {false, {Value("b")}}});
    spit(dir / "W.IND", "");
    ASSERT_TRUE(rt::dbUseArea(true, path("W.DBF"), "", true, {{path("W"), "K"}}));
    EXPECT_FALSE(rt::dbSeek(Value("zz")));
    // Another process opens the table shared, locks record 1 and changes its key to zz, then
    // appends record 3 with key aa; the helper reports only after both are done.
    Holder other([&] {
        auto t = rt::DbfTable::open(path("W.DBF"), true);
        t->goTo(1);
        if (!t->lockRecord()) return false;
        t->put(1, Value("zz"));
        return t->append() && (t->put(1, Value("aa")), true);
    });
    ASSERT_TRUE(other.held());
    // No reopen is needed: the next seeks find record 1 under zz and record 3 under aa.
    EXPECT_TRUE(rt::dbSeek(Value("zz")));
    EXPECT_EQ(rt::dbRecNo(), 1);
    EXPECT_TRUE(rt::dbSeek(Value("aa")));
    EXPECT_EQ(rt::dbRecNo(), 3);
    EXPECT_EQ(rt::dbLastRec(), 3);
}

TEST_F(Dbf, AWalkReachingTheEndSeesWhatAnotherWriterAppended)
{
    make("F.DBF", {{"K", 'C', 4, 0}}, {{false, {Value("b")}}, {false, {Value("d")}}});
    spit(dir / "F.IND", "");
    // Order 0 is record order, 1 the order on K; each pass starts at the bottom, on "d" of record
    // 2.
    for (int order : {0, 1}) {
        ASSERT_TRUE(rt::dbUseArea(true, path("F.DBF"), "", true, {{path("F"), "K"}}));
        rt::dbSetOrder(order);
        rt::dbGoBottom();
        ASSERT_EQ(rt::dbField("K").text(), "d   ");
        Holder other([&] {
            auto t = rt::DbfTable::open(path("F.DBF"), true);
            // The appended key ("a" in record order, "e" in key order) comes after "d" either way.
            return t->append() && (t->put(1, Value(order ? "e" : "a")), true);
        });
        ASSERT_TRUE(other.held());
        rt::dbSkip();
        EXPECT_FALSE(rt::dbEof()) << order;
        // The first pass appends record 3 and the second record 4, hence 3 + order.
        EXPECT_EQ(rt::dbRecNo(), 3 + order) << order;
        EXPECT_EQ(rt::dbField("K").text(), order ? "e   " : "a   ") << order;
        rt::dbSkip();
        EXPECT_TRUE(rt::dbEof()) << order;
        rt::dbCloseAll();
    }
}

// ---- damaged files -----------------------------------------------------------------------------

TEST_F(Dbf, DamagedFilesAreCorruptionErrorsNeverAReadPastTheFile)
{
    make("OK.DBF", kEveryType,
         {{false, {Value("uno"), num(1), num(1), day(2020, 1, 1), Value(true), Value("memo uno")}},
          {false, {Value("dos"), num(2), num(2), day(2020, 1, 2), Value(false), Value("memo dos")}}});
    const std::string good = slurp(dir / "OK.DBF"), goodMemo = slurp(dir / "OK.DBT");
    // A header of 32 * 6 + 33 = 225 bytes and records of 47; header + rec - 10 is record 1's memo
    // field, its last 10 bytes.
    const std::size_t header = 32 * 6 + 33, rec = 1 + 12 + 10 + 5 + 8 + 1 + 10;
    // Copies s with bytes written over it from offset at.
    auto with = [](std::string s, std::size_t at, const std::string& bytes) { return s.replace(at, bytes.size(), bytes); };
    struct Case {
        const char* what;
        std::string table;
        std::optional<std::string> memo;   // none: no memo file
        int openError;          // the error the open raises, 0 when it opens
        long count;             // records when it opens
        int readError;          // the error reading every field raises, 0 when none
    };
    // Header damage (size, version byte, header length at 8, record length at 10, a field's type,
    // length or name, the terminator) stops the open with EG_CORRUPTION. A count or end byte that
    // disagrees with the file still opens, counting only the whole records. A missing memo file is
    // an open error; a bad memo pointer or memo file raises EG_CORRUPTION only when the memo is
    // read.
    const std::vector<Case> cases = {
        {"empty file", "", goodMemo, rt::EG_CORRUPTION, 0, 0},
        {"cut header", good.substr(0, 20), goodMemo, rt::EG_CORRUPTION, 0, 0},
        {"another version", with(good, 0, "\x8b"), goodMemo, rt::EG_CORRUPTION, 0, 0},
        {"header length past the file", with(good, 8, std::string("\xff\x7f", 2)), goodMemo, rt::EG_CORRUPTION, 0, 0},
        {"header length too small", with(good, 8, std::string("\x20\0", 2)), goodMemo, rt::EG_CORRUPTION, 0, 0},
        {"no field terminator", with(good, header - 1, " "), goodMemo, rt::EG_CORRUPTION, 0, 0},
        {"unknown field type", with(good, 32 + 11, "X"), goodMemo, rt::EG_CORRUPTION, 0, 0},
        {"field length zero", with(good, 32 + 16, std::string(1, '\0')), goodMemo, rt::EG_CORRUPTION, 0, 0},
        {"record length wrong", with(good, 10, std::string("\x30\0", 2)), goodMemo, rt::EG_CORRUPTION, 0, 0},
        {"date field of length 9", with(good, 32 * 4 + 16, "\x09"), goodMemo, rt::EG_CORRUPTION, 0, 0},
        {"nameless field", with(good, 32, std::string(1, '\0')), goodMemo, rt::EG_CORRUPTION, 0, 0},
        {"count past the file", with(good, 4, std::string("\x40\x42\x0f\0", 4)), goodMemo, 0, 2, 0},
        {"last record cut", good.substr(0, header + rec + 20), goodMemo, 0, 1, 0},
        {"count past a cut record", with(good.substr(0, header + rec + 20), 4, "\x09"), goodMemo, 0, 1, 0},
        {"no end byte", good.substr(0, good.size() - 1), goodMemo, 0, 2, 0},
        {"memo file missing", good, std::nullopt, rt::EG_OPEN, 0, 0},
        {"memo block past the memo file", with(good, header + rec - 10, "    999999"), goodMemo, 0, 2, rt::EG_CORRUPTION},
        {"memo pointer not a number", with(good, header + rec - 10, "   12x    "), goodMemo, 0, 2, rt::EG_CORRUPTION},
        {"memo without its end", good, goodMemo.substr(0, 512 + 4), 0, 2, rt::EG_CORRUPTION},
        {"memo file cut to nothing", good, std::string(), 0, 2, rt::EG_CORRUPTION},
        {"garbage in number and date fields", with(good, header + 14, "ab*x.-\x01\xff\x80zz"), goodMemo, 0, 2, 0},
    };
    for (const auto& c : cases) {
        // The previous case's memo file is removed, so the case without one finds none.
        fs::remove(dir / "BAD.DBT");
        spit(dir / "BAD.DBF", c.table);
        if (c.memo) spit(dir / "BAD.DBT", *c.memo);
        errors.clear();
        const bool opened = rt::dbUseArea(true, path("BAD.DBF"), "", true);
        EXPECT_EQ(opened, c.openError == 0) << c.what;
        if (!opened) {
            ASSERT_EQ(errors.size(), 1u) << c.what;
            EXPECT_EQ(errors[0].GENCODE, c.openError) << c.what;
            // A refused open leaves no area open, so the next case starts clean.
            continue;
        }
        EXPECT_EQ(rt::dbLastRec(), c.count) << c.what;
        long records = 0;
        for (rt::dbGoTop(); !rt::dbEof(); rt::dbSkip()) {
            ++records;
            // Every field of every record is read, memo included, so each damaged byte is reached.
            for (int i = 1; i <= rt::dbFCount(); ++i) rt::dbFieldGet(i);
        }
        EXPECT_EQ(records, c.count) << c.what;
        EXPECT_EQ(errors.empty(), c.readError == 0) << c.what;
        if (c.readError) {
            EXPECT_EQ(errors[0].GENCODE, c.readError) << c.what;
        }
        // Appending to it writes whole records after the whole ones present.
        ASSERT_TRUE(rt::dbAppend()) << c.what;
        rt::dbCloseAll();
        ASSERT_TRUE(rt::dbUseArea(true, path("BAD.DBF"), "", true)) << c.what;
        EXPECT_EQ(rt::dbLastRec(), c.count + 1) << c.what;
        rt::dbCloseAll();
    }
}
