/*
 * Converts text between Windows-1252 bytes and UTF-8, and upper-cases Windows-1252 text.
 * charOf1252 and the internal byteOf are inverse maps between bytes and characters. Only 0x80-0x9F
 * go through the kHigh table, and every other byte is its own code point. cp1252ToUtf8 encodes
 * each byte's character in one to three UTF-8 bytes. utf8ToCp1252 decodes UTF-8 sequences, then
 * maps each character back to a byte through byteOf.
 */
#include "platform/base/cp1252.h"

namespace base {
namespace {

// The characters of 0x80-0x9F; every other byte is the character of its own number.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Characters below 0x80 or in 0xA0-0xFF are their own byte. Others are looked up in kHigh, so
// U+20AC gives 0x80, and the five undefined bytes round-trip because their table entry is their
// own number. Anything not found gives '?'.
char byteOf(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (unsigned i = 0; i < 32; ++i)
        if (kHigh[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

char32_t charOf1252(unsigned char b) { return (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : b; }

std::string cp1252ToUtf8(std::string_view w)
{
    std::string out;
    out.reserve(w.size() * 2);
    for (unsigned char b : w) {
        const char32_t c = charOf1252(b);
        // Every kHigh value is below 0x10000, so three bytes always suffice; for example 0xE9
        // becomes C3 A9.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string utf8ToCp1252(std::string_view u)
{
    // The smallest character each length may spell: a longer spelling than
    // needed stands for no character.
    static constexpr char32_t kShortest[5] = {0, 0, 0x80, 0x800, 0x10000};
    std::string out;
    out.reserve(u.size());
    std::size_t i = 0;
    while (i < u.size()) {
        const unsigned char b = static_cast<unsigned char>(u[i]);
        // The lead byte gives the sequence length; a stray continuation byte or 0xF8-0xFF gives 0.
        const std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        bool whole = n != 0 && i + n <= u.size();
        for (std::size_t k = 1; whole && k < n; ++k) {
            const unsigned char t = static_cast<unsigned char>(u[i + k]);
            if ((t & 0xC0) != 0x80) whole = false;
            c = (c << 6) | (t & 0x3F);
        }
        // Only one byte is skipped on failure, so the next byte is tried again as a lead byte.
        if (!whole) {
            out += '?';
            ++i;
            continue;
        }
        // For example C0 80 decodes to 0, which is below kShortest[2], so it gives '?'. A
        // four-byte character above 0xFFFF is not found by byteOf and also gives '?'.
        out += n > 1 && c < kShortest[n] ? '?' : byteOf(c);
        i += n;
    }
    return out;
}

std::string upper1252(std::string s)
{
    for (char& ch : s) {
        const unsigned char b = static_cast<unsigned char>(ch);
        // 0xF7 is ÷ and has no upper case. š, œ and ž sit 0x10 above Š, Œ and Ž, and ÿ maps to Ÿ
        // at 0x9F.
        if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7)) ch = static_cast<char>(b - 0x20);
        else if (b == 0x9A || b == 0x9C || b == 0x9E) ch = static_cast<char>(b - 0x10);
        else if (b == 0xFF) ch = static_cast<char>(0x9F);
    }
    return s;
}

}  // namespace base
