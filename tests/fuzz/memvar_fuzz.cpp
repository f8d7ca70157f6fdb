// Fuzz target for the memory-variable file reader. Built by
// scripts/fuzz-memvar.sh with clang's libFuzzer; not part of the CMake build.
//
// Each input is read twice: as bytes (every record decoded must encode and
// decode back to itself) and as a file restored into the variable table,
// saved again and restored again (the second restore must give the same variables).
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/runtime/error.h"
#include "platform/runtime/memvar.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "invariant broken: %s\n", what);
        abort();
    }
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool sameValue(const rt::Value& a, const rt::Value& b)
{
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case rt::Value::Type::Text: return a.text() == b.text();
    case rt::Value::Type::Number:
        return sameBits(a.number(), b.number()) && a.width() == b.width() && a.decimals() == b.decimals();
    case rt::Value::Type::Date: return a.date() == b.date();
    case rt::Value::Type::DateTime: return sameBits(a.dateTime(), b.dateTime());
    case rt::Value::Type::Logical: return a.logical() == b.logical();
    default: return false;
    }
}

const std::string& workDir()
{
    static const std::string dir = [] {
        // Memory-backed when available: the target writes two files per input.
        char shm[] = "/dev/shm/memvar-fuzz-XXXXXX";
        char tmp[] = "/tmp/memvar-fuzz-XXXXXX";
        const char* d = mkdtemp(shm);
        if (!d) d = mkdtemp(tmp);
        if (!d) abort();
        rt::setErrorAction([](rt::ErrorObject&) { return rt::Value(false); });
        static std::string made(d);
        atexit([] {
            unlink((made + "/in.mem").c_str());
            unlink((made + "/out.mem").c_str());
            rmdir(made.c_str());
        });
        return made;
    }();
    return dir;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    if (size && fwrite(data, 1, size, f) != size) abort();
    fclose(f);
}

struct Snapshot {
    std::vector<std::string> names;
    std::vector<rt::Value> values;
};

Snapshot snapshot()
{
    Snapshot s;
    s.names = rt::visibleNames();
    for (const auto& n : s.names) s.values.push_back(*rt::findVar(n));
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    bool endByteName = false;
    for (const auto& r : rt::decodeMemRecords(bytes)) {
        check(r.name.size() <= 10, "name longer than ten");
        check(r.name.find('\0') == std::string::npos, "zero byte in name");
        check(r.value.text().size() <= 65534, "text longer than the length field allows");
        const std::string encoded = rt::encodeMemRecord(r.name, r.value);
        check(!encoded.empty(), "decoded value of a kind that cannot be stored");
        const std::string stored = rt::left(rt::varName(r.name), 10);
        if (!stored.empty() && stored[0] == '\x1A') {
            endByteName = true;  // a name that begins like the end byte is not read back
            continue;
        }
        const auto back = rt::decodeMemRecords(encoded);
        check(back.size() == 1, "record does not decode back");
        check(back[0].name == stored, "name does not decode back");
        check(sameValue(back[0].value, r.value), "value does not decode back");
    }

    const std::string& dir = workDir();
    const std::string in = dir + "/in.mem", out = dir + "/out.mem";
    writeFile(in, data, size);
    {
        rt::FrameGuard frame("FUZZ", __FILE__, __LINE__);
        rt::memRestore(in, false);
        const Snapshot first = snapshot();
        rt::memSave(out, "*", true);
        rt::memRestore(out, false);
        const Snapshot second = snapshot();
        if (!endByteName) {
            check(first.names == second.names, "saved and restored names differ");
            for (size_t i = 0; i < first.values.size(); ++i)
                check(sameValue(first.values[i], second.values[i]), "saved and restored values differ");
        }
    }
    rt::releaseAll();
    return 0;
}
