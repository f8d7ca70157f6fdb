// Memory-variable files. A file is a sequence of records, each a 32-byte
// header (name, type letter + 0x80, value size) and the value, then one end
// byte 0x1A. Little-endian throughout; texts as held (Windows-1252).
#include "platform/runtime/memvar.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/base/io.h"
#include "platform/runtime/error.h"
#include "platform/runtime/files.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"

namespace rt {

namespace {

// Every record begins with this many header bytes. In it, the name sits in bytes 0 to 9, the type
// letter in byte 11, and size or width and decimals in bytes 16 and 17. Decoding stops once fewer
// than this many bytes remain.
constexpr std::size_t kHeader = 32;
constexpr std::size_t kNameField = 11;
constexpr std::size_t kNameMax = 10;
constexpr unsigned char kEnd = 0x1A;
// This is the largest value the two-byte text length field can hold. Because the field counts the
// closing zero, a stored text keeps at most 65534 bytes.
constexpr std::size_t kTextMaxField = 65535;

unsigned char byteAt(const std::string& s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// The caller must ensure at + 8 <= s.size(); every decode path checks left >= 8 before calling.
// The bytes are assembled with byte 7 as the most significant, so the little-endian file reads the
// same on any host byte order.
double readDouble(const std::string& s, std::size_t at)
{
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = byteAt(s, at + static_cast<std::size_t>(i));
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | b[i];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// This mirrors readDouble by writing the lowest byte of the bit pattern first.
void appendDouble(std::string& out, double d)
{
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    for (int i = 0; i < 8; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

// A day number stored as a double; anything that is no day number reads as the empty date.
long wholeDay(double d)
{
    // The 1e15 bound keeps trunc's result within long. A day such as 2451545.75 becomes 2451545.
    if (!std::isfinite(d) || std::fabs(d) > 1e15) return 0;
    return static_cast<long>(std::trunc(d));
}

// This fits a width or decimal count into one header byte: -3 becomes 0 and 300 becomes 255.
int clampByte(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// The caller's arguments are attached so the error handler can see what was passed.
ErrorObject argError(int subCode, const char* operation, const Args& args)
{
    ErrorObject e = errorOf(EG_ARG, subCode, "BASE", "Argument error", operation);
    e.ARGS = args;
    return e;
}

// Whole-file open-file-description lock: released when the descriptor is closed.
bool lockWhole(int fd, short type)
{
    // An l_len of 0 locks to the end of the file, however far it later grows, and OFD locks
    // require l_pid to be 0. F_OFD_SETLK does not wait: a conflicting lock held through another
    // open description fails the call at once.
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    fl.l_pid = 0;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Opens the file and locks it whole; not open, err telling why, when either fails.
base::Fd openLockedWhole(const std::string& host, bool forWriting, int& err)
{
    // Writing creates the file when it is missing but does not truncate it. Old contents stay
    // until the lock is held and MSAVE empties the file itself.
    base::Fd file = forWriting ? base::Fd(host, O_WRONLY | O_CREAT, 0666) : base::Fd(host, O_RDONLY);
    if (!file.ok()) {
        err = errno;
        return file;
    }
    struct stat st;
    // A directory opens read-only without error, so it is caught here as EISDIR. A lock failure
    // keeps EINVAL, and every other cause is reported as EAGAIN.
    if (fstat(file.fd(), &st) == 0 && S_ISDIR(st.st_mode)) err = EISDIR;
    else if (!lockWhole(file.fd(), forWriting ? F_WRLCK : F_RDLCK)) err = errno == EINVAL ? errno : EAGAIN;
    else return file;
    return base::Fd();
}

// Opens the file, handing each failure to the error action; a true answer retries.
// Not open when the error action gives up.
base::Fd openWithRetry(const std::string& programFile, bool forWriting)
{
    // The host path is used only for opening; the error object reports the name the program gave.
    const std::string host = hostPath(programFile);
    // tries starts at 1 and goes into TRIES so the handler can limit retries. The loop ends only
    // on a successful open or when the handler declines.
    for (int tries = 1;; ++tries) {
        int err = 0;
        base::Fd file = openLockedWhole(host, forWriting, err);
        if (file.ok()) return file;
        ErrorObject e;
        e.GENCODE = forWriting ? EG_CREATE : EG_OPEN;
        e.SUBCODE = forWriting ? 2006 : 2005;
        e.SUBSYSTEM = "BASE";
        e.DESCRIPTION = forWriting ? "Create error" : "Open error";
        e.OPERATION = programFile;
        e.FILENAME = programFile;
        // dosErrorCode turns the errno from the open or lock into the OS code the error object
        // reports.
        e.OSCODE = dosErrorCode(err);
        e.CANRETRY = true;
        e.CANDEFAULT = true;
        e.TRIES = tries;
        Value answer = raise(e);
        // Only a logical true retries. Any other answer, such as nil, a number or false, gives up
        // with a descriptor that is not open.
        if (!(answer.isLogical() && answer.logical())) return base::Fd();
    }
}

// With include true, matching names pass; with include false, only non-matching names pass. For
// example, mask "A*" with include false skips "ABC" and keeps "XYZ".
bool passes(const std::string& name, const std::string& mask, bool include) { return maskMatch(name, mask) == include; }

}  // namespace

// This matches left to right, remembering the last "*" and where it began in the name, and
// backtracks there on a mismatch. For "abcd" against "A*D": A matches and the star is noted; D
// fails against B and then C, each time moving the star's start one on; D matches D; the mask is
// used up, so the result is true. An empty name matches only an empty or all-star mask.
bool maskMatch(const std::string& name, const std::string& mask)
{
    const std::string n = upper(name), m = upper(mask);
    std::size_t ni = 0, mi = 0;
    std::size_t starMask = std::string::npos, starName = 0;
    while (ni < n.size()) {
        if (mi < m.size() && (m[mi] == '?' || m[mi] == n[ni])) {
            ++ni;
            ++mi;
        } else if (mi < m.size() && m[mi] == '*') {
            starMask = mi++;
            starName = ni;
        } else if (starMask != std::string::npos) {
            mi = starMask + 1;
            ni = ++starName;
        } else {
            return false;
        }
    }
    while (mi < m.size() && m[mi] == '*') ++mi;
    return mi == m.size();
}

std::string memFileName(const std::string& file)
{
    // Only a dot after the last "/", "\" or ":" counts, so "dir.x/vars" becomes "dir.x/vars.mem"
    // while "vars.txt" and "vars." stay as given.
    std::size_t sep = file.find_last_of("/\\:");
    std::size_t dot = file.find('.', sep == std::string::npos ? 0 : sep + 1);
    if (dot == std::string::npos) return file + ".mem";
    return file;
}

std::string encodeMemRecord(const std::string& name, const Value& value)
{
    char letter;
    switch (value.type()) {
    case Value::Type::Text: letter = 'C'; break;
    case Value::Type::Number: letter = 'N'; break;
    case Value::Type::Date: letter = 'D'; break;
    case Value::Type::DateTime: letter = 'T'; break;
    case Value::Type::Logical: letter = 'L'; break;
    // Arrays, nil and any other kinds yield no bytes, so MSAVE skips such variables silently.
    default: return {};
    }
    // The header starts all zeros, and the name is cut to 10 bytes. Byte 10 therefore stays zero,
    // ending the name within the first 11 bytes.
    std::string out(kHeader, '\0');
    const std::string stored = left(varName(name), kNameMax);
    std::memcpy(out.data(), stored.data(), stored.size());
    // The high bit is set on the type letter, and decoding masks it off with 0x7F.
    out[11] = static_cast<char>(static_cast<unsigned char>(letter) | 0x80);
    switch (letter) {
    case 'C': {
        // The length field counts the closing zero; longer texts are cut to fit it.
        std::size_t keep = std::min(value.text().size(), kTextMaxField - 1);
        // For example, "abc" gives field 4, stored as bytes 16=4 and 17=0, followed by "abc" and a
        // zero. A 70000-byte text keeps 65534 bytes, with field 65535 stored as FF FF.
        std::size_t field = keep + 1;
        out[16] = static_cast<char>(field & 0xFF);
        out[17] = static_cast<char>((field >> 8) & 0xFF);
        out.append(value.text(), 0, keep);
        out += '\0';
        break;
    }
    case 'N': {
        int decimals = clampByte(value.decimals());
        // The stored width covers the point and decimals: width 5 with 2 decimals is stored as 8,
        // and decoding subtracts 3 to get 5 back. A total above 255 is stored as 255.
        int width = value.width() + (decimals ? decimals + 1 : 0);
        out[16] = static_cast<char>(clampByte(width));
        out[17] = static_cast<char>(decimals);
        appendDouble(out, value.number());
        break;
    }
    // Dates and date-times are stored as 8-byte doubles and logicals as one byte. Byte 16 is set
    // to 1 for these, but decoding does not read it for these kinds.
    case 'D':
        out[16] = 1;
        appendDouble(out, static_cast<double>(value.date()));
        break;
    case 'T':
        out[16] = 1;
        appendDouble(out, value.dateTime());
        break;
    case 'L':
        out[16] = 1;
        out += value.logical() ? '\x01' : '\x00';
        break;
    }
    return out;
}

std::vector<MemRecord> decodeMemRecords(const std::string& bytes)
{
    std::vector<MemRecord> out;
    std::size_t pos = 0;
    // Headers are read while one can be read whole; the end byte, one byte, ends the reading.
    while (bytes.size() - pos >= kHeader && byteAt(bytes, pos) != kEnd) {
        const std::size_t h = pos;
        pos += kHeader;
        std::size_t nameLen = 0;
        while (nameLen < kNameMax && bytes[h + nameLen] != '\0') ++nameLen;
        std::string name = bytes.substr(h, nameLen);
        const unsigned char b16 = byteAt(bytes, h + 16), b17 = byteAt(bytes, h + 17);
        const std::size_t left = bytes.size() - pos;
        // Masking lets a type letter count whether or not its high bit is set.
        switch (byteAt(bytes, h + 11) & 0x7F) {
        case 'C': {
            const std::size_t field = b16 | (static_cast<std::size_t>(b17) << 8);
            if (left < field) return out;  // value cut short: ignored
            // The last byte of the field is dropped as the closing zero without being checked:
            // field 4 gives 3 characters. A field of 0 gives an empty text and consumes no value
            // bytes.
            out.push_back({name, Value(field ? bytes.substr(pos, field - 1) : std::string())});
            pos += field;
            break;
        }
        case 'N': {
            if (left < 8) return out;
            // For example, b16 8 with b17 2 gives width 5; a result below 0 becomes 0.
            int width = b16 - (b17 ? b17 + 1 : 0);
            out.push_back({name, Value::number(readDouble(bytes, pos), width < 0 ? 0 : width, b17)});
            pos += 8;
            break;
        }
        case 'D':
            if (left < 8) return out;
            out.push_back({name, Value::date(wholeDay(readDouble(bytes, pos)))});
            pos += 8;
            break;
        case 'T':
            if (left < 8) return out;
            out.push_back({name, Value::dateTime(readDouble(bytes, pos))});
            pos += 8;
            break;
        case 'L':
            if (left < 1) return out;
            // Any non-zero byte reads as true.
            out.push_back({name, Value(bytes[pos] != '\0')});
            pos += 1;
            break;
        default:
            // Another kind of record carries no value we know of: the next header
            // is read from the byte after this one.
            break;
        }
    }
    return out;
}

void MSAVE(const Args& args)
{
    // Every failed check raises the same sub-code, and nothing is opened.
    if (args.size() != 3 || !args[0].isText() || !args[1].isText() || !args[2].isLogical()) {
        raise(argError(2008, "__MSAVE", args));
        return;
    }
    const std::string file = memFileName(args[0].text());
    // An empty mask means every name.
    const std::string mask = args[1].text().empty() ? std::string("*") : args[1].text();
    const bool include = args[2].logical();

    // The file is opened and locked before the variables are encoded.
    const base::Fd fd = openWithRetry(file, true);
    if (!fd.ok()) return;
    std::string bytes;
    // Records follow the order visibleNames gives, and a name that findVar cannot resolve is left
    // out.
    for (const auto& name : visibleNames()) {
        if (!passes(name, mask, include)) continue;
        if (const Value* v = findVar(name)) bytes += encodeMemRecord(name, *v);
    }
    bytes += static_cast<char>(kEnd);
    // The lock is held from the open; emptying comes only after it is ours.
    if (::ftruncate(fd.fd(), 0) == 0) (void)base::writeAll(fd.fd(), bytes);
}

Value MRESTORE(const Args& args)
{
    if (args.size() < 2 || !args[0].isText() || !args[1].isLogical()) {
        raise(argError(2007, "__MRESTORE", args));
        return Value();
    }
    const std::string file = memFileName(args[0].text());
    const bool additive = args[1].logical();
    std::string mask = "*";
    // Any mask that starts with "*" becomes plain "*", so "*A" matches every name.
    if (args.size() > 2 && args[2].isText() && !args[2].text().empty() && args[2].text()[0] != '*')
        mask = args[2].text();
    const bool include = args.size() > 3 && args[3].isLogical() ? args[3].logical() : true;

    // Variables are released before the open is attempted, so even a failed open leaves them
    // released.
    if (!additive) releaseAll();
    std::string bytes;
    {
        // The braces end fd's lifetime before any variable is assigned. A failed read counts as an
        // empty file, which yields no records and a nil result.
        const base::Fd fd = openWithRetry(file, false);
        if (!fd.ok()) return Value(false);
        if (!base::readAll(fd.fd(), bytes)) bytes.clear();
    }

    // Variables not yet visible become privates of the routine that asked for the restore.
    Frame* caller = currentFrame();
    Value last;
    for (auto& r : decodeMemRecords(bytes)) {
        // last is taken before the name and mask filter, so a record that is skipped still becomes
        // the result.
        last = r.value;
        const std::string name = varName(r.name);
        // A record whose name normalises to empty is never restored.
        if (name.empty() || !passes(name, mask, include)) continue;
        // An existing visible variable takes the value in place; only a name that is not found
        // creates a new private.
        if (Value* v = findVar(name)) *v = std::move(r.value);
        else createPrivateIn(caller, name, std::move(r.value));
    }
    return last;
}

// Going through MSAVE means its argument checks and mask defaults apply here too.
void memSave(const std::string& file, const std::string& mask, bool include) { MSAVE({Value(file), Value(mask), Value(include)}); }

// With no mask given, every name in the file is restored.
Value memRestore(const std::string& file, bool additive) { return MRESTORE({Value(file), Value(additive)}); }

Value memRestore(const std::string& file, bool additive, const std::string& mask, bool include)
{
    return MRESTORE({Value(file), Value(additive), Value(mask), Value(include)});
}

}  // namespace rt
