// The preview window of a recorded report: its pages one or two at a time,
// the page thumbnails, the zoom, the bars and menus that page through the
// report, print it, save it as PDF and leave. Its caller waits until the
// window is closed; closing it ends the device, which erases the page files.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/guikit/bars.h"
#include "platform/guikit/guikit.h"
#include "platform/guikit/listview.h"
#include "platform/guikit/metafile.h"
#include "platform/runtime/value.h"
#include "reports/prevout.h"
#include "reports/printer.h"
#include "reports/report.h"

class TPreview : public rt::Object, public reports::PreviewHost, public std::enable_shared_from_this<TPreview> {
public:
    // Without a device, a print job of its own gives one empty page.
    static std::shared_ptr<TPreview> New(PrinterP oDevice = nullptr, ReportP oReport = nullptr);
    std::string className() const override { return "TPREVIEW"; }

    // ---- data ----------------------------------------------------------------------
    gui::WindowP oWnd;                   // emptied when the window closes
    gui::ControlP oBar;                  // the classic bar (gui::TBar) or the themed tool bar (gui::TToolBar)
    gui::FontP oFont;
    gui::ImageListP oImageList;          // themed tool bar only
    PrinterP oDevice;
    ReportP oReport;
    gui::CursorP oHand;                  // given to every control of the classic bar
    gui::CursorP oCursor;                // the magnifier, given to both panes
    gui::MetaFileP oMeta1, oMeta2;       // the current page; the following one in two-page view
    std::shared_ptr<gui::TSay> oSay;     // "Factor:"
    std::shared_ptr<gui::TComboBox> oFactor;
    std::shared_ptr<gui::TSay> oPage;    // the page number
    gui::BtnBmpP oTwoPages, oZoom;       // classic bar
    gui::MenuItemP oMenuZoom, oMenuTwoPages, oMenuUnZoom, oMenuOnePage;
    rt::Value cResFile;
    std::vector<gui::MenuItemP> aFactor; // "&1" to "&9"
    int nPage = 1;
    int nZFactor = 1;
    bool lTwoPages = false, lZoom = false, lExit = false;
    std::string cPageNum;
    rt::Value hOldRes, hNewRes;
    gui::ListViewP oLvw;
    gui::ImageListP oImageListPages;

    // ---- class data (shared by all previews) -----------------------------------------
    struct ClassData {
        rt::Value cResFile;
        std::weak_ptr<gui::TWindow> oWndMain;   // taken on first need
        rt::Value bPrint, bExportToWord, bSaveAsWord, bSaveAsPDF, bEmail;
        bool lListViewHide = false;
    };
    static ClassData& Class();

    // ---- methods (in slot order) ---------------------------------------------------------
    void Activate();
    void BuildButtonBar();
    void BuildListView();
    void BuildWindow();
    gui::MenuP BuildMenu();
    bool GoPage(int page);
    void PaintMeta();
    gui::MenuP PrintersMenu();
    void NextPage();
    void PrevPage();
    void TopPage();
    void BottomPage();
    void TwoPages(bool lMenu = false);
    void Zoom(bool lMenu = false);
    // nType 1 towards the top (left), 2 towards the bottom (right), 0 the
    // thumb dropped at nPos; lPage a page move.
    void VScroll(int nType, bool lPage = false, int nPos = 0);
    void HScroll(int nType, bool lPage = false, int nPos = 0);
    void SetOrg1(int nX, int nY);
    void SetOrg2(int nX, int nY);
    void CheckKey(int nKey, int nFlags = 0);   // Windows virtual-key codes
    void CheckMouseWheel(int nKeys, int nDelta, int nX, int nY);
    void SelPrinter(const std::string& cPrinter);
    void SetFactor(const rt::Value& nFactor = {});   // nil: the first call
    void PrintPage();
    void PrintPrv(const gui::DialogP& oDlg, int nOption, int nFirst, int nLast);
    bool CanExportToWord() const;
    bool CanExportToExcel() const;
    TPreview& ExportToMSWord();
    void ExportToMSExcel();
    gui::MenuP SaveAsMenu();
    rt::Value SaveAs(bool lPDF, const std::string& cFile, const rt::Value& lView = {});
    void SendEmail();
    TPreview& CheckStyle();
    void ResizeListView();

    // ---- what the outputs see (prevout.h) ---------------------------------------------------
    PrinterP device() const override { return oDevice; }
    ReportP report() const override { return oReport; }
    std::string currentPageFile() const override;
    int barStyle() const override;
    gui::WindowP window() const override { return oWnd; }
    rt::Value bEmail() const override { return Class().bEmail; }
    rt::Value bExportToWord() const override { return Class().bExportToWord; }
    void focusFirstPane() override;
    rt::Value self() const override;

    // The window's main window while it waits (nullptr: none).
    gui::WindowP mainWindow() const { return Class().oWndMain.lock(); }
    // Whether the themed tool bar is the bar in use.
    bool themed() const;
    // Closes the window as its close box does.
    void closeWindow();

private:
    int pages() const { return oDevice ? int(oDevice->aMeta.size()) : 0; }
    std::string pageFile(int page) const;   // host path of a page (1-based), "" for none
    void showPage(bool blankAfterColon, bool toTheBottom = false);
    void setPageLabel(bool blankAfterColon);
    void setScrollRanges();
    void followThumbs();
    void toggleListView();
    void release();
    // The parts of the window: the two bars, the page panes, the factor and the page number.
    void buildToolBar();
    void buildClassicBar();
    void buildPanes();
    void placeBarLabels();
};
using PreviewP = std::shared_ptr<TPreview>;

// Opens the preview over a recorded device: the new preview becomes the
// device's oPreview; for a modal device it returns once the window has closed
// (or the main window is gone).
void RPREVIEW(const PrinterP& oDevice, const ReportP& oReport = nullptr);
// The user-button action, the bar style and the classic buttons' size for
// the previews that follow; returns the user-button action in force before.
rt::Value RPREVUSERBTNS(const rt::Args& args);
// The thumbnail of a page file (a program path).
gui::PictureP PAGEBITMAP(const std::string& cPageFile, int nWidth, int nHeight);
