// The destination dialog: where a report goes, kept in program-wide variables
// for the report driver and its row functions and in the report's settings files.
#include "reports/confimpr.h"

#include <algorithm>
#include <cmath>
#include <memory>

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

double numVar(const char* name)
{
    const rt::Value* v = rt::findVar(name);
    return v && v->isNumber() ? v->number() : 0;
}

template <class T> std::shared_ptr<T> control(const char* name)
{
    const rt::Value* v = rt::findVar(name);
    return v ? v->as<T>() : nullptr;
}

void keep(const char* name, std::shared_ptr<rt::Object> o) { rt::setPublic(name, rt::Value::object(std::move(o))); }

// Created on first use and left alone afterwards: the never-assigned logicals.
void ensurePublic(const char* name)
{
    if (!rt::findVar(name)) rt::setPublic(name);
}

// A field shows its variable again.
void showNumber(const char* get, const char* var)
{
    if (auto g = control<gui::TGet>(get)) g->SetText(rt::ntoc(numVar(var)));
}

void showText(const char* get, const char* var)
{
    if (auto g = control<gui::TGet>(get)) g->SetText(rt::textVar(var));
}

void showRadio(const char* radio, const char* var)
{
    if (auto r = control<gui::TRadMenu>(radio)) {
        r->SetOption(int(numVar(var)));
        r->Refresh();
    }
}

void enable(const char* name, bool on)
{
    if (auto c = control<gui::TControl>(name)) on ? c->Enable() : c->Disable();
}

void closeDialog()
{
    if (auto d = control<gui::TDialog>("COIM_ODLG")) d->End();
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
    rt::setPublic("ILI_NSIZE1", rt::Value(width));
    rt::setPublic("ILI_NSIZE2", rt::Value(height));
    return PAPERCODE(width, height, dc.dpiX, dc.dpiY);
}

// The part every action shares: the caption of the middle button and what may be changed.
void commonPart()
{
    const int destination = int(numVar("GENE_NRDB2"));
    if (auto b = control<gui::TRBtn>("DLG_OBTN2")) {
        if (destination == 1 || destination == 2) b->SetText("Imprimir");
        else if (destination == 3) b->SetText("Enviar a EXCEL");
        else if (destination == 4) b->SetText("Enviar a Bloc de notas");
    }
    if (destination == 1 || destination == 4) enable("GENE_ORDB1", true);
    else if (destination == 2 || destination == 3) enable("GENE_ORDB1", false);
    const bool range = int(numVar("GENE_NRDB1")) == 2;
    enable("GENE_OPAG1", range);
    enable("GENE_OPAG2", range);
}

// "Desde" above "Hasta" is refused in either field; the field shows its value again.
bool pageValid(const char* get, const char* var)
{
    ROUTINE(get, var);
    if (auto g = control<gui::TGet>(get)) rt::assignVar(var, rt::Value(g->value()));
    if (numVar("GENE_NPAG1") > numVar("GENE_NPAG2")) {
        showNumber(get, var);
        return false;
    }
    return true;
}

// ---- the screen ------------------------------------------------------------------------

constexpr gui::RGB kWhite = 16777215, kNavy = 8388608;

gui::FontP fontVar(const char* name)
{
    const rt::Value* v = rt::findVar(name);
    return v ? v->as<gui::TFont>() : nullptr;
}

std::shared_ptr<gui::TSay> say(const gui::DialogP& dlg, const std::string& text, int row, int col, int w, int h,
                               const gui::FontP& font, gui::RGB fore = 0)
{
    gui::TSay::Options o;
    o.row = row;
    o.col = col;
    o.w = w;
    o.h = h;
    o.fore = fore;
    o.back = kWhite;
    o.font = font;
    return gui::TSay::New(dlg, text, o);
}

gui::RBtnP button(const gui::DialogP& dlg, const std::string& caption, int row, int col, int w, int h,
                  const char* action, const std::string& key = "")
{
    gui::TRBtn::Options o;
    o.row = row;
    o.col = col;
    o.w = w;
    o.h = h;
    o.radius = 20;
    o.centred = true;
    o.font = fontVar("BTN_OFONT");
    const std::string a = action;
    return gui::TRBtn::New(dlg, caption, [a, key] { COIMCAMB(a, key); }, o);
}

