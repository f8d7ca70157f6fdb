// Reading a report's settings file back: only the variables the destination
// dialog stores in its settings files, each only with the kind of value it
// stores there. The files lie in a folder anybody may write; whatever else a
// file holds is left unread.
#include "reports/confimpr.h"

#include <cmath>
#include <string>
#include <utility>

#include "platform/runtime/files.h"
#include "platform/runtime/memvar.h"
#include "platform/runtime/vars.h"

namespace {

struct Stored {
    const char* name;
    const char* kinds;   // type letters
};

const Stored kStored[] = {
    // key + ".GEN"
    {"GENE_NPAG1", "N"}, {"GENE_NPAG2", "N"}, {"GENE_NRDB1", "N"}, {"GENE_NRDB2", "N"},
    // key + ".CIC"
    {"ICO_CCOMP", "C"}, {"ICO_CDESC", "C"}, {"ICO_CIMPR", "C"}, {"ICO_CNORM", "C"}, {"ICO_CSAHO", "C"},
    {"ICO_NPTO", "N"},
    // key + ".CLI"; the paper code is false until the printer set-up was used
    {"ILI_CIMPR", "C"}, {"ILI_NORIE", "N"}, {"ILI_NSIZE1", "N"}, {"ILI_NSIZE2", "N"}, {"ILI_NPAGE", "NL"},
    {"ILI_NRDB1", "N"}, {"ILI_LCHK", "L"}, {"ILI_OCHK", "L"}, {"ILI_OIMPR", "L"}, {"ILI_OLETR", "L"},
    {"ILI_CFONT", "L"},
    // key + ".CXL"
    {"XLS_CARCH", "C"}, {"XLS_LCHK", "L"},
    // key + ".CTX"
    {"TXT_CARCH", "C"},
};

bool storedAs(const std::string& name, const rt::Value& value)
{
    if (value.isNumber() && !std::isfinite(value.number())) return false;
    const char letter = value.typeLetter();
    for (const Stored& s : kStored)
        if (name == s.name) return std::string(s.kinds).find(letter) != std::string::npos;
    return false;
}

}  // namespace

bool reports::restoreSettings(const std::string& programPath, const std::string& mask)
{
    ROUTINE(programPath, mask);
    std::string bytes;
    if (!rt::readWholeFile(rt::hostPath(rt::memFileName(programPath)), bytes)) return false;
    const std::string m = mask.empty() || mask[0] == '*' ? std::string("*") : mask;
    for (auto& r : rt::decodeMemRecords(bytes)) {
        const std::string name = rt::varName(r.name);
        if (!rt::maskMatch(name, m) || !storedAs(name, r.value)) continue;
        if (rt::Value* v = rt::findVar(name)) *v = std::move(r.value);
        else rt::setPublic(name, std::move(r.value));
    }
    return true;
}
