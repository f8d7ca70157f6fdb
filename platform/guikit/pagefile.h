// Page files: one recorded printer page each, as the printer device keeps
// them for the preview and for PDF files. A small header (what the page was
// recorded against) and the recorded drawing; the reader refuses any file
// that is not whole and intact before its drawing is looked at.
//
// Layout, little-endian: the magic "TVPAGE\r\n", version (u16), then i32:
// frame width and height (the whole paper, 0.01 mm), resolution across and
// down (pixels per inch), printable width and height (pixels), offsets of
// the printable area (pixels), the recording's own pixels per inch across
// and down; the document name (u16 length, Windows-1252 bytes); the body's
// length (u32) and CRC-32 (u32); the body (a Qt picture).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gui {

struct PageFileHeader {
    int frameWidth = 0, frameHeight = 0;         // 0.01 mm
    int dpiX = 0, dpiY = 0;
    int printableWidth = 0, printableHeight = 0; // pixels
    int offsetX = 0, offsetY = 0;                // pixels
    int recordingDpiX = 0, recordingDpiY = 0;
    std::string document;
};

struct PageFile {
    PageFileHeader header;
    std::string body;
    // The whole paper in printer pixels.
    double paperWidthPixels() const;
    double paperHeightPixels() const;
};

inline constexpr std::size_t PAGE_FILE_MAX_DOCUMENT = 1024;

// The file's bytes, and back: none for bytes that are not a whole, intact
// page file of this version.
std::string encodePageFile(const PageFile& page);
std::optional<PageFile> decodePageFile(const std::string& bytes);

// Writes a page file under a name that must not exist yet (host path): it
// is written without a name and named when whole; every write and the
// naming are checked, and on any failure (or a kill) no file is left. It is
// not forced to the disk: a page file lives only until its device ends.
// beforeNaming, when given, is told the file's inode once it is whole and
// before it has its name; false from it leaves no file.
bool writePageFile(const std::string& hostPath, const PageFile& page,
                   const std::function<bool(unsigned long long inode)>& beforeNaming = {});
std::optional<PageFile> readPageFile(const std::string& hostPath);

// Plays a page on a white image of width × height pixels at the given
// density, the whole paper stretched over it, and saves it as PNG. False when
// the page does not play or the image cannot be saved.
bool playPageToPng(const PageFile& page, int width, int height, double dpi, const std::string& pngHostPath);

// Pictures of page files for programs that cannot read page files: each page
// played as a PNG of its whole paper at dpi, in a folder of the process that
// only its user may enter. A page file that cannot be read gives a white
// picture of the page before it (of A4 when it is the first). The pictures
// and their folder go with the object, or at remove().
class PagePictures {
public:
    PagePictures(const std::vector<std::string>& pageHostPaths, double dpi);
    ~PagePictures() { remove(); }
    PagePictures(const PagePictures&) = delete;
    PagePictures& operator=(const PagePictures&) = delete;
    // Every page has its picture.
    bool ok() const { return ok_; }
    // The pictures' host paths, in page order.
    const std::vector<std::string>& files() const { return files_; }
    void remove();

private:
    std::string folder_;
    std::vector<std::string> files_;
    bool ok_ = false;
};

}  // namespace gui
