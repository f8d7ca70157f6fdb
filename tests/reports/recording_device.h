// A printer-like report device of exact metrics that records every call
// made on it: a page of paperWidth × paperHeight inches at dpi dots per
// inch, whose printable area lies offsetX/offsetY pixels in from the edges.
// A font's height is its pixel height (the engine makes its fonts for the
// device), every character is half as wide as the font is high, and texts
// keep their Windows-1252 bytes.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/guikit/printing.h"

// Each overridden drawing and page call builds a Call and hands it to record, which counts it and
// stamps it with the page then open; of() reads the kept calls back by kind and page.
class RecordingDevice : public gui::ReportDevice {
public:
    enum Kind { SAY, SAYTITLE, SAYRAW, LINE, BOX, FILLRECT, SAYIMAGE, STARTPAGE, ENDPAGE, END };
    // For LINE, BOX and FILLRECT, row, col, row2 and col2 hold top, left, bottom and right;
    // SAYIMAGE puts the height in row2 and the width in col2.
    struct Call {
        Call(Kind k, int p, double r = 0, double c = 0, double r2 = 0, double c2 = 0)
            : kind(k), page(p), row(r), col(c), row2(r2), col2(c2)
        {
        }
        Kind kind;
        int page;                       // the page open when the call came (0: none)
        double row, col, row2, col2;
        std::string text;
        gui::FontP font, bigTitleFont;
        double width = 0;
        // Only Say and SayTitle set colour, bkMode and pad; every other call keeps these defaults.
        long long colour = NO_COLOUR;
        int bkMode = 1, pad = DEFAULT_PAD;
        gui::PenP pen;
        gui::BrushP brush;
        int alpha = 255;
        bool stretch = true;
    };

    // With these defaults nHorzRes is 8.5 × 600 − 200 = 4900 and nVertRes is 11 × 600 − 200 = 6400
    // pixels.
    double dpi = 600, paperWidth = 8.5, paperHeight = 11, offsetX = 100, offsetY = 100;
    bool dc = true, meta = false;
    int orientation = 1;
    std::string document = "Report";
    std::string file;
    // false: only the open page's calls are kept (a long run's memory stays flat).
    bool keepAll = true;

    std::vector<Call> calls;
    // pages counts the StartPage calls and so numbers the pages from 1; ended counts the End
    // calls.
    int pages = 0, ended = 0;
    bool pageOpen = false;
    // Counts every recorded call, including those that keepAll false has cleared away.
    long long callCount = 0;

