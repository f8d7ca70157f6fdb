// Windows-1252, the code page of the program's texts, and UTF-8, that of the
// host's names and of the certificates' texts.
#pragma once

#include <string>
#include <string_view>

namespace base {

// The character a byte stands for. The five bytes the code page leaves
// undefined stand for the character of their own number.
char32_t charOf1252(unsigned char b);

std::string cp1252ToUtf8(std::string_view w);
// A character the code page lacks, or a broken or overlong sequence (one
// byte at a time), becomes "?".
std::string utf8ToCp1252(std::string_view u);

// Upper case in Windows-1252: a-z, à-þ (not ÷), š œ ž ÿ.
std::string upper1252(std::string s);

}  // namespace base
