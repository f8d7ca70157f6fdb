#include "platform/guikit/trfile.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/base/io.h"
#include "platform/guikit/units.h"
#include "platform/runtime/files.h"
#include "platform/runtime/text.h"

namespace gui {

std::shared_ptr<TRFile> TRFile::New(const std::string& cFile)
{
    auto d = std::make_shared<TRFile>();
    d->file_ = cFile;
    d->fd_ = base::Fd(rt::hostPath(cFile), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    return d;
}

TRFile::~TRFile()
{
    // The pages ended reach the file also when the device is not ended.
    if (fd_.ok()) flush();
}

void TRFile::fail()
{
    // A file that cannot take a page takes no later one either.
    fd_.reset();
    failed_ = true;
}

void TRFile::StartPage()
{
    if (!fd_.ok()) return;
    if (pageOpen_) EndPage();
    // The lines keep the room a page before took.
    page_.resize(PAGE_LINES);
    for (auto& line : page_) line.assign(PAGE_COLUMNS, ' ');
    pageOpen_ = true;
}

namespace {

// The length of a line without its trailing blanks.
std::size_t trimmedSize(const std::string& line)
{
    const auto end = line.find_last_not_of(' ');
    return end == std::string::npos ? 0 : end + 1;
}

}  // namespace

void TRFile::EndPage()
{
    if (!fd_.ok() || !pageOpen_) return;
    pageOpen_ = false;
    // Each line without its trailing blanks, measured once.
    std::array<std::size_t, PAGE_LINES> used{};
    bool wide = false;
    for (std::size_t i = 0; i < page_.size(); ++i) {
        used[i] = trimmedSize(page_[i]);
        wide = wide || used[i] > PAGE_COLUMNS;
    }
    std::string& out = out_;
    // A line longer than the page's normal width asks for condensed print.
    if (wide) out += '\x0F';
    for (std::size_t i = 0; i < page_.size(); ++i) {
        out.append(page_[i], 0, used[i]);
        out += "\r\n";
    }
    out += '\x0C';
    if (out.size() >= WRITE_BYTES) flush();
}

void TRFile::flush()
{
    const bool written = base::writeAll(fd_.fd(), out_);
    // The room stays for the next pages.
    out_.clear();
    if (!written) fail();
}

void TRFile::End()
{
    if (!fd_.ok()) return;
    EndPage();
    if (!fd_.ok()) return;
    flush();
    if (!fd_.ok()) return;
    failed_ = !fd_.close() || failed_;
    closed_ = true;
}

void TRFile::place(double row, double col, const char* bytes, std::size_t size, double width, int pad)
{
    if (!pageOpen_) return;
    long r = long(std::trunc(row));
    if (r < 0 || r >= PAGE_LINES) return;
    if (pad == DEFAULT_PAD) pad = 0;
    // A text the width cuts is taken in part where it lies.
    const char* text = bytes;
    long x = long(std::trunc(col));
    long len = long(size);
    if (width > 0) {
        // Aligned inside the width and cut to it, as a clipped rectangle shows it.
        long w = long(std::trunc(width));
        if (len > w) {
            text += pad == 1 ? len - w : pad == 2 ? (len - w) / 2 : 0;
            len = w;
        }
        if (pad == 1) x += w - len;
        else if (pad == 2) x += (w - len) / 2;
    } else if (pad == 1) {
        x = std::max(0L, x - len);
    } else if (pad == 2) {
        x = std::max(0L, x - len / 2);
    }
    if (x < 0) {
        if (-x >= len) return;
        text += -x;
        len += x;
        x = 0;
    }
    if (len <= 0) return;
    const std::size_t n = std::size_t(len);
    auto& line = page_[std::size_t(r)];
    if (line.size() < std::size_t(x) + n) line.resize(std::size_t(x) + n, ' ');
    std::memcpy(line.data() + x, text, n);
}

namespace {

// The DOS code page's byte for each Windows-1252 byte, worked out once.
const std::array<char, 256>& dosBytes()
{
    static const std::array<char, 256> table = [] {
        std::string all(256, '\0');
        for (std::size_t b = 0; b < all.size(); ++b) all[b] = static_cast<char>(b);
        const std::string dos = rt::cp1252ToCp850(all);
        std::array<char, 256> t{};
        for (std::size_t b = 0; b < t.size(); ++b) t[b] = b < dos.size() ? dos[b] : static_cast<char>(b);
        return t;
    }();
    return table;
}

}  // namespace

void TRFile::Say(double row, double col, const std::string& text, const FontP&, double width, long long, int,
                 int pad)
{
    // Plain ASCII is the same in both code pages; any other text is
    // converted into room the device keeps for it.
    if (rt::isAscii(text)) return place(row, col, text.data(), text.size(), width, pad);
    const auto& table = dosBytes();
    converted_.resize(text.size());
    const char* p = text.data();
    const char* const end = p + text.size();
    char* o = converted_.data();
    // Runs of eight ASCII bytes go as they are; the others byte by byte.
    while (p < end) {
        if (end - p >= 8 && rt::asciiWord(p)) {
            std::memcpy(o, p, 8);
            p += 8;
            o += 8;
        } else {
            *o++ = table[static_cast<unsigned char>(*p++)];
        }
    }
    place(row, col, converted_.data(), converted_.size(), width, pad);
}

void TRFile::SayRaw(double row, double col, const std::string& bytes, const FontP&, double width)
{
    place(row, col, bytes.data(), bytes.size(), width, DEFAULT_PAD);
}

std::pair<double, double> TRFile::Cmtr2Pix(double& row, double& col)
{
    row = std::max(0.0, units::inchesToDeviceExact(units::cmToInches(row), nLogPixelY()));
    col = std::max(0.0, units::inchesToDeviceExact(units::cmToInches(col), nLogPixelX()));
    return {row, col};
}

std::pair<double, double> TRFile::Inch2Pix(double& row, double& col)
{
    row = std::max(0.0, units::inchesToDeviceExact(row, nLogPixelY()));
    col = std::max(0.0, units::inchesToDeviceExact(col, nLogPixelX()));
    return {row, col};
}

}  // namespace gui
