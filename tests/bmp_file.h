// Writes small picture files for tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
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

// A BMP file's size, bits per pixel and pixels (x, y from the top) as
// red, green and blue, read straight from its bytes.
struct Bmp {
    std::string bytes;
    explicit Bmp(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        bytes = s.str();
    }
    std::uint32_t u32(std::size_t at) const
    {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | std::uint8_t(bytes.at(at + std::size_t(i)));
        return v;
    }
    std::int32_t width() const { return std::int32_t(u32(18)); }
    std::int32_t height() const { return std::int32_t(u32(22)); }
    int bpp() const { return std::uint8_t(bytes.at(28)) | (std::uint8_t(bytes.at(29)) << 8); }
    std::uint32_t rgb(int x, int y) const
    {
        const std::size_t bytesPerPixel = std::size_t(bpp() / 8);
        const std::size_t stride = (std::size_t(width()) * bytesPerPixel + 3) / 4 * 4;
        const int row = height() > 0 ? height() - 1 - y : y;   // bottom-up unless the height is negative
        const std::size_t at = u32(10) + std::size_t(row) * stride + std::size_t(x) * bytesPerPixel;
        return (std::uint32_t(std::uint8_t(bytes.at(at + 2))) << 16) |
               (std::uint32_t(std::uint8_t(bytes.at(at + 1))) << 8) | std::uint8_t(bytes.at(at));
    }
};

}  // namespace testbmp
