// The input of the DBF fuzz target: a byte of switches, the table file's
// length (two bytes, little-endian), the table file, then the memo file.
#pragma once

#include <cstddef>
#include <string>

namespace dbf_fuzz {

enum Switch : unsigned char { kExclusive = 1, kDeletedShown = 2, kWithOrder = 4, kNoMemoFile = 8 };

struct Input {
    unsigned char switches = 0;
    std::string table, memo;
};

inline Input split(const std::string& bytes)
{
    Input in;
    if (bytes.size() < 3) return in;
    in.switches = static_cast<unsigned char>(bytes[0]);
    const std::size_t len = static_cast<unsigned char>(bytes[1]) | std::size_t(static_cast<unsigned char>(bytes[2])) << 8;
    in.table = bytes.substr(3, len);
    if (bytes.size() > 3 + len) in.memo = bytes.substr(3 + len);
    return in;
}

inline std::string join(const Input& in)
{
    std::string out(3, '\0');
    out[0] = static_cast<char>(in.switches);
    out[1] = static_cast<char>(in.table.size() & 0xFF);
    out[2] = static_cast<char>((in.table.size() >> 8) & 0xFF);
    return out + in.table + in.memo;
}

}  // namespace dbf_fuzz
