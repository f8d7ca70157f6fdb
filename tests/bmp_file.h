// Writes small picture files for tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace testbmp {

// A 24-bit BMP of one colour (a Windows RGB number: red in the low byte).
inline void writeBmp(const std::string& path, int w, int h, std::uint32_t colour)
{
    auto put = [](std::string& s, unsigned v, int bytes) {
        for (int i = 0; i < bytes; ++i) s += char((v >> (8 * i)) & 0xFF);
    };
    const int row = (w * 3 + 3) / 4 * 4;
    std::string s = "BM";
    for (auto [v, n] : {std::pair{unsigned(54 + row * h), 4}, {0u, 4}, {54u, 4}, {40u, 4}, {unsigned(w), 4},
                        {unsigned(h), 4}, {1u, 2}, {24u, 2}, {0u, 4}, {unsigned(row * h), 4}, {2835u, 4}, {2835u, 4},
                        {0u, 4}, {0u, 4}})
        put(s, v, n);
    std::string line;
    for (int x = 0; x < w; ++x) {
        line += char((colour >> 16) & 0xFF);   // blue, green, red
        line += char((colour >> 8) & 0xFF);
        line += char(colour & 0xFF);
    }
    line.resize(std::size_t(row), '\0');
    for (int y = 0; y < h; ++y) s += line;
    std::ofstream(path, std::ios::binary) << s;
}

}  // namespace testbmp
