// The preview's outputs (see prevout.h).
#include "reports/prevout.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>

#include "launcher/helpers/utileria.h"
#include "platform/guikit/automation.h"
#include "platform/guikit/devicecontext.h"
#include "platform/guikit/pagefile.h"
#include "platform/guikit/pdfexport.h"
#include "platform/os/os.h"
#include "platform/os/printers.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "reports/reportvars.h"

using reports::Availability;
using reports::PreviewHost;

namespace {

constexpr gui::RGB kWhite = 16777215;
constexpr gui::RGB kNavy = 8388608;
constexpr const char* kWord = "Word.Application";
constexpr const char* kOfficeSuite = gui::kOfficeSuiteServer;

// Set by CONVERTTOWORDDOC and TOWORDDOCVIAWRITER each time they look for their server, and read
// through wordAvailability and writerAvailability; SaveAs also looks for Word but leaves these as
// they are.
Availability g_word = Availability::Unknown;
Availability g_writer = Availability::Unknown;
// -1 means not asked yet. WORDHASPDFPLUGIN asks once and keeps its answer for the rest of the run.
int g_pdfPlugin = -1;   // WORDHASPDFPLUGIN's answer once asked: 0 or 1


// The device's pages for the PDF function: their files and the printable size.
gui::PdfPages pdfPages(const TPrinter& device)
{
    // The device's recorded page files, with its horizontal and vertical size.
    return {device.aMeta, device.nHorzSize(), device.nVertSize()};
}

// A file name with the extension ext in place of its own, unless its own is
// ext already (in any case).
std::string withExtension(const std::string& name, const std::string& ext)
{
    // Only a dot after the last separator counts as an extension. For "C:\out.v2\report" the dot
    // lies before the separator, so the result is "C:\out.v2\report.pdf".
    const std::size_t separator = name.find_last_of("\\/");
    const std::size_t dot = name.rfind('.');
    const bool hasDot = dot != std::string::npos && (separator == std::string::npos || dot > separator);
    // The comparison lowers only the name's side, so ext must be given in lower case. "x.PDF" with
    // "pdf" comes back unchanged. A trailing dot ("a.") has an empty extension, so it becomes
    // "a.pdf".
    if (hasDot && rt::lower(name.substr(dot + 1)) == ext) return name;
    return (hasDot ? name.substr(0, dot) : name) + "." + ext;
}

// The preview's PDF function, registered by name: its first argument is a
// preview or a device.
const rt::RoutineRegistrar kPdf("SAVEPREVIEWTOPDF", [](rt::Args& a) {
    // A call without arguments gives a nil first value, so neither branch below finds a device.
    const rt::Value first = a.size() > 0 ? a[0] : rt::Value();
    PrinterP device = first.as<TPrinter>();
    if (!device)
        if (auto* preview = dynamic_cast<PreviewHost*>(first.object().get())) device = preview->device();
    return SAVEPREVIEWTOPDF(device, a.size() > 1 ? a[1] : rt::Value(), a.size() > 2 ? a[2] : rt::Value());
});

}  // namespace

// Replaces every blank in REPO_CNORE, so "Ventas Mayo" becomes "Ventas_Mayo".
std::string reports::reportFileName() { return rt::strtran(REPO_CNORE.get(), " ", "_"); }

// Asked for by the linker of every program with the reports library, so
// that the routine above is registered wherever a device can call it.
extern "C" {
// A namespace-scope const has internal linkage in C++ by default. This extern declaration gives
// the definition below external linkage, so the linker can find the symbol by name.
extern const int tarvelon_prevout_routines;
const int tarvelon_prevout_routines = 1;
}

namespace {

// The print-range dialog's choice.
struct Range {
    // option follows PrintPrv's numbering: 1 all, 2 current page, 3 first..last. The page numbers
    // start at 1.
    int option = 1, first = 1, last = 1;
};

}  // namespace

// ---- the printer ----------------------------------------------------------------------------

