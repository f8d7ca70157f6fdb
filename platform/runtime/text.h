// Texts as the program holds them: Windows-1252 bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace rt {

// The run-time layer's comparison: the left text equals the right one when it
// begins with it ("ABC" equals "AB", anything equals "").
bool textEq(const std::string& left, const std::string& right);
bool exactEq(const std::string& left, const std::string& right);
// Less than, compared the same way: only over the length of the right text
// ("AB" is not less than "A"; nothing is less than "").
bool textLt(const std::string& left, const std::string& right);

std::string trim(const std::string& s);    // trailing blanks
std::string ltrim(const std::string& s);   // leading blanks
std::string alltrim(const std::string& s); // both
std::string padr(const std::string& s, std::size_t width, char fill = ' ');
std::string padl(const std::string& s, std::size_t width, char fill = ' ');
std::string padc(const std::string& s, std::size_t width, char fill = ' ');
std::string space(std::size_t n);
std::string replicate(const std::string& s, std::size_t n);
std::string upper(const std::string& s);   // Windows-1252 letters too
std::string lower(const std::string& s);
std::string left(const std::string& s, std::size_t n);
std::string right(const std::string& s, std::size_t n);
std::string substr(const std::string& s, std::size_t startOneBased, std::size_t n = std::string::npos);
std::string strtran(const std::string& s, const std::string& from, const std::string& to);
// A text put into an HTML document as text: "&", "<" and ">" escaped.
std::string htmlText(const std::string& s);

// Number to text, right-aligned in width with the given decimals
// ("*" filled when it does not fit), as STR() does.
std::string str(double n, int width = 10, int decimals = 0);
// The same with leading zeros in place of the blanks, a minus sign first
// ("-005" for -5 in four), as STRZERO() does.
std::string strzero(double n, int width = 10, int decimals = 0);
// Number to text without blanks (integral numbers without decimals).
std::string ntoc(double n);
double val(const std::string& s);

// Whether the eight bytes at p are all plain ASCII, read as one word.
inline bool asciiWord(const char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return (w & 0x8080808080808080ull) == 0;
}

// Whether every byte of the text is plain ASCII, the same in every code page.
inline bool isAscii(std::string_view s)
{
    const char* p = s.data();
    const char* const end = p + s.size();
    for (; end - p >= 8; p += 8)
        if (!asciiWord(p)) return false;
    for (; p < end; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80) return false;
    return true;
}

// Code pages.
std::string cp1252ToUtf8(const std::string& s);
std::string utf8ToCp1252(const std::string& s);   // unmappable characters become '?'
std::string cp850ToCp1252(const std::string& s);
std::string cp1252ToCp850(const std::string& s);
// A DOS text (code page 850, its box-drawing characters too) for this machine's programs.
std::string cp850ToUtf8(const std::string& s);
// The same conversions into out, in place of what it held and in the room it
// has (a long file converted a block at a time into one buffer).
void cp1252ToUtf8(std::string_view s, std::string& out);
void cp850ToUtf8(std::string_view s, std::string& out);

// Texts written in the source as UTF-8 literals, held as Windows-1252.
inline std::string W(const char* utf8) { return utf8ToCp1252(utf8); }

}  // namespace rt
