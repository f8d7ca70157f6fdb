// The destination dialog: where a report goes, kept in program-wide variables
// for the report driver and its row functions and in the report's settings files.
#include "reports/confimpr.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "launcher/helpers/utileria.h"
#include "reports/consimpr.h"
#include "platform/guikit/devicecontext.h"
#include "platform/guikit/guikit.h"
#include "platform/guikit/units.h"
#include "platform/os/os.h"
#include "platform/os/printers.h"
#include "platform/runtime/memvar.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "reports/reportvars.h"

using namespace reports;

namespace {

// ---- the kit's printer functions over the shared print set-up ---------------------

// A device context of the set-up's printer (GETPRINTDEFAULT): its physical page.
struct PrnContext {
    bool valid = false;
    double width = 0, height = 0;   // device units
    double dpiX = 0, dpiY = 0;
};

PrnContext GETPRINTDEFAULT()
{
    PrnContext c;
    if (auto dc = gui::PrinterDC::ForSetup()) {
        const gui::units::PageMetrics m = dc->metrics();
        c = {true, m.physicalWidth, m.physicalHeight, m.logPixelsX, m.logPixelsY};
    }
    return c;
}
void PRNPORTRAIT() { os::printSetup().orientation = 1; }
void PRNLANDSCAPE() { os::printSetup().orientation = 2; }
void PRNSETPAGE(int paper)
{
    ROUTINE(paper);
    os::printSetup().paper = paper;
}
std::pair<double, double> PRNGETSIZE(const PrnContext& dc)
{
    ROUTINE(dc);
    return {dc.width, dc.height};
}
std::string PRNGETNAME() { return os::printSetup().printer; }
int PRNGETORIENTATION() { return os::printSetup().orientation; }
// The print set-up dialog; true when the user accepted it.
bool PRINTERSETUP() { return gui::PrintSetupDialog(); }

// ---- variables and controls ----------------------------------------------------------

// The dialog's controls and fonts, and the settings only the dialog keeps.
constexpr ControlVar GENE_ORDB1{"GENE_ORDB1"}, GENE_ORDB2{"GENE_ORDB2"}, GENE_OPAG1{"GENE_OPAG1"},
    GENE_OPAG2{"GENE_OPAG2"}, COIM_OFLD{"COIM_OFLD"}, ICO_OPTO{"ICO_OPTO"}, ILI_OSAY1{"ILI_OSAY1"},
    XLS_OARCH{"XLS_OARCH"}, TXT_OARCH{"TXT_OARCH"}, DLG_OBTN1{"DLG_OBTN1"}, DLG_OBTN2{"DLG_OBTN2"},
    DLG_OBTN3{"DLG_OBTN3"};
constexpr FontVar COIM_OFONT{"COIM_OFONT"}, COIM_OFON2{"COIM_OFON2"}, COIM_OLETR{"COIM_OLETR"};
constexpr rt::Var<double> ILI_NRDB1{"ILI_NRDB1"}, ILI_NSIZE1{"ILI_NSIZE1"}, ILI_NSIZE2{"ILI_NSIZE2"};
constexpr rt::Var<rt::Value> ILI_NPAGE{"ILI_NPAGE"};   // false until the printer set-up gave a paper code
constexpr rt::Var<bool> ILI_OCHK{"ILI_OCHK"}, ILI_OIMPR{"ILI_OIMPR"}, ILI_OLETR{"ILI_OLETR"}, ILI_CFONT{"ILI_CFONT"},
    XLS_LCHK{"XLS_LCHK"};

template <class T> std::shared_ptr<T> control(const ControlVar& var) { return std::dynamic_pointer_cast<T>(var.get()); }

// Created on first use and left alone afterwards: the never-assigned logicals.
void ensurePublic(const rt::Var<bool>& var)
{
    if (!var.exists()) var.declare();
}

// A field shows its variable again.
void showNumber(const ControlVar& get, const rt::Var<double>& var)
{
    if (auto g = control<gui::TGet>(get)) g->SetText(rt::ntoc(var.get()));
}

void showText(const ControlVar& get, const rt::Var<std::string>& var)
{
    if (auto g = control<gui::TGet>(get)) g->SetText(var.get());
}

void showRadio(const ControlVar& radio, const rt::Var<double>& var)
{
    if (auto r = control<gui::TRadMenu>(radio)) {
        r->SetOption(int(var.get()));
        r->Refresh();
    }
}

void enable(const ControlVar& var, bool on)
{
    if (auto c = var.get()) on ? c->Enable() : c->Disable();
}

void closeDialog()
{
    if (auto d = COIM_ODLG.get()) d->End();
}

// The settings the dialog stores, each file with its mask, in the order written.
struct SettingsFile {
    const char* extension;
    const char* mask;
};
const SettingsFile kFiles[] = {{".CIC", "ICO_*"}, {".CLI", "ILI_*"}, {".CXL", "XLS_*"}, {".CTX", "TXT_*"},
                               {".GEN", "GENE_n*"}};

void writeSettings(const std::string& key, bool withPrinterFile)
{
    for (const auto& f : kFiles)
        if (withPrinterFile || std::string(f.extension) != ".CLI") rt::memSave(key + f.extension, f.mask, true);
}

// The page size of the set-up's printer into ILI_NSIZE1/ILI_NSIZE2; its paper code.
int measure(const PrnContext& dc)
{
    const auto [width, height] = PRNGETSIZE(dc);
    ILI_NSIZE1.declare(width);
    ILI_NSIZE2.declare(height);
    return reports::paperCode(width, height, dc.dpiX, dc.dpiY);
}

// The part every action shares: the caption of the middle button and what may be changed.
void commonPart()
{
    const int destination = int(GENE_NRDB2.get());
    if (auto b = control<gui::TRBtn>(DLG_OBTN2)) {
        if (destination == 1 || destination == 2) b->SetText("Imprimir");
        else if (destination == 3) b->SetText("Enviar a EXCEL");
        else if (destination == 4) b->SetText("Enviar a Bloc de notas");
    }
    if (destination == 1 || destination == 4) enable(GENE_ORDB1, true);
    else if (destination == 2 || destination == 3) enable(GENE_ORDB1, false);
    const bool range = int(GENE_NRDB1.get()) == 2;
    enable(GENE_OPAG1, range);
    enable(GENE_OPAG2, range);
}

// "Desde" above "Hasta" is refused in either field; the field shows its value again.
bool pageValid(const ControlVar& field, const rt::Var<double>& page)
{
    const char* get = field.name();
    const char* var = page.name();
    ROUTINE(get, var);
    if (auto g = control<gui::TGet>(field)) page.set(g->value());
    if (GENE_NPAG1.get() > GENE_NPAG2.get()) {
        showNumber(field, page);
        return false;
    }
    return true;
}

// ---- the screen ------------------------------------------------------------------------

constexpr gui::RGB kWhite = 16777215, kNavy = 8388608;

// The dialog's three fonts.
enum class Face { Dialog, Labels, Notices };

gui::FontP fontOf(Face face)
{
    switch (face) {
    case Face::Labels: return COIM_OFON2.get();
    case Face::Notices: return COIM_OLETR.get();
    default: return COIM_OFONT.get();
    }
}

// One control of the dialog. Groups give their edges (top, left, bottom,
// right) as row, col, h and w; a radio's or a list's items are its text,
// separated by "|".
struct Control {
    enum Kind { Group, Say, Radio, PageField, Folder, PrinterField, PortList, FileField, Button };
    Kind kind;
    int page;                 // 0 the dialog, 1 to 4 the folder's pages
    const char* text;
    int row, col, w, h;
    Face face = Face::Dialog;
    gui::RGB fore = 0;
    const rt::Var<double>* number = nullptr;        // the number it shows and sets
    const rt::Var<std::string>* shows = nullptr;    // the text it shows (and sets)
    const ControlVar* keptIn = nullptr;             // the variable that holds the control
    const char* action = "";                        // what it hands to COIMCAMB
    bool withKey = false;                           // the report key goes with the action
    const char* style = "MAGEN";                    // a button's style
    bool enabled = true;
};

const Control kControls[] = {
    // 1. The two groups.
    {Control::Group, 0, "Páginas", 5, 5, 110, 63, Face::Dialog, kNavy},
    {Control::Group, 0, "Destino", 5, 120, 152, 63, Face::Dialog, kNavy},
    // 2-3. The page radio and the destination radio.
    {Control::Radio, 0, "Todas|Especificar", 14, 12, 95, 22, Face::Dialog, 0, &GENE_NRDB1, nullptr, &GENE_ORDB1,
     "RADIO1"},
    {Control::Radio, 0,
     "Impresora matriz de puntos|Impresora Laser/inyección|Archivo XLS (Excel)|Archivo TXT (Texto)", 14, 127, 142,
     50, Face::Dialog, 0, &GENE_NRDB2, nullptr, &GENE_ORDB2, "RADIO2"},
    // 4. The page range.
    {Control::Say, 0, "Desde", 42, 12, 30, 10, Face::Labels},
    {Control::PageField, 0, "", 40, 45, 45, 11, Face::Dialog, 0, &GENE_NPAG1, nullptr, &GENE_OPAG1},
    {Control::Say, 0, "Hasta", 55, 12, 30, 10, Face::Labels},
    {Control::PageField, 0, "", 53, 45, 45, 11, Face::Dialog, 0, &GENE_NPAG2, nullptr, &GENE_OPAG2},
    // 5. The folder, a page a destination.
    {Control::Folder, 0, "Matriz de puntos|Laser/inyección|Archivo XLS|Archivo TXT", 72, 5, 267, 115, Face::Dialog,
     0, nullptr, nullptr, &COIM_OFLD, "FOLDER"},
    // Page 1: the dot-matrix printer and its port.
    {Control::Say, 1, "Impresora", 17, 12, 60, 10, Face::Labels},
    {Control::PrinterField, 1, "", 15, 80, 110, 12, Face::Labels, 0, nullptr, &ICO_CDESC, &ICO_OIMPR},
    {Control::Button, 1, "Consultar", 14, 195, 60, 14, Face::Dialog, 0, nullptr, nullptr, nullptr, "IMPRESORAS",
     false, "MAGEN", false},
    {Control::Say, 1, "Puerto paralelo", 42, 12, 66, 10, Face::Labels},
    {Control::PortList, 1, "LPT1|LPT2|LPT3", 40, 80, 60, 12, Face::Labels, 0, &ICO_NPTO, nullptr, &ICO_OPTO},
    // Page 2: the Windows printer.
    {Control::Say, 2, "", 20, 12, 240, 15, Face::Notices, kNavy, nullptr, &ILI_CIMPR, &ILI_OSAY1},
    {Control::Button, 2, "Configurar y seleccionar impresora", 50, 40, 180, 16, Face::Dialog, 0, nullptr, nullptr,
     nullptr, "CONFIMPR"},
    // Pages 3 and 4: the notice; the file name and its buttons past the right edge of the dialog.
    {Control::Say, 3, "El archivo será enviado a Excel", 35, 12, 240, 15, Face::Notices, kNavy},
    {Control::Say, 3, "Archivo XLS", 20, 1117, 40, 10, Face::Labels},
    {Control::FileField, 3, "", 18, 1130, 120, 12, Face::Labels, 0, nullptr, &XLS_CARCH, &XLS_OARCH},
    {Control::Button, 3, "Archivo por default", 40, 1170, 80, 13, Face::Dialog, 0, nullptr, nullptr, nullptr, "DEFXLS"},
    {Control::Button, 3, "Examinar", 40, 1196, 60, 13, Face::Dialog, 0, nullptr, nullptr, nullptr, "GETXLS"},
    {Control::Say, 4, "El archivo será enviado al Bloc de notas", 35, 12, 240, 15, Face::Notices, kNavy},
    {Control::Say, 4, "Archivo TXT", 20, 1117, 40, 10, Face::Labels},
    {Control::FileField, 4, "", 18, 1130, 120, 12, Face::Labels, 0, nullptr, &TXT_CARCH, &TXT_OARCH},
    {Control::Button, 4, "Archivo por default", 40, 1170, 80, 13, Face::Dialog, 0, nullptr, nullptr, nullptr, "DEFTXT"},
    {Control::Button, 4, "Examinar", 40, 1196, 60, 13, Face::Dialog, 0, nullptr, nullptr, nullptr, "GETTXT"},
    // 6. The bottom row.
    {Control::Button, 0, "&Vista previa", 195, 10, 80, 15, Face::Dialog, 0, nullptr, nullptr, &DLG_OBTN1,
     "VISTA PREVIA", true, "VERDE"},
    {Control::Button, 0, "&Aceptar", 195, 100, 110, 15, Face::Dialog, 0, nullptr, nullptr, &DLG_OBTN2, "ACEPTAR",
     true, "VERDE"},
    {Control::Button, 0, "&Salir", 195, 220, 50, 15, Face::Dialog, 0, nullptr, nullptr, &DLG_OBTN3, "CANCELAR",
     false, "SALIR"},
};

// A radio's, a list's or a folder's items.
std::vector<std::string> itemsOf(const char* text)
{
    std::vector<std::string> items;
    const std::string all = rt::W(text);
    for (std::size_t from = 0;;) {
        const std::size_t bar = all.find('|', from);
        items.push_back(all.substr(from, bar - from));
        if (bar == std::string::npos) return items;
        from = bar + 1;
    }
}

// A radio or a list sets its variable when it changes, then hands its action on.
template <class T, class Read>
void onChange(const std::shared_ptr<T>& control, const Control& c, Read read)
{
    std::weak_ptr<T> weak = control;
    const rt::Var<double>* number = c.number;
    const std::string action = c.action;
    control->change = [weak, number, action, read] {
        if (auto r = weak.lock()) number->set(read(*r));
        if (!action.empty()) COIMCAMB(action, "");
    };
}

gui::ControlP makeControl(const gui::DialogP& on, const Control& c, const std::string& key)
{
    const gui::FontP font = fontOf(c.face);
    switch (c.kind) {
    case Control::Group:
        return gui::TGroup::New(on, rt::W(c.text),
                                {.top = c.row, .left = c.col, .bottom = c.row + c.h, .right = c.col + c.w,
                                 .font = font, .fore = c.fore, .back = kWhite});
    case Control::Say:
        return gui::TSay::New(on, c.shows ? c.shows->get() : rt::W(c.text),
                              {.row = c.row, .col = c.col, .w = c.w, .h = c.h, .fore = c.fore, .back = kWhite,
                               .font = font});
    case Control::Radio: {
        auto radio = gui::TRadMenu::New(on, itemsOf(c.text), int(c.number->get()),
                                        {.row = c.row, .col = c.col, .w = c.w, .h = c.h, .font = font});
        onChange(radio, c, [](gui::TRadMenu& r) { return double(r.nOption()); });
        return radio;
    }
    case Control::PageField: {
        auto field = gui::TGet::New(on, rt::ntoc(c.number->get()),
                                    {.row = c.row, .col = c.col, .w = c.w, .h = c.h, .font = font,
                                     .picture = "999999", .centred = true});
        const ControlVar* get = c.keptIn;
        const rt::Var<double>* number = c.number;
        field->valid = [get, number] { return pageValid(*get, *number); };
        return field;
    }
    case Control::Folder: {
        auto folder = gui::TFolder::New(on, itemsOf(c.text), {.row = c.row, .col = c.col, .w = c.w, .h = c.h,
                                                              .font = font});
        folder->change = [] { COIMCAMB("FOLDER", ""); };
        for (const auto& page : folder->aDialogs)
            gui::TGroup::New(page, "",
                             {.top = 3, .left = 3, .bottom = 95, .right = 262, .back = kWhite});
        return folder;
    }
    case Control::PrinterField:
        return gui::TGet::New(on, c.shows->get(),
                              {.row = c.row, .col = c.col, .w = c.w, .h = c.h, .font = font,
                               .readOnly = true});
    case Control::PortList: {
        auto list = gui::TComboBox::New(on, itemsOf(c.text), int(c.number->get()),
                                        {.row = c.row, .col = c.col, .w = c.w, .h = c.h, .font = font});
        onChange(list, c, [](gui::TComboBox& l) { return double(l.position()); });
        return list;
    }
    case Control::FileField: {
        // Room for a chosen file's whole name.
        auto field = gui::TGet::New(on, rt::padr(c.shows->get(), 254),
                                    {.row = c.row, .col = c.col, .w = c.w, .h = c.h, .font = font});
        std::weak_ptr<gui::TGet> weak = field;
        const rt::Var<std::string>* name = c.shows;
        field->lostFocus = [weak, name] {
            if (auto f = weak.lock()) name->set(rt::trim(f->text()));
        };
        return field;
    }
    case Control::Button: {
        const std::string action = c.action, passed = c.withKey ? key : std::string();
        auto button = gui::TRBtn::New(on, rt::W(c.text), [action, passed] { COIMCAMB(action, passed); },
                                      {.row = c.row, .col = c.col, .w = c.w, .h = c.h, .radius = 20,
                                       .font = utileria::BTN_OFONT.get()});
        BOTON_CONFIG(button, c.style, c.enabled);
        return button;
    }
    }
    return nullptr;
}

gui::DialogP buildDialog(const std::string& key)
{
    auto dlg = gui::TDialog::New({.title = rt::W("Configuración del reporte: ") + rt::upper(REPO_CNORE.get()),
                                  .bottom = 450, .right = 555, .back = kWhite,
                                  .font = COIM_OFONT.get()});
    COIM_ODLG.declare(dlg);
    std::shared_ptr<gui::TFolder> folder;
    for (const Control& c : kControls) {
        const gui::DialogP on = c.page == 0 ? dlg : folder->aDialogs[std::size_t(c.page - 1)];
        const gui::ControlP control = makeControl(on, c, key);
        if (c.kind == Control::Folder) folder = std::dynamic_pointer_cast<gui::TFolder>(control);
        if (c.keptIn) c.keptIn->declare(control);
    }
    return dlg;
}

}  // namespace