gui::MenuP PrintersMenu(PreviewHost& preview)
{
    ROUTINE(preview);
    auto menu = gui::TMenu::New();
    const PrinterP device = preview.device();
    const std::string model = device ? device->cModel : "";
    std::weak_ptr<gui::TMenu> weakMenu = menu;
    for (const std::string& name : AGETPRINTERS()) {
        auto item = menu->Add(name, nullptr);
        // A printer is checked when its name occurs anywhere in the device's model string.
        item->checked = model.find(name) != std::string::npos;
        std::weak_ptr<gui::TMenuItem> weakItem = item;
        // The actions capture only weak pointers to the menu and item because the menu owns them.
        // The preview is held by reference, so it must outlive the menu.
        item->action = [&preview, weakMenu, weakItem, name] {
            SelPrinter(preview, name);
            auto m = weakMenu.lock();
            auto chosen = weakItem.lock();
            // If the menu or item is already gone, the printer is still selected and only the
            // check marks stay as they were.
            if (!m || !chosen) return;
            for (auto& i : m->items) i->SetCheck(false);
            chosen->SetCheck(true);
        };
    }
    return menu;
}

void SelPrinter(PreviewHost& preview, const std::string& cPrinter)
{
    ROUTINE(preview, cPrinter);
    const PrinterP device = preview.device();
    if (!device) return;
    // Pending events are handled before and after the context is rebuilt.
    gui::processEvents();
    // A context of the chosen printer with the set-up's other settings; the
    // set-up names that printer from now on, so that a rebuilt context stays
    // on it. The user's default printer is not touched.
    if (auto dc = gui::PrinterDC::ForPrinter(cPrinter)) {
        os::printSetup().printer = cPrinter;
        device->hDC = dc;
        device->cModel = cPrinter;
    }
    gui::processEvents();
}

// ---- printing -------------------------------------------------------------------------------

