#include "platform/runtime/text.h"

#include "platform/base/cp1252.h"

#include <iconv.h>

#include <array>
#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace rt {

bool textEq(const std::string& left, const std::string& right)
{
    if (right.size() > left.size()) return false;
    return left.compare(0, right.size(), right) == 0;
}

bool exactEq(const std::string& left, const std::string& right) { return left == right; }

std::string htmlText(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

bool textLt(const std::string& left, const std::string& right)
{
    return left.compare(0, right.size(), right) < 0;
}

std::string trim(const std::string& s)
{
    auto end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

std::string ltrim(const std::string& s)
{
    auto start = s.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : s.substr(start);
}

std::string alltrim(const std::string& s) { return ltrim(trim(s)); }

// Like the run-time layer's padding functions, a longer text is cut to its first characters.
std::string padr(const std::string& s, std::size_t width, char fill)
{
    if (s.size() >= width) return s.substr(0, width);
    return s + std::string(width - s.size(), fill);
}

std::string padl(const std::string& s, std::size_t width, char fill)
{
    if (s.size() >= width) return s.substr(0, width);
    return std::string(width - s.size(), fill) + s;
}

std::string padc(const std::string& s, std::size_t width, char fill)
{
    if (s.size() >= width) return s.substr(0, width);
    std::size_t extra = width - s.size();
    std::size_t before = extra / 2;
    return std::string(before, fill) + s + std::string(extra - before, fill);
}

std::string space(std::size_t n) { return std::string(n, ' '); }

std::string replicate(const std::string& s, std::size_t n)
{
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

namespace {

unsigned char lowerByte(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
    switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return c;
    }
}

}  // namespace

std::string upper(const std::string& s) { return base::upper1252(s); }

std::string lower(const std::string& s)
{
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(lowerByte(static_cast<unsigned char>(c)));
    return out;
}

std::string left(const std::string& s, std::size_t n) { return s.substr(0, std::min(n, s.size())); }

std::string right(const std::string& s, std::size_t n)
{
    if (n >= s.size()) return s;
    return s.substr(s.size() - n);
}

std::string substr(const std::string& s, std::size_t startOneBased, std::size_t n)
{
    std::size_t start = startOneBased == 0 ? 0 : startOneBased - 1;
    if (start >= s.size()) return std::string();
    return s.substr(start, n);
}

std::string strtran(const std::string& s, const std::string& from, const std::string& to)
{
    if (from.empty()) return s;
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        std::size_t hit = s.find(from, pos);
        if (hit == std::string::npos) break;
        out.append(s, pos, hit - pos);
        out += to;
        pos = hit + from.size();
    }
    out.append(s, pos, std::string::npos);
    return out;
}

namespace {

// The number as a fixed text of so many decimals, rounded half away from zero
// on its decimal value: the shortest text that reads back as the same double
// (2.675 for the double nearest to 2.675, 5000000 for 5000000), rounded digit
// by digit. Rounding the binary value instead rounds 2.675 down, and any
// tolerance for that grows with the value until it rounds every large amount
// up.
std::string fixedText(double n, int decimals)
{
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(n), std::chars_format::fixed);
    if (res.ec != std::errc()) return {};
    std::string digits(buf, res.ptr);
    std::size_t point = digits.find('.');
    if (point == std::string::npos) {
        point = digits.size();
        digits += '.';
    }
    std::size_t keep = point + 1 + std::size_t(decimals);   // the digits that stay
    if (digits.size() < keep) digits.append(keep - digits.size(), '0');
    const bool up = digits.size() > keep && digits[keep] >= '5';
    digits.resize(keep);
    if (up) {
        std::size_t i = keep;
        for (;;) {
            if (i == 0) {
                digits.insert(digits.begin(), '1');
                break;
            }
            --i;
            if (digits[i] == '.') continue;
            if (digits[i] != '9') {
                ++digits[i];
                break;
            }
            digits[i] = '0';
        }
    }
    if (decimals == 0) digits.pop_back();   // the point
    const bool zero = digits.find_first_of("123456789") == std::string::npos;
    return (n < 0 && !zero) ? "-" + digits : digits;   // no "-0"
}

}  // namespace

