// The printer device: the drawing surface of every laser-printer and preview
// output. Direct mode draws on a printer and sends one spooler job; recording
// mode keeps each page as a page file in \TARVELON\TEMPEWF for the preview
// or a PDF, erased when the device ends.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/guikit/devicecontext.h"
#include "platform/guikit/pagefile.h"
#include "platform/guikit/printing.h"
#include "platform/os/os.h"

class TPrinter : public gui::ReportDevice, public std::enable_shared_from_this<TPrinter> {
public:
    // cDocument "Report" when empty; lUser asks with the print dialog;
    // cModel names the printer (empty: the current print set-up's);
    // cFile ending in "pdf" (any case) asks for a PDF job.
    static std::shared_ptr<TPrinter> New(const std::string& cDocument = "Report", bool lUser = false,
                                         bool lPreview = false, const std::string& cModel = "", bool lModal = false,
                                         bool lSelection = false, const std::string& cFile = "");
    std::string className() const override { return "TPRINTER"; }

    // ---- data ------------------------------------------------------------------
    gui::FontP oFont;                    // the device font
    gui::PrinterDCP hDC;                 // nullptr when no printer context could be had
    std::shared_ptr<gui::DeviceContext> hDCOut;   // what receives the drawing
    std::vector<std::string> aMeta;      // page files recorded so far, in page order
    std::string cDir;                    // their folder ("C:\TARVELON\TEMPEWF")
    std::string cModel;
    int nPage = 0;
    double nXOffset = 0, nYOffset = 0;
    int nPad = 0;
    int nOrient = 0;                     // 1 portrait, 2 landscape; 0 when unknown
    bool lStarted = false, lModified = false, lPrvModal = false;
    std::shared_ptr<rt::Object> oPreview;

    bool hasDC() const override { return bool(hDC); }
    bool hasDCOut() const override { return bool(hDCOut); }
    bool lMeta() const override { return lMeta_; }
    bool lPreview() const override { return lPreview_; }
    std::string cDocument() const override { return cDocument_; }
    std::string cFile() const override { return cFile_; }

    // ---- pages ------------------------------------------------------------------
    void StartPage() override;
    void EndPage() override;
    void End() override;

    // ---- text -------------------------------------------------------------------
    void Say(double row, double col, const std::string& text, const gui::FontP& font = nullptr, double width = 0,
             long long colour = NO_COLOUR, int bkMode = 1, int pad = DEFAULT_PAD) override;
    // A title line's text: a text holding "@AB" is the centred big title,
    // written without the "@AB" in bigTitleFont with its middle at the
    // paper's centre line; any other text as Say writes it.
    void SayTitle(double row, double col, const std::string& text, const gui::FontP& font, double width,
                  long long colour, int bkMode, int pad, const gui::FontP& bigTitleFont) override;
    // The whole paper in device pixels: {width, height}.
    std::pair<double, double> PrnGetSize() override;
    void CmSay(double row, double col, const std::string& text, const gui::FontP& font = nullptr, double width = 0,
               long long colour = NO_COLOUR, int bkMode = 1, int pad = DEFAULT_PAD);
    void MmSay(double row, double col, const std::string& text, const gui::FontP& font = nullptr, double width = 0,
               long long colour = NO_COLOUR, int bkMode = 1, int pad = DEFAULT_PAD);
    void InchSay(double row, double col, const std::string& text, const gui::FontP& font = nullptr, double width = 0,
                 long long colour = NO_COLOUR, int bkMode = 1, int pad = DEFAULT_PAD);
    void CharSay(double row, double col, const std::string& text);
    double DrawText(const std::string& text, gui::DeviceRect& rect, int style);
    void TextInBox(double row, double col, const std::string& text, double vMargin, double hMargin,
                   const gui::FontP& font = nullptr, const gui::PenP& pen = nullptr, long long colour = NO_COLOUR);
    void TextInBoxCentered(double row, const std::string& text, double vMargin, double hMargin,
                           const gui::FontP& font = nullptr, const gui::PenP& pen = nullptr,
                           long long colour = NO_COLOUR);
    double GetTextWidth(const std::string& text, const gui::FontP& font = nullptr) override;
    double GetTextHeight(const std::string& text, const gui::FontP& font = nullptr) override;
    double CmtrGetTextWidth(const std::string& text, const gui::FontP& font = nullptr);
    double CmtrTextToCenter(const std::string& text, const gui::FontP& font = nullptr);
    gui::FontP SetFont(const gui::FontP& font = nullptr);
    int CharWidth();
    int CharHeight();