namespace {

// The print-range dialog's fonts.
struct RangeFonts {
    gui::FontP dialog, label, button;
};

// A page field's rule: a page out of the range beeps, and the cursor stays
// in its field; one in it becomes the range's first (or last) page.
std::function<bool()> pageRule(const std::shared_ptr<Range>& range, int pages, const std::weak_ptr<gui::TGet>& weak,
                               bool isFirst)
{
    return [range, pages, weak, isFirst] {
        // A field that no longer exists reads as 0, which both rules refuse.
        auto get = weak.lock();
        const int v = get ? int(get->value()) : 0;
        // The first page must lie in 1..last and the last page in first..pages. For 10 pages with
        // last at 7, a first of 8 beeps.
        const bool ok = isFirst ? v >= 1 && v <= range->last : v >= range->first && v <= pages;
        if (!ok) {
            gui::beep();
            return false;
        }
        (isFirst ? range->first : range->last) = v;
        return true;
    };
}

// The range choice and its two page fields, which only "Páginas" opens.
void addRangeControls(const gui::DialogP& dlg, const std::shared_ptr<Range>& range, int pages, const RangeFonts& fonts,
                      gui::GetP& first, gui::GetP& last)
{
    gui::TGroup::New(dlg, rt::W("Rango de impresión"),
                     {.top = 8, .left = 8, .bottom = 8 + 82, .right = 8 + 115, .font = fonts.dialog, .fore = kNavy,
                      .back = kWhite});
    // The radio buttons start at range->option; their 1-based order matches PrintPrv's options.
    auto option = gui::TRadMenu::New(dlg, {"Todas", "Pagina actual", rt::W("Páginas")}, range->option,
                                     {.row = 18, .col = 18, .w = 95, .h = 40, .font = fonts.dialog,
                                      .back = kWhite});
    // get refers to the caller's out parameter, so the loop fills first and last directly.
    struct Field { const char* label; int row; int value; gui::GetP& get; bool isFirst; };
    for (const Field& f : {Field{"Desde", 60, range->first, first, true}, Field{"Hasta", 75, range->last, last, false}}) {
        gui::TSay::New(dlg, f.label, {.row = f.row + 1, .col = 31, .w = 25, .h = 10, .back = kWhite,
                                      .font = fonts.label});
        f.get = gui::TGet::New(dlg, std::to_string(f.value), {.row = f.row, .col = 54, .w = 40, .h = 10,
                                                              .font = fonts.dialog, .picture = "@K 99999"});
    }
    std::weak_ptr<gui::TGet> weakFirst = first, weakLast = last;
    // The rules are installed only after both fields exist, because each reads the other's bound
    // through range.
    first->valid = pageRule(range, pages, weakFirst, true);
    last->valid = pageRule(range, pages, weakLast, false);
    // Both fields start disabled to match the default option 1. Only the change handler enables
    // them.
    first->Disable();
    last->Disable();
    std::weak_ptr<gui::TRadMenu> weakOption = option;
    option->change = [range, weakOption, weakFirst, weakLast] {
        auto opt = weakOption.lock();
        auto f = weakFirst.lock();
        auto l = weakLast.lock();
        if (!opt || !f || !l) return;
        // Any option but 3 disables the fields again without clearing the values typed in them.
        range->option = opt->nOption();
        for (auto& get : {f, l}) {
            if (range->option == 3) get->Enable();
            else get->Disable();
        }
    };
}

// "&Imprimir" and "&Cancelar". The print button takes no focus: the fields'
// rules are applied here, the field with the cursor first as if it were
// being left; a page refused keeps the cursor in its field and nothing is
// printed.
void addRangeButtons(PreviewHost& preview, const gui::DialogP& dlg, const std::shared_ptr<Range>& range,
                     const RangeFonts& fonts, const gui::GetP& first, const gui::GetP& last)
{
    std::weak_ptr<gui::TDialog> weakDlg = dlg;
    std::weak_ptr<gui::TGet> weakFirst = first, weakLast = last;
    const gui::TRBtn::Options b{.row = 10, .col = 132, .w = 42, .h = 15, .radius = 10,
                                .font = fonts.button};
    auto print = gui::TRBtn::New(dlg, "&Imprimir", [&preview, weakDlg, weakFirst, weakLast, range] {
        auto f = weakFirst.lock();
        auto l = weakLast.lock();
        if (range->option == 3 && f && l) {
            // When the cursor is in "Hasta", that field is checked before "Desde". This matches
            // the order in which the fields would be left.
            const bool lastFirst = l->hasFocus();
            for (const gui::GetP& get : lastFirst ? std::vector{l, f} : std::vector{f, l})
                if (get->valid && !get->valid()) {
                    get->SetFocus();
                    // The first refused field takes the cursor, and nothing is printed.
                    return;
                }
        }
        // If the dialog is already gone, a null dialog is passed and PrintPrv has nothing to
        // close.
        PrintPrv(preview, weakDlg.lock(), range->option, range->first, range->last);
    }, b);
    BOTON_CONFIG(print, "MAGEN", true);
    gui::TRBtn::Options c = b;
    // Cancel sits below the print button and otherwise uses the same size, font and radius.
    c.row = 28;
    auto cancel = gui::TRBtn::New(dlg, "&Cancelar", [weakDlg] {
        if (auto d = weakDlg.lock()) d->End();
    }, c);
    BOTON_CONFIG(cancel, "SALIR", true);
}

}  // namespace

void PrintPage(PreviewHost& preview)
{
    ROUTINE(preview);
    const PrinterP device = preview.device();
    // With no device the count is 0, so the dialog is shown rather than the direct print.
    const int pages = device ? int(device->aMeta.size()) : 0;
    // A single recorded page prints at once with option 1, without the dialog.
    if (pages == 1) {
        PrintPrv(preview, nullptr, 1, 1, 1);
        return;
    }
    // The range starts as the whole document, 1..pages, with option 1.
    auto range = std::make_shared<Range>(Range{1, 1, pages});
    const RangeFonts fonts{gui::TFont::New("Lucida Console", 0, -12, true), gui::TFont::New("Lucida Console", 0, -13),
                           gui::TFont::New("Arial Black", 0, -13, true)};
    utileria::BTN_OFONT.declare(fonts.button);

    auto dlg = gui::TDialog::New({.title = "Seleccione", .bottom = 190, .right = 380,
                                  .back = kWhite, .font = fonts.dialog, .owner = preview.window()});
    gui::GetP first, last;
    // Controls are added before buttons, because the print button needs both page fields already
    // made.
    addRangeControls(dlg, range, pages, fonts, first, last);
    addRangeButtons(preview, dlg, range, fonts, first, last);
    dlg->Activate(true, true);
}

