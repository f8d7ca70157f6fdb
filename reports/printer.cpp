/*
 * Drives report printing through a printer device context, either drawing straight onto the
 * printer or recording each page into a temporary page file for later preview or PDF output. New
 * chooses the device and the mode, StartPage and EndPage bracket every page, and the drawing
 * methods all go through hDCOut, which is the printer context in direct mode and the current page
 * recorder in recording mode. End closes the document or erases the page files, writes the
 * orientation back to the shared print set-up and clears the current job. The unit helpers turn
 * centimetres, millimetres and inches into device pixels from the device metrics plus the offsets
 * kept at creation. PRINTBEGIN, PAGEBEGIN, PAGEEND and PRINTEND drive one module-wide job held in
 * g_job.
 */
#include "reports/printer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "launcher/helpers/utileria.h"
#include "platform/guikit/pagefile.h"
#include "platform/guikit/units.h"
#include "platform/os/os.h"
#include "platform/os/printers.h"
#include "platform/runtime/error.h"
#include "platform/runtime/vars.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/text.h"

namespace units = gui::units;

namespace {

// Shared by PRINTBEGIN, PAGEBEGIN, PAGEEND, PRINTEND and printJob; TPrinter::End also resets it,
// whichever printer End is called on.
PrinterP g_job;   // the current print job of PRINTBEGIN

// The big title's middle, centimetres from the paper's left edge.
constexpr double kTitleCentrePortrait = 10.91165;
// SayTitle picks this or the portrait value from GetOrientation, which reads the shared print
// set-up rather than nOrient.
constexpr double kTitleCentreLandscape = 14.095;
// SayTitle draws a text containing this mark centred in the big-title font, with the mark removed
// and the rest trimmed.
constexpr const char* kBigTitleMark = "@AB";

// Case-insensitive test of the last three characters, with no dot required: "a.PDF" and
// "reportpdf" both pass, and texts shorter than three characters fail.
bool endsWithPdf(const std::string& file) { return file.size() >= 3 && rt::lower(rt::right(file, 3)) == "pdf"; }

// The extension after the last point, "" when there is no point.
std::string extension(const std::string& file)
{
    // rfind takes the last dot, so "a.b.pdf" gives "pdf" and "name." gives "".
    const std::size_t dot = file.rfind('.');
    return dot == std::string::npos ? std::string() : file.substr(dot + 1);
}

std::string withoutCrLf(std::string s)
{
    // Erase-remove drops every CR and LF anywhere in the text, not only at the ends.
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }), s.end());
    return s;
}

}  // namespace

// ---- creation ---------------------------------------------------------------------------

PrinterP TPrinter::New(const std::string& cDocument, bool lUser, bool lPreview, const std::string& cModel, bool lModal,
                       bool lSelection, const std::string& cFile)
{
    ROUTINE(cDocument, lUser, lPreview, cModel, lModal, lSelection, cFile);
    auto p = std::make_shared<TPrinter>();
    // The name goes to StartDoc and into every page file header.
    p->cDocument_ = cDocument.empty() ? "Report" : cDocument;
    std::string model = cModel;
    // With lUser the print dialog decides; a context is taken only when the dialog is accepted,
    // otherwise hDC stays empty.
    if (lUser) {
        if (gui::PrintDialog(lSelection)) p->hDC = gui::PrinterDC::ForSetup();
        // cModel then reads "model,driver,port", all three read back from the shared print set-up.
        if (p->hDC) model = p->GetModel() + "," + p->GetDriver() + "," + p->GetPort();
    } else if (model.empty()) {
        // No model named: the current set-up is used without a dialog.
        p->hDC = gui::PrinterDC::ForSetup();
        if (p->hDC) model = p->GetModel() + "," + p->GetDriver() + "," + p->GetPort();
    } else {
        // A named model opens that printer; cModel keeps the text as given.
        p->hDC = gui::PrinterDC::ForPrinter(model);
    }
    if (p->hDC) {
        // The printable-area offsets are kept here and metrics() always reports these, so a later
        // Rebuild does not change them.
        p->nXOffset = p->hDC->metrics().offsetX;
        p->nYOffset = p->hDC->metrics().offsetY;
        // nOrient is what End writes back to the set-up, restoring the orientation the job started
        // with.
        p->nOrient = p->GetOrientation();
    } else if (gui::CommDlgExtendedError() != 0) {
        gui::MsgStop("There are no printers installed!\r\nPlease exit this application and install a printer.");
        // nOrient is not set in this branch and keeps its constructed value.
        p->nXOffset = p->nYOffset = 0;
    } else {
        p->nXOffset = p->nYOffset = 0;
        // No context and no dialog error, as with a cancelled dialog: portrait is assumed.
        p->nOrient = 1;
    }
    p->cModel = model;
    p->nPage = 0;
    p->nPad = 0;
    p->lPreview_ = lPreview;
    p->lStarted = p->lModified = false;
    p->lPrvModal = lModal;
    // A file ending in pdf forces recording even without preview, so PRINTEND can hand the pages
    // to SAVEPREVIEWTOPDF; any other cFile is dropped and cFile_ stays empty.
    if (!cFile.empty() && endsWithPdf(cFile)) {
        p->cFile_ = cFile;
        p->lMeta_ = true;
    } else {
        p->lMeta_ = lPreview;
    }
    // In recording mode hDCOut stays empty until StartPage points it at the page recorder.
    if (!p->lMeta_) p->hDCOut = p->hDC;
    else p->aMeta.clear();
    // Both modes work from the page files' folder.
    VERIDIRE("TEMPEWF");
    DIRSIS("TEMPEWF");
    // nextPageFile builds every page file name under cDir.
    p->cDir = "C:" + os::currentFolderProgram();
    // Page files that a process which has ended left behind.
    os::OwnedFiles::removeLeftovers(os::currentFolder());
    // Only recording mode tracks the files it writes; EndPage registers each one with owned_.
    if (p->lMeta_) p->owned_ = std::make_unique<os::OwnedFiles>(os::currentFolder());
    return p;
}

