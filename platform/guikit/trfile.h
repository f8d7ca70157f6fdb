// The text-file report device: a page of 64 lines of 80 characters kept in
// memory, for the dot-matrix printer and the text-file destinations. Ended
// pages gather until they make WRITE_BYTES and go to the file in one write
// (the last ones when the device ends): the kernel takes a file's bytes in
// writes of a few pages far faster than a page of text at a time. Its units are characters across
// and lines down (one pixel per inch, each text one line high).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/fd.h"
#include "platform/guikit/printing.h"

namespace gui {

class TRFile : public ReportDevice {
public:
    static constexpr int PAGE_LINES = 64;
    static constexpr int PAGE_COLUMNS = 80;
    static constexpr std::size_t WRITE_BYTES = 256 * 1024;

    // Creates the file (a program path), or empties it when it exists; the
    // device has no context (hasDC false) when it cannot.
    static std::shared_ptr<TRFile> New(const std::string& cFile);
    ~TRFile() override;
    std::string className() const override { return "TRFILE"; }

    // The page width in characters: 80 until a report sets it.
    int nWidth = PAGE_COLUMNS;

    bool hasDC() const override { return fd_.ok(); }
    bool hasDCOut() const override { return fd_.ok(); }
    bool lMeta() const override { return false; }
    bool lPreview() const override { return false; }
    std::string cDocument() const override { return ""; }
    std::string cFile() const override { return file_; }
    double nHorzRes() const override { return nWidth; }
    double nVertRes() const override { return PAGE_LINES; }
    double nLogPixelX() const override { return 1; }
    double nLogPixelY() const override { return 1; }
    double GetTextWidth(const std::string& text, const FontP&) override { return double(text.size()); }
    double GetTextHeight(const std::string&, const FontP&) override { return 1; }
    // Starting a page with one open writes that one first; ending without
    // an open page does nothing.
    void StartPage() override;
    void EndPage() override;
    void End() override;   // writes an open page and the pages not yet written, and closes the file
    // The text is converted from Windows-1252 to the DOS code page.
    void Say(double row, double col, const std::string& text, const FontP& font = nullptr, double width = 0,
             long long colour = NO_COLOUR, int bkMode = 1, int pad = DEFAULT_PAD) override;
    // The bytes go into the page unchanged (rules and grid bars).
    void SayRaw(double row, double col, const std::string& bytes, const FontP& font = nullptr,
                double width = 0) override;
    // Figures and pictures have no text form.
    void Line(double, double, double, double, const PenP& = nullptr) override {}
    void Box(double, double, double, double, const PenP& = nullptr) override {}
    void FillRect(const DeviceRect&, const BrushP&) override {}
    void SayImage(double, double, const rt::Value&, double = 0, double = 0, long = 0, bool = true, int = 255,
                  int = 1) override {}
    std::pair<double, double> Cmtr2Pix(double& row, double& col) override;
    std::pair<double, double> Inch2Pix(double& row, double& col) override;
    void SetLandscape() override {}
    int GetOrientation() override { return 1; }
    void setWidth(double w) override { nWidth = int(w); }
    double width() const override { return nWidth; }

    // The lines of the open page as they stand (for tests).
    const std::vector<std::string>& page() const { return page_; }
    // End has closed the file and every page written reached it: what a
    // caller hands on afterwards is the whole report.
    bool complete() const { return closed_ && !failed_; }

private:
    void place(double row, double col, const char* bytes, std::size_t size, double width, int pad);
    void flush();   // writes the gathered pages
    void fail();

    std::string file_;
    base::Fd fd_;
    bool pageOpen_ = false;
    bool failed_ = false, closed_ = false;
    std::vector<std::string> page_;
    std::string out_;   // the bytes of the pages ended and not yet written
    std::string converted_;   // the last text said, in the DOS code page
};
using TRFileP = std::shared_ptr<TRFile>;

}  // namespace gui
