// The progress window of a running report: its controls where the listing
// puts them, its colours by the running program, the cancel button and the
// close box, and a wheel repainted only when what it shows changes.
#include "reports/repodlg.h"

#include <algorithm>

#include "driver_fixture.h"
#include "launcher/helpers/metrcirc.h"
#include "platform/guikit/testing.h"
#include "screen_lines.h"

using namespace drivertest;
using rt::Value;

namespace {

// The tests read the window and its wheel from the runtime variables REPO_ODLG and REPO_OMET after
// INICIO, and close them with FIN.
class ProgressWindow : public Driver {
protected:
    static gui::DialogP window() { return rt::var("REPO_ODLG").as<gui::TDialog>(); }
    static std::shared_ptr<TProgressWheel> wheel() { return rt::var("REPO_OMET").as<TProgressWheel>(); }
    static bool shown(const std::string& title)
    {
        // True while a window with exactly this title is among those shown.
        const auto titles = gui::shownTitles();
        return std::find(titles.begin(), titles.end(), title) != titles.end();
    }
    // The window's says as "x,y|text|face|height|colour" (pixels).
    static std::vector<std::string> says()
    {
        std::vector<std::string> out;
        // Only the TSay controls, in the order controls() gives them.
        for (const auto& c : window()->controls())
            if (auto s = std::dynamic_pointer_cast<gui::TSay>(c))
                out.push_back(std::to_string(s->x()) + "," + std::to_string(s->y()) + "|" + s->text() + "|" +
                              s->font()->face + "|" + std::to_string(s->font()->height) + "|" +
                              std::to_string(s->fore()));
        return out;
    }
    static gui::ARGB colour(const gui::GdipBrushP& b)
    {
        // A brush that is not solid, or no brush, reads as 0.
        auto solid = std::dynamic_pointer_cast<gui::SolidBrush>(b);
        return solid ? solid->Color() : 0;
    }
};

}  // namespace

TEST_F(ProgressWindow, LaidOutWithTheNameAndTheDestinationInTheProgramsColours)
{
    define({4}, {1}, {{"A"}});
    rt::setPublic("IMP_TDR", Value(4));
    // After INICIO the current folder is no longer Sis but the installation root, as checked
    // below.
    os::setCurrentFolder("\\TARVELON\\SIS");
    // This program gets the scheme whose inner colour is 10046464 and whose remaining colour is
    // 16764057, as in the table of the next test.
    reports::setRunningProgramName("/opt/tarvelon/bin/launcher");
    INICIO();
    auto dlg = window();
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->width(), 700);
    EXPECT_EQ(dlg->height(), 300);
    EXPECT_EQ(dlg->title(), kName);
    EXPECT_EQ(dlg->font()->face, "MS Sans Serif");
    EXPECT_EQ(os::currentFolder(), drive.tarvelon().string()) << "the installation root";
    // The inner colour as decimal text, the form in which says() gives colours.
    const std::string inner = std::to_string(10046464);
    // The label at height -15, the report name at -30 and the destination at -22, all in the inner
    // colour.
    EXPECT_EQ(says(), (std::vector<std::string>{
                          "270,40|REPORTE   :|Lucida Console|-15|" + inner,
                          "270,60|PRUEBA DEL REPORTE|Lucida Console|-30|" + inner,
                          "270,140|ENVIANDO A:|Lucida Console|-15|" + inner,
                          "270,160|Bloc de notas|Zen Dots|-22|" + inner,
                      }));
    auto w = wheel();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->x(), 10);
    EXPECT_EQ(w->y(), 10);
    EXPECT_EQ(w->w(), 100);
    EXPECT_EQ(w->h(), 100);
    EXPECT_EQ(w->oFont->face, "Samba is Dead");
    EXPECT_EQ(w->innerDia(), 0.625);
    EXPECT_EQ(w->GetPos(), 0);
    std::vector<std::string> bars, buttons;
    for (const auto& c : dlg->controls()) {
        if (auto m = std::dynamic_pointer_cast<gui::TMeterEx>(c))
            bars.push_back(std::to_string(m->x()) + "," + std::to_string(m->y()) + " " + std::to_string(m->w()) + "x" +
                           std::to_string(m->h()) + " " + std::to_string(m->options().frame1));
        if (auto b = std::dynamic_pointer_cast<gui::TRBtn>(c))
            buttons.push_back(b->caption() + " " + std::to_string(b->x()) + "," + std::to_string(b->y()) + " " +
                              std::to_string(b->w()) + "x" + std::to_string(b->h()) + " " + b->font()->face);
    }
    // Two bars 4 pixels wide side by side: the first framed in the remaining colour, the second in
    // the inner one.
    EXPECT_EQ(bars, (std::vector<std::string>{"250,20 4x200 16764057", "254,20 4x200 10046464"}));
    EXPECT_EQ(buttons, (std::vector<std::string>{"&Cancelar 260,260 178x26 Arial Black"}));
    FIN();
    // FIN closes the window.
    EXPECT_FALSE(shown(kName));
}

