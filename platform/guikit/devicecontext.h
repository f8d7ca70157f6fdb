// Device contexts of printers and of page recordings, drawn as GDI draws:
// positions in logical units mapped by the context's mapping mode (pixels of
// the printer under MM_TEXT, top-left of the printable area 0,0), a selected
// font, pen and brush, text colour and background mode. The print and
// print set-up dialogs. Nothing of Qt shows through this header.
#pragma once

#include <memory>
#include <string>

#include "platform/guikit/drawing.h"
#include "platform/guikit/printing.h"
#include "platform/guikit/units.h"

namespace gui {

struct PageFile;

// ExtTextOut's alignment (SetTextAlign).
inline constexpr int TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24;
// Background modes.
inline constexpr int TRANSPARENT = 1, OPAQUE = 2;
// DrawText's formats.
inline constexpr int DT_TOP = 0, DT_LEFT = 0, DT_CENTER = 1, DT_RIGHT = 2, DT_VCENTER = 4, DT_BOTTOM = 8,
                     DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_NOCLIP = 0x100,
                     DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800;
// Raster operations of bitmap drawing.
inline constexpr long SRCCOPY = 0xCC0020, SRCPAINT = 0xEE0086, SRCAND = 0x8800C6, SRCINVERT = 0x660046,
                      NOTSRCCOPY = 0x330008;
// Mapping modes.
inline constexpr int MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5,
                     MM_TWIPS = 6, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;
// GetPixel of a context whose pixels cannot be read (a printer's).
inline constexpr RGB CLR_INVALID = 0xFFFFFFFF;
// Printer escapes: the question whether a context takes an escape, data
// passed to the printer as it is, and the printing of EPS data.
inline constexpr int QUERYESCSUPPORT = 8, PASSTHROUGH = 19, EPSPRINTING = 33;

// A context that takes drawing. Drawing while it has no page open is dropped.
class DeviceContext {
public:
    virtual ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // A page is open: drawing reaches it.
    bool drawing() const;
    // What the context reports about its page (the printer's, for a recording).
    const units::PageMetrics& metrics() const;

    // Selected objects; each returns the one selected before (nullptr: the
    // context's stock object: the system font, a black pen one pixel wide,
    // a white brush).
    FontP SelectFont(const FontP& font);
    PenP SelectPen(const PenP& pen);
    BrushP SelectBrush(const BrushP& brush);
    FontP font() const;
    void SetTextColor(RGB colour);
    RGB textColor() const;
    int SetBkMode(int mode);              // returns the previous mode
    void SetBkColor(RGB colour);

    // Text of the selected font: its width in logical units, its height (the
    // absolute font height) and its ascent.
    double TextWidth(const std::string& text) const;
    double TextHeight() const;
    // ExtTextOut: text at (x, y) aligned as align says; clipped to clip when given.
    void TextOut(double x, double y, const std::string& text, int align = TA_LEFT | TA_TOP,
                 const DeviceRect* clip = nullptr);
    // DrawText: the text in the rectangle by format; returns the text's
    // height; with DT_CALCRECT nothing is drawn and rect becomes the text's.
    double DrawText(const std::string& text, DeviceRect& rect, int format);

    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void Rectangle(double left, double top, double right, double bottom);
    void RoundRect(double left, double top, double right, double bottom, double width, double height);
    void Ellipse(double left, double top, double right, double bottom);
    // The figures of a bounding box cut by two radial points (start, end),
    // counter-clockwise from start to end.
    void Arc(double left, double top, double right, double bottom, double xs, double ys, double xe, double ye);
    void Chord(double left, double top, double right, double bottom, double xs, double ys, double xe, double ye);
    void Pie(double left, double top, double right, double bottom, double xs, double ys, double xe, double ye);
    void FillRect(const DeviceRect& rect, RGB colour);
    RGB GetPixel(double x, double y) const;
    void SetPixel(double x, double y, RGB colour);

