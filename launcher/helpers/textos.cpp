/*
 * Helpers the older screens call. FECHA and the month routines work on plain day, month and year
 * numbers. VERIESCA checks an account structure and leaves its levels in the shared SIS_NXNIVEL
 * and SIS_NIVELES. F2S and S2F keep a font in a fixed 164-character layout that both read at the
 * same offsets. CARAASCI expands decimal escapes, and UTILERIA_NOMBRE_LARGO wraps a name at
 * blanks.
 */
#include "launcher/helpers/textos.h"

#include <algorithm>
#include <cctype>

#include "platform/os/os.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/error.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"

namespace {

// The older programs call it by name.
const rt::RoutineRegistrar kDias("DIAS", [](rt::Args& a) {
    // Missing arguments read as 0, so DIAS() with none asks for January of year 0 after the clamp.
    auto number = [&](std::size_t i) { return i < a.size() ? int(a[i].number()) : 0; };
    return rt::Value(DIAS(number(0), number(1)));
});

const char* const kShortMonths[] = {"Ene", "Feb", "Mar", "Abr", "May", "Jun",
                                    "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};
const char* const kMonths[] = {"Enero", "Febrero", "Marzo",     "Abril",   "Mayo",      "Junio",
                               "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};

// Six places, two decimals; six asterisks when it does not fit.
std::string field6(double n) { return rt::str(n, 6, 2); }
std::string flag(bool b) { return b ? "1" : "0"; }

}  // namespace

std::string FECHA(long jdn)
{
    ROUTINE(jdn);
    const rt::Ymd d = rt::ymdFromJdn(jdn);
    const std::string day = rt::padl(std::to_string(d.day), 2, '0');
    const std::string month = d.month >= 1 && d.month <= 12 ? kShortMonths[d.month - 1] : "Err";
    return day + "/" + month + "/" + rt::str(d.year, 4, 0);
}

rt::Value MESES()
{
    ROUTINE();
    rt::Array names;
    for (const char* m : kMonths) names.emplace_back(std::string(m));
    return rt::Value::array(names);
}

int DIASXMES(int year, int month)
{
    ROUTINE(year, month);
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        rt::ErrorObject e;
        e.GENCODE = rt::EG_BOUND;
        e.SUBCODE = 1132;
        e.DESCRIPTION = "Bound error";
        e.OPERATION = "array access";
        e.ARGS = {rt::Value(month)};
        // When the error action returns, the caller still gets 0 days.
        rt::raise(e);
        return 0;
    }
    // Only divisibility by 4 is tested, so 1900 and 2100 also give 29.
    if (month == 2 && year % 4 == 0) return 29;
    return days[month - 1];
}

int DIAS(int month, int year)
{
    ROUTINE(month, year);
    return DIASXMES(year, std::clamp(month, 1, 12));
}

bool VERIESCA(const std::string& structure)
{
    ROUTINE(structure);
    const std::string s = rt::trim(structure);
    if (s.empty()) return false;
    // SIS_NXNIVEL holds five levels: a longer structure is refused rather
    // than written past its end.
    if (s.size() > 5) return false;
    // The running total is each level's digits plus one for every level before it, and it may not
    // pass 20. "99" reaches 9, then 10 + 9 = 19 and is kept, while "993" reaches 20 + 3 = 23 and
    // is refused. A zero digit is refused too.
    int total = 0;
    for (char c : s) {
        if (c < '1' || c > '9') return false;
        total += c - '0';
        if (total > 20) return false;
        total += 1;
    }
    rt::Value* levels = textos::SIS_NXNIVEL.find();
    // An existing array that is long enough is reused, so places past the new level count keep
    // what an earlier call left there. Otherwise a fresh five-place array replaces the variable.
    if (!levels || !levels->isArray() || levels->len() < s.size()) {
        textos::SIS_NXNIVEL.declare(rt::Value::array(5));
        levels = textos::SIS_NXNIVEL.find();
    }
    // The array is 1-based, so the first digit goes to place 1.
    for (std::size_t i = 0; i < s.size(); ++i) levels->at(i + 1) = rt::Value(int(s[i] - '0'));
    textos::SIS_NIVELES.set(int(s.size()));
    return true;
}

std::string F2S(const gui::TFont& f)
{
    ROUTINE(f);
    // The face takes places 1-100. Height, width, escapement, orientation and weight follow in six
    // places each from 101, and the four flags sit at 131-134. Charset, output and clip precision,
    // quality and pitch family run from 135 to 164.
    return rt::padr(rt::left(f.face, 100), 100) + field6(f.height) + field6(f.width) + field6(f.escapement) +
           field6(f.orientation) + field6(f.weight) + flag(f.bold) + flag(f.italic) + flag(f.underline) +
           flag(f.strikeOut) + field6(f.charSet) + field6(f.outPrecision) + field6(f.clipPrecision) +
           field6(f.quality) + field6(f.pitchFamily);
}

gui::FontP S2F(const std::string& text)
{
    ROUTINE(text);
    auto f = gui::TFont::New("Arial", 0, -8);
    // Padding to 164 lets a short text be read at every offset below.
    const std::string t = rt::padr(text, 164);
    auto num = [&](std::size_t start) { return int(rt::val(rt::substr(t, start, 6))); };
    auto on = [&](std::size_t pos) { return t[pos - 1] == '1'; };
    f->face = rt::alltrim(rt::substr(t, 1, 100));
    f->height = num(101);
    f->width = num(107);
    f->escapement = num(113);
    f->orientation = num(119);
    f->weight = num(125);
    f->bold = on(131);
    f->italic = on(132);
    f->underline = on(133);
    f->strikeOut = on(134);
    f->charSet = num(135);
    f->outPrecision = num(141);
    f->clipPrecision = num(147);
    f->quality = num(153);
    f->pitchFamily = num(159);
    return f;
}

std::string CARAASCI(const std::string& text)
{
    ROUTINE(text);
    std::string out, digits;
    bool escape = false;
    // Only the leading digits count, and reading stops once the code passes 255. So "\300" gives
    // 300 and writes nothing, and codes of 0 or above 255 are dropped.
    auto endEscape = [&] {
        std::size_t n = 0;
        int code = 0;
        while (n < digits.size() && std::isdigit(static_cast<unsigned char>(digits[n])) && code <= 255)
            code = code * 10 + (digits[n++] - '0');
        if (code >= 1 && code <= 255) out += char(code);
        escape = false;
        digits.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool isDigit = std::isdigit(static_cast<unsigned char>(c));
        if (escape) {
            digits += c;
            // A non-digit closes the escape and is kept itself, or opens the next escape when it
            // is a backslash. For example, "\27\15x" gives characters 27 and 15, then "x".
            if (!isDigit) {
                endEscape();
                if (c == '\\') escape = true;
                else out += c;
            } else if (i + 1 == text.size()) {
                endEscape();
            }
        } else if (c == '\\') {
            escape = true;
        } else {
            out += c;
        }
    }
    return rt::alltrim(out);
}

std::vector<std::string> UTILERIA_NOMBRE_LARGO(const std::string& text, int width)
{
    ROUTINE(text, width);
    std::string rest = rt::alltrim(text);
    std::vector<std::string> lines;
    // A width below 1 would never end: the text is then one line.
    if (width < 1) return {rest};
    std::size_t n = text.size();
    const std::size_t w = std::size_t(width);
    while (n >= w) {
        const std::string segment = rt::alltrim(rt::left(rest, w));
        const std::size_t blank = segment.rfind(' ');
        // Cutting after the last blank keeps that blank on the line, so "ABC DEF GHI" at width 5
        // gives "ABC ", "DEF " and "GHI". A segment without blanks is cut at its full length.
        const std::size_t p = blank == std::string::npos ? segment.size() : blank + 1;
        lines.push_back(rt::left(segment, p));
        rest = rt::alltrim(rt::substr(rest, p + 1, n - p));
        n = rest.size();
    }
    lines.push_back(rest);
    return lines;
}

void UTILERIA_YOUTUBE(const std::string& address)
{
    ROUTINE(address);
    os::ShellExecuteOpen(address);
}