// Every control of the window, in the order it was made, for a name of
// three lines sent to the preview.
TEST_F(ProgressWindow, EveryControlStandsWhereTheScreenPutsIt)
{
    define({4}, {1}, {{"A"}});
    // A long name: the wanted lines show it cut into three of 23 characters at 60, 90 and 120,
    // which moves "ENVIANDO A:" down to 170.
    rt::setPublic("REPO_CNORE", Value("LISTADO MENSUAL DE LAS EMPRESAS DADAS DE ALTA EN EL SISTEMA DE PRUEBA"));
    rt::setPublic("IMP_TDR", Value(2));
    // Code 2 with GENE_LSCREEN true is shown as "Vista previa".
    rt::setPublic("GENE_LSCREEN", Value(true));
    reports::setRunningProgramName("/opt/tarvelon/bin/CONT");
    INICIO();
    const std::vector<std::string> want = {
        "LISTADO MENSUAL DE LAS EMPRESAS DADAS DE ALTA EN EL SISTEMA DE PRUEBA 700x300 [MS Sans Serif -8 bold]",
        "TPROGRESSWHEEL 10,10 100x100 [Samba is Dead -60 bold] ",
        "TMETEREX 250,20 4x200 [-] vertical radius 10 frames 65535/65535 at 0 of 100",
        "TMETEREX 254,20 4x200 [-] vertical radius 10 frames 2176587/2176587 at 0 of 100",
        "TSAY 270,40 99x17 [Lucida Console -15] \"REPORTE   :\" 2176587/16777215",
        "TSAY 270,60 414x34 [Lucida Console -30] \"LISTADO MENSUAL DE LAS \" 2176587/16777215",
        "TSAY 270,90 414x34 [Lucida Console -30] \"EMPRESAS DADAS DE ALTA \" 2176587/16777215",
        "TSAY 270,120 414x34 [Lucida Console -30] \"EN EL SISTEMA DE PRUEBA\" 2176587/16777215",
        "TSAY 270,170 99x17 [Lucida Console -15] \"ENVIANDO A:\" 2176587/16777215",
        "TSAY 270,190 130x26 [Zen Dots -22] \"Vista previa\" 2176587/16777215",
        "TRBTN 260,260 178x26 [Arial Black 13 bold] \"&Cancelar\" radius 20",
    };
    const std::vector<std::string> got = screentest::screenLines(window());
    // On failure the lines are printed again in source form.
    EXPECT_EQ(got, want) << screentest::asSource(got);
    FIN();
}

TEST_F(ProgressWindow, ColoursByTheRunningProgramAndTheDestinationByItsCode)
{
    define({4}, {1}, {{"A"}});
    struct Scheme { const char* program; gui::RGB inner, remain, done; };
    // The last two programs get the same colours, which differ from CONT's only in their done
    // colour.
    const Scheme schemes[] = {
        {"/opt/tarvelon/launcher", 10046464, 16764057, 16750899},
        {"C:\\TARVELON\\BRAMELDA.EXE", 2176587, 65535, 55295},
        {"/opt/CONTAB/launcher", 10046464, 16764057, 16750899},   // first match wins
        {"/opt/tarvelon/CONT", 2176587, 65535, 55295},
        {"C:\\TARVELON\\FESTORI.EXE", 2905901, 65471, 3772160},
        {"/opt/NOMINAS", 2905901, 65471, 3772160},
        {"/opt/nominas", 2176587, 65535, 16512},                  // compared with its case
        {"/opt/otro", 2176587, 65535, 16512},
    };
    rt::setPublic("IMP_TDR", Value(1));
    for (const Scheme& c : schemes) {
        reports::setRunningProgramName(c.program);
        INICIO();
        auto w = wheel();
        // Each brush is compared with the scheme's colour through argbOf.
        EXPECT_EQ(colour(w->brushInner()), gui::argbOf(c.inner)) << c.program;
        EXPECT_EQ(colour(w->brushRemain()), gui::argbOf(c.remain)) << c.program;
        EXPECT_EQ(colour(w->brushDoneMin()), gui::argbOf(c.done)) << c.program;
        // The wheel's text colour is the same for every program.
        EXPECT_EQ(w->nColorText, 16777215u);
        // The first label takes the scheme's inner colour.
        EXPECT_EQ(says()[0], "270,40|REPORTE   :|Lucida Console|-15|" + std::to_string(c.inner)) << c.program;
        FIN();
    }

    struct Destination { double code; bool screen; const char* text; };
    // Codes 0 and 5 both read "Desconocido", and what code 2 reads depends on GENE_LSCREEN.
    const Destination destinations[] = {
        {1, false, "Impresora de matriz de puntos"}, {2, false, "Impresora laser o inyecci\xF3n"},
        {2, true, "Vista previa"},                   {3, false, "Excel"},
        {4, false, "Bloc de notas"},                 {0, false, "Desconocido"},
        {5, false, "Desconocido"},
    };
    for (const Destination& d : destinations) {
        rt::setPublic("IMP_TDR", Value(d.code));
        rt::setPublic("GENE_LSCREEN", Value(d.screen));
        INICIO();
        // The destination is the last say, found by its text followed by its face.
        EXPECT_NE(says().back().find(std::string("|") + d.text + "|Zen Dots|"), std::string::npos) << d.code;
        rt::setPublic("IMP_TDR", Value(4));   // no workbook to write
        FIN();
    }

    // A name of three lines moves "ENVIANDO A:" down.
    rt::setPublic("IMP_TDR", Value(4));
    // This name also takes three lines, so six says come back: a label, three name lines, a label
    // and the destination.
    rt::setPublic("REPO_CNORE", Value("RELACION DE SALDOS DE LAS CUENTAS DE BALANCE POR CENTRO DE COSTO"));
    INICIO();
    const auto lines = says();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1].substr(0, lines[1].find('|')), "270,60");
    EXPECT_EQ(lines[2].substr(0, lines[2].find('|')), "270,90");
    EXPECT_EQ(lines[3].substr(0, lines[3].find('|')), "270,120");
    // Cut at the second '|' so that both the place and the text of the label are checked.
    EXPECT_EQ(lines[4].substr(0, lines[4].find('|', lines[4].find('|') + 1)), "270,170|ENVIANDO A:");
    EXPECT_EQ(lines[5].substr(0, lines[5].find('|')), "270,190");
    FIN();
}

