// The kit's preview-to-PDF function: the recorded pages of a preview as a PDF
// 1.3 file of A4 pages, each page one JPEG picture of its page file laid over
// the whole page. FreeImage, loaded when the function runs, encodes the
// pictures; libharu writes the file.
#pragma once

#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace gui {

// The pages to write: their page files (program paths) in page order, and
// the printable size they were recorded on (any one unit): wider than high
// gives landscape pages.
struct PdfPages {
    std::vector<std::string> files;
    double printableWidth = 0, printableHeight = 0;
};

// A4 in whole points, as the pages are sized (portrait; landscape turns it).
inline constexpr int PDF_PAGE_WIDTH = 595, PDF_PAGE_HEIGHT = 842;
// Pixels per inch of the page pictures: 8-point text is some 17 pixels high.
inline constexpr int PDF_PICTURE_DPI = 150;
// The pictures' JPEG quality (1 to 100).
inline constexpr int PDF_JPEG_QUALITY = 90;
// The picture of a page: PDF_PICTURE_DPI over the page's points.
int pdfPicturePixels(int points);

// Writes the PDF and gives its name (file with the extension ".pdf" in place
// of any other), or nil when nothing was written. An empty file asks for one
// in the kit's save dialog (started in the current folder). FreeImage that
// does not load shows the kit's alert and writes nothing. The file is
// written under a temporary name beside it and takes its name only when
// whole: a failed write leaves an earlier file of that name as it was.
// view nil asks whether to open the file; true opens it with the desktop's
// opener; false does neither.
rt::Value SavePreviewToPdf(const PdfPages& pages, const std::string& file, const rt::Value& view);

// LOADFREEIMAGE: makes sure FreeImage is loaded, as the PDF function needs
// it; once loaded it stays loaded for the rest of the run. True when it is;
// a failure shows nothing (the PDF function says so when it runs).
bool LoadFreeImage();

// Where FreeImage ("libfreeimage.so.3") is looked for: the folder of
// $TARVELON_FREEIMAGE_DIR alone when it is set, else the program's folder and
// the machine's library folders.
std::vector<std::string> freeImageFolders();

}  // namespace gui
