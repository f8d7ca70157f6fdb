// The destination dialog driven as a user drives it, through the GUI kit's
// test hook; its settings files read back by a reader of their format of
// its own (memfile.py).
#include "fake_printers.h"
#include "reports/confimpr.h"
#include "platform/guikit/testing.h"
#include "platform/os/printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/guikit/guikit.h"
#include "platform/guikit/show_hook.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"
#include "platform/runtime/memvar.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "platform/runtime/workarea.h"
#include "reports/impresoras.h"
#include "screen_lines.h"

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

// Turns each byte into two lowercase hex digits, high half first, so byte 0xA5 gives "a5" and an
// empty input gives an empty string; the reader prints character values in this form.
std::string hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// What the independent reader makes of a file.
Lines readBack(const fs::path& file)
{
    // Both paths are wrapped in single quotes for the shell, and stderr is merged into the output
    // so a message from the reader shows up among the lines and makes the comparison fail.
    const std::string command = "python3 '" MEMFILE_READER "' '" + file.string() + "' 2>&1";
    Lines lines;
    // When the reader cannot be started, the empty result fails any expectation that lists
    // records.
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return lines;
    char buf[4096];
    std::string line;
    // fgets hands over at most 4095 characters at a time, so pieces build up in line until a
    // newline ends a record; text after the last newline is not added.
    while (std::fgets(buf, sizeof buf, p)) {
        line += buf;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            lines.push_back(line);
            line.clear();
        }
    }
    ::pclose(p);
    return lines;
}

// The line the reader prints for a character value: the name, " C ", then the bytes in hex, e.g.
// text("X", "ab") gives "X C 6162".
std::string text(const char* name, const std::string& value) { return std::string(name) + " C " + hex(value); }

// Returns -1 for a variable that is absent or not a number, which lets tests tell "never created"
// apart from a stored 0, as with IMP_TDR.
double number(const char* name)
{
    const rt::Value* v = rt::findVar(name);
    return v && v->isNumber() ? v->number() : -1;
}

// Returns nullptr when no variable has that name; otherwise whatever Value::as<T> makes of it.
template <class T> std::shared_ptr<T> var(const char* name)
{
    const rt::Value* v = rt::findVar(name);
    return v ? v->as<T>() : nullptr;
}

using guitest::controlsOf;

// SetUp compares each shown window's title with this to pick out the dialog under test; the report
// name set as REPO_CNORE appears here in capitals.
const std::string kTitle = rt::W("Configuración del reporte: CATÁLOGO DE EMPRESAS");

// The dialog as the hook hands it over, and its parts by their variables.
struct Screen {
    // Refers to the hook's object, so a Screen is only usable while the hook call that built it is
    // running.
    gui::Shown& shown;
    // Each accessor looks its variable up again, so it reflects whatever the variable holds at the
    // moment of the call.
    std::shared_ptr<gui::TRadMenu> pages() const { return var<gui::TRadMenu>("GENE_ORDB1"); }
    std::shared_ptr<gui::TRadMenu> destination() const { return var<gui::TRadMenu>("GENE_ORDB2"); }
    std::shared_ptr<gui::TGet> from() const { return var<gui::TGet>("GENE_OPAG1"); }
    std::shared_ptr<gui::TGet> to() const { return var<gui::TGet>("GENE_OPAG2"); }
    std::shared_ptr<gui::TFolder> folder() const { return var<gui::TFolder>("COIM_OFLD"); }
    std::shared_ptr<gui::TRBtn> middle() const { return var<gui::TRBtn>("DLG_OBTN2"); }
    // Folder pages are numbered from 1 here; at() throws for a page that does not exist.
    gui::DialogP page(int n) const { return folder()->aDialogs.at(std::size_t(n - 1)); }
    // A ribbon button of a folder page by its caption.
    gui::RBtnP button(int pageNumber, const std::string& caption) const
    {
        // The first button with the caption wins; when none has it a non-fatal failure is recorded
        // and nullptr returned.
        for (const auto& b : controlsOf<gui::TRBtn>(page(pageNumber)))
            if (b->caption() == caption) return b;
        ADD_FAILURE() << "no button " << caption << " on page " << pageNumber;
        return nullptr;
    }
    // Types into a page field as a user does: its text replaced by the keys.
    void type(const std::shared_ptr<gui::TGet>& get, const std::string& digits) const
    {
        // Focusing and selecting everything first makes the keys replace the text: a field showing
        // "999999" typed "20" ends up holding "20", not "99999920".
        get->SetFocus();
        get->SelectAll();
        for (char c : digits) shown.key(c);
    }
    // What the dialog shows now, in one line a reader can check.
    std::string state() const
    {
        // The folder page and the radio option are reported separately so a test sees them
        // disagree; range is "half" when exactly one of the two fields is enabled.
        return "page " + std::to_string(folder()->nOption()) + ", radio " + std::to_string(destination()->nOption()) +
               ", \"" + middle()->caption() + "\", pages " + (pages()->enabled() ? "on" : "off") + ", range " +
               (from()->enabled() && to()->enabled() ? "on" : (from()->enabled() || to()->enabled()) ? "half" : "off");
    }
};

