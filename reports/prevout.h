// The preview's outputs: choosing the printer, printing the recorded pages,
// saving them as PDF, the word-processor and mail roads. They work on the
// preview's device (its page files) and never run the report again.
//
// The preview window implements PreviewHost; the operations below take it,
// so the window's buttons and menus call them with the preview itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/guikit/guikit.h"
#include "platform/runtime/value.h"
#include "reports/printer.h"
#include "reports/report.h"

namespace reports {

class PreviewHost {
public:
    virtual ~PreviewHost() = default;
    virtual PrinterP device() const = 0;                  // the recording device (its aMeta, hDC, cModel...)
    virtual ReportP report() const = 0;                   // may be null
    virtual std::string currentPageFile() const = 0;      // the page the first pane shows
    virtual int barStyle() const = 0;                     // 0, 97, 2007 or 2010
    virtual gui::WindowP window() const = 0;              // the preview window (null once closed)
    virtual rt::Value bEmail() const { return {}; }       // mail action set on the class, if any
    virtual rt::Value bExportToWord() const { return {}; }
    virtual void focusFirstPane() {}
    virtual rt::Value self() const { return {}; }        // the preview as a value, for the actions given it
};

}  // namespace reports

// Pop-up of the installed printers, the device's own checked; choosing one
// selects it for the device and moves the check mark.
gui::MenuP PrintersMenu(reports::PreviewHost& preview);
// Makes the named printer the device's printer. The user's default printer
// is never changed for it.
void SelPrinter(reports::PreviewHost& preview, const std::string& cPrinter);
// One page prints at once; otherwise the "Seleccione" range dialog.
void PrintPage(reports::PreviewHost& preview);
// Prints option 1 (all), 2 (current page) or 3 (nFirst..nLast); closes oDlg when given.
void PrintPrv(reports::PreviewHost& preview, const std::shared_ptr<gui::TDialog>& oDlg, int nOption, int nFirst, int nLast);
// "Formato DOC" / "Formato PDF".
gui::MenuP SaveAsMenu(reports::PreviewHost& preview);
// The file written, or nil. lView nil: the PDF function asks whether to open it.
rt::Value SaveAs(reports::PreviewHost& preview, bool lPDF, const std::string& cFile, const rt::Value& lView = {});
void SendEmail(reports::PreviewHost& preview);
void ExportToMSWord(reports::PreviewHost& preview);
// The pages as pictures in a new Word document: the document, or nil.
rt::Value CONVERTTOWORDDOC(reports::PreviewHost& preview);
// The pages as pictures in a Writer document stored as a Word 97 document
// (cType "W") or as PDF (any other type). The suite cannot read page files:
// it is given a PNG picture of each, made in a temporary folder and removed
// once the document holds its own copies.
void TOWORDDOCVIAWRITER(reports::PreviewHost& preview, const std::vector<std::string>& aPages, const std::string& cType = "W");
// Replaces every linked picture of a Writer document by an embedded copy.
void OOEMBEDDGRAPHICS(const rt::Value& oServiceManager, const rt::Value& oDocument);
bool WORDHASPDFPLUGIN();

// The preview-to-PDF function for a preview or its device (the routine
// "SAVEPREVIEWTOPDF" takes either as its first argument): the PDF's name, or nil.
rt::Value SAVEPREVIEWTOPDF(const PrinterP& device, const rt::Value& cFile, const rt::Value& lView);

namespace reports {

// The name the outputs give the report's files: its name, REPO_CNORE, with
// its blanks as "_".
std::string reportFileName();

// Whether the word processor and the office suite were found when an export
// last asked for them: not known until then.
enum class Availability { Unknown, Available, Missing };
Availability wordAvailability();
Availability writerAvailability();

}  // namespace reports