    // A picture at (x, y) sized w × h with a raster operation; AlphaBlend
    // draws it with an opacity of alpha (0-255) over what is there.
    void DrawPicture(const TPicture& picture, double x, double y, double w, double h, long raster = SRCCOPY);
    void AlphaBlend(const TPicture& picture, double x, double y, double w, double h, int alpha);
    // A recorded page, its whole paper stretched over the rectangle.
    void PlayPage(const PageFile& page, const DeviceRect& rect);

    // Mapping: logical units to pixels.
    int SetMapMode(int mode);             // returns the previous mode
    int mapMode() const;
    void SetWindowExt(double x, double y);
    void SetViewportExt(double x, double y);
    void SetViewportOrg(double x, double y);
    // The whole drawing state kept and brought back.
    void SaveDC();
    void RestoreDC();
    // Back to the state of a new context (ResetDC).
    void Reset();

    // Escape. QUERYESCSUPPORT with an escape's number: 1 when the context
    // takes it, else 0. A printer's context takes PASSTHROUGH when its queue
    // takes raw data and EPSPRINTING when it takes PostScript; a recording
    // takes what its printer takes; no other context takes either.
    // EPSPRINTING with 1 or 0 switches EPS printing on or off: 1 when done,
    // 0 when the context does not take it. Any other escape gives 0 (the
    // data a raw job carries goes to the spooler, not through a context).
    int Escape(int escape, int input = 0);
    // EPS printing was switched on.
    bool epsPrinting() const;

private:
    friend struct detail::Kit;
    struct Impl;
    std::unique_ptr<Impl> impl;

protected:
    Impl* inner() const { return impl.get(); }   // for the printer's context and the page recorder
    DeviceContext();
};

// A printer's context (hDC): the printer's metrics, its document and pages.
class PrinterDC : public DeviceContext {
public:
    // The context of the current print set-up's printer; nullptr when there
    // is no printer (CommDlgExtendedError then tells why).
    static std::shared_ptr<PrinterDC> ForSetup();
    // A context for the named printer with the set-up's other settings;
    // nullptr when no printer has that name.
    static std::shared_ptr<PrinterDC> ForPrinter(const std::string& name);
    ~PrinterDC() override;

    std::string printerName() const;
    int orientation() const;              // 1 portrait, 2 landscape
    // The spooler document: started with its name; pages inside it;
    // EndDoc sends it (a document without pages sends nothing).
    bool StartDoc(const std::string& document);
    bool StartPage();
    bool EndPage();
    bool EndDoc();
    bool started() const;

private:
    PrinterDC();
};
using PrinterDCP = std::shared_ptr<PrinterDC>;

// A page being recorded against a printer's context: drawn like the printer,
// with the printer's metrics; Finish gives the page file's body.
class PageRecorder : public DeviceContext {
public:
    static std::shared_ptr<PageRecorder> New(const std::shared_ptr<PrinterDC>& printer);
    ~PageRecorder() override;
    // Ends the recording: the recorded page's bytes (empty when already finished).
    std::string Finish();
    // The same into body, in the room it has.
    void Finish(std::string& body);
    double recordingDpiX() const;
    double recordingDpiY() const;

private:
    PageRecorder();
};
using PageRecorderP = std::shared_ptr<PageRecorder>;

// The kit's raw import on a context: when the context takes both PASSTHROUGH
// and EPSPRINTING, EPS printing is switched on. No data is sent. True when
// EPS printing is on afterwards.
bool ImportRaw(DeviceContext& dc);

// ---- the print dialogs ---------------------------------------------------------------
// The error of the last print dialog or set-up request (CommDlgExtendedError):
// 0 for none (a cancelled dialog too), PDERR_NODEFAULTPRN when there is no printer.
inline constexpr int PDERR_NODEFAULTPRN = 0x1008;
int CommDlgExtendedError();
// The print dialog over the active window: the printer, the copies and, when
// selection is offered, the range. Accepted: the print set-up takes the
// choice. Without printers it is not shown and reports PDERR_NODEFAULTPRN.
bool PrintDialog(bool selection);
// The print set-up dialog: printer, orientation and paper. Accepted: the
// print set-up takes them.
bool PrintSetupDialog();

}  // namespace gui