class Confimpr : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears the variables left by an earlier test, so lookups such as number("IMP_TDR") start
        // from nothing.
        rt::releaseAll();
        testing_drive::strictRunTime();
        rt::setPublic("UDS_CSIS", rt::Value("TARVELON"));
        rt::setPublic("UDS_CCLV", rt::Value(""));
        rt::setPublic("REPO_CARC", rt::Value("REPOEMPR"));
        rt::setPublic("REPO_CNORE", rt::Value(rt::W("Catálogo de empresas")));
        // Windows other than the dialog, or the dialog when no body is set, are logged in others
        // as "title|text" and then dismissed, message boxes by their Aceptar button, so nothing
        // waits for input; the hook it replaces is kept for TearDown.
        previous = gui::setShowHook([this](gui::Shown& s) {
            if (s.kind == gui::Shown::Dialog && s.title == kTitle && onDialog) {
                Screen screen{s};
                // The body is called through a copy, which stays alive even if onDialog is
                // reassigned while it runs.
                auto body = onDialog;
                body(screen);
                return;
            }
            others.push_back(s.title + "|" + s.text);
            if (s.kind == gui::Shown::MessageBox) s.press("Aceptar");
            else s.close();
        });
    }
    // Puts back the earlier hook, since this one captures the fixture and must not outlive it.
    void TearDown() override { gui::setShowHook(previous); }

    // Opens the dialog for a key; the body acts on it as the user.
    bool open(std::function<void(Screen&)> body, const std::string& key = "REPOEMPR")
    {
        // The body is set only for the length of the CONFIMPR call, so a dialog shown later falls
        // through to others; the result is true when a destination was accepted or the preview
        // chosen.
        onDialog = std::move(body);
        const bool chosen = CONFIMPR(key);
        onDialog = nullptr;
        return chosen;
    }

    // TARVELON matches the UDS_CSIS value set in SetUp.
    fs::path temporal() const { return drive.root / "TARVELON/Temporal"; }
    std::vector<std::string> settingsFiles() const
    {
        std::vector<std::string> out;
        // Sorted so comparisons do not depend on the order the directory is listed in.
        for (const auto& e : fs::directory_iterator(temporal())) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // A settings file of our own making, as another program might leave it.
    void plant(const std::string& file, const std::vector<std::pair<std::string, rt::Value>>& records)
    {
        // Records are encoded in the order given, duplicates included, and the file ends with a
        // 0x1A byte, which the reader reports as "END 1A".
        std::string bytes;
        for (const auto& [name, value] : records) bytes += rt::encodeMemRecord(name, value);
        std::ofstream(temporal() / file, std::ios::binary) << bytes << '\x1a';
    }

    testing_drive::Drive drive{false};
    std::function<void(Screen&)> onDialog;
    std::vector<std::string> others;
    gui::ShowHook previous;
    // The default names follow the folder as it is spelled on the disk.
    const std::string txtName = "C:\\TARVELON\\Temporal\\REPOEMPR.TXT";
    const std::string xlsName = "C:\\TARVELON\\Temporal\\REPOEMPR.XLS";
};

TEST_F(Confimpr, OpensOnTheLaserPageWithItsTextsAndTheFileControlsOutOfSight)
{
    // Leaving by &Salir makes CONFIMPR return false.
    EXPECT_FALSE(open([&](Screen& s) {
        const gui::DialogP dlg = s.shown.dialog;
        EXPECT_EQ(s.shown.width, 555);
        EXPECT_EQ(s.shown.height, 450);
        // Opens on page 2 with radio option 2, and GENE_NRDB2 holds the same 2.
        EXPECT_EQ(s.state(), "page 2, radio 2, \"Imprimir\", pages off, range off");
        EXPECT_EQ(number("GENE_NRDB2"), 2);
        EXPECT_EQ(number("IMP_TDR"), 0);

        Lines groups;
        for (const auto& g : controlsOf<gui::TGroup>(dlg)) groups.push_back(g->label() + "/" + std::to_string(g->fore()));
        // Each group is listed as label/foreground colour.
        EXPECT_EQ(groups, (Lines{rt::W("Páginas") + "/8388608", "Destino/8388608"}));
        EXPECT_EQ(s.pages()->items(), (Lines{"Todas", "Especificar"}));
        EXPECT_EQ(s.pages()->nOption(), 1);
        EXPECT_EQ(s.destination()->items(), (Lines{"Impresora matriz de puntos", rt::W("Impresora Laser/inyección"),
                                                   "Archivo XLS (Excel)", "Archivo TXT (Texto)"}));
        EXPECT_EQ(s.from()->text(), "1");
        EXPECT_EQ(s.to()->text(), "999999");
        EXPECT_EQ(s.folder()->prompts(),
                  (Lines{"Matriz de puntos", rt::W("Laser/inyección"), "Archivo XLS", "Archivo TXT"}));
        Lines bottom;
        for (const auto& b : controlsOf<gui::TRBtn>(dlg)) bottom.push_back(b->caption());
        EXPECT_EQ(bottom, (Lines{"&Vista previa", "Imprimir", "&Salir"}));

        // Page 1: the printer "Epson", port LPT1, the lookup never enabled.
        EXPECT_EQ(var<gui::TGet>("ICO_OIMPR")->text(), "Epson");
        EXPECT_EQ(var<gui::TComboBox>("ICO_OPTO")->items(), (Lines{"LPT1", "LPT2", "LPT3"}));
        EXPECT_EQ(var<gui::TComboBox>("ICO_OPTO")->text(), "LPT1");
        EXPECT_FALSE(s.button(1, "Consultar")->enabled());
        // Page 2: the printer's name in navy.
        EXPECT_EQ(var<gui::TSay>("ILI_OSAY1")->fore(), 8388608u);
        EXPECT_TRUE(s.button(2, "Configurar y seleccionar impresora")->enabled());
        // Pages 3 and 4: the notice in sight, the file name and its buttons past the right edge.
        struct Page { int n; const char* notice; const char* label; const char* field; std::string name; };
        for (const auto& p : {Page{3, "El archivo será enviado a Excel", "Archivo XLS", "XLS_OARCH", xlsName},
                              Page{4, "El archivo será enviado al Bloc de notas", "Archivo TXT", "TXT_OARCH", txtName}}) {
            Lines says;
            for (const auto& say : controlsOf<gui::TSay>(s.page(p.n))) {
                says.push_back(say->text());
                // The file label sits at x 2234 or beyond, four times the dialog width, while
                // every other text must end inside the 555 pixel width.
                if (say->text() == p.label) EXPECT_GE(say->x(), 2 * 1117) << p.label;
                else EXPECT_LT(say->x() + say->w(), 555) << say->text();
            }
            EXPECT_EQ(says, (Lines{rt::W(p.notice), p.label}));
            // Trimmed because the field holds the name padded with trailing spaces.
            EXPECT_EQ(rt::trim(var<gui::TGet>(p.field)->text()), p.name);
            // The field and both buttons start at or past x 555, the right edge of the dialog.
            EXPECT_GE(var<gui::TGet>(p.field)->x(), 555);
            for (const char* caption : {"Archivo por default", "Examinar"}) EXPECT_GE(s.button(p.n, caption)->x(), 555);
        }
        s.shown.press("&Salir");
    }));
    // After leaving: no destination chosen, both default names kept in their variables, and no
    // settings file written.
    EXPECT_EQ(number("IMP_TDR"), 0);
    EXPECT_EQ(rt::textVar("TXT_CARCH"), txtName);
    EXPECT_EQ(rt::textVar("XLS_CARCH"), xlsName);
    EXPECT_TRUE(settingsFiles().empty());
}

