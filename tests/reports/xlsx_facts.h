// A workbook read back by openpyxl (read_xlsx.py beside this file, run by
// Debian's python3, which carries python3-openpyxl): one fact per line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace testxlsx {

// styles: the cells' whole styles and the page set-up (read_xlsx.py --styles).
inline std::vector<std::string> facts(const std::string& file, bool styles = false)
{
    const std::string command =
        std::string("/usr/bin/python3 '") + READ_XLSX + "' " + (styles ? "--styles " : "") + "'" + file + "' 2>&1";
    std::vector<std::string> out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[8192];
    while (std::fgets(buf, sizeof buf, p)) {
        std::string l(buf);
        if (!l.empty() && l.back() == '\n') l.pop_back();
        out.push_back(l);
    }
    ::pclose(p);
    return out;
}

}  // namespace testxlsx