    std::string className() const override { return "RECORDINGDEVICE"; }
    // The device stops having a context at its first End, even while dc is true.
    bool hasDC() const override { return dc && ended == 0; }
    bool hasDCOut() const override { return hasDC(); }
    bool lMeta() const override { return meta; }
    bool lPreview() const override { return meta; }
    std::string cDocument() const override { return document; }
    std::string cFile() const override { return file; }
    double nHorzRes() const override { return paperWidth * dpi - 2 * offsetX; }
    double nVertRes() const override { return paperHeight * dpi - 2 * offsetY; }
    double nLogPixelX() const override { return dpi; }
    double nLogPixelY() const override { return dpi; }
    // A null font counts as 20 pixels high and a negative height as its size, so -10 gives 10.
    static double height(const gui::FontP& f) { return f ? std::fabs(double(f->height)) : 20; }
    // For example "ABCD" in a font of height -10 measures 4 × 10 / 2 = 20 pixels.
    double GetTextWidth(const std::string& text, const gui::FontP& f) override { return double(text.size()) * height(f) / 2; }
    double GetTextHeight(const std::string&, const gui::FontP& f) override { return height(f); }
    void StartPage() override
    {
        // Cleared before the STARTPAGE is recorded, so the new page's calls start the vector.
        if (!keepAll) calls.clear();
        ++pages;
        pageOpen = true;
        record({STARTPAGE, pages});
    }
    void EndPage() override
    {
        // Recorded before pageOpen goes false, so record stamps ENDPAGE with the page it closes
        // rather than with 0.
        record({ENDPAGE, pages});
        pageOpen = false;
    }
    void End() override
    {
        ++ended;
        // END is recorded with page 0 whatever page is open.
        record({END, 0});
    }
    void Say(double row, double col, const std::string& text, const gui::FontP& font, double width, long long colour,
             int bkMode, int pad) override
    {
        record(textCall(SAY, row, col, text, font, width, colour, bkMode, pad));
    }
    void SayTitle(double row, double col, const std::string& text, const gui::FontP& font, double width,
                  long long colour, int bkMode, int pad, const gui::FontP& bigTitleFont) override
    {
        Call c = textCall(SAYTITLE, row, col, text, font, width, colour, bkMode, pad);
        c.bigTitleFont = bigTitleFont;
        record(c);
    }
    void SayRaw(double row, double col, const std::string& bytes, const gui::FontP& font, double width) override
    {
        Call c{SAYRAW, 0, row, col};
        c.text = bytes;
        c.font = font;
        c.width = width;
        record(c);
    }
    void Line(double top, double left, double bottom, double right, const gui::PenP& pen) override
    {
        Call c{LINE, 0, top, left, bottom, right};
        c.pen = pen;
        record(c);
    }
    void Box(double top, double left, double bottom, double right, const gui::PenP& pen) override
    {
        Call c{BOX, 0, top, left, bottom, right};
        c.pen = pen;
        record(c);
    }
    void FillRect(const gui::DeviceRect& r, const gui::BrushP& brush) override
    {
        Call c{FILLRECT, 0, r.top, r.left, r.bottom, r.right};
        c.brush = brush;
        record(c);
    }
    void SayImage(double row, double col, const rt::Value& image, double width, double height, long, bool stretch,
                  int alpha, int) override
    {
        // Height before width: row2 and col2 take them in that order; an image value that is not
        // text leaves text empty.
        Call c{SAYIMAGE, 0, row, col, height, width};
        c.text = image.isText() ? image.text() : "";
        c.stretch = stretch;
        c.alpha = alpha;
        record(c);
    }
    // From the paper's edge, as the printer converts: no result left of or above the printable area.
    std::pair<double, double> Cmtr2Pix(double& row, double& col) override
    {
        // Centimetres to pixels from the paper's edge: 2.54 cm at 600 dpi is 600 pixels, less the
        // offset of 100 gives 500; 0.1 cm gives about 24 − 100, clamped to 0.
        row = std::max(0.0, row / 2.54 * dpi - offsetY);
        col = std::max(0.0, col / 2.54 * dpi - offsetX);
        return {row, col};
    }
    std::pair<double, double> Inch2Pix(double& row, double& col) override
    {
        // As Cmtr2Pix but in inches: 1 inch at 600 dpi with an offset of 100 gives 500.
        row = std::max(0.0, row * dpi - offsetY);
        col = std::max(0.0, col * dpi - offsetX);
        return {row, col};
    }
    void SetLandscape() override
    {
        // A second call changes nothing, so width and height are swapped only once.
        if (orientation == 2) return;
        std::swap(paperWidth, paperHeight);
        orientation = 2;
    }
    int GetOrientation() override { return orientation; }
    // The whole paper with no offsets: 5100 × 6600 with the defaults, 6600 × 5100 after
    // SetLandscape.
    std::pair<double, double> PrnGetSize() override { return {paperWidth * dpi, paperHeight * dpi}; }

    // The calls of a kind (on a page, when page > 0).
    std::vector<Call> of(Kind k, int page = 0) const
    {
        // page 0 takes the calls of the kind from every page, including those made with no page
        // open.
        std::vector<Call> out;
        for (const auto& c : calls)
            if (c.kind == k && (page == 0 || c.page == page)) out.push_back(c);
        return out;
    }

private:
    static Call textCall(Kind k, double row, double col, const std::string& text, const gui::FontP& font,
                         double width, long long colour, int bkMode, int pad)
    {
        // The page given here is overwritten by record.
        Call c{k, 0, row, col};
        c.text = text;
        c.font = font;
        c.width = width;
        c.colour = colour;
        c.bkMode = bkMode;
        c.pad = pad;
        return c;
    }
    void record(Call c)
    {
        ++callCount;
        // STARTPAGE and END keep the page they were built with; every other call gets the open
        // page, or 0 when none is open.
        if (c.kind != STARTPAGE && c.kind != END) c.page = pageOpen ? pages : 0;
        calls.push_back(std::move(c));
    }
};