TEST_F(ProgressWindow, OnlyCancelClosesItAndTheListingRunsToItsEnd)
{
    define({6}, {1}, {{"NUM"}});
    std::vector<Value> rows;
    for (int k = 1; k <= 30; ++k) rows.push_back(row({Value(std::to_string(k))}));
    pushes(rows);
    // Both flags start at the value that fails, so a hook that never ran fails the test.
    bool closedByTheBox = true, cancelled = false;
    onDialog = [&](gui::Shown& s) {
        if (s.title != kName) return;
        // The close box and Escape come first; the window must still be shown after their messages
        // have run.
        s.close();
        s.key(gui::K_ESC);
        gui::processEvents();
        closedByTheBox = !shown(kName);
        s.press("&Cancelar");
        gui::processEvents();
        // Cancel counts only when the window has gone and REPO_LBREAK is set.
        cancelled = !shown(kName) && rt::var("REPO_LBREAK").logical();
    };
    chooseDestination(4);
    GENEREPO();
    EXPECT_FALSE(closedByTheBox) << "the close box and Escape do nothing while the report runs";
    EXPECT_TRUE(cancelled);
    const auto page = pagesOf(read(textFile())).at(0);
    // Row 33 of the first page holds "30", the last row, at column 5: the cancel did not stop the
    // listing.
    EXPECT_EQ(page[33], at({{5, "30"}})) << "every row printed after the cancel";
    EXPECT_EQ(os::currentFolder(), drive.tarvelon().string());
}

TEST_F(ProgressWindow, RowsThatChangeNothingTheWheelShowsDoNotRepaintIt)
{
    define({6}, {1}, {{"NUM"}});
    rt::setPublic("IMP_TDR", Value(4));
    INICIO();
    auto w = wheel();
    // With nMax at 1000 the last record brings GetPos to 1000, as checked at the end.
    w->nMax = 1000;
    gui::processEvents();
    // Paints made while the window opened are left out of the count.
    const int before = w->paints();
    int withinARecord = 0;
    const Value blank = row({Value("")});
    // Messages run after every row here, so that every repaint asked for is made.
    auto push = [&] {
        IMPRESION(blank);
        gui::processEvents();
    };
    for (int record = 1; record <= 1000; ++record) {
        // One new record, then five more rows of it; only the first of these rows may repaint.
        rt::setPublic("REPO_NREG", Value(record));
        push();
        const int first = w->paints();
        for (int k = 0; k < 5; ++k) push();
        withinARecord += w->paints() - first;
    }
    gui::processEvents();
    const int paints = w->paints() - before;
    EXPECT_EQ(withinARecord, 0) << "the rows of one record change nothing the wheel shows";
    // It shows 100 figures and reaches some 314 pixels along its rim: one
    // repaint for each change of either, far fewer than the 1000 records.
    EXPECT_GE(paints, 100);
    EXPECT_LE(paints, 100 + 315);
    EXPECT_EQ(w->GetPos(), 1000);
    // At the last record the wheel draws "100".
    EXPECT_EQ(w->drawnText(), "100");
    FIN();
}
