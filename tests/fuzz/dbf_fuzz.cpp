// Fuzz target for the DBF table reader: header, field descriptors, records
// and memo file. Built by scripts/fuzz-dbf.sh with clang's libFuzzer; not part
// of the CMake build.
//
// Each input becomes a table file and a memo file (dbf_input.h). An open that
// succeeds must describe a table that fits its file; every record is walked
// and every field read (values of the field's kind, texts of the field's
// length); with an order the walk must come in key order; then a record is
// appended with a value in every field, and the table opened again must hold
// one record more whose values read back as put. Before that its first
// records are moved as stored into a new table of the same fields (its memo
// file a copy of the table's), where they must read as they did.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/runtime/dates.h"
#include "platform/runtime/dbf.h"
#include "platform/runtime/error.h"
#include "platform/runtime/text.h"
#include "tests/fuzz/dbf_input.h"

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

const std::string& workDir()
{
    static const std::string dir = [] {
        char shm[] = "/dev/shm/dbf-fuzz-XXXXXX";
        char tmp[] = "/tmp/dbf-fuzz-XXXXXX";
        const char* d = mkdtemp(shm);
        if (!d) d = mkdtemp(tmp);
        if (!d) std::abort();
        rt::setErrorAction([](rt::ErrorObject&) { return rt::Value(false); });
        static std::string made(d);
        std::atexit([] {
            for (const char* f : {"/T.DBF", "/T.DBT", "/T.IND", "/C.DBF", "/C.DBT"}) unlink((made + f).c_str());
            rmdir(made.c_str());
        });
        return made;
    }();
    return dir;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
}