int reports::paperCode(double width, double height, double dpiX, double dpiY)
{
    struct Paper { double longSide, shortSide; int code; };
    static const Paper kPapers[] = {{3300, 2550, 1}, {4200, 2550, 5}, {3150, 2175, 7},
                                    {3507, 2480, 9}, {2480, 1748, 11}, {3035, 2149, 13}};
    const double w = dpiX > 0 ? width * 300 / dpiX : width;
    const double h = dpiY > 0 ? height * 300 / dpiY : height;
    const double longSide = std::max(w, h), shortSide = std::min(w, h);
    for (const Paper& p : kPapers)
        if (std::fabs(longSide - p.longSide) <= p.longSide / 100 && std::fabs(shortSide - p.shortSide) <= p.shortSide / 100)
            return p.code;
    return 1;
}

std::string reports::defaultReportFile(const std::string& extension)
{
    return "C:" + os::currentFolderProgram() + "\\" + REPO_CARC.get() + extension;
}

bool CONFIMPR(const std::string& cKey)
{
    ROUTINE(cKey);
    // 1. The opening values, the default file names from \TARVELON\TEMPORAL.
    DIRSIS("USUARIOS");
    IMP_TDR.declare(0);
    GENE_NRDB1.declare(1);
    GENE_NRDB2.declare(1);
    GENE_NPAG1.declare(1);
    GENE_NPAG2.declare(999999);
    GENE_LSCREEN.declare(false);
    ILI_NRDB1.declare(1);
    ILI_LCHK.declare(false);
    ILI_NPAGE.declare(false);
    for (const rt::Var<bool>* never : {&ILI_OCHK, &ILI_OIMPR, &ILI_OLETR, &ILI_CFONT}) ensurePublic(*never);
    XLS_CARCH.declare(defaultReportFile(".XLS"));
    XLS_LCHK.declare(false);
    TXT_CARCH.declare(defaultReportFile(".TXT"));
    for (const ControlVar* c : {&COIM_OFLD, &GENE_ORDB1, &GENE_ORDB2, &GENE_OPAG1, &GENE_OPAG2, &ICO_OIMPR, &ICO_OPTO,
                                &ILI_OSAY1, &XLS_OARCH, &TXT_OARCH, &DLG_OBTN1, &DLG_OBTN2, &DLG_OBTN3})
        c->declare();

    // 2. The printer's page as it was, then portrait.
    const PrnContext dc = GETPRINTDEFAULT();
    PRNPORTRAIT();
    const int paper = measure(dc);
    ILI_CIMPR.declare(PRNGETNAME());
    ILI_NORIE.declare(PRNGETORIENTATION());
    const std::string key = rt::alltrim(cKey);

    // 3. Letter, then the paper of the measured page.
    PRNSETPAGE(1);
    PRNSETPAGE(paper);

    // 4. The data font and the dot-matrix values.
    ILI_OFONT.declare(gui::TFont::New("Courier New", 0, -10));
    ICO_CIMPR.declare("Epson");
    ICO_CDESC.declare("Epson");
    ICO_CSAHO.declare(std::string(1, '\x0C'));
    ICO_CCOMP.declare(std::string(1, '\x0F'));
    ICO_CNORM.declare(std::string("\x1BT"));
    ICO_NPTO.declare(1);

    // 5. The settings saved before, each file only with what it may hold.
    DIRSIS("USUARIOS");
    reports::restoreSettings(key + ".CXL", "XLS_*");
    reports::restoreSettings(key + ".CTX", "TXT_*");
    reports::restoreSettings(key + ".GEN", "GENE_n*");

    // 6. Fonts.
    COIM_OLETR.declare(gui::TFont::New("Times", 0, -18, true));
    COIM_OFON2.declare(gui::TFont::New("Lucida Console", 0, -12));
    auto dialogFont = gui::TFont::New("Lucida Console", 0, -12, true);
    COIM_OFONT.declare(dialogFont);
    utileria::BTN_OFONT.declare(gui::TFont::New("Arial Black", 0, -13, true));

    // 7. The choice read from ".GEN" does not survive.
    GENE_NRDB1.declare(1);
    GENE_NRDB2.declare(1);
    GENE_NPAG1.declare(1);
    GENE_NPAG2.declare(999999);

    // 8. The dialog, the default file names whatever the files held, page 2 first.
    auto dlg = buildDialog(cKey);
    COIMCAMB("DEFTXT", "");
    COIMCAMB("DEFXLS", "");
    dlg->initAction = [] {
        if (auto folder = control<gui::TFolder>(COIM_OFLD)) folder->SetOption(2);
        COIMCAMB(" ", "");
    };
    dlg->Activate(true, true);

    // 9.
    dialogFont->End();
    COIM_ODLG.declare();
    return IMP_TDR.get() != 0;
}