// A file-name field and its two buttons, past the right edge of the dialog.
void hiddenFileControls(const gui::DialogP& page, const char* label, const char* get, const char* var,
                        const char* defAction, const char* getAction)
{
    const gui::FontP font = fontVar("COIM_OFON2");
    say(page, label, 20, 1117, 40, 10, font);
    gui::TGet::Options g;
    g.row = 18;
    g.col = 1130;
    g.w = 120;
    g.h = 12;
    g.font = font;
    // Room for a chosen file's whole name.
    auto field = gui::TGet::New(page, rt::padr(rt::textVar(var), 254), g);
    const std::string v = var;
    std::weak_ptr<gui::TGet> weak = field;
    field->lostFocus = [weak, v] {
        if (auto f = weak.lock()) rt::assignVar(v, rt::Value(rt::trim(f->text())));
    };
    keep(get, field);
    BOTON_CONFIG(button(page, "Archivo por default", 40, 1170, 80, 13, defAction), "MAGEN", true);
    BOTON_CONFIG(button(page, "Examinar", 40, 1196, 60, 13, getAction), "MAGEN", true);
}

gui::DialogP buildDialog(const std::string& key)
{
    const gui::FontP font = fontVar("COIM_OFONT"), labels = fontVar("COIM_OFON2"), notices = fontVar("COIM_OLETR");
    gui::TDialog::Options o;
    o.title = rt::W("Configuración del reporte: ") + rt::upper(rt::textVar("REPO_CNORE"));
    o.pixels = true;
    o.bottom = 450;
    o.right = 555;
    o.fore = 0;
    o.back = kWhite;
    o.font = font;
    auto dlg = gui::TDialog::New(o);
    keep("COIM_ODLG", dlg);

    // 1. The two groups.
    gui::TGroup::Options grp;
    grp.top = 5;
    grp.bottom = 68;
    grp.fore = kNavy;
    grp.back = kWhite;
    grp.font = font;
    grp.left = 5;
    grp.right = 115;
    gui::TGroup::New(dlg, rt::W("Páginas"), grp);
    grp.left = 120;
    grp.right = 272;
    gui::TGroup::New(dlg, "Destino", grp);

    // 2. The page radio.
    gui::TRadMenu::Options ro;
    ro.row = 14;
    ro.col = 12;
    ro.w = 95;
    ro.h = 22;
    ro.font = font;
    auto pages = gui::TRadMenu::New(dlg, {"Todas", "Especificar"}, int(numVar("GENE_NRDB1")), ro);
    std::weak_ptr<gui::TRadMenu> weakPages = pages;
    pages->change = [weakPages] {
        if (auto r = weakPages.lock()) rt::assignVar("GENE_NRDB1", rt::Value(r->nOption()));
        COIMCAMB("RADIO1", "");
    };
    keep("GENE_ORDB1", pages);

    // 3. The destination radio.
    ro.row = 14;
    ro.col = 127;
    ro.w = 142;
    ro.h = 50;
    auto destination = gui::TRadMenu::New(
        dlg, {"Impresora matriz de puntos", rt::W("Impresora Laser/inyección"), "Archivo XLS (Excel)", "Archivo TXT (Texto)"},
        int(numVar("GENE_NRDB2")), ro);
    std::weak_ptr<gui::TRadMenu> weakDestination = destination;
    destination->change = [weakDestination] {
        if (auto r = weakDestination.lock()) rt::assignVar("GENE_NRDB2", rt::Value(r->nOption()));
        COIMCAMB("RADIO2", "");
    };
    keep("GENE_ORDB2", destination);

    // 4. The page range.
    gui::TGet::Options g;
    g.col = 45;
    g.w = 45;
    g.h = 11;
    g.font = font;
    g.picture = "999999";
    g.centred = true;
    struct Range { const char* label; int row; const char* get; const char* var; };
    for (const Range& r : {Range{"Desde", 40, "GENE_OPAG1", "GENE_NPAG1"}, Range{"Hasta", 53, "GENE_OPAG2", "GENE_NPAG2"}}) {
        say(dlg, r.label, r.row + 2, 12, 30, 10, labels);
        g.row = r.row;
        auto field = gui::TGet::New(dlg, rt::ntoc(numVar(r.var)), g);
        const char* get = r.get;
        const char* var = r.var;
        field->valid = [get, var] { return pageValid(get, var); };
        keep(r.get, field);
    }

    // 5. The folder, a page a destination.
    gui::TFolder::Options fo;
    fo.row = 72;
    fo.col = 5;
    fo.w = 267;
    fo.h = 115;
    fo.font = font;
    auto folder = gui::TFolder::New(dlg, {"Matriz de puntos", rt::W("Laser/inyección"), "Archivo XLS", "Archivo TXT"}, fo);
    folder->change = [] { COIMCAMB("FOLDER", ""); };
    keep("COIM_OFLD", folder);
    for (const auto& page : folder->aDialogs) {
        gui::TGroup::Options frame;
        frame.top = 3;
        frame.left = 3;
        frame.bottom = 95;
        frame.right = 262;
        frame.back = kWhite;
        gui::TGroup::New(page, "", frame);
    }
    // Page 1: the dot-matrix printer and its port.
    const gui::DialogP p1 = folder->aDialogs[0], p2 = folder->aDialogs[1], p3 = folder->aDialogs[2],
                       p4 = folder->aDialogs[3];
    say(p1, "Impresora", 17, 12, 60, 10, labels);
    gui::TGet::Options pg;
    pg.row = 15;
    pg.col = 80;
    pg.w = 110;
    pg.h = 12;
    pg.font = labels;
    pg.readOnly = true;
    keep("ICO_OIMPR", gui::TGet::New(p1, rt::textVar("ICO_CDESC"), pg));
    BOTON_CONFIG(button(p1, "Consultar", 14, 195, 60, 14, "IMPRESORAS"), "MAGEN", false);
    say(p1, "Puerto paralelo", 42, 12, 66, 10, labels);
    gui::TComboBox::Options co;
    co.row = 40;
    co.col = 80;
    co.w = 60;
    co.h = 12;
    co.font = labels;
    auto port = gui::TComboBox::New(p1, {"LPT1", "LPT2", "LPT3"}, int(numVar("ICO_NPTO")), co);
    std::weak_ptr<gui::TComboBox> weakPort = port;
    port->change = [weakPort] {
        if (auto c = weakPort.lock()) rt::assignVar("ICO_NPTO", rt::Value(c->position()));
    };
    keep("ICO_OPTO", port);
    // Page 2: the Windows printer.
    keep("ILI_OSAY1", say(p2, rt::textVar("ILI_CIMPR"), 20, 12, 240, 15, notices, kNavy));
    BOTON_CONFIG(button(p2, "Configurar y seleccionar impresora", 50, 40, 180, 16, "CONFIMPR"), "MAGEN", true);
    // Pages 3 and 4: the notice; the file name and its buttons out of sight.
    say(p3, rt::W("El archivo será enviado a Excel"), 35, 12, 240, 15, notices, kNavy);
    hiddenFileControls(p3, "Archivo XLS", "XLS_OARCH", "XLS_CARCH", "DEFXLS", "GETXLS");
    say(p4, rt::W("El archivo será enviado al Bloc de notas"), 35, 12, 240, 15, notices, kNavy);
    hiddenFileControls(p4, "Archivo TXT", "TXT_OARCH", "TXT_CARCH", "DEFTXT", "GETTXT");

    // 6. The bottom row.
    auto preview = button(dlg, "&Vista previa", 195, 10, 80, 15, "VISTA PREVIA", key);
    BOTON_CONFIG(preview, "VERDE", true);
    keep("DLG_OBTN1", preview);
    auto accept = button(dlg, "&Aceptar", 195, 100, 110, 15, "ACEPTAR", key);
    BOTON_CONFIG(accept, "VERDE", true);
    keep("DLG_OBTN2", accept);
    auto leave = button(dlg, "&Salir", 195, 220, 50, 15, "CANCELAR");
    BOTON_CONFIG(leave, "SALIR", true);
    keep("DLG_OBTN3", leave);
    return dlg;
}

}  // namespace