// Every control of the dialog where the screen puts it, with its font, its
// colours, its state and what it shows, in the order it was made.
TEST_F(Confimpr, EveryControlStandsWhereTheScreenPutsIt)
{
    const Lines want = {
        "Configuraci\xF3" "n del reporte: CAT\xC1" "LOGO DE EMPRESAS 555x450 [Lucida Console -12 bold]",
        "TGROUP 10,10 220x126 [Lucida Console -12 bold] \"P\xE1" "ginas\" 8388608",
        "TGROUP 240,10 304x126 [Lucida Console -12 bold] \"Destino\" 8388608",
        "TRADMENU 24,28 190x44 disabled [Lucida Console -12 bold] Todas,Especificar #1",
        "TRADMENU 254,28 284x100 [Lucida Console -12 bold] Impresora matriz de puntos,Impresora Laser/inyecci\xF3" "n,Archivo XLS (Excel),Archivo TXT (Texto) #2",
        "TSAY 24,84 60x20 [Lucida Console -12] \"Desde\" 0/16777215",
        "TGET 90,80 90x22 disabled [Lucida Console -12 bold] \"1\"",
        "TSAY 24,110 60x20 [Lucida Console -12] \"Hasta\" 0/16777215",
        "TGET 90,106 90x22 disabled [Lucida Console -12 bold] \"999999\"",
        "TFOLDER 10,144 534x230 [-] Matriz de puntos,Laser/inyecci\xF3" "n,Archivo XLS,Archivo TXT",
        "  page 1",
        "    TGROUP 6,6 518x184 [-] \"\" 0",
        "    TSAY 24,34 120x20 [Lucida Console -12] \"Impresora\" 0/16777215",
        "    TGET 160,30 220x24 [Lucida Console -12] \"Epson\"",
        "    TRBTN 390,28 120x28 disabled [Arial Black 13 bold] \"Consultar\" radius 20",
        "    TSAY 24,84 132x20 [Lucida Console -12] \"Puerto paralelo\" 0/16777215",
        "    TCOMBOBOX 160,80 120x24 [Lucida Console -12] LPT1,LPT2,LPT3 #1 drop 0",
        "  page 2",
        "    TGROUP 6,6 518x184 [-] \"\" 0",
        "    TSAY 24,40 480x30 [Times -18 bold] \"\" 8388608/16777215",
        "    TRBTN 80,100 360x32 [Arial Black 13 bold] \"Configurar y seleccionar impresora\" radius 20",
        "  page 3",
        "    TGROUP 6,6 518x184 [-] \"\" 0",
        "    TSAY 24,70 480x30 [Times -18 bold] \"El archivo ser\xE1" " enviado a Excel\" 8388608/16777215",
        "    TSAY 2234,40 80x20 [Lucida Console -12] \"Archivo XLS\" 0/16777215",
        "    TGET 2260,36 240x24 [Lucida Console -12] \"C:\\TARVELON\\Temporal\\REPOEMPR.XLS                                                                                                                                                                                                                             \"",
        "    TRBTN 2340,80 160x26 [Arial Black 13 bold] \"Archivo por default\" radius 20",
        "    TRBTN 2392,80 120x26 [Arial Black 13 bold] \"Examinar\" radius 20",
        "  page 4",
        "    TGROUP 6,6 518x184 [-] \"\" 0",
        "    TSAY 24,70 480x30 [Times -18 bold] \"El archivo ser\xE1" " enviado al Bloc de notas\" 8388608/16777215",
        "    TSAY 2234,40 80x20 [Lucida Console -12] \"Archivo TXT\" 0/16777215",
        "    TGET 2260,36 240x24 [Lucida Console -12] \"C:\\TARVELON\\Temporal\\REPOEMPR.TXT                                                                                                                                                                                                                             \"",
        "    TRBTN 2340,80 160x26 [Arial Black 13 bold] \"Archivo por default\" radius 20",
        "    TRBTN 2392,80 120x26 [Arial Black 13 bold] \"Examinar\" radius 20",
        "TRBTN 20,390 160x30 [Arial Black 13 bold] \"&Vista previa\" radius 20",
        "TRBTN 200,390 220x30 [Arial Black 13 bold] \"Imprimir\" radius 20",
        "TRBTN 440,390 100x30 [Arial Black 13 bold] \"&Salir\" radius 20",
    };
    EXPECT_FALSE(open([&](Screen& s) {
        // On a difference the lines are also printed as source text, so the differing line can be
        // read off.
        const Lines got = screentest::screenLines(s.shown.dialog);
        EXPECT_EQ(got, want) << screentest::asSource(got);
        s.shown.press("&Salir");
    }));
}