void COIMCAMB(const std::string& cAction, const std::string& cKey)
{
    ROUTINE(cAction, cKey);
    // Typed page numbers count before anything else.
    if (auto g = control<gui::TGet>(GENE_OPAG1)) GENE_NPAG1.set(g->value());
    if (auto g = control<gui::TGet>(GENE_OPAG2)) GENE_NPAG2.set(g->value());
    auto is = [&](const char* word) { return rt::textEq(cAction, word); };
    const std::string key = rt::alltrim(cKey);

    if (is("CANCELAR")) {
        IMP_TDR.declare(0);
        closeDialog();
    } else if (is("GETXLS") || is("GETTXT")) {
        const bool xls = is("GETXLS");
        const std::string chosen = xls ? gui::cGetFile("*.xls", "Seleccione un archivo XLS")
                                       : gui::cGetFile("*.TXT", "Seleccione un archivo Texto");
        if (!rt::alltrim(chosen).empty()) {
            (xls ? XLS_CARCH : TXT_CARCH).declare(chosen);
            xls ? showText(XLS_OARCH, XLS_CARCH) : showText(TXT_OARCH, TXT_CARCH);
        }
    } else if (is("DEFXLS") || is("DEFTXT")) {
        DIRSIS("USUARIOS");
        if (is("DEFXLS")) {
            XLS_CARCH.declare(defaultReportFile(".XLS"));
            showText(XLS_OARCH, XLS_CARCH);
        } else {
            TXT_CARCH.declare(defaultReportFile(".TXT"));
            showText(TXT_OARCH, TXT_CARCH);
        }
    } else if (is("RADIO1")) {
        // Only the shared part follows.
    } else if (is("RADIO2")) {
        if (auto folder = control<gui::TFolder>(COIM_OFLD)) folder->SetOption(int(GENE_NRDB2.get()));
        showRadio(GENE_ORDB2, GENE_NRDB2);
    } else if (is("FOLDER")) {
        auto folder = control<gui::TFolder>(COIM_OFLD);
        const int page = folder ? folder->nOption() : 0;
        GENE_NRDB2.declare(page);
        showRadio(GENE_ORDB2, GENE_NRDB2);
        if (folder) folder->SetFocus();
        for (const ControlVar* c : {&GENE_ORDB1, &GENE_OPAG1, &GENE_OPAG2}) enable(*c, page != 3);
    }

    commonPart();

    if (is("ACEPTAR")) {
        VERIDIRE("USUARIOS");
        DIRSIS("USUARIOS");
        if (!key.empty()) {
            IMP_TDR.declare(GENE_NRDB2.get());
            writeSettings(key, true);
        }
        closeDialog();
    } else if (is("VISTA PREVIA")) {
        GENE_NRDB2.declare(2);
        ILI_LCHK.declare(true);
        IMP_TDR.declare(2);
        GENE_LSCREEN.declare(true);
        VERIDIRE("USUARIOS");
        DIRSIS("USUARIOS");
        if (!key.empty()) writeSettings(key, false);
        closeDialog();
    } else if (is("IMPRESORAS")) {
        // The printer lookup of the catalog (its button is never enabled here).
        reports::lookUpPrinter();
    } else if (is("CONFIMPR")) {
        ILI_NORIE.get() == 1 ? PRNPORTRAIT() : PRNLANDSCAPE();
        PRINTERSETUP();
        ILI_NPAGE.declare(measure(GETPRINTDEFAULT()));
        ILI_CIMPR.declare(PRNGETNAME());
        ILI_NORIE.declare(PRNGETORIENTATION());
        if (auto s = control<gui::TSay>(ILI_OSAY1)) s->SetText(ILI_CIMPR.get());
    }
}