int PAPERCODE(double width, double height, double dpiX, double dpiY)
{
    ROUTINE(width, height, dpiX, dpiY);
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

std::string defaultReportFile(const std::string& extension)
{
    return "C:" + os::currentFolderProgram() + "\\" + rt::textVar("REPO_CARC") + extension;
}

bool CONFIMPR(const std::string& cKey)
{
    ROUTINE(cKey);
    // 1. The opening values, the default file names from \TARVELON\TEMPORAL.
    DIRSIS("USUARIOS");
    rt::setPublic("IMP_TDR", rt::Value(0));
    rt::setPublic("GENE_NRDB1", rt::Value(1));
    rt::setPublic("GENE_NRDB2", rt::Value(1));
    rt::setPublic("GENE_NPAG1", rt::Value(1));
    rt::setPublic("GENE_NPAG2", rt::Value(999999));
    rt::setPublic("GENE_LSCREEN", rt::Value(false));
    rt::setPublic("ILI_NRDB1", rt::Value(1));
    rt::setPublic("ILI_LCHK", rt::Value(false));
    rt::setPublic("ILI_NPAGE", rt::Value(false));
    for (const char* never : {"ILI_OCHK", "ILI_OIMPR", "ILI_OLETR", "ILI_CFONT"}) ensurePublic(never);
    rt::setPublic("XLS_CARCH", rt::Value(defaultReportFile(".XLS")));
    rt::setPublic("XLS_LCHK", rt::Value(false));
    rt::setPublic("TXT_CARCH", rt::Value(defaultReportFile(".TXT")));
    for (const char* c : {"COIM_OFLD", "GENE_ORDB1", "GENE_ORDB2", "GENE_OPAG1", "GENE_OPAG2", "ICO_OIMPR", "ICO_OPTO",
                          "ILI_OSAY1", "XLS_OARCH", "TXT_OARCH", "DLG_OBTN1", "DLG_OBTN2", "DLG_OBTN3"})
        rt::setPublic(c);

    // 2. The printer's page as it was, then portrait.
    const PrnContext dc = GETPRINTDEFAULT();
    PRNPORTRAIT();
    const int paper = measure(dc);
    rt::setPublic("ILI_CIMPR", rt::Value(PRNGETNAME()));
    rt::setPublic("ILI_NORIE", rt::Value(PRNGETORIENTATION()));
    const std::string key = rt::alltrim(cKey);

    // 3. Letter, then the paper of the measured page.
    PRNSETPAGE(1);
    PRNSETPAGE(paper);

    // 4. The data font and the dot-matrix values.
    keep("ILI_OFONT", gui::TFont::New("Courier New", 0, -10));
    rt::setPublic("ICO_CIMPR", rt::Value("Epson"));
    rt::setPublic("ICO_CDESC", rt::Value("Epson"));
    rt::setPublic("ICO_CSAHO", rt::Value(std::string(1, '\x0C')));
    rt::setPublic("ICO_CCOMP", rt::Value(std::string(1, '\x0F')));
    rt::setPublic("ICO_CNORM", rt::Value(std::string("\x1BT")));
    rt::setPublic("ICO_NPTO", rt::Value(1));

    // 5. The settings saved before, each file only with what it may hold.
    DIRSIS("USUARIOS");
    REPO_RESTORE(key + ".CXL", "XLS_*");
    REPO_RESTORE(key + ".CTX", "TXT_*");
    REPO_RESTORE(key + ".GEN", "GENE_n*");

    // 6. Fonts.
    keep("COIM_OLETR", gui::TFont::New("Times", 0, -18, true));
    keep("COIM_OFON2", gui::TFont::New("Lucida Console", 0, -12));
    auto dialogFont = gui::TFont::New("Lucida Console", 0, -12, true);
    keep("COIM_OFONT", dialogFont);
    keep("BTN_OFONT", gui::TFont::New("Arial Black", 0, -13, true));

    // 7. The choice read from ".GEN" does not survive.
    rt::setPublic("GENE_NRDB1", rt::Value(1));
    rt::setPublic("GENE_NRDB2", rt::Value(1));
    rt::setPublic("GENE_NPAG1", rt::Value(1));
    rt::setPublic("GENE_NPAG2", rt::Value(999999));

    // 8. The dialog, the default file names whatever the files held, page 2 first.
    auto dlg = buildDialog(cKey);
    COIMCAMB("DEFTXT", "");
    COIMCAMB("DEFXLS", "");
    dlg->initAction = [] {
        if (auto folder = control<gui::TFolder>("COIM_OFLD")) folder->SetOption(2);
        COIMCAMB(" ", "");
    };
    dlg->Activate(true, true);

    // 9.
    dialogFont->End();
    rt::setPublic("COIM_ODLG");
    return numVar("IMP_TDR") != 0;
}

void COIMCAMB(const std::string& cAction, const std::string& cKey)
{
    ROUTINE(cAction, cKey);
    // Typed page numbers count before anything else.
    if (auto g = control<gui::TGet>("GENE_OPAG1")) rt::assignVar("GENE_NPAG1", rt::Value(g->value()));
    if (auto g = control<gui::TGet>("GENE_OPAG2")) rt::assignVar("GENE_NPAG2", rt::Value(g->value()));
    auto is = [&](const char* word) { return rt::textEq(cAction, word); };
    const std::string key = rt::alltrim(cKey);

    if (is("CANCELAR")) {
        rt::setPublic("IMP_TDR", rt::Value(0));
        closeDialog();
    } else if (is("GETXLS") || is("GETTXT")) {
        const bool xls = is("GETXLS");
        const std::string chosen = xls ? gui::cGetFile("*.xls", "Seleccione un archivo XLS")
                                       : gui::cGetFile("*.TXT", "Seleccione un archivo Texto");
        if (!rt::alltrim(chosen).empty()) {
            rt::setPublic(xls ? "XLS_CARCH" : "TXT_CARCH", rt::Value(chosen));
            xls ? showText("XLS_OARCH", "XLS_CARCH") : showText("TXT_OARCH", "TXT_CARCH");
        }
    } else if (is("DEFXLS") || is("DEFTXT")) {
        DIRSIS("USUARIOS");
        if (is("DEFXLS")) {
            rt::setPublic("XLS_CARCH", rt::Value(defaultReportFile(".XLS")));
            showText("XLS_OARCH", "XLS_CARCH");
        } else {
            rt::setPublic("TXT_CARCH", rt::Value(defaultReportFile(".TXT")));
            showText("TXT_OARCH", "TXT_CARCH");
        }
    } else if (is("RADIO1")) {
        // Only the shared part follows.
    } else if (is("RADIO2")) {
        if (auto folder = control<gui::TFolder>("COIM_OFLD")) folder->SetOption(int(numVar("GENE_NRDB2")));
        showRadio("GENE_ORDB2", "GENE_NRDB2");
    } else if (is("FOLDER")) {
        auto folder = control<gui::TFolder>("COIM_OFLD");
        const int page = folder ? folder->nOption() : 0;
        rt::setPublic("GENE_NRDB2", rt::Value(page));
        showRadio("GENE_ORDB2", "GENE_NRDB2");
        if (folder) folder->SetFocus();
        for (const char* c : {"GENE_ORDB1", "GENE_OPAG1", "GENE_OPAG2"}) enable(c, page != 3);
    }

    commonPart();

    if (is("ACEPTAR")) {
        VERIDIRE("USUARIOS");
        DIRSIS("USUARIOS");
        if (!key.empty()) {
            rt::setPublic("IMP_TDR", rt::Value(numVar("GENE_NRDB2")));
            writeSettings(key, true);
        }
        closeDialog();
    } else if (is("VISTA PREVIA")) {
        rt::setPublic("GENE_NRDB2", rt::Value(2));
        rt::setPublic("ILI_LCHK", rt::Value(true));
        rt::setPublic("IMP_TDR", rt::Value(2));
        rt::setPublic("GENE_LSCREEN", rt::Value(true));
        VERIDIRE("USUARIOS");
        DIRSIS("USUARIOS");
        if (!key.empty()) writeSettings(key, false);
        closeDialog();
    } else if (is("IMPRESORAS")) {
        // The printer lookup of the catalog (its button is never enabled here).
        COIMCAMB_IMPRESORAS();
    } else if (is("CONFIMPR")) {
        numVar("ILI_NORIE") == 1 ? PRNPORTRAIT() : PRNLANDSCAPE();
        PRINTERSETUP();
        rt::setPublic("ILI_NPAGE", rt::Value(measure(GETPRINTDEFAULT())));
        rt::setPublic("ILI_CIMPR", rt::Value(PRNGETNAME()));
        rt::setPublic("ILI_NORIE", rt::Value(PRNGETORIENTATION()));
        if (auto s = control<gui::TSay>("ILI_OSAY1")) s->SetText(rt::textVar("ILI_CIMPR"));
    }
}