TEST_F(Confimpr, LeavingOrAcceptingWithoutAKeyProducesNothing)
{
    struct Case { const char* how; std::string key; std::function<void(Screen&)> act; };
    // Four ways of leaving, and accepting with a key of blanks, which counts as having no key.
    for (const auto& c : {Case{"&Salir", "REPOEMPR", [](Screen& s) { s.shown.press("&Salir"); }},
                          Case{"Escape", "REPOEMPR", [](Screen& s) { s.shown.key(gui::K_ESC); }},
                          Case{"close box", "REPOEMPR", [](Screen& s) { s.shown.close(); }},
                          Case{"Alt+S", "REPOEMPR", [](Screen& s) { s.shown.key(gui::K_ALT | 'S'); }},
                          Case{"accept, empty key", "   ", [](Screen& s) { s.shown.press("Imprimir"); }}}) {
        // Every one returns false, chooses no destination and writes no file.
        EXPECT_FALSE(open(c.act, c.key)) << c.how;
        EXPECT_EQ(number("IMP_TDR"), 0) << c.how;
        EXPECT_TRUE(settingsFiles().empty()) << c.how;
    }
    // The preview without a key still chooses the preview, and writes nothing.
    EXPECT_TRUE(open([](Screen& s) { s.shown.press("&Vista previa"); }, ""));
    EXPECT_EQ(number("IMP_TDR"), 2);
    EXPECT_TRUE(settingsFiles().empty());
    // others.front() is only streamed when the expectation fails, that is when others is not
    // empty.
    EXPECT_TRUE(others.empty()) << others.front();
}

TEST_F(Confimpr, AcceptWritesTheFiveSettingsFilesWithTheirMasks)
{
    rt::setPublic("ICO_OTRO", rt::Value::array(2));   // not a value a file stores
    EXPECT_TRUE(open([&](Screen& s) {
        // Choosing the text page first lets Especificar be chosen; on the laser page the pages
        // radio is disabled.
        s.destination()->Select(4);                      // the range can be chosen on the text page
        s.pages()->Select(2);
        s.type(s.from(), "5");
        s.type(s.to(), "20");
        // Port option 2 is what the CIC file later stores as ICO_NPTO 2.0.
        var<gui::TComboBox>("ICO_OPTO")->Select(2);
        // Moving to the XLS page turns the pages radio off but leaves the range 5..20 enabled.
        s.destination()->Select(3);
        EXPECT_EQ(s.state(), "page 3, radio 3, \"Enviar a EXCEL\", pages off, range on");
        // The middle button's caption follows the destination, so it is pressed under the caption
        // it shows now.
        s.shown.press("Enviar a EXCEL");
    }));
    // IMP_TDR takes the chosen radio option, 3.
    EXPECT_EQ(number("IMP_TDR"), 3);
    EXPECT_EQ(settingsFiles(), (Lines{"REPOEMPR.CIC", "REPOEMPR.CLI", "REPOEMPR.CTX", "REPOEMPR.CXL", "REPOEMPR.GEN"}));
    // Read from the variable, as the printer name depends on the machine running the test.
    const std::string printer = rt::textVar("ILI_CIMPR");
    struct File { const char* name; Lines records; };
    // Each file's records as the reader lists them; the ICO_OTRO array is absent from the CIC
    // file, and the two sizes are read from their variables because they depend on the printer.
    for (const auto& f : {
             File{"REPOEMPR.CIC", {text("ICO_CCOMP", "\x0F"), text("ICO_CDESC", "Epson"), text("ICO_CIMPR", "Epson"),
                                   text("ICO_CNORM", "\x1BT"), text("ICO_CSAHO", "\x0C"), "ICO_NPTO N 10 0 2.0", "END 1A"}},
             File{"REPOEMPR.CLI", {"ILI_CFONT L F", text("ILI_CIMPR", printer), "ILI_LCHK L F", "ILI_NORIE N 10 0 1.0",
                                   "ILI_NPAGE L F", "ILI_NRDB1 N 10 0 1.0",
                                   "ILI_NSIZE1 N 10 0 " + rt::ntoc(number("ILI_NSIZE1")) + ".0",
                                   "ILI_NSIZE2 N 10 0 " + rt::ntoc(number("ILI_NSIZE2")) + ".0", "ILI_OCHK L F",
                                   "ILI_OIMPR L F", "ILI_OLETR L F", "END 1A"}},
             File{"REPOEMPR.CXL", {text("XLS_CARCH", xlsName), "XLS_LCHK L F", "END 1A"}},
             File{"REPOEMPR.CTX", {text("TXT_CARCH", txtName), "END 1A"}},
             File{"REPOEMPR.GEN", {"GENE_NPAG1 N 10 0 5.0", "GENE_NPAG2 N 10 0 20.0", "GENE_NRDB1 N 10 0 2.0",
                                   "GENE_NRDB2 N 10 0 3.0", "END 1A"}},
         })
        EXPECT_EQ(readBack(temporal() / f.name), f.records) << f.name;
}