void PrintPrv(PreviewHost& preview, const std::shared_ptr<gui::TDialog>& oDlg, int nOption, int nFirst, int nLast)
{
    ROUTINE(preview, oDlg, nOption, nFirst, nLast);
    // The wait cursor is reset at the end on every path, including when there is no device or
    // context.
    gui::CursorWait();
    const PrinterP device = preview.device();
    // Without a device or printer context nothing is printed, but a given dialog is still closed.
    if (device && device->hDC) {
        std::vector<std::string> files;
        const int pages = int(device->aMeta.size());
        if (nOption == 2) {
            // Option 2 prints the page the preview's first pane shows, not a page number.
            files.push_back(preview.currentPageFile());
        } else {
            // Option 3 is clipped to the document. For nFirst 0, nLast 15 and 10 pages it prints
            // 1..10. A reversed range prints no pages but still opens and closes a document. Any
            // option other than 2 or 3 prints everything.
            const int from = nOption == 3 ? std::max(1, nFirst) : 1, to = nOption == 3 ? std::min(nLast, pages) : pages;
            for (int n = from; n <= to; ++n) files.push_back(device->aMeta[std::size_t(n) - 1]);
        }
        gui::PrinterDC& dc = *device->hDC;
        const gui::DeviceRect printable{0, 0, device->nVertRes(), device->nHorzRes()};
        // SaveDC and RestoreDC bracket the job, so the text mapping mode and zero origin set here
        // do not stay on the device's context.
        dc.SaveDC();
        dc.SetMapMode(gui::MM_TEXT);
        dc.SetViewportOrg(0, 0);
        dc.StartDoc(device->cDocument());
        // One page file open at a time, released after its page.
        for (const std::string& file : files) {
            dc.StartPage();
            // A page file that cannot be read still gives a page, started and ended with nothing
            // played on it.
            if (auto page = gui::readPageFile(os::resolve(file))) dc.PlayPage(*page, printable);
            dc.EndPage();
        }
        dc.EndDoc();
        dc.RestoreDC();
    }
    gui::CursorArrow();
    if (oDlg) oDlg->End();
}

// ---- saving -----------------------------------------------------------------------------------

rt::Value SAVEPREVIEWTOPDF(const PrinterP& device, const rt::Value& cFile, const rt::Value& lView)
{
    ROUTINE(device, cFile, lView);
    // A null device answers nil, and nothing is written.
    if (!device) return {};
    // A non-text file argument is passed as an empty name.
    return gui::SavePreviewToPdf(pdfPages(*device), cFile.isText() ? cFile.text() : "", lView);
}

gui::MenuP SaveAsMenu(PreviewHost& preview)
{
    ROUTINE(preview);
    auto menu = gui::TMenu::New();
    // Both entries propose the report's name without a folder, which SaveAs places in its default
    // folder.
    menu->Add("Formato DOC", [&preview] { SaveAs(preview, false, reports::reportFileName()); });
    menu->Add("Formato PDF", [&preview] { SaveAs(preview, true, reports::reportFileName()); });
    return menu;
}

