/*
 * Turns a numeric picture into a spreadsheet number format. The @ functions are split off, the
 * template's digit run becomes a 0 or #,##0 base with fixed decimals, and the functions add
 * positive, negative and zero sections.
 */
#include "platform/guikit/spreadsheet.h"

#include <cctype>

#include "platform/os/os.h"

namespace gui {

namespace {

// 9 and # are digit positions; only these count as decimals after the point.
bool digitPosition(char c) { return c == '9' || c == '#'; }

// A run of literal characters of the template, quoted for the format (the
// format cannot hold a double quote inside a quoted text: it is left out).
std::string literal(const std::string& text)
{
    // Double quotes and asterisks are dropped, and a run left empty adds nothing to the format.
    std::string kept;
    for (char c : text)
        if (c != '"' && c != '*') kept += c;
    return kept.empty() ? "" : "\"" + kept + "\"";
}

}  // namespace

bool EXCELOBJ() { return os::desktopOpenerAvailable(); }

std::string EXCELTRANSLATE(const std::string& formula) { return formula; }

std::string DBF2EXCELNUMFORMAT(const std::string& picture)
{
    std::string functions, pattern = picture;
    // The functions run from after @ to the first blank, and the template is what follows that
    // blank; with no blank there is no template ("@Z" gives General).
    if (!picture.empty() && picture[0] == '@') {
        const auto blank = picture.find(' ');
        functions = picture.substr(1, blank == std::string::npos ? std::string::npos : blank - 1);
        pattern = blank == std::string::npos ? "" : picture.substr(blank + 1);
    }
    auto has = [&](char f) {
        for (char c : functions)
            if (std::toupper(static_cast<unsigned char>(c)) == f) return true;
        return false;
    };

    std::string base;
    // The digit run spans the first to the last 9, # or point. "$ 9,999.99" gives "$ " quoted
    // before #,##0.00.
    const auto first = pattern.find_first_of("9#.");
    if (first == std::string::npos) {
        base = "General";
    } else {
        std::size_t last = pattern.find_last_of("9#.");
        if (last == std::string::npos || last < first) last = first;
        const std::string digits = pattern.substr(first, last - first + 1);
        const auto point = digits.find('.');
        const std::string whole = digits.substr(0, point);
        std::size_t decimals = 0;
        if (point != std::string::npos)
            for (char c : digits.substr(point + 1))
                if (digitPosition(c)) ++decimals;
        base = whole.find(',') != std::string::npos ? "#,##0" : "0";
        if (decimals > 0) base += "." + std::string(decimals, '0');
        base = literal(pattern.substr(0, first)) + base + literal(pattern.substr(last + 1));
    }

    const bool zeroEmpty = has('Z'), parentheses = has('('), credit = has('C'), debit = has('X');
    // With none of Z, (, C or X the base is the whole format; "@(X 99.9" gives 0.0;(0.0)" DB".
    if (!zeroEmpty && !parentheses && !credit && !debit) return base;
    const std::string positive = credit ? base + "\" CR\"" : base;
    const std::string negative = parentheses ? "(" + base + ")" + (debit ? "\" DB\"" : "")
                                 : debit     ? base + "\" DB\""
                                             : "-" + base;
    // Z adds a third, empty section, so a zero shows as nothing.
    return positive + ";" + negative + (zeroEmpty ? ";\"\"" : "");
}

}  // namespace gui