TEST_F(Confimpr, ThePreviewWritesAllButThePrinterFileAndAsksForThePreview)
{
    EXPECT_TRUE(open([&](Screen& s) {
        // Choosing tab 1 moves the radio to option 1 and enables the pages radio.
        s.folder()->SetOption(1);
        EXPECT_EQ(s.state(), "page 1, radio 1, \"Imprimir\", pages on, range off");
        s.shown.press("&Vista previa");
    }));
    // The preview sets IMP_TDR to 2, although the radio showed option 1.
    EXPECT_EQ(number("IMP_TDR"), 2);
    EXPECT_EQ(rt::findVar("GENE_LSCREEN")->logical(), true);
    EXPECT_EQ(rt::findVar("ILI_LCHK")->logical(), true);
    EXPECT_EQ(settingsFiles(), (Lines{"REPOEMPR.CIC", "REPOEMPR.CTX", "REPOEMPR.CXL", "REPOEMPR.GEN"}));
    // The GEN file keeps the default range 1..999999 with GENE_NRDB2 recorded as 2; no CLI file is
    // written.
    EXPECT_EQ(readBack(temporal() / "REPOEMPR.GEN"),
              (Lines{"GENE_NPAG1 N 10 0 1.0", "GENE_NPAG2 N 10 0 999999.0", "GENE_NRDB1 N 10 0 1.0",
                     "GENE_NRDB2 N 10 0 2.0", "END 1A"}));
    EXPECT_EQ(readBack(temporal() / "REPOEMPR.CTX"), (Lines{text("TXT_CARCH", txtName), "END 1A"}));

    // The next opening starts afresh: accepting the same destination prints directly.
    EXPECT_TRUE(open([&](Screen& s) { s.shown.press("Imprimir"); }));
    EXPECT_EQ(rt::findVar("ILI_LCHK")->logical(), false);
    EXPECT_EQ(rt::findVar("GENE_LSCREEN")->logical(), false);
    // ILI_LCHK is the third record of the CLI file, after ILI_CFONT and ILI_CIMPR.
    EXPECT_EQ(readBack(temporal() / "REPOEMPR.CLI").at(2), "ILI_LCHK L F");
}

TEST_F(Confimpr, TheRadioAndTheFolderFollowEachOther)
{
    struct Step { const char* what; std::function<void(Screen&)> act; const char* shows; };
    // Each step is one user action and the state it must leave; e.g. "disabled radio" picks
    // Especificar while the pages radio is off and must change nothing.
    const std::vector<Step> steps{
        {"radio TXT", [](Screen& s) { s.destination()->Select(4); },
         "page 4, radio 4, \"Enviar a Bloc de notas\", pages on, range off"},
        {"Especificar", [](Screen& s) { s.pages()->Select(2); }, "page 4, radio 4, \"Enviar a Bloc de notas\", pages on, range on"},
        {"tab XLS", [](Screen& s) { s.folder()->SetOption(3); }, "page 3, radio 3, \"Enviar a EXCEL\", pages off, range on"},
        {"radio dot matrix", [](Screen& s) { s.destination()->Select(1); }, "page 1, radio 1, \"Imprimir\", pages on, range on"},
        {"Todas", [](Screen& s) { s.pages()->Select(1); }, "page 1, radio 1, \"Imprimir\", pages on, range off"},
        {"tab laser", [](Screen& s) { s.folder()->SetOption(2); }, "page 2, radio 2, \"Imprimir\", pages off, range off"},
        {"disabled radio", [](Screen& s) { s.pages()->Select(2); }, "page 2, radio 2, \"Imprimir\", pages off, range off"},
        {"tab TXT", [](Screen& s) { s.folder()->SetOption(4); }, "page 4, radio 4, \"Enviar a Bloc de notas\", pages on, range off"},
    };
    EXPECT_FALSE(open([&](Screen& s) {
        for (const auto& step : steps) {
            step.act(s);
            EXPECT_EQ(s.state(), step.shows) << step.what;
            // After every step GENE_NRDB2 equals the folder page shown.
            EXPECT_EQ(number("GENE_NRDB2"), s.folder()->nOption()) << step.what;
        }
        EXPECT_TRUE(s.folder()->hasFocus()) << "the folder takes the focus after a page change";
        s.shown.close();
    }));
}

