// Amounts at every magnitude a numeric field of the suite holds, as decimal
// texts: round values, values just below a power of ten, halves and the
// decimals that binary numbers cannot hold exactly. No text has more than
// fifteen significant digits, so the double read from it gives it back.
#pragma once

#include <charconv>
#include <string>
#include <vector>

namespace testing_amounts {

inline std::vector<std::string> amountTexts()
{
    const std::string digits = "123456789012345";
    std::vector<std::string> texts;
    for (int e = 0; e <= 11; ++e) {
        const std::vector<std::string> wholes = {"1" + std::string(std::size_t(e), '0'),
                                                 "5" + std::string(std::size_t(e), '0'),
                                                 std::string(std::size_t(e) + 1, '9'),
                                                 digits.substr(0, std::size_t(e) + 1)};
        for (const auto& whole : wholes)
            for (const char* part : {"", ".4", ".5", ".45", ".49", ".99", ".995", ".005", ".125", ".675", ".0001",
                                     ".00005", ".25"}) {
                const std::string text = whole + part;
                std::size_t significant = 0;
                for (char c : text) significant += c != '.';
                if (significant > 15) continue;
                texts.push_back(text);
                if (e % 3 == 0) texts.push_back("-" + text);
            }
    }
    return texts;
}

inline double amountOf(const std::string& text)
{
    double n = 0;
    const bool negative = text[0] == '-';
    std::from_chars(text.data() + negative, text.data() + text.size(), n);
    return negative ? -n : n;
}

// Whether the text, rounded to the decimals (a carry included), fits a
// numeric field of that width.
inline bool fitsField(const std::string& text, int width, int decimals)
{
    const std::size_t point = text.find('.');
    const int whole = int(point == std::string::npos ? text.size() : point);   // with the sign
    return whole + 1 + (decimals > 0 ? decimals + 1 : 0) <= width;
}

}  // namespace testing_amounts
