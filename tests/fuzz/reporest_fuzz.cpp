// Fuzz target for the masked restore of a report's settings file. Built by
// scripts/fuzz-reporest.sh with clang's libFuzzer; not part of the CMake build.
//
// Input: one byte choosing the mask (the five of the settings files, "*", or
// a mask of the input's own up to a zero byte), then the file's bytes.
// Checked against the variables the destination dialog stores (listed here
// on their own): nothing else is ever created or changed (IMP_TDR, REPO_CRUT
// and MENU_OSERVER are planted first), every variable taken matches the mask,
// holds a kind of value the dialog stores under that name (a finite number
// where it stores numbers), and is the last such record of the file.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/runtime/error.h"
#include "platform/runtime/memvar.h"
#include "platform/runtime/vars.h"
#include "reports/confimpr.h"

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "invariant broken: %s\n", what);
        abort();
    }
}

const std::map<std::string, std::string>& stored()
{
    static const std::map<std::string, std::string> m{
        {"GENE_NPAG1", "N"}, {"GENE_NPAG2", "N"}, {"GENE_NRDB1", "N"}, {"GENE_NRDB2", "N"}, {"ICO_CCOMP", "C"},
        {"ICO_CDESC", "C"},  {"ICO_CIMPR", "C"},  {"ICO_CNORM", "C"},  {"ICO_CSAHO", "C"},  {"ICO_NPTO", "N"},
        {"ILI_CIMPR", "C"},  {"ILI_NORIE", "N"},  {"ILI_NSIZE1", "N"}, {"ILI_NSIZE2", "N"}, {"ILI_NPAGE", "NL"},
        {"ILI_NRDB1", "N"},  {"ILI_LCHK", "L"},   {"ILI_OCHK", "L"},   {"ILI_OIMPR", "L"},  {"ILI_OLETR", "L"},
        {"ILI_CFONT", "L"},  {"XLS_CARCH", "C"},  {"XLS_LCHK", "L"},   {"TXT_CARCH", "C"},
    };
    return m;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool sameValue(const rt::Value& a, const rt::Value& b)
{
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case rt::Value::Type::Text: return a.text() == b.text();
    case rt::Value::Type::Number: return sameBits(a.number(), b.number()) && a.width() == b.width();
    case rt::Value::Type::Logical: return a.logical() == b.logical();
    default: return true;
    }
}

const std::string& file()
{
    static const std::string path = [] {
        char shm[] = "/dev/shm/reporest-fuzz-XXXXXX";
        char tmp[] = "/tmp/reporest-fuzz-XXXXXX";
        const char* d = mkdtemp(shm);
        if (!d) d = mkdtemp(tmp);
        if (!d) abort();
        rt::setErrorAction([](rt::ErrorObject&) { return rt::Value(false); });
        static std::string made(d);
        atexit([] {
            unlink((made + "/R.GEN").c_str());
            rmdir(made.c_str());
        });
        return made + "/R.GEN";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    static const char* masks[] = {"GENE_n*", "ICO_*", "ILI_*", "XLS_*", "TXT_*", "*"};
    std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string mask;
    if (data[0] < 6 * 40) {
        mask = masks[data[0] % 6];
    } else {
        const std::size_t end = rest.find('\0');
        mask = rest.substr(0, std::min<std::size_t>(end, 12));
        rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
    }
    FILE* f = fopen(file().c_str(), "wb");
    if (!f) abort();
    if (!rest.empty() && fwrite(rest.data(), 1, rest.size(), f) != rest.size()) abort();
    fclose(f);

    rt::releaseAll();
    rt::setPublic("IMP_TDR", rt::Value(7));
    rt::setPublic("REPO_CRUT", rt::Value("BODYEMPR()"));
    rt::setPublic("MENU_OSERVER", rt::Value::array(0));
    check(reports::restoreSettings(file(), mask), "an existing file not read");

    // What the file should give: the last record of each name it may set.
    const std::string m = mask.empty() || mask[0] == '*' ? "*" : mask;
    std::map<std::string, rt::Value> expected;
    for (const auto& r : rt::decodeMemRecords(rest)) {
        const std::string name = rt::varName(r.name);
        auto it = stored().find(name);
        if (it == stored().end() || !rt::maskMatch(name, m)) continue;
        if (it->second.find(r.value.typeLetter()) == std::string::npos) continue;
        if (r.value.isNumber() && !std::isfinite(r.value.number())) continue;
        expected[name] = r.value;
    }
    for (const auto& name : rt::visibleNames()) {
        const rt::Value& v = *rt::findVar(name);
        if (name == "IMP_TDR") check(v.isNumber() && v.number() == 7, "IMP_TDR changed");
        else if (name == "REPO_CRUT") check(v.isText() && v.text() == "BODYEMPR()", "REPO_CRUT changed");
        else if (name == "MENU_OSERVER") check(v.isArray(), "MENU_OSERVER changed");
        else {
            auto it = expected.find(name);
            check(it != expected.end(), "a variable the file may not set");
            check(sameValue(v, it->second), "not the file's last value");
        }
    }
    check(rt::visibleNames().size() == expected.size() + 3, "a value the file should set is missing");
    return 0;
}