rt::Value SaveAs(PreviewHost& preview, bool lPDF, const std::string& cFile, const rt::Value& lView)
{
    ROUTINE(preview, lPDF, cFile, lView);
    const PrinterP device = preview.device();
    const gui::OleObjectP word = gui::GetOleObject(kWord);
    // Without Word, a PDF is written directly under cFile with no file dialog, and a DOC goes
    // through the office suite. Both give nil here.
    if (!word) {
        if (lPDF) return SAVEPREVIEWTOPDF(device, rt::Value(cFile), lView);
        TOWORDDOCVIAWRITER(preview, device ? device->aMeta : std::vector<std::string>{}, "W");
        return {};
    }
    // A document while Word is there is not written here.
    if (!lPDF) return {};
    // The dialog starts in \TARVELON\TEMPORAL of the drive, proposing the
    // name given there (a name that comes with its folder as it is).
    const std::string folder = os::resolve("C:\\TARVELON\\TEMPORAL");
    // A name with no separator is proposed inside the folder; for example "Ventas_Mayo" becomes
    // folder + "/Ventas_Mayo". Any other name is resolved as it is.
    const bool bare = cFile.find_first_of("\\/") == std::string::npos;
    std::string file = gui::cGetFile("PDF Archivo a Guardar( *.pdf) |*.pdf|", "Archivo a Guardar", folder, true,
                                     bare ? folder + "/" + cFile : os::resolve(cFile));
    // An empty answer means the dialog was cancelled.
    if (file.empty()) return {};
    // The chosen name always ends in ".pdf".
    file = withExtension(file, "pdf");
    if (os::fileExists(file)) {
        if (!MSGYESNOX("ROJO", "El archivo PDF ", file + " ya existe, ", rt::W(" ¿ Desea reemplazarlo ? ")))
            return {};
        os::eraseFile(file);
        // If the file survives erasing, it is taken to be open elsewhere, and the save is given
        // up.
        if (os::fileExists(file)) {
            MSGINFOX(rt::W("¡ El archivo se encuentra abierto y no puede ser modificado !."));
            return {};
        }
    }
    gui::MsgRun("Gurdando archivo PDF ", "Espere por favor ",
                [&] { SAVEPREVIEWTOPDF(device, rt::Value(file), rt::Value(false)); });
    // Success is judged only by the file existing after the save, and the path is returned.
    if (os::fileExists(file)) {
        MSGINFOX("Archivo PDF", file, rt::W("¡ Guardado !"));
        return rt::Value(file);
    }
    MSGINFOX("Error al crear el archivo.");
    return {};
}

// ---- mail -------------------------------------------------------------------------------------

void SendEmail(PreviewHost& preview)
{
    ROUTINE(preview);
    const PrinterP device = preview.device();
    const ReportP report = preview.report();
    // The subject is the report's name, or else the device's document name, or else empty.
    const std::string subject = report ? report->cName : device ? device->cDocument() : "";
    std::string folder;
    if (device && !device->aMeta.empty()) {
        const std::string& page = device->aMeta.front();
        const std::size_t separator = page.find_last_of("\\/");
        // The folder keeps its trailing separator. Pages without one give an empty folder, so the
        // name is bare.
        folder = separator == std::string::npos ? "" : page.substr(0, separator + 1);
    }
    // DTOS gives the date as eight digits, and the time loses its colons. The first 14 characters
    // keep the date plus six time digits.
    const std::string stamp = rt::DTOS(rt::today()) + rt::strtran(rt::timeOfDay(), ":", "");
    // Dots are taken out of the subject only. The stamp and ".pdf" follow it directly.
    const std::string file = folder + rt::strtran(subject, ".", "") + stamp.substr(0, 14) + ".pdf";
    gui::CursorWait();
    // With Word present SaveAs shows its file dialog, proposing this name. Without Word it writes
    // this path directly.
    const rt::Value saved = SaveAs(preview, true, file, rt::Value(false));
    gui::CursorArrow();
    // Nil, or a path that no longer exists, means nothing is sent.
    if (!saved.isText() || !os::fileExists(saved.text())) {
        MSGINFOX("El PDF no se guardo para enviar por correo electronico");
    } else if (preview.bEmail().isAction()) {
        // A mail action set on the class receives the preview, the subject and the saved path in
        // place of the mail client.
        preview.bEmail().call({preview.self(), rt::Value(subject), saved});
    } else {
        gui::MapiMessage message;
        message.subject = subject;
        // The attachment's path and its shown name are both the full path.
        message.attachments.push_back({saved.text(), saved.text()});
        gui::MapiSendMail(message);
    }
    // Focus returns to the first pane whichever way the mail went.
    preview.focusFirstPane();
}

// ---- the word processor and the office suite ----------------------------------------------------