TEST_F(Confimpr, EveryActionTakesTheTypedPageNumbersFirst)
{
    // Records each request as "mask|title" and answers with whatever answer holds at that moment;
    // the third argument is ignored.
    struct Chooser : gui::FileChooser {
        Lines asked;
        std::string answer;
        std::string open(const std::string& mask, const std::string& title, const std::string&) override
        {
            asked.push_back(mask + "|" + title);
            return answer;
        }
    };
    auto chooser = std::make_shared<Chooser>();
    auto old = gui::setFileChooser(chooser);
    // An empty printer catalog for the lookup, which is left at once.
    ASSERT_TRUE(rt::dbCreate("\\TARVELON\\IMPRESOR.REG", reports::impresorStruct()));
    std::ofstream(drive.root / "TARVELON/IMPRESOR.IND").flush();
    EXPECT_FALSE(open([&](Screen& s) {
        s.destination()->Select(4);
        s.pages()->Select(2);
        // Typed, the field not left: the buttons take no focus.
        s.type(s.from(), "7");
        chooser->answer = "/home/u/Mis documentos/otro.txt";
        s.button(4, "Examinar")->Click();
        // Clicking Examinar took the typed 7 into GENE_NPAG1 though the field was never left.
        EXPECT_EQ(number("GENE_NPAG1"), 7);
        EXPECT_EQ(rt::textVar("TXT_CARCH"), chooser->answer);
        EXPECT_EQ(rt::trim(var<gui::TGet>("TXT_OARCH")->text()), chooser->answer);
        chooser->answer = "   ";                                   // nothing chosen: the name stays
        s.button(4, "Examinar")->Click();
        // The blank answer left the earlier chosen name in place.
        EXPECT_EQ(rt::textVar("TXT_CARCH"), "/home/u/Mis documentos/otro.txt");
        s.type(s.to(), "70");
        // Archivo por default takes the typed 70 and puts back the default TXT name, both in the
        // variable and in the field.
        s.button(4, "Archivo por default")->Click();
        EXPECT_EQ(number("GENE_NPAG2"), 70);
        EXPECT_EQ(rt::textVar("TXT_CARCH"), txtName);
        EXPECT_EQ(rt::trim(var<gui::TGet>("TXT_OARCH")->text()), txtName);

        s.folder()->SetOption(3);
        chooser->answer = "C:\\HOJAS\\LIBRO.XLS";
        s.button(3, "Examinar")->Click();
        EXPECT_EQ(rt::textVar("XLS_CARCH"), "C:\\HOJAS\\LIBRO.XLS");
        s.button(3, "Archivo por default")->Click();
        EXPECT_EQ(rt::textVar("XLS_CARCH"), xlsName);

        // The printer set-up and the lookup (its button disabled) change no choice.
        s.folder()->SetOption(2);
        // Clicking the disabled lookup button, then calling COIMCAMB directly, must leave page,
        // radio and range as they were.
        s.button(1, "Consultar")->Click();
        COIMCAMB("IMPRESORAS", "");
        s.button(2, "Configurar y seleccionar impresora")->Click();
        EXPECT_EQ(s.state(), "page 2, radio 2, \"Imprimir\", pages off, range on");
        COIMCAMB("  ", "");                                         // the start action: the shared part alone
        EXPECT_EQ(s.state(), "page 2, radio 2, \"Imprimir\", pages off, range on");
        s.shown.press("&Salir");
    }));
    // Only the two Examinar clicks on page 4 and the one on page 3 asked for a file, in that
    // order; the default buttons ask nothing.
    EXPECT_EQ(chooser->asked, (Lines{"*.TXT|Seleccione un archivo Texto", "*.TXT|Seleccione un archivo Texto",
                                     "*.xls|Seleccione un archivo XLS"}));
    gui::setFileChooser(old);
}

TEST_F(Confimpr, ARangeStartingAboveItsEndIsRefusedAndTheFocusStays)
{
    EXPECT_TRUE(open([&](Screen& s) {
        // The dot matrix destination enables the pages radio, so Especificar can enable the range.
        s.destination()->Select(1);
        s.pages()->Select(2);
        struct Case { bool fromField; const char* typed; bool refused; double from, to; };
        // From 1..20: from 500 is refused yet stored (500..20); from 20 is allowed as equal to the
        // end (20..20); to 19 is refused (20..19); to 999999 gives 20..999999.
        for (const auto& c : {Case{false, "20", false, 1, 20}, Case{true, "500", true, 500, 20},
                              Case{true, "20", false, 20, 20}, Case{false, "19", true, 20, 19},
                              Case{false, "999999", false, 20, 999999}}) {
            const auto field = c.fromField ? s.from() : s.to();
            s.type(field, c.typed);
            // Tab leaves the field, which is when the range is checked.
            s.shown.key(gui::K_TAB);
            EXPECT_EQ(field->hasFocus(), c.refused) << c.typed;
            EXPECT_EQ(rt::trim(field->text()), c.typed) << "the refused value is shown again";
            EXPECT_EQ(number("GENE_NPAG1"), c.from) << c.typed;
            EXPECT_EQ(number("GENE_NPAG2"), c.to) << c.typed;
            if (c.refused) {
                // Put right before the next case.
                s.type(field, c.fromField ? "1" : "999999");
                s.shown.key(gui::K_TAB);
            }
        }
        s.shown.press("Imprimir");
    }));
    // Pressing Imprimir wrote GENE_NPAG2 as the second record of the GEN file.
    EXPECT_EQ(readBack(temporal() / "REPOEMPR.GEN").at(1), "GENE_NPAG2 N 10 0 999999.0");
}