// ---- pages ------------------------------------------------------------------------------

std::string TPrinter::nextPageFile()
{
    // A tick text of its own: never the previous page's, never a name taken.
    // The name is resolved once (a new name is looked for through the whole
    // folder): the page is written under the host name found here.
    char page[16];
    // Five-digit zero-padded page number: page 7 gives "00007".
    std::snprintf(page, sizeof page, "%05d", nPage);
    for (;;) {
        const std::string tick = std::to_string(os::tickCount());
        // For example tick 123456 and page 7 give cDir + "\tmp12345600007.emf".
        const std::string name = cDir + "\\tmp" + tick + page + ".emf";
        if (tick != lastTick_) {
            std::string host = os::resolve(name);
            std::error_code ec;
            // The error_code form does not throw; a failed check counts as no file, so the name is
            // taken.
            if (!std::filesystem::is_regular_file(host, ec)) {
                lastTick_ = tick;
                // EndPage writes the page under this resolved host path, while aMeta keeps the
                // unresolved name.
                pageHost_ = std::move(host);
                return name;
            }
        }
        // Waits for the tick to change; each page consumes at least one new tick value.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void TPrinter::StartPage()
{
    ROUTINE();
    if (!hDC) return;
    // An open page is ended first, so two StartPage calls in a row never nest pages.
    if (lMeta_ ? bool(recording_) : hDC->drawing()) EndPage();
    // StartDoc runs once per document; if it fails lStarted stays false and the next page tries
    // again.
    if (!lMeta_ && !lStarted) lStarted = hDC->StartDoc(cDocument_);
    // Counted before the name is made, so the first page is 00001.
    ++nPage;
    if (lMeta_) {
        // The name is pushed before recording starts; EndPage writes to aMeta.back().
        aMeta.push_back(nextPageFile());
        recording_ = gui::PageRecorder::New(hDC);
        // Every drawing call goes into this recorder until EndPage releases it.
        hDCOut = recording_;
    } else {
        hDC->StartPage();
    }
}

void TPrinter::EndPage()
{
    ROUTINE();
    if (!hDC) return;
    // Direct mode has no page file; the device ends the page itself.
    if (!lMeta_) {
        hDC->EndPage();
        return;
    }
    // An empty list means StartPage never made a page file name in recording mode.
    if (aMeta.empty()) {
        gui::MsgAlert("The temporal metafile could not be created", "Printer object Error");
        return;
    }
    // The recorder is reset below, so a second EndPage for the same page returns here.
    if (!recording_) return;   // this page was ended already
    gui::PageFile& page = pageOut_;   // a page's body goes where the page before's went
    // Finish fills the page body; the header fields below are all overwritten for every page.
    recording_->Finish(page.body);
    const units::PageMetrics m = hDC->metrics();
    page.header.frameWidth = units::pixelsToHundredthsMm(m.physicalWidth, m.logPixelsX);
    page.header.frameHeight = units::pixelsToHundredthsMm(m.physicalHeight, m.logPixelsY);
    page.header.dpiX = int(m.logPixelsX);
    page.header.dpiY = int(m.logPixelsY);
    page.header.printableWidth = int(m.horzRes);
    page.header.printableHeight = int(m.vertRes);
    page.header.offsetX = int(m.offsetX);
    page.header.offsetY = int(m.offsetY);
    // The recorder's own densities are stored beside the printer's, so a reader can scale the
    // recorded drawing to the device.
    page.header.recordingDpiX = int(recording_->recordingDpiX());
    page.header.recordingDpiY = int(recording_->recordingDpiY());
    page.header.document = cDocument_;
    recording_.reset();
    // With hDCOut empty, drawing between pages does nothing: sayText, withPen and the rest check
    // it first.
    hDCOut.reset();
    const std::string& file = aMeta.back();
    const std::string& host = pageHost_;
    const bool ok = gui::writePageFile(host, page, [&](unsigned long long inode) {
        // Registers the written file by its name after the last '/' and its inode; with no owned_
        // the write is accepted as is.
        return !owned_ || owned_->add(host.substr(host.rfind('/') + 1), inode);
    });
    // Only files written here are erased by End.
    if (ok) written_.push_back(file);
    // The unresolved name is checked too, so the message also shows when the write succeeded but
    // that name is not found as a file.
    if (!ok || !os::fileExists(file))
        gui::MsgStop("Could not create temporary file: " + file +
                         "\r\n\r\nPlease check your free space on your hard drive \r\nand the amount of files "
                         "handles available.",
                     "Print preview error");
}

void TPrinter::End()
{
    ROUTINE();
    if (hDC) {
        if (lMeta_) {
            // A page still recording is dropped without being written.
            recording_.reset();   // a page still open goes with the rest
            // Page files go with End, so a preview or PDF routine must run before this.
            for (const auto& file : written_) os::eraseFile(file);
            written_.clear();
            owned_.reset();
            aMeta.clear();
            hDCOut.reset();
        } else {
            // Direct mode closes an open page, then the document, so the printer prints it.
            if (hDC->drawing()) hDC->EndPage();
            if (lStarted) hDC->EndDoc();
            lStarted = false;
        }
        // 1 stays portrait and any other non-zero value is written as 2, landscape.
        if (nOrient != 0) os::printSetup().orientation = nOrient == 1 ? 1 : 2;
        os::releasePrintSetup();
        hDC.reset();
        hDCOut.reset();
    }
    if (oFont) {
        oFont->End();
        oFont.reset();
    }
    // Clears the module job even when this printer is not it.
    g_job.reset();
}

void TPrinter::Rebuild()
{
    ROUTINE();
    // The started document is closed first so pages already sent print as their own document
    // before the context is replaced.
    if (lStarted && hDC) hDC->EndDoc();
    if (hDC) {
        // The new context reflects the set-up just changed by SetLandscape, SetCopies and the
        // like; without a context nothing is rebuilt.
        hDC = gui::PrinterDC::ForSetup();
        lStarted = false;
        lModified = true;
        // In recording mode hDCOut stays on the page recorder, so an open page keeps recording.
        if (!lMeta_) hDCOut = hDC;
    }
}

void TPrinter::Preview()
{
    ROUTINE();
    // Preview needs recording mode, at least one page name, a context and a registered RPREVIEW
    // routine, which receives this object.
    if (lMeta_ && !aMeta.empty() && hDC && rt::findRoutine("RPREVIEW")) {
        rt::callRoutine("RPREVIEW", {rt::Value::object(shared_from_this())});
        return;
    }
    // Without a preview routine the job ends and its page files are erased.
    End();
}

// ---- text -------------------------------------------------------------------------------

gui::FontP TPrinter::SetFont(const gui::FontP& font)
{
    ROUTINE(font);
    // A given font replaces the current one; with none, the current font stays or a Courier font
    // of height -12 is made once.
    if (font) oFont = font;
    else if (!oFont) oFont = gui::TFont::New("COURIER", 0, -12);
    return oFont;
}

void TPrinter::sayText(double row, double x, const std::string& text, const gui::FontP& given, double width,
                       long long colour, int bkMode, int pad)
{
    // Also covers recording mode between pages, where hDCOut is empty.
    if (!hDCOut || !hDCOut->drawing()) return;   // no page open: nothing is drawn
    gui::DeviceContext& out = *hDCOut;
    gui::FontP font = given;
    // A boxed text needs a font height for its clip, so the current font is forced; unboxed text
    // with no font uses whatever the device has.
    if (!font && width != 0) font = SetFont();
    gui::FontP old;
    if (font) old = out.SelectFont(font);
    // Background mode is put back at the end; the text colour is not.
    const int oldMode = out.SetBkMode(bkMode);
    if (colour != NO_COLOUR) out.SetTextColor(gui::RGB(colour));
    if (width == 0) {
        // Without a width, pad 1 makes x the right edge and pad 2 the centre, clamped at 0: x 1000
        // and text 300 wide give 700 or 850.
        if (pad == 1) x = std::max(0.0, x - out.TextWidth(text));
        else if (pad == 2) x = std::max(0.0, x - out.TextWidth(text) / 2);
        out.TextOut(x, row, text, gui::TA_LEFT | gui::TA_TOP);
    } else {
        const double h = std::abs(double(font->height));
        // Rect order is top, left, bottom, right; the clip is width wide and one and a half font
        // heights tall, so height -12 gives 18.
        const gui::DeviceRect clip{row, x, row + 1.5 * h, x + width};
        // With a width, pad 1 anchors at the box's right edge and pad 2 at its middle.
        if (pad == 1) out.TextOut(x + width, row, text, gui::TA_RIGHT | gui::TA_TOP, &clip);
        else if (pad == 2) out.TextOut(x + width / 2, row, text, gui::TA_CENTER | gui::TA_TOP, &clip);
        else out.TextOut(x, row, text, gui::TA_LEFT | gui::TA_TOP, &clip);
    }
    out.SetBkMode(oldMode);
    if (font) out.SelectFont(old);
}

void TPrinter::Say(double row, double col, const std::string& text, const gui::FontP& font, double width,
                   long long colour, int bkMode, int pad)
{
    ROUTINE(row, col, text, font, width, colour, bkMode, pad);
    if (!hDC) return;
    // A null font falls back to oFont, which may itself be null; DEFAULT_PAD takes the printer's
    // nPad.
    sayText(row, col, text, font ? font : oFont, width, colour, bkMode, pad == DEFAULT_PAD ? nPad : pad);
}

void TPrinter::SayTitle(double row, double col, const std::string& text, const gui::FontP& font, double width,
                        long long colour, int bkMode, int pad, const gui::FontP& bigTitleFont)
{
    ROUTINE(row, col, text, font, width, colour, bkMode, pad, bigTitleFont);
    if (!hDC) return;
    if (text.find(kBigTitleMark) == std::string::npos) {
        Say(row, col, text, font, width, colour, bkMode, pad);
        return;
    }
    // Every mark is removed, then the ends trimmed.
    const std::string title = rt::alltrim(rt::strtran(text, kBigTitleMark, ""));
    const double centre = GetOrientation() == 1 ? kTitleCentrePortrait : kTitleCentreLandscape;
    // Measured in the title's font without making it the device's font.
    const gui::FontP old = hDC->SelectFont(bigTitleFont);
    // Measured on the printer context, so nothing is drawn into the page recorder.
    const double half = hDC->TextWidth(title) / 2;
    hDC->SelectFont(old);
    // The title starts half its width left of the centre line converted to a device column.
    const double x = units::cmToCol(metrics(), centre) - half;
    // Width 0 means no clip; pad is forwarded unchanged, while DEFAULT_PAD again becomes nPad.
    sayText(row, x, title, bigTitleFont ? bigTitleFont : oFont, 0, colour, bkMode, pad == DEFAULT_PAD ? nPad : pad);
}

void TPrinter::CmSay(double row, double col, const std::string& text, const gui::FontP& font, double width,
                     long long colour, int bkMode, int pad)
{
    ROUTINE(row, col, text, font, width, colour, bkMode, pad);
    // Row and column are converted in place from centimetres, measured from the paper edge by the
    // stored offsets.
    Cmtr2Pix(row, col);
    // The width is converted to pixels across the page before Say sees it.
    Say(row, col, text, font, units::cmLengthAcross(metrics(), width), colour, bkMode, pad);
}

void TPrinter::MmSay(double row, double col, const std::string& text, const gui::FontP& font, double width,
                     long long colour, int bkMode, int pad)
{
    ROUTINE(row, col, text, font, width, colour, bkMode, pad);
    Mmtr2Pix(row, col);
    Say(row, col, text, font, units::mmLengthAcross(metrics(), width), colour, bkMode, pad);
}

void TPrinter::InchSay(double row, double col, const std::string& text, const gui::FontP& font, double width,
                       long long colour, int bkMode, int pad)
{
    ROUTINE(row, col, text, font, width, colour, bkMode, pad);
    Inch2Pix(row, col);
    Say(row, col, text, font, units::inchLengthAcross(metrics(), width), colour, bkMode, pad);
}

int TPrinter::CharWidth()
{
    if (!hDC) return 0;
    SetFont();
    const gui::FontP old = hDC->SelectFont(oFont);
    // The width of "B" is taken as the cell width for both CharWidth and CharSay.
    const double b = hDC->TextWidth("B");
    hDC->SelectFont(old);
    // Number of whole character cells across the printable width.
    return units::wholeCells(nHorzRes(), b);
}

int TPrinter::CharHeight()
{
    SetFont();
    // Uses the current font's absolute height; without a context the printable height reads as 0.
    return units::wholeCells(nVertRes(), std::abs(double(oFont->height)));
}

void TPrinter::CharSay(double row, double col, const std::string& text)
{
    ROUTINE(row, col, text);
    if (!hDC) return;
    SetFont();
    const gui::FontP old = hDC->SelectFont(oFont);
    const double b = hDC->TextWidth("B");
    hDC->SelectFont(old);
    // Cell coordinates become pixels: row by font height, column by the width of "B".
    Say(units::cellToPixels(row, std::abs(double(oFont->height))), units::cellToPixels(col, b), text, oFont);
}

double TPrinter::DrawText(const std::string& text, gui::DeviceRect& rect, int style)
{
    ROUTINE(text, rect, style);
    // Returns 0 when there is no output context, such as between recorded pages.
    return hDCOut ? hDCOut->DrawText(text, rect, style) : 0;
}

double TPrinter::GetTextWidth(const std::string& text, const gui::FontP& font)
{
    ROUTINE(text, font);
    // A given font also becomes the printer's current font, which later Say calls without a font
    // will use.
    SetFont(font);
    if (!hDC) return 0;
    const gui::FontP old = hDC->SelectFont(oFont);
    const double w = hDC->TextWidth(text);
    hDC->SelectFont(old);
    return w;
}

double TPrinter::GetTextHeight(const std::string& text, const gui::FontP& font)
{
    ROUTINE(text, font);
    // Same side effect as GetTextWidth: a given font becomes current.
    return std::abs(double(SetFont(font)->height));
}

double TPrinter::CmtrGetTextWidth(const std::string& text, const gui::FontP& font)
{
    ROUTINE(text, font);
    return units::pixelsToCm(GetTextWidth(text, font), nLogPixelX());
}

double TPrinter::CmtrTextToCenter(const std::string& text, const gui::FontP& font)
{
    ROUTINE(text, font);
    // Left edge in cm that centres the text on the physical width: 21 cm paper and 5 cm text give
    // 8.
    return CmHorzPhySize() / 2 - CmtrGetTextWidth(text, font) / 2;
}

void TPrinter::TextInBox(double row, double col, const std::string& text, double vMargin, double hMargin,
                         const gui::FontP& font, const gui::PenP& pen, long long colour)
{
    ROUTINE(row, col, text, vMargin, hMargin, font, pen, colour);
    const double w = units::pixelsToCm(GetTextWidth(text, font), nLogPixelX());
    const double h = units::pixelsToCm(GetTextHeight(text, font), nLogPixelY());
    // Row 2, column 3, text 4 by 0.5 cm, margins 0.2 down and 0.3 across give a box 1.8, 2.7, 2.7,
    // 7.3.
    CmBox(row - vMargin, col - hMargin, row + h + vMargin, col + w + hMargin, pen);
    // Width 0, so the text is drawn unclipped at the given corner.
    CmSay(row, col, text, font, 0, colour);
}

void TPrinter::TextInBoxCentered(double row, const std::string& text, double vMargin, double hMargin,
                                 const gui::FontP& font, const gui::PenP& pen, long long colour)
{
    ROUTINE(row, text, vMargin, hMargin, font, pen, colour);
    TextInBox(row, CmtrTextToCenter(text, font), text, vMargin, hMargin, font, pen, colour);
}

// ---- figures -------------------------------------------------------------------------------

void TPrinter::withPen(const gui::PenP& pen, const std::function<void(gui::DeviceContext&)>& draw)
{
    if (!hDCOut) return;
    gui::PenP old;
    // A pen is selected only when given and put back after drawing; without one the device's
    // current pen draws.
    if (pen) old = hDCOut->SelectPen(pen);
    draw(*hDCOut);
    if (pen) hDCOut->SelectPen(old);
}

void TPrinter::SetPos(double row, double col)
{
    ROUTINE(row, col);
    // Device calls take x first, so column goes before row here and in every drawing call below.
    if (hDCOut) hDCOut->MoveTo(col, row);
}

void TPrinter::Line(double top, double left, double bottom, double right, const gui::PenP& pen)
{
    ROUTINE(top, left, bottom, right, pen);
    withPen(pen, [&](gui::DeviceContext& dc) {
        dc.MoveTo(left, top);
        // Draws from (left, top) to (right, bottom).
        dc.LineTo(right, bottom);
    });
}

void TPrinter::Box(double top, double left, double bottom, double right, const gui::PenP& pen)
{
    ROUTINE(top, left, bottom, right, pen);
    withPen(pen, [&](gui::DeviceContext& dc) { dc.Rectangle(left, top, right, bottom); });
}

void TPrinter::CmBox(double top, double left, double bottom, double right, const gui::PenP& pen)
{
    ROUTINE(top, left, bottom, right, pen);
    // All four edges are converted from cm, rows by the vertical conversion and columns by the
    // horizontal one.
    const gui::DeviceRect r = CmRect2Pix({top, left, bottom, right});
    Box(r.top, r.left, r.bottom, r.right, pen);
}

void TPrinter::CmLine(double top, double left, double bottom, double right, const gui::PenP& pen)
{
    ROUTINE(top, left, bottom, right, pen);
    const gui::DeviceRect r = CmRect2Pix({top, left, bottom, right});
    Line(r.top, r.left, r.bottom, r.right, pen);
}

void TPrinter::RoundBox(double top, double left, double bottom, double right, double width, double height,
                        const gui::PenP& pen, long long colour)
{
    ROUTINE(top, left, bottom, right, width, height, pen, colour);
    if (!hDCOut) return;
    // A pen and a brush made for the call are dropped after it.
    const gui::PenP usePen = pen ? pen : gui::TPen::New(0, 1, 0);
    const gui::PenP oldPen = hDCOut->SelectPen(usePen);
    gui::BrushP oldBrush;
    gui::BrushP made;
    // Without a colour no brush is made and the device's current brush fills the box.
    if (colour != NO_COLOUR) {
        made = gui::TBrush::New(gui::RGB(colour));
        oldBrush = hDCOut->SelectBrush(made);
    }
    hDCOut->RoundRect(left, top, right, bottom, width, height);
    hDCOut->SelectPen(oldPen);
    if (made) {
        hDCOut->SelectBrush(oldBrush);
        made->End();
    }
    if (!pen) usePen->End();
}

void TPrinter::Arc(double top, double left, double bottom, double right, double xs, double ys, double xe, double ye,
                   const gui::PenP& pen)
{
    ROUTINE(top, left, bottom, right, xs, ys, xe, ye, pen);
    withPen(pen, [&](gui::DeviceContext& dc) { dc.Arc(left, top, right, bottom, xs, ys, xe, ye); });
}

void TPrinter::Chord(double top, double left, double bottom, double right, double xs, double ys, double xe, double ye,
                     const gui::PenP& pen)
{
    ROUTINE(top, left, bottom, right, xs, ys, xe, ye, pen);
    withPen(pen, [&](gui::DeviceContext& dc) { dc.Chord(left, top, right, bottom, xs, ys, xe, ye); });
}

void TPrinter::Ellipse(double top, double left, double bottom, double right, const gui::PenP& pen)
{
    ROUTINE(top, left, bottom, right, pen);
    withPen(pen, [&](gui::DeviceContext& dc) { dc.Ellipse(left, top, right, bottom); });
}

void TPrinter::Pie(double top, double left, double bottom, double right, double ys, double xs, double ye, double xe,
                   const gui::PenP& pen)
{
    ROUTINE(top, left, bottom, right, ys, xs, ye, xe, pen);
    // The vertical-first start and end points are reordered into x, y pairs for the device.
    withPen(pen, [&](gui::DeviceContext& dc) { dc.Pie(left, top, right, bottom, xs, ys, xe, ye); });
}

gui::RGB TPrinter::GetPixel(double row, double col)
{
    ROUTINE(row, col);
    // CLR_INVALID when there is no output context.
    return hDCOut ? hDCOut->GetPixel(col, row) : gui::CLR_INVALID;
}

void TPrinter::SetPixel(double row, double col, gui::RGB colour)
{
    ROUTINE(row, col, colour);
    if (hDCOut) hDCOut->SetPixel(col, row, colour);
}

void TPrinter::FillRect(const gui::DeviceRect& rect, const gui::BrushP& brush)
{
    ROUTINE(rect, brush);
    if (!hDC || !hDCOut || !brush) return;
    // Only the brush colour is used; the brush object itself is not selected.
    hDCOut->FillRect(rect, brush->colour);
}

// ---- pictures ----------------------------------------------------------------------------------

void TPrinter::SayBitmap(double row, double col, const rt::Value& bitmap, double width, double height, long raster)
{
    ROUTINE(row, col, bitmap, width, height, raster);
    if (!hDC || !hDCOut) return;
    // Numbers and texts that are no file name resources of the program; it has none.
    if (!bitmap.isText() || !os::fileExists(bitmap.text())) return;
    auto picture = gui::TPicture::Load(os::resolve(bitmap.text()));
    if (!picture->valid()) return;
    // Zero or negative sizes take the picture's own size.
    const double w = width > 0 ? width : picture->width(), h = height > 0 ? height : picture->height();
    // Raster 0 means SRCCOPY.
    hDCOut->DrawPicture(*picture, col, row, w, h, raster ? raster : gui::SRCCOPY);
    picture->End();
}

void TPrinter::SayImage(double row, double col, const rt::Value& image, double width, double height, long raster,
                        bool stretch, int alpha, int align)
{
    ROUTINE(row, col, image, width, height, raster, stretch, alpha, align);
    if (!hDC || !hDCOut) return;
    gui::PictureP picture;
    bool own = false;
    if (image.isText()) {
        // A text that names no existing file is taken as the picture's bytes.
        picture = os::fileExists(image.text()) ? gui::TPicture::Load(os::resolve(image.text()))
                                               : gui::TPicture::FromBytes(image.text());
        // Pictures made here are ended after drawing; a picture passed in as an object is only
        // drawn.
        own = true;
    } else if (image.isObject()) {
        picture = image.as<gui::TPicture>();
    }
    if (!picture || !picture->valid()) return;
    const double iw = picture->width(), ih = picture->height();
    double w = width, h = height;
    if (w == 0 && h == 0) {
        w = iw;
        h = ih;
    } else if (w == 0 && h > 0) {
        // Only a height: the width keeps the aspect ratio, so 200 by 100 at height 50 gives width
        // 100.
        w = std::trunc(h * iw / ih);
    } else if (w > 0 && h == 0) {
        h = std::trunc(w * ih / iw);
    } else if (w > 0 && h > 0 && !stretch) {
        // Both sizes and no stretch: the picture is fitted inside the box; 200 by 100 in 300 by
        // 300 gives k 1.5 and 300 by 150.
        const double k = std::min(width / iw, height / ih);
        w = std::trunc(iw * k);
        h = std::trunc(ih * k);
        if (w < width) {
            // Align bit 1 centres across and bit 2 moves right, bit 1 winning when both are set.
            if (align & 1) col += std::trunc((width - w) / 2);
            else if (align & 2) col += width - w;
        }
        if (h < height) {
            // Bit 4 centres down and bit 8 moves to the bottom: the 300 by 150 example moves down
            // 75 or 150.
            if (align & 4) row += std::trunc((height - h) / 2);
            else if (align & 8) row += height - h;
        }
    }
    // A picture with alpha is blended with the given alpha and raster is ignored; with stretch
    // both sizes are used as given.
    if (picture->hasAlpha()) hDCOut->AlphaBlend(*picture, col, row, w, h, alpha);
    else hDCOut->DrawPicture(*picture, col, row, w, h, raster ? raster : gui::SRCCOPY);
    if (own) picture->End();
}

void TPrinter::ImportWMF(const std::string& file)
{
    ROUTINE(file);
    if (!hDC || !hDCOut || !os::fileExists(file)) return;
    // Only page files of this program are metafiles here.
    const auto page = gui::readPageFile(os::resolve(file));
    // Files that are not this program's page files draw nothing.
    if (!page) return;
    hDCOut->SaveDC();
    hDC->SetMapMode(gui::MM_ISOTROPIC);
    // Equal window and viewport extents keep a one-to-one scale over the printable area.
    hDC->SetWindowExt(nHorzRes(), nVertRes());
    hDC->SetViewportExt(nHorzRes(), nVertRes());
    // In direct mode the origin moves back by the printable offsets, matching a page recorded from
    // the paper's edge.
    if (!lMeta_) hDCOut->SetViewportOrg(-nXOffset, -nYOffset);
    hDCOut->SetBkMode(gui::TRANSPARENT);
    // Plays into the whole printable area; the rect is top, left, bottom, right.
    hDCOut->PlayPage(*page, {0, 0, nVertRes(), nHorzRes()});
    hDCOut->RestoreDC();
}

// The file only has to exist: the kit's raw import switches the context's
// EPS printing on where the printer takes it, and sends nothing of the file.
void TPrinter::ImportRAW(const std::string& file)
{
    ROUTINE(file);
    // The file only has to exist; nothing of its content is read here.
    if (!hDCOut || !os::fileExists(file)) return;
    gui::ImportRaw(*hDCOut);
}

// ---- units ---------------------------------------------------------------------------------------

units::PageMetrics TPrinter::metrics() const
{
    // Default metrics without a context; offsets always come from the values kept in New.
    units::PageMetrics m = hDC ? hDC->metrics() : units::PageMetrics{};
    m.offsetX = nXOffset;
    m.offsetY = nYOffset;
    return m;
}

std::pair<double, double> TPrinter::Cmtr2Pix(double& row, double& col)
{
    ROUTINE(row, col);
    const units::PageMetrics m = metrics();
    // Converted in place and also returned as a row, column pair.
    row = units::cmToRow(m, row);
    col = units::cmToCol(m, col);
    return {row, col};
}

std::pair<double, double> TPrinter::Mmtr2Pix(double& row, double& col)
{
    ROUTINE(row, col);
    const units::PageMetrics m = metrics();
    row = units::mmToRow(m, row);
    col = units::mmToCol(m, col);
    return {row, col};
}

std::pair<double, double> TPrinter::Inch2Pix(double& row, double& col)
{
    ROUTINE(row, col);
    const units::PageMetrics m = metrics();
    row = units::inchToRow(m, row);
    col = units::inchToCol(m, col);
    return {row, col};
}

gui::DeviceRect TPrinter::CmRect2Pix(const gui::DeviceRect& cm)
{
    ROUTINE(cm);
    const units::PageMetrics m = metrics();
    // Top and bottom go through the row conversion, left and right through the column one.
    return {units::cmToRow(m, cm.top), units::cmToCol(m, cm.left), units::cmToRow(m, cm.bottom),
            units::cmToCol(m, cm.right)};
}

// Rows by the vertical density, columns by the horizontal one.
std::pair<double, double> TPrinter::Pix2Cmtr(double row, double col)
{
    ROUTINE(row, col);
    return {units::pixelsToCm(row, nLogPixelY()), units::pixelsToCm(col, nLogPixelX())};
}
std::pair<double, double> TPrinter::Pix2Mmtr(double row, double col)
{
    ROUTINE(row, col);
    return {units::pixelsToMm(row, nLogPixelY()), units::pixelsToMm(col, nLogPixelX())};
}
std::pair<double, double> TPrinter::Pix2Inch(double row, double col)
{
    ROUTINE(row, col);
    return {units::pixelsToInch(row, nLogPixelY()), units::pixelsToInch(col, nLogPixelX())};
}

std::pair<double, double> TPrinter::SizeInch2Pix(double height, double width)
{
    ROUTINE(height, width);
    const units::PageMetrics m = metrics();
    // Returns width first, then height, though height is the first parameter; a zero size stays
    // zero without conversion.
    return {width != 0 ? units::inchLengthAcross(m, width) : 0, height != 0 ? units::inchLengthDown(m, height) : 0};
}

std::pair<double, double> TPrinter::GetPhySize()
{
    const units::PageMetrics m = metrics();
    // Physical paper size in mm, width first, from device pixels and densities.
    return {units::pixelsToMm(m.physicalWidth, m.logPixelsX), units::pixelsToMm(m.physicalHeight, m.logPixelsY)};
}

// Millimetres to centimetres.
double TPrinter::CmVertPhySize() { return GetPhySize().second / 10; }
double TPrinter::CmHorzPhySize() { return GetPhySize().first / 10; }

// ---- metrics and mapping -------------------------------------------------------------------------

double TPrinter::nVertRes() const { return hDC ? hDC->metrics().vertRes : 0; }
// Every metric reads 0 without a context.
double TPrinter::nHorzRes() const { return hDC ? hDC->metrics().horzRes : 0; }
double TPrinter::nVertSize() const { return hDC ? hDC->metrics().vertSize : 0; }
double TPrinter::nHorzSize() const { return hDC ? hDC->metrics().horzSize : 0; }
double TPrinter::nLogPixelX() const { return hDC ? hDC->metrics().logPixelsX : 0; }
double TPrinter::nLogPixelY() const { return hDC ? hDC->metrics().logPixelsY : 0; }

// Returns 0 and changes nothing without a context.
int TPrinter::setMapMode(int mode) { return hDC ? hDC->SetMapMode(mode) : 0; }
int TPrinter::SetPixelMode() { return setMapMode(gui::MM_TEXT); }
int TPrinter::SetTwipsMode() { return setMapMode(gui::MM_TWIPS); }
int TPrinter::SetLoInchMode() { return setMapMode(gui::MM_LOENGLISH); }
int TPrinter::SetHiInchMode() { return setMapMode(gui::MM_HIENGLISH); }
int TPrinter::SetLoMetricMode() { return setMapMode(gui::MM_LOMETRIC); }
int TPrinter::SetHiMetricMode() { return setMapMode(gui::MM_HIMETRIC); }
int TPrinter::SetIsotropicMode() { return setMapMode(gui::MM_ISOTROPIC); }
int TPrinter::SetAnisotropicMode() { return setMapMode(gui::MM_ANISOTROPIC); }

void TPrinter::SetWindowExt(double x, double y)
{
    ROUTINE(x, y);
    if (hDC) hDC->SetWindowExt(x, y);
}
void TPrinter::SetViewPortExt(double x, double y)
{
    ROUTINE(x, y);
    if (hDC) hDC->SetViewportExt(x, y);
}
void TPrinter::ResetDC()
{
    if (hDC) hDC->Reset();
}

// ---- the print set-up ---------------------------------------------------------------------------

int TPrinter::GetOrientation() { return os::printSetup().orientation == 2 ? 2 : 1; }

void TPrinter::SetLandscape()
{
    // Changes the shared set-up and rebuilds so the context takes it; End later writes nOrient
    // back.
    os::printSetup().orientation = 2;
    Rebuild();
}

void TPrinter::SetPortrait()
{
    os::printSetup().orientation = 1;
    Rebuild();
}

void TPrinter::SetCopies(int copies)
{
    ROUTINE(copies);
    os::printSetup().copies = copies;
    Rebuild();
}

void TPrinter::SetSize(double width, double height)
{
    ROUTINE(width, height);
    os::printSetup().paperWidth = width;
    // Custom paper size in the set-up's units; the context is rebuilt to take it.
    os::printSetup().paperLength = height;
    Rebuild();
}

void TPrinter::SetPage(int paper)
{
    ROUTINE(paper);
    os::printSetup().paper = paper;
    // A paper code clears any custom width and length so the code alone sets the size.
    os::printSetup().paperWidth = os::printSetup().paperLength = 0;
    Rebuild();
}

void TPrinter::SetBin(int bin)
{
    ROUTINE(bin);
    os::printSetup().bin = bin;
    Rebuild();
}

void TPrinter::DraftMode(bool on)
{
    ROUTINE(on);
    // On selects draft quality, off high quality.
    os::printSetup().quality = on ? os::DMRES_DRAFT : os::DMRES_HIGH;
    Rebuild();
}

// Read from the shared set-up's printer, not from cModel.
std::string TPrinter::GetModel() { return os::printSetup().printer; }
std::string TPrinter::GetDriver() { return os::printerDriver(os::printSetup().printer); }
std::string TPrinter::GetPort() { return os::printerPort(os::printSetup().printer); }

bool TPrinter::Setup()
{
    // The context is rebuilt even if the dialog is cancelled.
    const bool ok = gui::PrintSetupDialog();
    Rebuild();
    return ok;
}

// ---- the current print job ---------------------------------------------------------------------

PrinterP PRINTBEGIN(const std::string& cDocument, bool lUser, bool lPreview, const rt::Value& xModel, bool lModal,
                    bool lSelection, const std::string& cFile)
{
    ROUTINE(cDocument, lUser, lPreview, xModel, lModal, lSelection, cFile);
    // No model: the set-up's printer, or the dialog when lUser is set.
    if (xModel.isNil()) {
        g_job = TPrinter::New(cDocument, lUser, lPreview, "", lModal, lSelection, cFile);
        return g_job;
    }
    std::vector<std::string> names;
    // Names are cut to 250 characters and trimmed before matching.
    for (const auto& n : os::printerNames()) names.push_back(rt::trim(rt::left(n, 250)));
    std::string picked;
    if (xModel.isNumber()) {
        const double n = xModel.number();
        // A 1-based index: 2 picks the second printer, and 2.7 is truncated to the second too;
        // out-of-range numbers pick none.
        if (n >= 1 && n <= double(names.size())) picked = names[std::size_t(n) - 1];
    } else if (xModel.isText()) {
        // An exact case-insensitive match is tried first, then the first name containing the text.
        const std::string want = rt::lower(xModel.text());
        for (const auto& n : names)
            if (rt::lower(n) == want) {
                picked = n;
                break;
            }
        if (picked.empty())
            for (const auto& n : names)
                if (rt::lower(n).find(want) != std::string::npos) {
                    picked = n;
                    break;
                }
    }
    if (picked.empty()) {
        // No match: a beep, then the print dialog is forced with lUser true.
        gui::beep();
        g_job = TPrinter::New(cDocument, true, lPreview, "", lModal, lSelection, cFile);
    } else {
        // A match opens that printer directly without a dialog.
        g_job = TPrinter::New(cDocument, false, lPreview, picked, lModal, lSelection, cFile);
    }
    return g_job;
}

void PAGEBEGIN()
{
    if (g_job) g_job->StartPage();
}

void PAGEEND()
{
    if (g_job) g_job->EndPage();
}

void PRINTEND()
{
    ROUTINE();
    if (!g_job) return;
    // The local copy keeps the job alive while Preview or End resets g_job.
    PrinterP job = g_job;
    // Recording without a file goes to preview.
    if (job->lMeta() && job->cFile().empty()) {
        job->Preview();
    } else if (job->lMeta()) {
        if (rt::findRoutine("SAVEPREVIEWTOPDF")) {
            const std::string file = job->cFile();
            // The file is passed only when its extension after a dot is pdf, so "reportpdf" is
            // sent as nil; the preview flag goes with it.
            rt::callRoutine("SAVEPREVIEWTOPDF", {rt::Value::object(job),
                                                 rt::lower(extension(file)) == "pdf" ? rt::Value(file) : rt::Value(),
                                                 rt::Value(job->lPreview())});
        }
        // End runs after the routine, erasing the page files it was given.
        job->End();
    } else {
        job->End();
    }
    g_job.reset();
}

PrinterP reports::printJob() { return g_job; }

std::vector<std::string> AGETPRINTERS()
{
    std::vector<std::string> out;
    // Only CR and LF are removed; unlike PRINTBEGIN, names are neither cut nor trimmed.
    for (const auto& n : os::printerNames()) out.push_back(withoutCrLf(n));
    return out;
}

void SETPRINTDEFAULT(const std::string& cPrinter)
{
    ROUTINE(cPrinter);
    os::setDefaultPrinter(cPrinter);
}

std::pair<double, double> TPrinter::PrnGetSize()
{
    // Physical paper size in device pixels, width first; {0, 0} without a context.
    if (!hDC) return {0, 0};
    const gui::units::PageMetrics m = metrics();
    return {m.physicalWidth, m.physicalHeight};
}