void ExportToMSWord(PreviewHost& preview)
{
    ROUTINE(preview);
    // An export action set on the class replaces the built-in conversion entirely.
    if (preview.bExportToWord().isAction()) {
        preview.bExportToWord().call({});
        return;
    }
    const rt::Value document = CONVERTTOWORDDOC(preview);
    // Nil covers both a missing Word, already handed to the suite, and a failed document.
    if (document.isNil()) return;
    // The user goes on in Word.
    if (auto word = gui::GetOleObject(kWord)) word->Set("Visible", rt::Value(true));
}

rt::Value CONVERTTOWORDDOC(PreviewHost& preview)
{
    ROUTINE(preview);
    const PrinterP device = preview.device();
    const gui::OleObjectP word = gui::GetOleObject(kWord);
    if (!word) {
        g_word = Availability::Missing;
        gui::MsgAlert("MS Word no instalado", "Alerta");
        // Without Word the pages go to the office suite as a Word 97 document.
        TOWORDDOCVIAWRITER(preview, device ? device->aMeta : std::vector<std::string>{}, "W");
        return {};
    }
    g_word = Availability::Available;
    const auto documents = word->Invoke("Documents").as<gui::OleObject>();
    // A missing Documents collection gives nil, which is reported like a failed Add.
    const rt::Value document = documents ? documents->Invoke("Add") : rt::Value();
    const auto doc = document.as<gui::OleObject>();
    if (!doc) {
        gui::MsgAlert("Error al crear documento en word", "Alerta");
        return {};
    }
    if (auto setup = doc->Invoke("PageSetup").as<gui::OleObject>()) {
        // The device's orientation 1 becomes Word's 0, and any other becomes 1.
        setup->Set("Orientation", rt::Value(device && device->GetOrientation() == 1 ? 0 : 1));
        // All four margins are zeroed so each page picture can fill the sheet.
        for (const char* margin : {"LeftMargin", "TopMargin", "RightMargin", "BottomMargin"})
            setup->Set(margin, rt::Value(0));
    }
    // Each page a picture saved with the document, not linked to its page file.
    const auto selection = word->Invoke("Selection").as<gui::OleObject>();
    const auto shapes = selection ? selection->Invoke("InlineShapes").as<gui::OleObject>() : nullptr;
    // The pictures are inserted at the selection in the order of the device's pages.
    if (shapes && device)
        for (const std::string& page : device->aMeta)
            shapes->Invoke("AddPicture", {rt::Value(os::resolve(page)), rt::Value(false), rt::Value(true)});
    return document;
}

namespace {

// An object of an automation server that a call gives back; nullptr for none
// (the call failed and the error action returned).
gui::OleObjectP objectOf(const gui::OleObjectP& object, const std::string& member, const rt::Args& args = {})
{
    // A null object passes through as null, so calls can be chained (as in TOWORDDOCVIAWRITER) and
    // checked once at the end.
    return object ? object->Invoke(member, args).as<gui::OleObject>() : nullptr;
}

// The office suite's property value structure: a name and its value.
rt::Value propertyValue(const gui::OleObjectP& manager, const std::string& name, const rt::Value& value)
{
    // The suite's bridge creates the structure. If it fails, the caller gets nil, and that nil
    // goes into whatever list it is put in.
    const gui::OleObjectP property = objectOf(manager, "Bridge_GetStruct", {rt::Value("com.sun.star.beans.PropertyValue")});
    if (!property) return {};
    property->Set("Name", rt::Value(name));
    property->Set("Value", value);
    return rt::Value::object(property);
}

rt::Value list(rt::Array items) { return rt::Value::array(std::move(items)); }

}  // namespace

