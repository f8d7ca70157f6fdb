// Carrying out a batch file: COPY to files and printer ports, NOTEPAD.
#include "platform/os/os.h"
#include "platform/os/os_p.h"

#include "platform/base/fd.h"
#include "platform/base/io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/runtime/files.h"
#include "platform/runtime/text.h"

namespace os {

namespace {

std::string hostOf(const BatchOperand& o) { return o.host ? o.path : resolve(o.path); }

bool readRegularFile(const std::string& host, std::string& bytes)
{
    struct stat st;
    return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && rt::readWholeFile(host, bytes);
}

// Written in place, as to a device: a printer's device file cannot be
// replaced by a renamed temporary file.
bool writeInPlace(const std::string& host, const std::string& bytes)
{
    base::Fd file(host, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (!file.ok()) return false;
    const bool ok = base::writeAll(file.fd(), bytes);
    return file.close() && ok;
}

bool copyToPort(const std::string& port, const std::string& sourceHost, const std::string& bytes)
{
    const std::string map = setting("PORT_" + port, "");
    if (map.rfind("cups:", 0) == 0) {
        const std::string queue = map.substr(5);
        // A queue name is never an option of lp.
        if (queue.empty() || queue[0] == '-') return false;
        return runQuietAndWait({"lp", "-d", queue, "-o", "raw", "--", sourceHost}) == 0;
    }
    if (!map.empty() && map[0] == '/') return writeInPlace(map, bytes);
    return false;   // not mapped: nothing is sent
}

bool copy(const BatchCommand& c)
{
    const std::string source = hostOf(c.operands[0]);
    std::string bytes;
    if (!readRegularFile(source, bytes)) return false;
    if (!c.port.empty()) return copyToPort(c.port, source, bytes);
    const std::string target = hostOf(c.operands[1]);
    struct stat st;
    if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
    return rt::writeWholeFile(target, bytes);
}

// The batch's files are the text outputs, written in the DOS code page.
bool notepad(const BatchCommand& c) { return showTextFile(hostOf(c.operands[0]), TextCodePage::Dos850); }

}  // namespace

bool runBatch(const std::string& batchProgramPath, const std::vector<std::string>& args)
{
    try {
        std::string bytes;
        if (!readRegularFile(resolve(batchProgramPath), bytes)) return false;
        bool ok = true;
        for (const BatchCommand& c : readBatch(bytes, args)) {
            const bool done = c.kind == BatchCommand::Copy ? copy(c) : notepad(c);
            ok = ok && done;
        }
        return ok;
    } catch (...) {
        return false;
    }
}

}  // namespace os