std::string str(double n, int width, int decimals)
{
    if (decimals < 0) decimals = 0;
    if (!std::isfinite(n)) return std::string(width > 0 ? static_cast<std::size_t>(width) : 1, '*');
    // Always a full stop, whatever the process's C locale (the GUI toolkit
    // takes the user's at its start): these texts go into files and statements.
    const std::string text = fixedText(n, decimals);
    if (width <= 0) return text;
    if (text.empty() || text.size() > static_cast<std::size_t>(width)) return std::string(static_cast<std::size_t>(width), '*');
    return padl(text, static_cast<std::size_t>(width));
}

std::string strzero(double n, int width, int decimals)
{
    std::string text = str(n, width, decimals);
    if (text.find('*') != std::string::npos) return text;
    const std::size_t digits = text.find_first_not_of(' ');
    if (digits == std::string::npos || digits == 0) return text;
    const bool negative = text[digits] == '-';
    std::fill(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(digits), '0');
    if (negative) {
        text[digits] = '0';
        text[0] = '-';
    }
    return text;
}

std::string ntoc(double n)
{
    if (!std::isfinite(n)) return "0";
    char buf[64];
    const bool whole = n == std::floor(n) && std::fabs(n) < 1e18;
    const auto res = whole ? std::to_chars(buf, buf + sizeof buf, n == 0 ? 0.0 : n, std::chars_format::fixed, 0)
                           : std::to_chars(buf, buf + sizeof buf, n, std::chars_format::general, 15);
    return res.ec == std::errc() ? std::string(buf, res.ptr) : std::string("0");
}

double val(const std::string& s)
{
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        ++i;
    }
    // The digits, with the point, read as the double nearest to them (one
    // rounding: adding the whole and the fraction rounds twice).
    const std::size_t from = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    }
    std::string digits = "0" + s.substr(from, i - from);
    if (digits.back() == '.') digits.pop_back();
    double r = 0;
    if (std::from_chars(digits.data(), digits.data() + digits.size(), r).ec != std::errc()) r = 0;
    return negative ? -r : r;
}

// ---- Code pages -------------------------------------------------------------
// Single-byte tables are built once through iconv; bytes a code page leaves
// undefined map to the same position (C1 controls in Unicode, the raw byte
// between DOS and Windows code pages) so that nothing is lost on a round trip.

namespace {

std::string iconvOne(const char* to, const char* from, const std::string& in, bool& ok)
{
    ok = false;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::string src(in);
    char out[16];
    char* inp = src.data();
    std::size_t inLeft = src.size();
    char* outp = out;
    std::size_t outLeft = sizeof out;
    std::size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1) || inLeft != 0) return {};
    ok = true;
    return std::string(out, sizeof out - outLeft);
}

