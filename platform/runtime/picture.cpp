/*
 * Formats values through a picture and reads numbers back out of pictured text. parse splits a
 * picture into its function letters and its template, and transform then picks a formatter by
 * value type. numberText places a number into the template's digit slots through numberInTemplate
 * and then applies the function letters; textText places characters into template slots; dates go
 * through DTOC; logicals show as T/F, or Y/N when the template has a Y. pictureNumber works the
 * other way, taking digits, decimal mark and sign back out of shown text. No state is kept between
 * calls, and each call parses its picture afresh.
 */
#include "platform/runtime/picture.h"

#include <cmath>

#include "platform/runtime/dates.h"
#include "platform/runtime/text.h"

namespace rt {

namespace {

// functions holds the letters after "@" up to the first blank, and tmpl holds the rest; has()
// answers whether one function letter is present anywhere in them.
struct Picture {
    std::string functions;   // upper case, without the "@"
    std::string tmpl;
    bool has(char f) const { return functions.find(f) != std::string::npos; }
};

// For example, "@Z 999.99" gives functions "Z" and template "999.99", and "@!" gives functions "!"
// with an empty template. A picture not starting with "@" is all template. Only the one blank
// after the functions is dropped, so "@B  99" keeps " 99" as its template.
Picture parse(const std::string& picture)
{
    Picture p;
    if (!picture.empty() && picture[0] == '@') {
        auto blank = picture.find(' ');
        p.functions = upper(picture.substr(1, blank == std::string::npos ? std::string::npos : blank - 1));
        if (blank != std::string::npos) p.tmpl = picture.substr(blank + 1);
    } else {
        p.tmpl = picture;
    }
    return p;
}

// "*" and "$" are digit positions as well as fills: a digit lands in them, and when no digit is
// left they keep their own character where "9" or "#" would turn blank.
bool isDigitSlot(char c) { return c == '9' || c == '#' || c == '*' || c == '$'; }

// The number in the template's digit positions (no sign handling beyond a
// leading "-" placed before the first digit).
std::string numberInTemplate(double n, const std::string& tmpl, bool signInside)
{
    auto point = tmpl.find('.');
    int decimals = 0;
    if (point != std::string::npos)
        for (std::size_t i = point + 1; i < tmpl.size(); ++i)
            if (isDigitSlot(tmpl[i])) ++decimals;
    std::string digits = str(std::fabs(n), 0, decimals);
    std::string whole = digits, frac;
    if (auto dot = digits.find('.'); dot != std::string::npos) {
        whole = digits.substr(0, dot);
        frac = digits.substr(dot + 1);
    }
    // The sign is judged on the rounded text, so -0.001 with two decimals shows no "-" at all.
    bool negative = n < 0 && str(n, 0, decimals).find_first_of("123456789") != std::string::npos;
    // A sign placed inside occupies a digit slot, so -5 in "999" becomes " -5", and -123 in "999"
    // no longer fits.
    if (negative && signInside) whole = "-" + whole;

    std::string out = tmpl;
    std::size_t intEnd = point == std::string::npos ? tmpl.size() : point;
    std::size_t slots = 0;
    for (std::size_t i = 0; i < intEnd; ++i)
        if (isDigitSlot(tmpl[i])) ++slots;
    // An overflow stars every digit slot and every comma of the integer part, leaving the point
    // and the other literals: 12345 in "999.9" gives "***.*".
    if (whole.size() > slots) {
        for (std::size_t i = 0; i < out.size(); ++i)
            if (isDigitSlot(out[i]) || (out[i] == ',' && i < intEnd)) out[i] = '*';
        return out;
    }
    // Integer part, right to left.
    std::size_t next = whole.size();   // characters of whole still to place
    for (std::size_t k = intEnd; k-- > 0;) {
        char t = tmpl[k];
        if (isDigitSlot(t)) {
            if (next > 0) out[k] = whole[--next];
            else out[k] = (t == '*' || t == '$') ? t : ' ';
        } else if (t == ',') {
            if (next == 1 && whole[0] == '-') {
                // Only the sign is left of it: the sign takes its place, before the first digit.
                out[k] = whole[--next];
            } else if (next == 0) {
                // No digit to its left: blank, or the fill of the slot before it.
                char fill = ' ';
                for (std::size_t j = k; j-- > 0;)
                    if (isDigitSlot(tmpl[j])) {
                        fill = (tmpl[j] == '*' || tmpl[j] == '$') ? tmpl[j] : ' ';
                        break;
                    }
                out[k] = fill;
            }
        }
    }
    // Decimal part, left to right.
    std::size_t f = 0;
    // Fraction digits fill the slots after the point from the left; a slot beyond the digits gets
    // "0", and non-slot characters there stay as written.
    for (std::size_t k = intEnd + 1; k < tmpl.size(); ++k)
        if (isDigitSlot(tmpl[k])) out[k] = f < frac.size() ? frac[f++] : '0';
    return out;
}

// Without a template the width is the value's whole width plus its decimals and point, so width 5
// with 2 decimals gives 8. With "(" or "X", only the magnitude is shown and the sign is added
// afterwards. The width is fixed from the formatted text before " CR" or " DB" are added, so Z
// blanks and the parentheses keep the text's original width.
std::string numberText(const Value& v, const Picture& p)
{
    double n = v.number();
    bool parens = p.has('(');
    bool db = p.has('X');
    std::string out;
    if (p.tmpl.empty()) {
        int width = v.width() + (v.decimals() > 0 ? v.decimals() + 1 : 0);
        out = str((parens || db) ? std::fabs(n) : n, width, v.decimals());
    } else {
        out = numberInTemplate(n, p.tmpl, !(parens || db));
    }
    std::size_t width = out.size();
    if (p.has('Z') && n == 0) return std::string(width, ' ');
    if (n < 0 && parens) out = padl("(" + ltrim(out) + ")", width);
    if (p.has('C') && n > 0) out += " CR";
    if (db && n < 0) out += " DB";
    if (p.has('E'))
        for (auto& c : out) c = c == ',' ? '.' : c == '.' ? ',' : c;
    // B keeps the same length, moving the text to the left and padding with blanks on the right.
    if (p.has('B')) out = padr(ltrim(out), out.size());
    return out;
}

// Each slot character takes the next input character, or a blank once the input is used up. A
// literal is copied, and without R it also uses up an input character: for "12345" in "99-99", the
// result is "12-45" without R and "12-34" with R. Output always has the template's length.
std::string textText(const std::string& s, const Picture& p)
{
    bool up = p.has('!');
    if (p.tmpl.empty()) return up ? upper(s) : s;
    std::string out;
    std::size_t i = 0;   // next character of s
    bool insert = p.has('R');
    for (char t : p.tmpl) {
        bool slot = t == '!' || t == 'A' || t == 'N' || t == 'X' || t == '9' || t == '#' || t == 'L' || t == 'Y';
        if (slot) {
            std::string c = i < s.size() ? std::string(1, s[i]) : std::string(" ");
            ++i;
            out += (up || t == '!') ? upper(c) : c;
        } else {
            out += t;
            if (!insert) ++i;   // the literal stands in the character's place
        }
    }
    return out;
}

}  // namespace

std::string transform(const Value& v, const std::string& picture)
{
    Picture p = parse(picture);
    switch (v.type()) {
    case Value::Type::Number: return numberText(v, p);
    case Value::Type::Text: return textText(v.text(), p);
    // Dates ignore the picture entirely.
    case Value::Type::Date: return DTOC(v.date());
    case Value::Type::Logical:
        if (p.tmpl.find('Y') != std::string::npos) return v.logical() ? "Y" : "N";
        return v.logical() ? "T" : "F";
    default: return "";
    }
}

// Worked through, "(1.234,50)" with "@E" counts as negative because of "(". The decimal mark is
// ",", so "." is dropped. The digits and the first "," collect as "1234.50", which gives -1234.5.
// Digits are taken from the untrimmed text, and any decimal mark after the first is ignored.
double pictureNumber(const std::string& text, const std::string& picture)
{
    char decimal = parse(picture).has('E') ? ',' : '.';
    std::string clean;
    std::string t = trim(text);
    bool negative = t.find('-') != std::string::npos || t.find('(') != std::string::npos ||
                    (t.size() >= 2 && t.substr(t.size() - 2) == "DB");
    for (char c : text) {
        if (c >= '0' && c <= '9') clean += c;
        else if (c == decimal && clean.find('.') == std::string::npos) clean += '.';
    }
    double n = val(clean);
    return negative ? -n : n;
}

}  // namespace rt
