// Fuzz target for the batch runner's reader, a dry run that touches nothing.
// Built by scripts/fuzz-batch.sh with clang's libFuzzer; not part of the CMake build.
//
// Input: one byte n, then n % 10 arguments each ended by a zero byte, then
// the batch's bytes. Checked: what is carried out is only COPY with two
// operands and NOTEPAD with one, ports only of the five and only as a COPY's
// target, host paths only from one argument alone, no line break or end byte
// in an operand unless an argument brought it, the same answer twice, and
// an argument substituted whole, never read again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/os/os.h"
#include "platform/runtime/text.h"

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "invariant broken: %s\n", what);
        abort();
    }
}

bool same(const std::vector<os::BatchCommand>& a, const std::vector<os::BatchCommand>& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].port != b[i].port || a[i].operands.size() != b[i].operands.size()) return false;
        for (std::size_t k = 0; k < a[i].operands.size(); ++k)
            if (a[i].operands[k].path != b[i].operands[k].path || a[i].operands[k].host != b[i].operands[k].host)
                return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string in(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string> args;
    std::size_t at = 0;
    for (int n = data[0] % 10; n > 0 && at <= in.size(); --n) {
        const std::size_t end = in.find('\0', at);
        if (end == std::string::npos) break;
        args.push_back(in.substr(at, end - at));
        at = end + 1;
    }
    const std::string bytes = at <= in.size() ? in.substr(at) : std::string();
    bool argBreaks = false;
    for (const auto& a : args) argBreaks = argBreaks || a.find_first_of("\r\n\x1a") != std::string::npos;

    const auto commands = os::readBatch(bytes, args);
    check(same(commands, os::readBatch(bytes, args)), "two readings differ");
    std::size_t lines = 1;
    for (char c : bytes.substr(0, bytes.find('\x1a'))) lines += c == '\n';
    check(commands.size() <= lines, "more commands than lines");
    for (const auto& c : commands) {
        if (c.kind == os::BatchCommand::Copy) check(c.operands.size() == 2, "COPY without two operands");
        else check(c.kind == os::BatchCommand::Notepad && c.operands.size() == 1, "NOTEPAD without one operand");
        if (!c.port.empty()) {
            check(c.kind == os::BatchCommand::Copy, "a port outside COPY");
            std::string t = rt::upper(c.operands[1].path);
            if (!t.empty() && t.back() == ':') t.pop_back();
            check(t == c.port, "a port that is not the target");
            check(c.port == "LPT1" || c.port == "LPT2" || c.port == "LPT3" || c.port == "COM1" || c.port == "COM2",
                  "a port of another name");
        }
        for (const auto& o : c.operands) {
            if (o.host) {
                check(!o.path.empty() && o.path[0] == '/', "a host path not beginning with /");
                bool fromArg = false;
                for (const auto& a : args) fromArg = fromArg || a == o.path;
                check(fromArg, "a host path that no argument gave");
            }
            if (!argBreaks) check(o.path.find_first_of("\r\n\x1a") == std::string::npos, "a line break in an operand");
        }
    }

    // Two arguments given to "COPY %1 %2" are its two operands exactly.
    if (args.size() >= 2 && !args[0].empty() && !args[1].empty()) {
        const auto copy = os::readBatch("COPY %1 %2\r\n\x1a", args);
        check(copy.size() == 1 && copy[0].kind == os::BatchCommand::Copy, "COPY %1 %2 not read");
        check(copy[0].operands[0].path == args[0] && copy[0].operands[1].path == args[1], "an argument changed");
        check(copy[0].operands[0].host == (args[0][0] == '/'), "host path rule of an argument");
    }
    return 0;
}
