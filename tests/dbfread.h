// Tables read back by Debian's python3-dbfread (READ_DBF names the reader
// script, tests/admin/read_dbf.py), and the bytes of a file.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testing_dbf {

// python3-dbfread's reading of a table: "H version count header record",
// "F name type length decimals", then "R v1|v2|..." per record and "X ..."
// per deleted record, in record order.
inline std::vector<std::string> dbfread(const std::filesystem::path& table)
{
    const std::string command = "/usr/bin/python3 -W ignore " + std::string(READ_DBF) + " '" + table.string() + "'";
    std::vector<std::string> lines;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return {"popen failed"};
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) {
        std::string l = buf;
        if (!l.empty() && l.back() == '\n') l.pop_back();
        lines.push_back(l);
    }
    if (::pclose(p) != 0) lines.push_back("exit status");
    return lines;
}

// The lines of a reading that begin with the prefix ("R ", "X ", "H ").
inline std::vector<std::string> linesOf(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
    return out;
}

inline std::string bytesOf(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace testing_dbf