void TOWORDDOCVIAWRITER(PreviewHost& preview, const std::vector<std::string>& aPages, const std::string& cType)
{
    ROUTINE(preview, aPages, cType);
    const gui::OleObjectP manager = gui::GetOleObject(kOfficeSuite);
    if (!manager) {
        g_writer = Availability::Missing;
        gui::MsgAlert("No .Doc archivo de manipulacion software instalado", "Alerta");
        return;
    }
    g_writer = Availability::Available;
    const PrinterP device = preview.device();
    // Only exactly "W" stores a Word document; every other type stores PDF.
    const bool word = cType == "W";

    // A new hidden text document.
    const gui::OleObjectP desktop = objectOf(manager, "createInstance", {rt::Value("com.sun.star.frame.Desktop")});
    // A null desktop makes this null as well, so the single check below covers both.
    const gui::OleObjectP document =
        objectOf(desktop, "loadComponentFromURL",
                 {rt::Value("private:factory/swriter"), rt::Value("_blank"), rt::Value(0),
                  list({propertyValue(manager, "Hidden", rt::Value(true))})});
    if (!document) return;
    document->Invoke("refresh");
    // Turned as the device, without margins; each page a picture as large as the page.
    const int orientation = device && device->GetOrientation() == 1 ? 0 : 1;
    // The device's orientation is mapped as in CONVERTTOWORDDOC: 1 to 0, anything else to 1.
    document->Set("Printer", list({propertyValue(manager, "PaperOrientation", rt::Value(orientation))}));
    const gui::OleObjectP styles = objectOf(objectOf(document, "getStyleFamilies"), "getByName", {rt::Value("PageStyles")});
    const gui::OleObjectP style = objectOf(styles, "getByName", {rt::Value("Standard")});
    const gui::OleObjectP size = objectOf(manager, "Bridge_GetStruct", {rt::Value("com.sun.star.awt.Size")});
    // Without the Standard page style or a size structure, the hidden document is left as it is
    // and the function returns.
    if (!style || !size) return;
    for (const char* margin : {"LeftMargin", "TopMargin", "RightMargin", "BottomMargin"})
        style->Set(margin, rt::Value(0));
    // The margins are read after being zeroed, so the picture size is the full page. A width of
    // 21000 with zero margins gives 21000.
    const auto measure = [&](const char* name) { return style->Invoke(name).number(); };
    size->Set("Width", rt::Value(measure("Width") - measure("LeftMargin") - measure("RightMargin")));
    size->Set("Height", rt::Value(measure("Height") - measure("TopMargin") - measure("BottomMargin")));

    // The suite cannot read the page files: it is given a picture of each,
    // which goes once the document holds its own copy.
    std::vector<std::string> pageFiles;
    for (const std::string& page : aPages) pageFiles.push_back(os::resolve(page));
    gui::PagePictures pictures(pageFiles, gui::PDF_PICTURE_DPI);
    const gui::OleObjectP text = objectOf(document, "getText");
    const gui::OleObjectP cursor = objectOf(text, "createTextCursor");
    if (!cursor) return;
    // One picture per page, each at the end of the text.
    for (std::size_t i = 0; i < pictures.files().size(); ++i) {
        const std::string url = os::fileUrl(pictures.files()[i]);
        // gotoEnd(false) moves the cursor to the end without selecting, so each insertion follows
        // the previous picture.
        cursor->Invoke("gotoEnd", {rt::Value(false)});
        // Control character 0 is inserted between pictures, but none before the first.
        if (i > 0) text->Invoke("insertControlCharacter", {rt::Value::object(cursor), rt::Value(0), rt::Value(false)});
        const gui::OleObjectP graphic = objectOf(document, "createInstance", {rt::Value("com.sun.star.text.GraphicObject")});
        if (!graphic) return;
        graphic->Set("GraphicURL", rt::Value(url));
        graphic->Set("AnchorType", rt::Value(1));
        graphic->Set("Size", rt::Value::object(size));
        text->Invoke("insertTextContent", {rt::Value::object(cursor), rt::Value::object(graphic), rt::Value(false)});
    }
    // The links are embedded before the pictures are removed; in the other order the links would
    // point at deleted files.
    OOEMBEDDGRAPHICS(rt::Value::object(manager), rt::Value::object(document));
    pictures.remove();

    const std::string mask = word ? "*.doc" : "*.pdf";
    const std::string filter = std::string(word ? "Doc" : "PDF") + " " + "Archivo a guardar" + "( " + mask + ") |" + mask + "|";
    // The file dialog opens in the current folder, proposing no name.
    std::string file = gui::cGetFile(filter, "File to Save", os::currentFolder());
    if (!file.empty()) {
        file = withExtension(file, word ? "doc" : "pdf");
        rt::Array properties;
        if (word) {
            properties.push_back(propertyValue(manager, "FilterName", rt::Value("MS Word 97")));
        } else {
            properties.push_back(propertyValue(manager, "FilterName", rt::Value("writer_pdf_Export")));
            properties.push_back(propertyValue(
                manager, "FilterData",
                list({propertyValue(manager, "UseLosslessCompression", rt::Value(true)),
                      propertyValue(manager, "ReduceImageResolution", rt::Value(false)),
                      propertyValue(manager, "Quality", rt::Value(50))})));
        }
        // The dialog gives a path of this machine; a bare name lies in the current folder.
        const std::string target = file.front() == '/' ? file : os::resolve(file);
        // storeToURL writes a copy with the chosen filter; the document itself stays untitled.
        document->Invoke("storeToURL", {rt::Value(os::fileUrl(target)), list(std::move(properties))});
    }
    // The document is closed and the desktop terminated even when the dialog was cancelled.
    document->Invoke("close", {rt::Value(true)});
    if (desktop) desktop->Invoke("terminate");
}

