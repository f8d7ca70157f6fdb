// Page files: writing, reading and playing them.
#include "platform/guikit/guikit_p.h"
#include "platform/guikit/printing_p.h"

#include <QImage>

#include <zlib.h>

#include <sys/random.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/runtime/files.h"

namespace gui {

namespace {

// The eight bytes every page file opens with; decodePageFile compares them before it reads
// anything else.
constexpr char kMagic[8] = {'T', 'V', 'P', 'A', 'G', 'E', '\r', '\n'};
constexpr std::uint16_t kVersion = 1;
constexpr int kFields = 10;                          // the i32 fields after the version
// 8 + 2 + 4 × 10 = 50. The version sits at offset 8, the ten fields at offsets 10 to 46, and the
// document name's length at offset 50.
constexpr std::size_t kFixed = 8 + 2 + 4 * kFields;  // up to the document name's length
// 256 << 20 is 268,435,456 bytes. decodePageFile refuses a longer body, and readPageFile refuses a
// file longer than this plus 4096.
constexpr std::uint32_t kMaxBody = 256u << 20;       // a page far larger than any report's
// The first four bytes a body must hold before QPicture is given it.
constexpr char kPictureMagic[4] = {'Q', 'P', 'I', 'C'};

// Little-endian writers and readers. The readers do not check bounds, so their callers check the
// string's size first.
void putU16(std::string& out, std::uint16_t v)
{
    out += char(v & 0xFF);
    out += char(v >> 8);
}
void putU32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}
// Reads from the highest byte down, so the bytes 01 02 03 04 give 0x04030201.
std::uint32_t getU32(const std::string& s, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}
std::uint16_t getU16(const std::string& s, std::size_t at)
{
    return std::uint16_t(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}

// SipHash-2-4 of the bytes under the program's own key, drawn at random when
// the program first needs it: only page files this program wrote carry a
// seal it accepts, so no file made to look like one reaches the picture reader.
std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

// One key per process, drawn under call_once so that concurrent first calls share it. The loop
// keeps asking until all 16 bytes are filled, so a page file written by an earlier run of the
// program fails the seal check.
const std::uint64_t* sealKey()
{
    static std::uint64_t key[2];
    static std::once_flag once;
    std::call_once(once, [] {
        std::size_t got = 0;
        auto* p = reinterpret_cast<unsigned char*>(key);
        while (got < sizeof key) {
            const ssize_t n = ::getrandom(p + got, sizeof key - got, 0);
            if (n > 0) got += std::size_t(n);
        }
    });
    return key;
}

// The seal is taken over two strings as if they were one, without joining them into a copy.
std::uint64_t sealOf(const std::string& head, const std::string& body)
{
    const std::uint64_t* k = sealKey();
    std::uint64_t v0 = 0x736f6d6570736575ULL ^ k[0], v1 = 0x646f72616e646f6dULL ^ k[1],
                  v2 = 0x6c7967656e657261ULL ^ k[0], v3 = 0x7465646279746573ULL ^ k[1];
    auto round = [&] {
        v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
        v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
        v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
        v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
    };
    auto block = [&](std::uint64_t m) {
        v3 ^= m;
        round();
        round();
        v0 ^= m;
    };
    // The head and the body as one message, eight bytes (little-endian) a block.
    std::uint64_t pending = 0;
    int filled = 0;
    auto feed = [&](const std::string& part) {
        std::size_t i = 0;
        // First tops up a block the previous part left partly filled, so that the result equals
        // the seal of head + body as a single string.
        while (filled != 0 && i < part.size()) {
            pending |= std::uint64_t(static_cast<unsigned char>(part[i++])) << (8 * filled);
            if (++filled == 8) {
                block(pending);
                pending = 0;
                filled = 0;
            }
        }
        for (; i + 8 <= part.size(); i += 8) {
            std::uint64_t m;
            std::memcpy(&m, part.data() + i, 8);
            block(m);
        }
        // The last 0 to 7 bytes of a part wait in pending for the next part or for the final
        // block.
        for (; i < part.size(); ++i) pending |= std::uint64_t(static_cast<unsigned char>(part[i])) << (8 * filled++);
    };
    feed(head);
    feed(body);
    // The final block holds the remaining 0 to 7 bytes and, in its top byte, the total length
    // modulo 256, because the shift drops the higher bits. For example, 1100 bytes put 76 there.
    block(pending | (std::uint64_t(head.size() + body.size()) << 56));
    v2 ^= 0xff;
    for (int r = 0; r < 4; ++r) round();
    return v0 ^ v1 ^ v2 ^ v3;
}

void putU64(std::string& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i) out += char((v >> (8 * i)) & 0xFF);
}
std::uint64_t getU64(const std::string& s, std::size_t at)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

std::uint32_t crcOf(const std::string& body)
{
    return std::uint32_t(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
}

// Sets the order of the ten fields in the file. The encoder and the decoder both index through it,
// so reordering this array changes the file layout.
int* fields(PageFileHeader& h, int i)
{
    int* all[kFields] = {&h.frameWidth,     &h.frameHeight, &h.dpiX,    &h.dpiY,          &h.printableWidth,
                         &h.printableHeight, &h.offsetX,    &h.offsetY, &h.recordingDpiX, &h.recordingDpiY};
    return all[i];
}

// Each field's sane range: densities, sizes of real paper, offsets inside it.
bool plausible(const PageFileHeader& h)
{
    // The bounds are inclusive. Offsets may be 0; every other field must be at least 1.
    auto in = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
    return in(h.frameWidth, 1, 10000000) && in(h.frameHeight, 1, 10000000) && in(h.dpiX, 1, 20000) &&
           in(h.dpiY, 1, 20000) && in(h.printableWidth, 1, 1000000) && in(h.printableHeight, 1, 1000000) &&
           in(h.offsetX, 0, 1000000) && in(h.offsetY, 0, 1000000) && in(h.recordingDpiX, 1, 20000) &&
           in(h.recordingDpiY, 1, 20000);
}

// Everything before the body: the fields, the document's name, the body's
// length, its check and the seal of the head and the body together.
std::string encodeHead(const PageFile& page)
{
    PageFileHeader h = page.header;
    std::string out(kMagic, sizeof kMagic);
    out.reserve(kFixed + 2 + PAGE_FILE_MAX_DOCUMENT + 16);
    putU16(out, kVersion);
    for (int i = 0; i < kFields; ++i) putU32(out, std::uint32_t(*fields(h, i)));
    // A longer name is cut to PAGE_FILE_MAX_DOCUMENT bytes, so its length fits the u16 and passes
    // the decoder's limit.
    const std::string doc = h.document.substr(0, PAGE_FILE_MAX_DOCUMENT);
    putU16(out, std::uint16_t(doc.size()));
    out += doc;
    putU32(out, std::uint32_t(page.body.size()));
    putU32(out, crcOf(page.body));
    // The seal covers every byte written before it, the body length and CRC included, plus the
    // body. The decoder rebuilds the same head as the bytes up to at + 8.
    putU64(out, sealOf(out, page.body));
    return out;
}

}  // namespace

// frameWidth is in 0.01 mm, so 21000 gives 210 mm, which is then converted to pixels at dpiX.
double PageFile::paperWidthPixels() const { return units::mmToPixels(header.frameWidth / 100.0, header.dpiX); }
double PageFile::paperHeightPixels() const { return units::mmToPixels(header.frameHeight / 100.0, header.dpiY); }

std::string encodePageFile(const PageFile& page) { return encodeHead(page) + page.body; }

std::optional<PageFile> decodePageFile(const std::string& bytes)
{
    // The 52 bytes are the magic, the version, the ten fields and the name's length: enough for
    // every read made before at advances.
    if (bytes.size() < kFixed + 2 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return std::nullopt;
    if (getU16(bytes, 8) != kVersion) return std::nullopt;
    PageFile page;
    // Each field is read as a u32 and then taken as signed, so a negative stored value is refused
    // by plausible().
    for (int i = 0; i < kFields; ++i) *fields(page.header, i) = int(std::int32_t(getU32(bytes, 10 + 4 * i)));
    if (!plausible(page.header)) return std::nullopt;
    std::size_t at = kFixed;
    const std::size_t docLen = getU16(bytes, at);
    at += 2;
    // The 16 extra bytes are the body length, the CRC and the seal that follow the name.
    if (docLen > PAGE_FILE_MAX_DOCUMENT || bytes.size() < at + docLen + 16) return std::nullopt;
    page.header.document = bytes.substr(at, docLen);
    at += docLen;
    const std::uint32_t bodyLen = getU32(bytes, at), crc = getU32(bytes, at + 4);
    const std::uint64_t seal = getU64(bytes, at + 8);
    const std::string head = bytes.substr(0, at + 8);
    at += 16;
    // The body is exactly the rest of the file, intact, sealed by this
    // program, and a picture.
    if (bodyLen > kMaxBody || bytes.size() - at != bodyLen) return std::nullopt;
    page.body = bytes.substr(at);
    // The CRC is compared first; the seal is then recomputed with this process's key over the same
    // head and body.
    if (crcOf(page.body) != crc || sealOf(head, page.body) != seal) return std::nullopt;
    if (page.body.size() < sizeof kPictureMagic || std::memcmp(page.body.data(), kPictureMagic, 4) != 0)
        return std::nullopt;
    return page;
}

bool writePageFile(const std::string& hostPath, const PageFile& page,
                   const std::function<bool(unsigned long long inode)>& beforeNaming)
{
    // The head and the body go out as they lie, the body without a copy.
    const std::string head = encodeHead(page);
    rt::NewFile file(hostPath);
    if (!file.ok()) return false;
    const std::size_t total = head.size() + page.body.size();
    // writev may write less than it was asked to. Each pass resumes at done: the rest of the head
    // plus the whole remaining body, or only the body once the head is out. EINTR retries the
    // pass, and a write of 0 bytes counts as a failure.
    for (std::size_t done = 0; done < total;) {
        iovec parts[2];
        int count = 0;
        if (done < head.size()) parts[count++] = {const_cast<char*>(head.data()) + done, head.size() - done};
        const std::size_t inBody = done > head.size() ? done - head.size() : 0;
        parts[count++] = {const_cast<char*>(page.body.data()) + inBody, page.body.size() - inBody};
        const ssize_t n = ::writev(file.fd(), parts, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    // Runs before commit, so a false from beforeNaming returns before the file is named.
    if (beforeNaming && !beforeNaming(file.inode())) return false;
    return file.commit(false, false, rt::NewFile::plainMode());
}

std::optional<PageFile> readPageFile(const std::string& hostPath)
{
    struct stat st {};
    // Only regular files are accepted, and none larger than the biggest body plus room for a head.
    // A head is at most 50 + 2 + 1024 + 16 = 1092 bytes. The size is checked before the file is
    // read into memory.
    if (::stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || std::uint64_t(st.st_size) > kMaxBody + 4096)
        return std::nullopt;
    std::string bytes;
    if (!rt::readWholeFile(hostPath, bytes)) return std::nullopt;
    return decodePageFile(bytes);
}

bool detail::playPage(QPainter& painter, const QRectF& target, const PageFile& page)
{
    QPicture picture;
    picture.setData(page.body.data(), uint(page.body.size()));
    if (picture.isNull()) return false;
    const double paperW = page.paperWidthPixels(), paperH = page.paperHeightPixels();
    if (paperW <= 0 || paperH <= 0) return false;
    QPaintDevice* device = painter.device();
    // Without a device, the recording's own density stands in as the target's.
    const double targetDpiX = device ? device->logicalDpiX() : page.header.recordingDpiX;
    const double targetDpiY = device ? device->logicalDpiY() : page.header.recordingDpiY;
    // save() and restore() leave the caller's painter state as it was.
    painter.save();
    painter.translate(target.topLeft());
    // Maps the paper's pixels onto the target. For example, paper 2480 pixels wide drawn onto a
    // target 1240 wide scales by 0.5.
    painter.scale(target.width() / paperW, target.height() / paperH);
    // The recording's 0,0 is the printable area's corner.
    painter.translate(page.header.offsetX, page.header.offsetY);
    painter.scale(units::playbackScale(page.header.recordingDpiX, targetDpiX),
                  units::playbackScale(page.header.recordingDpiY, targetDpiY));
    painter.drawPicture(0, 0, picture);
    painter.restore();
    return true;
}

bool playPageToPng(const PageFile& page, int width, int height, double dpi, const std::string& pngHostPath)
{
    detail::ensureApp();
    if (width <= 0 || height <= 0 || dpi <= 0) return false;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Dots per inch divided by millimetres per inch gives dots per millimetre; times 1000 gives
    // dots per metre, the unit QImage takes.
    const int dpm = int(std::lround(dpi / units::MM_PER_INCH * 1000));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    bool ok;
    {
        QPainter p(&image);
        ok = detail::playPage(p, QRectF(0, 0, width, height), page);
    }
    return ok && image.save(detail::pathQ(pngHostPath), "PNG");
}

PagePictures::PagePictures(const std::vector<std::string>& pageHostPaths, double dpi)
{
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp fills in the XXXXXX and creates the folder with mode 0700. If it fails, ok_ stays
    // false and files_ stays empty.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarvelon-pages-XXXXXX";
    if (!::mkdtemp(pattern.data())) return;
    folder_ = pattern;
    ok_ = true;
    // A page that cannot be read is white, of the paper before it.
    double inchesWide = 210 / units::MM_PER_INCH, inchesHigh = 297 / units::MM_PER_INCH;
    for (std::size_t i = 0; i < pageHostPaths.size(); ++i) {
        char name[32];
        // Numbered from 1 with four digits, so the first page is page0001.png.
        std::snprintf(name, sizeof name, "/page%04zu.png", i + 1);
        files_.push_back(folder_ + name);
        std::optional<PageFile> page = readPageFile(pageHostPaths[i]);
        // The size is kept from each readable page, so a later unreadable page gets this page's
        // paper.
        if (page && page->header.dpiX > 0 && page->header.dpiY > 0) {
            inchesWide = page->paperWidthPixels() / page->header.dpiX;
            inchesHigh = page->paperHeightPixels() / page->header.dpiY;
        }
        // For example, 8.27 inches at 100 dpi gives 827 pixels.
        const int width = int(std::lround(inchesWide * dpi)), height = int(std::lround(inchesHigh * dpi));
        bool made = page && playPageToPng(*page, width, height, dpi, files_.back());
        if (!made) {
            // At least 1 × 1 pixels, so even a size that rounds to 0 still saves a picture.
            QImage white(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
            white.fill(Qt::white);
            made = white.save(detail::pathQ(files_.back()), "PNG");
        }
        // One failed page makes ok_ false, but the loop still goes on to make the remaining
        // pictures.
        ok_ = ok_ && made;
    }
}

void PagePictures::remove()
{
    // folder_ is cleared below, so a second call, such as the destructor after remove(), does
    // nothing.
    if (folder_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    folder_.clear();
}

}  // namespace gui