void appendUtf8(std::string& out, unsigned cp)
{
    if (cp < 0x80) out += static_cast<char>(cp);
    else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Each byte of a single-byte code page as UTF-8; a byte the code page leaves
// undefined stands for the character of the same position. The sequences
// are kept as texts and packed, a byte's at most four bytes with their count.
struct Utf8Table {
    std::array<std::string, 256> text;
    std::array<std::array<char, 4>, 256> bytes{};
    std::array<std::uint8_t, 256> size{};
};

Utf8Table utf8Table(const char* codePage)
{
    Utf8Table t;
    for (unsigned b = 0; b < 256; ++b) {
        bool ok = false;
        std::string u = iconvOne("UTF-8", codePage, std::string(1, static_cast<char>(b)), ok);
        if (!ok || u.empty() || u.size() > 4) {
            u.clear();
            appendUtf8(u, b);
        }
        t.text[b] = u;
        std::memcpy(t.bytes[b].data(), u.data(), u.size());
        t.size[b] = static_cast<std::uint8_t>(u.size());
    }
    return t;
}

// Sized first, then filled: a long text (a report's file for the viewer) is
// converted without the output growing and moving on the way. The output
// takes the place of what out held, in the room it already has.
void toUtf8(const Utf8Table& t, std::string_view s, std::string& out)
{
    const char* const begin = s.data();
    const char* const end = begin + s.size();
    std::size_t size = 0;
    for (const char* p = begin; p < end;) {
        if (end - p >= 8 && asciiWord(p)) {
            size += 8;
            p += 8;
        } else {
            const unsigned char c = static_cast<unsigned char>(*p++);
            size += c < 0x80 ? 1 : t.size[c];
        }
    }
    // Room for a whole packed sequence past the end, cut off afterwards.
    out.resize(size + 4);
    char* o = out.data();
    for (const char* p = begin; p < end;) {
        if (end - p >= 8 && asciiWord(p)) {
            std::memcpy(o, p, 8);
            o += 8;
            p += 8;
        } else if (const unsigned char c = static_cast<unsigned char>(*p++); c < 0x80) {
            *o++ = static_cast<char>(c);
        } else {
            std::memcpy(o, t.bytes[c].data(), 4);
            o += t.size[c];
        }
    }
    out.resize(size);
}

std::string toUtf8(const Utf8Table& t, std::string_view s)
{
    std::string out;
    toUtf8(t, s, out);
    return out;
}

const Utf8Table& cp1252()
{
    static const Utf8Table t = [] {
        Utf8Table u;
        for (unsigned b = 0; b < 256; ++b) {
            appendUtf8(u.text[b], base::charOf1252(static_cast<unsigned char>(b)));
            std::memcpy(u.bytes[b].data(), u.text[b].data(), u.text[b].size());
            u.size[b] = static_cast<std::uint8_t>(u.text[b].size());
        }
        return u;
    }();
    return t;
}

struct DosTables {
    std::array<unsigned char, 256> toWin{};
    std::array<unsigned char, 256> toDos{};
    DosTables()
    {
        std::array<bool, 256> winTaken{};
        for (unsigned b = 0; b < 256; ++b) {
            bool ok = false;
            std::string w = iconvOne("CP1252", "CP850", std::string(1, static_cast<char>(b)), ok);
            toWin[b] = (ok && w.size() == 1) ? static_cast<unsigned char>(w[0]) : static_cast<unsigned char>(b);
        }
        for (unsigned b = 0; b < 256; ++b) toDos[b] = static_cast<unsigned char>(b);
        // The reverse of every mapped character; box-drawing bytes (no Windows
        // equivalent) pass raw both ways.
        for (unsigned b = 0; b < 256; ++b) {
            bool ok = false;
            std::string w = iconvOne("CP1252", "CP850", std::string(1, static_cast<char>(b)), ok);
            if (ok && w.size() == 1) {
                unsigned char wb = static_cast<unsigned char>(w[0]);
                if (!winTaken[wb]) {
                    toDos[wb] = static_cast<unsigned char>(b);
                    winTaken[wb] = true;
                }
            }
        }
    }
};

const DosTables& dos()
{
    static const DosTables t;
    return t;
}

const Utf8Table& cp850()
{
    static const Utf8Table t = utf8Table("CP850");
    return t;
}

}  // namespace

std::string cp850ToUtf8(const std::string& s) { return toUtf8(cp850(), s); }

void cp850ToUtf8(std::string_view s, std::string& out) { toUtf8(cp850(), s, out); }

std::string cp1252ToUtf8(const std::string& s) { return toUtf8(cp1252(), s); }

void cp1252ToUtf8(std::string_view s, std::string& out) { toUtf8(cp1252(), s, out); }

std::string utf8ToCp1252(const std::string& s) { return base::utf8ToCp1252(s); }

std::string cp850ToCp1252(const std::string& s)
{
    const auto& t = dos();
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(t.toWin[static_cast<unsigned char>(c)]);
    return out;
}

std::string cp1252ToCp850(const std::string& s)
{
    const auto& t = dos();
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(t.toDos[static_cast<unsigned char>(c)]);
    return out;
}

}  // namespace rt