void OOEMBEDDGRAPHICS(const rt::Value& oServiceManager, const rt::Value& oDocument)
{
    ROUTINE(oServiceManager, oDocument);
    const auto manager = oServiceManager.as<gui::OleObject>();
    const auto document = oDocument.as<gui::OleObject>();
    const gui::OleObjectP provider =
        objectOf(manager, "createInstance", {rt::Value("com.sun.star.graphic.GraphicProvider")});
    const gui::OleObjectP page = objectOf(document, "getDrawPage");
    // Without the graphic provider or the draw page, the pictures stay linked.
    if (!provider || !page) return;
    const int count = int(page->Invoke("getCount").number());
    for (int i = 0; i < count; ++i) {
        const gui::OleObjectP shape = objectOf(page, "getByIndex", {rt::Value(i)});
        // Shapes that are not text graphics, or that cannot be read, are skipped.
        if (!shape || !shape->Invoke("supportsService", {rt::Value("com.sun.star.text.TextGraphicObject")}).logical())
            continue;
        // The suite keeps a linked picture's address with its graphic (its
        // own "GraphicURL" can only be written); a picture it holds already
        // has none.
        const gui::OleObjectP graphic = objectOf(shape, "Graphic");
        if (!graphic || !graphic->Invoke("Linked").logical()) continue;
        const rt::Value url = graphic->Invoke("OriginURL");
        // queryGraphic loads the picture from its original address into a new graphic. Setting
        // that graphic on the shape makes the document hold the picture itself.
        shape->Set("Graphic", provider->Invoke("queryGraphic", {list({propertyValue(manager, "URL", url)})}));
    }
}

bool WORDHASPDFPLUGIN()
{
    ROUTINE();
    if (g_pdfPlugin < 0) {
        // The answer is set to 0 before asking, so a missing Word or a failed call is kept as
        // false.
        g_pdfPlugin = 0;
        if (auto word = gui::GetOleObject(kWord)) {
            const rt::Value version = word->Invoke("Version");
            // The version may come as text, for example "12.0", which atof reads as 12.
            const double number = version.isText() ? std::atof(version.text().c_str()) : version.number();
            // Versions below 12 answer false without looking at the filters.
            if (number >= 12)
                if (auto dialogs = word->Invoke("FileDialog", {rt::Value(2)}).as<gui::OleObject>())
                    if (auto filters = dialogs->Invoke("Filters").as<gui::OleObject>()) {
                        const int count = int(filters->Invoke("Count").number());
                        // Filters are numbered from 1. The search stops at the first filter whose
                        // extensions contain "*.pdf", in any case.
                        for (int i = 1; i <= count && !g_pdfPlugin; ++i)
                            if (auto f = filters->Invoke("Item", {rt::Value(i)}).as<gui::OleObject>())
                                g_pdfPlugin = rt::lower(f->Invoke("Extensions").text()).find("*.pdf") !=
                                              std::string::npos;
                    }
        }
    }
    return g_pdfPlugin == 1;
}

// These report the state last recorded by an export, Unknown until one has asked.
reports::Availability reports::wordAvailability() { return g_word; }
reports::Availability reports::writerAvailability() { return g_writer; }