TEST_F(Confimpr, SettingsSavedBeforeChangeNothingTheDialogShows)
{
    // Saved choices that differ from every default: Especificar, the TXT radio and the range 3..7.
    plant("REPOEMPR.GEN", {{"GENE_NRDB1", rt::Value(2)}, {"GENE_NRDB2", rt::Value(4)}, {"GENE_NPAG1", rt::Value(3)},
                           {"GENE_NPAG2", rt::Value(7)}});
    plant("REPOEMPR.CTX", {{"TXT_CARCH", rt::Value("C:\\OTRO\\LUGAR.TXT")}});
    plant("REPOEMPR.CXL", {{"XLS_CARCH", rt::Value("C:\\OTRO\\LUGAR.XLS")}, {"XLS_LCHK", rt::Value(true)}});
    EXPECT_FALSE(open([&](Screen& s) {
        EXPECT_EQ(s.state(), "page 2, radio 2, \"Imprimir\", pages off, range off");
        EXPECT_EQ(s.pages()->nOption(), 1);
        EXPECT_EQ(s.from()->text(), "1");
        EXPECT_EQ(s.to()->text(), "999999");
        // The saved file names are replaced by the defaults.
        EXPECT_EQ(rt::textVar("TXT_CARCH"), txtName);
        EXPECT_EQ(rt::textVar("XLS_CARCH"), xlsName);
        EXPECT_EQ(rt::findVar("XLS_LCHK")->logical(), true) << "read, and kept: only the names are replaced";
        s.shown.close();
    }));
}

TEST_F(Confimpr, APlantedSettingsFileSetsNothingButTheDialogsOwnValues)
{
    // Variables that are not the dialog's own; they must come through every reading unchanged.
    rt::setPublic("REPO_CRUT", rt::Value("BODYEMPR()"));
    rt::setPublic("MENU_OSERVER", rt::Value::array(0));
    // Foreign names, values of the wrong kind, a NaN and two names planted twice with different
    // kinds.
    const std::vector<std::pair<std::string, rt::Value>> planted{
        {"IMP_TDR", rt::Value(9)},           {"REPO_CRUT", rt::Value("QUIT()")}, {"MENU_OSERVER", rt::Value("x")},
        {"GENE_LSCREEN", rt::Value(true)},  {"GENE_NRDB2", rt::Value("4")},     {"GENE_NPAG1", rt::Value(42)},
        {"GENE_NOVO", rt::Value(1)},        {"XLS_LCHK", rt::Value(5)},         {"XLS_OARCH", rt::Value("x")},
        {"TXT_CARCH", rt::Value(3)},        {"ICO_NPTO", rt::Value("LPT9")},    {"ICO_CDESC", rt::Value(true)},
        {"ICO_NPTO", rt::Value(std::nan(""))}, {"ILI_NPAGE", rt::Value(9)},    {"ILI_CIMPR", rt::Value("Otra")},
        {"TXT_CARCH", rt::Value("C:\\OTRO.TXT")},
    };
    // The same records go into five files, one per mask tested below.
    for (const char* f : {"R.GEN", "R.CXL", "R.CTX", "R.CIC", "R.CLI"}) plant(f, planted);
    // The R.* files are named without a folder, so the current folder is set to where plant wrote
    // them.
    os::setCurrentFolder("\\TARVELON\\TEMPORAL");
    // Released so that any of these found later was created by a reading.
    for (const char* n : {"GENE_NRDB2", "GENE_NPAG1", "XLS_LCHK", "TXT_CARCH", "ICO_NPTO", "ICO_CDESC", "ILI_NPAGE",
                          "ILI_CIMPR", "GENE_NOVO", "XLS_OARCH", "GENE_LSCREEN"})
        rt::releasePublic(n);
    rt::setPublic("GENE_LSCREEN", rt::Value(false));

    // What each mask takes from the same file: its own names, with their own kinds.
    struct Case { const char* file; const char* mask; Lines taken; };
    // GENE_NRDB2 as text, XLS_LCHK as a number, TXT_CARCH as a number, ICO_NPTO as text or NaN and
    // ICO_CDESC as a logical are all left out, and so is GENE_NOVO under every mask, "*" included.
    for (const auto& c : {Case{"R.GEN", "GENE_n*", {"GENE_NPAG1=42"}},
                          Case{"R.CXL", "XLS_*", {}},
                          Case{"R.CTX", "TXT_*", {"TXT_CARCH=C:\\OTRO.TXT"}},
                          Case{"R.CIC", "ICO_*", {}},
                          Case{"R.CLI", "ILI_*", {"ILI_CIMPR=Otra", "ILI_NPAGE=9"}},
                          Case{"R.GEN", "*", {"GENE_NPAG1=42", "ILI_CIMPR=Otra", "ILI_NPAGE=9", "TXT_CARCH=C:\\OTRO.TXT"}}}) {
        // Released before each case, so one mask's result does not carry into the next.
        for (const char* n : {"GENE_NPAG1", "TXT_CARCH", "ILI_CIMPR", "ILI_NPAGE"}) rt::releasePublic(n);
        EXPECT_TRUE(reports::restoreSettings(c.file, c.mask)) << c.file;
        Lines taken;
        for (const char* n : {"GENE_NPAG1", "GENE_NRDB2", "GENE_NOVO", "ICO_CDESC", "ICO_NPTO", "ILI_CIMPR", "ILI_NPAGE",
                              "TXT_CARCH", "XLS_LCHK", "XLS_OARCH"})
            if (const rt::Value* v = rt::findVar(n)) taken.push_back(std::string(n) + "=" + (v->isText() ? v->text() : rt::ntoc(v->number())));
        EXPECT_EQ(taken, c.taken) << c.file << " " << c.mask;
        // number() gives -1 because IMP_TDR was never created.
        EXPECT_EQ(number("IMP_TDR"), -1) << "not created";
        EXPECT_EQ(rt::textVar("REPO_CRUT"), "BODYEMPR()");
        EXPECT_TRUE(rt::findVar("MENU_OSERVER")->isArray());
        EXPECT_FALSE(rt::findVar("GENE_LSCREEN")->logical());
    }
    // A file that does not exist makes the reading report false.
    EXPECT_FALSE(reports::restoreSettings("NOHAY.GEN", "GENE_n*"));

    // And through the dialog's own readings.
    for (const char* f : {"REPOEMPR.GEN", "REPOEMPR.CXL", "REPOEMPR.CTX"}) plant(f, planted);
    EXPECT_FALSE(open([&](Screen& s) {
        // The dialog's own readings of the same records leave IMP_TDR at 0, not 9, and XLS_LCHK
        // false, not 5.
        EXPECT_EQ(number("IMP_TDR"), 0);
        EXPECT_EQ(rt::textVar("REPO_CRUT"), "BODYEMPR()");
        EXPECT_TRUE(rt::findVar("MENU_OSERVER")->isArray());
        EXPECT_FALSE(rt::findVar("GENE_LSCREEN")->logical());
        EXPECT_FALSE(rt::findVar("XLS_LCHK")->logical());
        // XLS_OARCH still holds the dialog's control after the planted "x".
        EXPECT_EQ(var<gui::TGet>("XLS_OARCH") != nullptr, true);
        s.shown.press("&Salir");
    }));
}

