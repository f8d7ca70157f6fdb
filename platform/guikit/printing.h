// What a report draws on: pens and brushes, and the output device that both
// the printer device (reports/ TPrinter) and the text-file device (TRFile)
// are. Positions and sizes are device units: printer pixels (top-left of the
// printable area is 0,0) or, on the text-file device, characters across and
// lines down. Texts are Windows-1252 bytes. A font's negative height is its
// character height in pixels of the device it is used on.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/guikit/drawing.h"
#include "platform/runtime/value.h"

namespace gui {

// A pen: style 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none;
// width in device pixels (0 draws one pixel wide).
class TPen : public rt::Object, private DrawingObject {
public:
    static std::shared_ptr<TPen> New(int style, double width, RGB colour)
    {
        auto p = std::make_shared<TPen>();
        p->style = style;
        p->width = width;
        p->colour = colour;
        return p;
    }
    std::string className() const override { return "TPEN"; }
    int style = 0;
    double width = 1;
    RGB colour = 0;
    bool ended = false;
    void End() { ended = true; }
};
using PenP = std::shared_ptr<TPen>;

// A solid brush of one colour.
class TBrush : public rt::Object, private DrawingObject {
public:
    static std::shared_ptr<TBrush> New(RGB colour)
    {
        auto b = std::make_shared<TBrush>();
        b->colour = colour;
        return b;
    }
    std::string className() const override { return "TBRUSH"; }
    RGB colour = 0;
    bool ended = false;
    void End() { ended = true; }
};
using BrushP = std::shared_ptr<TBrush>;

// A rectangle of device units: top, left, bottom, right.
struct DeviceRect {
    double top = 0, left = 0, bottom = 0, right = 0;
};
// A rectangle as a routine's parameter shows it: the array {top, left, bottom, right}.
inline rt::Value paramValue(const DeviceRect& r)
{
    return rt::Value::array(rt::Array{rt::Value(r.top), rt::Value(r.left), rt::Value(r.bottom), rt::Value(r.right)});
}

// The output device of a report.
class ReportDevice : public rt::Object {
public:
    // No colour given to Say: the context's current text colour stays.
    static constexpr long long NO_COLOUR = -1;
    // No alignment given to Say: the device's default (nPad).
    static constexpr int DEFAULT_PAD = -1;

    virtual bool hasDC() const = 0;          // hDC is not 0: there is a context to draw on
    virtual bool hasDCOut() const = 0;       // hDCOut is not 0
    virtual bool lMeta() const = 0;          // pages are recorded (preview or PDF)
    virtual bool lPreview() const = 0;
    virtual std::string cDocument() const = 0;
    virtual std::string cFile() const = 0;
    virtual double nHorzRes() const = 0;     // printable width
    virtual double nVertRes() const = 0;     // printable height
    virtual double nLogPixelX() const = 0;   // units per inch across (1 on the text-file device)
    virtual double nLogPixelY() const = 0;
    virtual double GetTextWidth(const std::string& text, const FontP& font) = 0;
    virtual double GetTextHeight(const std::string& text, const FontP& font) = 0;
    virtual void StartPage() = 0;
    virtual void EndPage() = 0;
    virtual void End() = 0;
    // width 0: none; bkMode 1 transparent, 2 opaque; pad 0 left, 1 right, 2 centre.
    virtual void Say(double row, double col, const std::string& text, const FontP& font = nullptr,
                     double width = 0, long long colour = NO_COLOUR, int bkMode = 1, int pad = DEFAULT_PAD) = 0;
    virtual void Line(double top, double left, double bottom, double right, const PenP& pen = nullptr) = 0;
    virtual void Box(double top, double left, double bottom, double right, const PenP& pen = nullptr) = 0;
    virtual void FillRect(const DeviceRect& rect, const BrushP& brush) = 0;
    // image: a picture file's program path, or the picture's bytes, or a
    // picture object; width/height 0: from the picture; align bits 1 centre
    // across, 2 right, 4 centre down, 8 bottom.
    virtual void SayImage(double row, double col, const rt::Value& image, double width = 0, double height = 0,
                          long raster = 0, bool stretch = true, int alpha = 255, int align = 1) = 0;
    // Centimetres (or inches) from the paper's edge to device units; the
    // arguments are converted in place, {row, col} returned.
    virtual std::pair<double, double> Cmtr2Pix(double& row, double& col) = 0;
    virtual std::pair<double, double> Inch2Pix(double& row, double& col) = 0;
    virtual void SetLandscape() = 0;
    virtual int GetOrientation() = 0;        // 1 portrait, 2 landscape
    // A report's title line, which may hold the big centred title (its "@AB"
    // marker): the printer device draws that in bigTitleFont, centred on the
    // paper; any other device writes the text as Say does.
    virtual void SayTitle(double row, double col, const std::string& text, const FontP& font, double width,
                          long long colour, int bkMode, int pad, const FontP& bigTitleFont)
    {
        Say(row, col, text, font, width, colour, bkMode, pad);
    }
    // Text made of a report's rule and grid characters (the box-drawing bytes
    // of DOS code page 437): the text-file device puts these bytes into its
    // file as they are, where Say converts a text to the DOS code page; any
    // other device writes it as Say does.
    virtual void SayRaw(double row, double col, const std::string& bytes, const FontP& font = nullptr,
                        double width = 0)
    {
        Say(row, col, bytes, font, width);
    }
    // The physical page in device units, {width, height} (PRNGETSIZE of the
    // context); a device without paper answers its printable size.
    virtual std::pair<double, double> PrnGetSize() { return {nHorzRes(), nVertRes()}; }
    // The page width a report may set: characters on the text-file device;
    // graphic devices ignore it and keep their printable width.
    virtual void setWidth(double) {}
    virtual double width() const { return nHorzRes(); }
};
using ReportDeviceP = std::shared_ptr<ReportDevice>;

}  // namespace gui