    // ---- figures ------------------------------------------------------------------
    void SetPos(double row, double col);
    void Line(double top, double left, double bottom, double right, const gui::PenP& pen = nullptr) override;
    void Box(double top, double left, double bottom, double right, const gui::PenP& pen = nullptr) override;
    void CmBox(double top, double left, double bottom, double right, const gui::PenP& pen = nullptr);
    void CmLine(double top, double left, double bottom, double right, const gui::PenP& pen = nullptr);
    void RoundBox(double top, double left, double bottom, double right, double width, double height,
                  const gui::PenP& pen = nullptr, long long colour = NO_COLOUR);
    // Radial points: Arc and Chord take each as x then y, Pie as y then x.
    void Arc(double top, double left, double bottom, double right, double xStart, double yStart, double xEnd,
             double yEnd, const gui::PenP& pen = nullptr);
    void Chord(double top, double left, double bottom, double right, double xStart, double yStart, double xEnd,
               double yEnd, const gui::PenP& pen = nullptr);
    void Ellipse(double top, double left, double bottom, double right, const gui::PenP& pen = nullptr);
    void Pie(double top, double left, double bottom, double right, double yStart, double xStart, double yEnd,
             double xEnd, const gui::PenP& pen = nullptr);
    gui::RGB GetPixel(double row, double col);
    void SetPixel(double row, double col, gui::RGB colour);
    void FillRect(const gui::DeviceRect& rect, const gui::BrushP& brush) override;

    // ---- pictures -------------------------------------------------------------------
    // bitmap: an existing BMP file's program path (a number, or a text that is
    // no file, names a resource of the program: there are none).
    void SayBitmap(double row, double col, const rt::Value& bitmap, double width = 0, double height = 0,
                   long raster = gui::SRCCOPY);
    void SayImage(double row, double col, const rt::Value& image, double width = 0, double height = 0,
                  long raster = 0, bool stretch = true, int alpha = 255, int align = 1) override;
    // Plays a page file on the page.
    void ImportWMF(const std::string& file);
    void ImportRAW(const std::string& file);

    // ---- units ------------------------------------------------------------------------
    std::pair<double, double> Cmtr2Pix(double& row, double& col) override;
    std::pair<double, double> Mmtr2Pix(double& row, double& col);
    std::pair<double, double> Inch2Pix(double& row, double& col) override;
    gui::DeviceRect CmRect2Pix(const gui::DeviceRect& cm);
    std::pair<double, double> Pix2Cmtr(double row, double col);
    std::pair<double, double> Pix2Mmtr(double row, double col);
    std::pair<double, double> Pix2Inch(double row, double col);
    // Inch sizes to pixels, without offsets: {width, height}.
    std::pair<double, double> SizeInch2Pix(double height, double width);
    std::pair<double, double> GetPhySize();   // the paper, mm: {width, height}
    double CmVertPhySize();
    double CmHorzPhySize();

    // ---- the context's metrics and mapping ---------------------------------------------------
    double nVertRes() const override;
    double nHorzRes() const override;
    double nVertSize() const;
    double nHorzSize() const;
    double nLogPixelX() const override;
    double nLogPixelY() const override;
    int SetPixelMode();
    int SetTwipsMode();
    int SetLoInchMode();
    int SetHiInchMode();
    int SetLoMetricMode();
    int SetHiMetricMode();
    int SetIsotropicMode();
    int SetAnisotropicMode();
    void SetWindowExt(double x, double y);
    void SetViewPortExt(double x, double y);
    void ResetDC();

    // ---- the print set-up ----------------------------------------------------------------
    int GetOrientation() override;
    void SetLandscape() override;
    void SetPortrait();
    void SetCopies(int copies);
    void SetSize(double width, double height);   // tenths of a millimetre
    void SetPage(int paper);
    void SetBin(int bin);
    void DraftMode(bool on);
    std::string GetModel();
    std::string GetDriver();
    std::string GetPort();
    bool Setup();
    void Rebuild();
    void Preview();

private:
    std::string cDocument_ = "Report";
    std::string cFile_;
    bool lMeta_ = false, lPreview_ = false;
    std::vector<std::string> written_;   // page files this device wrote (End erases these)
    // Its page files listed for a later run, should this process end before End.
    std::unique_ptr<os::OwnedFiles> owned_;
    std::string lastTick_;
    std::string pageHost_;               // the host name of the page file being recorded
    gui::PageFile pageOut_;              // the page file last written
    std::shared_ptr<gui::PageRecorder> recording_;

    gui::units::PageMetrics metrics() const;
    int setMapMode(int mode);
    std::string nextPageFile();
    // Text with the Say rules, the font given or the device font.
    void sayText(double row, double x, const std::string& text, const gui::FontP& font, double width,
                 long long colour, int bkMode, int pad);
    void withPen(const gui::PenP& pen, const std::function<void(gui::DeviceContext&)>& draw);
};
using PrinterP = std::shared_ptr<TPrinter>;

// ---- the current print job and the printer list ----------------------------------------------
// model: none (nil), a position in the printer list (1-based) or a name
// (equal without regard to case, else contained); a model that picks no
// printer beeps and asks with the print dialog.
PrinterP PRINTBEGIN(const std::string& cDocument = "Report", bool lUser = false, bool lPreview = false,
                    const rt::Value& xModel = {}, bool lModal = false, bool lSelection = false,
                    const std::string& cFile = "");
void PAGEBEGIN();
void PAGEEND();
void PRINTEND();
namespace reports {
PrinterP printJob();   // the current print job (nullptr when none)
}
std::vector<std::string> AGETPRINTERS();
void SETPRINTDEFAULT(const std::string& cPrinter);
