// A page of a listing's text file as the text-file device writes it: 64
// lines without their trailing blanks, each followed by CR LF, the
// condensed-print byte first (the listings are wider than 80 characters)
// and a form feed last; texts in the DOS code page.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testpage {

// Windows-1252 to the DOS code page for the letters the listings' data uses.
inline std::string dos(const std::string& s)
{
    static const std::pair<char, char> table[] = {{'\xD1', '\xA5'}, {'\xC1', '\xB5'}, {'\xC9', '\x90'},
                                                  {'\xCD', '\xD6'}, {'\xD3', '\xE0'}, {'\xDA', '\xE9'},
                                                  {'\xF1', '\xA4'}};
    std::string out = s;
    for (char& c : out)
        for (const auto& [win, d] : table)
            if (c == win) c = d;
    return out;
}

struct TextPage {
    std::vector<std::string> lines = std::vector<std::string>(64);
    // Writes the text over what lies there, from column col (0-based).
    void put(std::size_t row, std::size_t col, const std::string& text)
    {
        auto& l = lines[row];
        if (l.size() < col + text.size()) l.resize(col + text.size(), ' ');
        l.replace(col, text.size(), dos(text));
    }
    std::string bytes() const
    {
        std::string out = "\x0F";
        for (std::string l : lines) {
            while (!l.empty() && l.back() == ' ') l.pop_back();
            out += l + "\r\n";
        }
        return out + "\x0C";
    }
};

}  // namespace testpage