TEST(PaperTable, TheMeasuredPageSelectsItsPaperWhicheverWayItLies)
{
    struct Case { double w, h, dpiX, dpiY; int code; const char* paper; };
    for (const auto& c : {
             // Sizes in dots with the resolution: 2480x3507 at 300 dpi and 4961x7016 at 600 dpi
             // both come to about 8.27x11.69 inches, code 9; 2560x3310 lies within 1% of
             // 2550x3300, code 1; 2480x3300 matches no single paper on both sides and falls back
             // to 1.
             Case{2550, 3300, 300, 300, 1, "Letter"},    Case{3300, 2550, 300, 300, 1, "Letter, landscape"},
             Case{5100, 6600, 600, 600, 1, "Letter at 600"}, Case{2550, 4200, 300, 300, 5, "Legal"},
             Case{2175, 3150, 300, 300, 7, "Executive"}, Case{2480, 3507, 300, 300, 9, "A4"},
             Case{4961, 7016, 600, 600, 9, "A4 at 600, rounded"}, Case{1748, 2480, 300, 300, 11, "A5"},
             Case{2149, 3035, 300, 300, 13, "B5"},       Case{2550, 3300, 0, 0, 1, "no resolution: 300"},
             Case{2560, 3310, 300, 300, 1, "within 1%"}, Case{2480, 3300, 300, 300, 1, "A4 wide, Letter long: none"},
             Case{1000, 1000, 300, 300, 1, "none: Letter"}, Case{0, 0, 0, 0, 1, "no printer: Letter"},
         })
        EXPECT_EQ(reports::paperCode(c.w, c.h, c.dpiX, c.dpiY), c.code) << c.paper;
}

}  // namespace

TEST_F(Confimpr, ThePrintersPageFollowsTheSharedPrintSetUp)
{
    // An A4 printer at 600 dpi, chosen and left in landscape by an earlier job.
    os::FakePrinter a4;
    a4.name = "A4 PRUEBA";
    a4.paperWidth = 4961;
    a4.paperHeight = 7016;
    a4.printableWidth = 4761;
    a4.printableHeight = 6816;
    a4.folder = (drive.root / "jobs").string();
    fs::create_directories(a4.folder);
    os::installFakePrinter(a4);
    // The shared set-up points at the fake printer, left in orientation 2.
    os::printSetup().printer = a4.name;
    os::printSetup().orientation = 2;
    std::vector<std::string> setUps;
    EXPECT_FALSE(open([&](Screen& s) {
        EXPECT_EQ(rt::textVar("ILI_CIMPR"), "A4 PRUEBA");
        EXPECT_EQ(number("ILI_NORIE"), 1) << "the set-up is put back to portrait";
        EXPECT_EQ(os::printSetup().orientation, 1);
        // Paper 9 is derived from the printer's measured size, as in the A4 at 600 case of the
        // paper table.
        EXPECT_EQ(os::printSetup().paper, 9) << "A4, measured on the printer";
        EXPECT_EQ(var<gui::TSay>("ILI_OSAY1")->text(), "A4 PRUEBA");
        // "Configurar y seleccionar impresora": the kit's set-up dialog, answered here.
        auto previousHook = gui::setShowHook([&](gui::Shown& d) {
            setUps.push_back(d.title);
            d.press("Cancelar");
        });
        s.button(2, "Configurar y seleccionar impresora")->Click();
        gui::setShowHook(previousHook);
        // After the cancelled set-up ILI_NPAGE holds 9 and the printer name is unchanged.
        EXPECT_EQ(number("ILI_NPAGE"), 9);
        EXPECT_EQ(rt::textVar("ILI_CIMPR"), "A4 PRUEBA");
        s.shown.press("&Salir");
    }));
    // Exactly one set-up dialog was shown.
    EXPECT_EQ(setUps, std::vector<std::string>{rt::W("Configurar impresión")});
    // Removes the fake printer and releases the shared set-up, so later tests do not find the A4
    // printer chosen.
    os::removeFakePrinters();
    os::releasePrintSetup();
}