off_t sizeOf(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// A value of the field's kind, as the fuzz target puts it.
rt::Value sample(const rt::DbField& f)
{
    switch (f.type) {
    case 'N': return rt::Value(f.dec ? 0.5 : 7.0);
    case 'D': return rt::Value::date(rt::jdnFromYmd(2024, 2, 29));
    case 'L': return rt::Value(true);
    case 'M': return rt::Value("memo");
    default: return rt::Value("x");
    }
}

bool sameValue(const rt::DbField& f, const rt::Value& got, const rt::Value& put)
{
    switch (f.type) {
    case 'N': return got.isNumber() && got.number() == put.number();
    case 'D': return got.isDate() && got.date() == put.date();
    case 'L': return got.isLogical() && got.logical();
    case 'M': return got.isText() && got.text() == "memo";
    default: return got.isText() && got.text().substr(0, 1) == "x";
    }
}

void readRecord(rt::DbfTable& t, off_t memoSize)
{
    for (int i = 1; i <= t.fieldCount(); ++i) {
        const rt::DbField& f = t.fields()[std::size_t(i - 1)];
        const rt::Value v = t.get(i);
        switch (f.type) {
        case 'C': check(v.isText() && v.text().size() == std::size_t(f.len), "text of the field's length"); break;
        case 'N': check(v.isNumber(), "number field gives a number"); break;
        case 'D': check(v.isDate(), "date field gives a date"); break;
        case 'L': check(v.isLogical(), "logical field gives a logical"); break;
        default: check(v.isText() && off_t(v.text().size()) <= memoSize, "memo text within its file"); break;
        }
    }
}

// The table's first records appended as stored to a new table of the same
// fields, whose memo file is a copy of the table's: each reads as it did.
void copyAsStored(rt::DbfTable& t, const std::string& dir, const std::string& memo)
{
    const std::string copy = dir + "/C.DBF", copyMemo = dir + "/C.DBT";
    unlink(copyMemo.c_str());
    if (!rt::DbfTable::create(copy, t.fields())) return;
    if (sizeOf(memo) >= 0 && t.memoFile().size()) {
        FILE* in = std::fopen(memo.c_str(), "rb");
        std::string bytes;
        char buf[4096];
        for (std::size_t n; in && (n = std::fread(buf, 1, sizeof buf, in)) > 0;) bytes.append(buf, n);
        if (in) std::fclose(in);
        writeFile(copyMemo, bytes);
    }
    std::vector<std::pair<int, int>> pairs;
    for (int i = 1; i <= t.fieldCount(); ++i) pairs.emplace_back(i, i);
    std::vector<std::vector<rt::Value>> moved;
    {
        auto to = rt::DbfTable::open(copy, false);
        if (!to) return;
        for (t.goTop(); !t.eof() && moved.size() < 20; t.skip(1)) {
            check(to->appendFrom(t, pairs), "an exclusive table takes a record");
            moved.emplace_back();
            for (int i = 1; i <= t.fieldCount(); ++i) moved.back().push_back(t.get(i));
        }
    }
    auto back = rt::DbfTable::open(copy, true);
    check(back != nullptr && back->recCount() == long(moved.size()), "the copy holds the records moved");
    for (std::size_t r = 0; r < moved.size(); ++r) {
        back->goTo(long(r + 1));
        for (int i = 1; i <= back->fieldCount(); ++i) {
            const rt::Value a = back->get(i), &b = moved[r][std::size_t(i - 1)];
            const bool same = a.type() == b.type() && a.text() == b.text() && a.logical() == b.logical() &&
                              a.date() == b.date() && (a.number() == b.number() || (a.number() != a.number() && b.number() != b.number()));
            check(same, "a record moved as stored reads as it did");
        }
    }
    back.reset();
    unlink(copy.c_str());
    unlink(copyMemo.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const dbf_fuzz::Input in = dbf_fuzz::split(std::string(reinterpret_cast<const char*>(data), size));
    const std::string& dir = workDir();
    const std::string table = dir + "/T.DBF", memo = dir + "/T.DBT", index = dir + "/T.IND";
    writeFile(table, in.table);
    unlink(memo.c_str());
    if (!(in.switches & dbf_fuzz::kNoMemoFile)) writeFile(memo, in.memo);
    writeFile(index, "");
    rt::runSettings().deletedHidden = !(in.switches & dbf_fuzz::kDeletedShown);
    const bool shared = !(in.switches & dbf_fuzz::kExclusive);

    long count = 0;
    std::vector<rt::DbField> fields;
    {
        auto t = rt::DbfTable::open(table, shared);
        if (!t) return 0;
        fields = t->fields();
        const off_t fileSize = sizeOf(table), memoSize = sizeOf(memo);
        int recLen = 1;
        for (const auto& f : fields) recLen += f.len;
        check(t->recordLen() == recLen, "record length is the fields' lengths");
        check(t->headerLen() >= 32 * int(fields.size()) + 33 && off_t(t->headerLen()) <= fileSize, "header in the file");
        count = t->recCount();
        check(count >= 0 && off_t(t->headerLen()) + off_t(count) * recLen <= fileSize, "records within the file");

        long walked = 0;
        for (t->goTop(); !t->eof(); t->skip(1)) {
            check(++walked <= count, "walk longer than the count");
            check(t->recNo() >= 1 && t->recNo() <= count, "record number in range");
            readRecord(*t, memoSize);
        }
        check(t->recNo() == count + 1, "the end is past the last record");

        if ((in.switches & dbf_fuzz::kWithOrder)) {
            int keyField = 0;
            for (std::size_t i = 0; i < fields.size() && !keyField; ++i)
                if (fields[i].type != 'M') keyField = int(i) + 1;
            if (keyField && t->addOrder(index, fields[std::size_t(keyField - 1)].name)) {
                long last = 0;
                for (t->goTop(); !t->eof(); t->skip(1)) {
                    check(t->keyNo() > last && t->keyNo() <= count, "key places rise within the count");
                    last = t->keyNo();
                }
                t->goTop();
                if (!t->eof() && fields[std::size_t(keyField - 1)].type == 'C') {   // a text key is its bytes
                    const rt::Value first = t->get(keyField);
                    check(t->seek(first, false), "the first key is found");
                }
                // Soft: a key beginning with 0xFF is found, else nothing comes after it.
                t->seek(rt::Value("\xff"), true);
                check(t->eof() || t->found(), "nothing after the highest key");
            }
        }
        for (long r : {0L, 1L, count, count + 1}) {
            t->goTo(r);
            readRecord(*t, memoSize);
        }
        copyAsStored(*t, dir, memo);

        if (!t->append()) return 0;
        check(t->recNo() == count + 1, "appended record is the last");
        for (int i = 1; i <= t->fieldCount(); ++i) t->put(i, sample(fields[std::size_t(i - 1)]));
    }
    auto again = rt::DbfTable::open(table, true);
    check(again != nullptr, "the appended table opens again");
    check(again->recCount() == count + 1, "one record more");
    again->goTo(count + 1);
    for (int i = 1; i <= again->fieldCount(); ++i) {
        const rt::DbField& f = fields[std::size_t(i - 1)];
        const rt::Value put = sample(f);
        // A number wider than the field was refused, so the field stays blank.
        if (f.type == 'N' && rt::str(put.number(), f.len, f.dec).find('*') != std::string::npos) continue;
        check(sameValue(f, again->get(i), put), "appended values read back");
    }
    return 0;
}
