// The printer lookup of the destination dialog, with this test acting as the
// host program: the catalog "IMPRESOR.REG" laid down in the installation
// root, the destination dialog's printer values set as the dialog sets them,
// and the lookup driven through the GUI kit's test hook.
#include "reports/consimpr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/guikit/guikit.h"
#include "platform/guikit/show_hook.h"
#include "platform/guikit/testing.h"
#include "platform/os/os.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/error.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "platform/runtime/workarea.h"
#include "reports/confimpr.h"
#include "reports/impresoras.h"

namespace fs = std::filesystem;
using guitest::controlsOf;
using guitest::isShown;
using rt::Value;
using Lines = std::vector<std::string>;

namespace {

// Title of the lookup dialog; the show hook matches on it to send that dialog to onLookup, and
// every other window to onOther or to the default handling.
const std::string kLookup = "Consulta de Impresoras";

// Reads the whole file in binary, so the catalog can be compared byte for byte before and after a
// lookup.
std::string bytesOf(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The printer values as one line: key, description and the three control
// strings' character codes.
std::string printerValues()
{
    // Writes each byte as its decimal code, comma-separated in brackets, so control characters
    // compare as text: "\x1BT" gives [27,84] and an empty string gives [].
    auto codes = [](const char* name) {
        std::string out;
        for (unsigned char c : rt::textVar(name)) out += (out.empty() ? "" : ",") + std::to_string(c);
        return "[" + out + "]";
    };
    return "'" + rt::textVar("ICO_CIMPR") + "' '" + rt::textVar("ICO_CDESC") + "' " + codes("ICO_CSAHO") + " " +
           codes("ICO_CCOMP") + " " + codes("ICO_CNORM");
}

// Right-pads to n; the expected values use 10 for the key field and 30 for the description, which
// are the widths an accepted printer comes back with.
std::string padded(const std::string& s, std::size_t n) { return rt::padr(s, n); }

class Lookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears the variables a previous test left, so the printer values and ESCACONS start out
        // unset.
        rt::releaseAll();
        testing_drive::strictRunTime();
        // Deleted records are hidden, which keeps BORRADA out of the list and makes its key count
        // as missing.
        rt::runSettings().deletedHidden = true;
        // With soft seek off, a key that is not found leaves the table at its end, which the cases
        // read as row 0 and eof.
        rt::setSoftSeek(false);
        // The catalog: record order is not key order; the third one is deleted.
        ASSERT_TRUE(rt::dbCreate("\\TARVELON\\IMPRESOR.REG", reports::impresorStruct()));
        // An empty index file is laid down beside the catalog; the missing-file test removes it
        // and expects the lookup to fail on open.
        std::ofstream(drive.tarvelon() / "IMPRESOR.IND").flush();
        // Opened under a working alias only to fill it, and closed again before any test runs, so
        // each lookup has to open the catalog itself.
        ASSERT_TRUE(rt::dbUseArea(true, "\\TARVELON\\IMPRESOR.REG", "MAKING", false));
        const std::vector<std::vector<const char*>> printers = {
            {"STAR", "Star NX-1000", "\\12", "\\18", "\\15"},
            {"EPSON", "Epson FX-850", "\\12", "\\27\\80", "\\27\\77"},
            {"BORRADA", "Dada de baja", "\\12", "", ""},
            {"OKI", "Okidata Microline 320", "\\12\\13", "\\27T", "\\15"},
        };
        for (const auto& p : printers) {
            ASSERT_TRUE(rt::dbAppend());
            // Fields are put by position in the catalog's structure: key, description, then the
            // three control strings, stored as backslash-code text.
            for (std::size_t i = 0; i < p.size(); ++i) rt::dbFieldPut(int(i + 1), Value(std::string(p[i])));
        }
        // Record 3 is BORRADA.
        rt::dbGoto(3);
        rt::dbDelete();
        rt::dbCloseArea();
        // Snapshot taken after the close; the first test compares the file with it to show the
        // lookup writes nothing.
        before = bytesOf(drive.tarvelon() / "IMPRESOR.REG");
        startValues();
        // Every title is recorded. The lookup's body runs, then "&Salir" is pressed if the dialog
        // is still up, so a body that does not close it cannot block the modal loop. The callable
        // is copied first because a body may reassign onLookup while it runs.
        previous = gui::setShowHook([this](gui::Shown& s) {
            titles.push_back(s.title);
            if (s.title == kLookup && onLookup) {
                auto body = onLookup;
                body(s);
                if (isShown(kLookup)) s.press("&Salir");
                return;
            }
            if (s.title != kLookup && onOther) {
                auto body = onOther;
                body(s);
                return;
            }
            // Any other window is answered by default: message boxes are accepted and everything
            // else is closed, so no window is left waiting.
            if (s.kind == gui::Shown::MessageBox) s.press("Aceptar");
            else s.close();
        });
    }
    void TearDown() override
    {
        // Restores the hook that was in place, so later tests get their own handling.
        gui::setShowHook(previous);
        rt::dbCloseAll();
    }
    // The printer values as the destination dialog starts them.
    static void startValues()
    {
        // "Epson" differs in case from the catalog key "EPSON", so the dialog's default key is a
        // miss. The three control strings give the kUnchanged codes [12] [15] [27,84].
        rt::setPublic("ICO_CIMPR", Value("Epson"));
        rt::setPublic("ICO_CDESC", Value("Epson"));
        rt::setPublic("ICO_CSAHO", Value(std::string(1, '\x0C')));
        rt::setPublic("ICO_CCOMP", Value(std::string(1, '\x0F')));
        rt::setPublic("ICO_CNORM", Value(std::string("\x1BT")));
    }
    // The first browse control of the dialog; at(0) throws if there is none.
    static gui::BrowseP list(gui::Shown& s) { return controlsOf<gui::TBrowse>(s.dialog).at(0); }
    // The list's rows as "key|description", trimmed.
    static Lines rows(const gui::BrowseP& l)
    {
        Lines out;
        // Rows and columns are 1-based; column 1 is the key and column 2 the description.
        for (int r = 1; r <= l->rows(); ++r) out.push_back(rt::trim(l->cellText(r, 1)) + "|" + rt::trim(l->cellText(r, 2)));
        return out;
    }
    // The lookup action with the current printer key; the body acts in the lookup.
    void lookUp(const std::string& key, std::function<void(gui::Shown&)> body)
    {
        // Sets the key the lookup starts from, then runs the lookup modally, so the body acts
        // while the dialog is shown. onLookup is cleared afterwards so later dialogs get the
        // default handling.
        rt::setPublic("ICO_CIMPR", Value(key));
        onLookup = std::move(body);
        reports::lookUpPrinter();
        onLookup = nullptr;
    }

    testing_drive::Drive drive{false};
    gui::ShowHook previous;
    std::function<void(gui::Shown&)> onLookup, onOther;
    Lines titles;
    std::string before;
};

// What a missing key leaves: key and description blank at their field widths, and all three
// control strings emptied.
const std::string kCleared = "'" + padded("", 10) + "' '" + padded("", 30) + "' [] [] []";
// Codes of the control strings set by startValues, when the lookup has left them alone.
const std::string kUnchanged = "[12] [15] [27,84]";

}  // namespace

TEST_F(Lookup, ListsThePrintersByKeyWithTheirColumnsAndButtons)
{
    Lines listed, headers, buttons;
    std::vector<int> widths;
    std::vector<gui::TBrowse::Column::Align> aligns;
    int width = 0, height = 0;
    std::string geometry, font;
    gui::FontP dialogFont;
    lookUp("EPSON", [&](gui::Shown& s) {
        width = s.width;
        height = s.height;
        auto l = list(s);
        listed = rows(l);
        headers = l->headers();
        EXPECT_EQ(l->frozen(), 1) << "the key stays in place";
        dialogFont = s.dialog->font();
        for (int c = 1; c <= 2; ++c) {
            widths.push_back(l->column(c).width);
            aligns.push_back(l->column(c).align);
        }
        geometry = std::to_string(l->x()) + "," + std::to_string(l->y()) + " " + std::to_string(l->w()) + "x" +
                   std::to_string(l->h());
        for (const auto& b : controlsOf<gui::TButton>(s.dialog))
            buttons.push_back(b->caption() + " " + std::to_string(b->x()) + "," + std::to_string(b->y()) + " " +
                              std::to_string(b->w()) + "x" + std::to_string(b->h()));
        font = s.dialog->font()->face + " " + std::to_string(s.dialog->font()->height) +
               (s.dialog->font()->bold ? " bold" : "");
        // While shown, the catalog is the current area under its own alias and is opened shared.
        EXPECT_EQ(rt::dbAlias(), "MNCATAIMPR");
        EXPECT_TRUE(rt::dbTable()->shared());
        EXPECT_EQ(os::currentFolder(), drive.tarvelon().string()) << "no company: the folder is left alone";
    });
    EXPECT_EQ(width, 550);
    EXPECT_EQ(height, 350);
    EXPECT_EQ(listed, (Lines{"EPSON|Epson FX-850", "OKI|Okidata Microline 320", "STAR|Star NX-1000"}))
        << "in key order, the deleted printer hidden";
    EXPECT_EQ(headers, (Lines{"Clave", "Descripcion"}));
    EXPECT_EQ(widths, (std::vector<int>{100, 300}));
    EXPECT_EQ(aligns, (std::vector<gui::TBrowse::Column::Align>{gui::TBrowse::Column::Centre,
                                                                 gui::TBrowse::Column::Left}));
    EXPECT_EQ(geometry, "10,10 400x300") << "200 wide, 15 rows of 10";
    EXPECT_EQ(buttons, (Lines{"&Aceptar 430,10 100x20", "&Salir 430,40 100x20"}));
    EXPECT_EQ(font, "Ms Sans Serif -8 bold");
    ASSERT_TRUE(dialogFont);
    EXPECT_TRUE(dialogFont->ended);
    // Column table the lookup leaves behind, one entry per column; elements 1, 3 and 6 are the
    // header, an alignment letter and a width. For the key column these give "Clave", "C" and 10.
    const rt::Value& table = rt::var("IMPR_ABCMP");
    ASSERT_EQ(table.len(), 2u);
    EXPECT_EQ(table.at(1).at(1).text() + table.at(1).at(3).text() + rt::ntoc(table.at(1).at(6).number()), "ClaveC10");
    EXPECT_EQ(table.at(2).at(1).text() + table.at(2).at(3).text() + rt::ntoc(table.at(2).at(6).number()),
              "DescripcionI30");
    // The catalog is closed again and left as it was.
    EXPECT_EQ(rt::dbAreaOf("MNCATAIMPR"), 0);
    // The area that was selected before the lookup (area 1) is selected again.
    EXPECT_EQ(rt::dbSelect(), 1);
    EXPECT_FALSE(rt::varExists("ESCACONS"));
    EXPECT_EQ(bytesOf(drive.tarvelon() / "IMPRESOR.REG"), before);
}

TEST_F(Lookup, APrinterInTheCatalogOpensOnItAndAMissingKeyClearsThePrinterValues)
{
    struct Case {
        const char* key;
        int row;              // the row the list opens on (0: none, the end of the table)
        std::string values;   // the printer values while the lookup is shown, and after "&Salir"
    };
    // Key order is EPSON, OKI, STAR, so OKI opens on row 2. A found key is kept as typed and the
    // description stays "Epson": finding a printer moves the list but does not take it.
    const std::vector<Case> cases = {
        {"OKI", 2, "'OKI' 'Epson' " + kUnchanged},
        {"EPSON", 1, "'EPSON' 'Epson' " + kUnchanged},
        {"STAR", 3, "'STAR' 'Epson' " + kUnchanged},
        {"Epson", 0, kCleared},   // the dialog's default key: not in the catalog
        {"ZZZ", 0, kCleared},
        {"BORRADA", 0, kCleared},   // a deleted printer
    };
    for (const auto& c : cases) {
        int row = -1;
        bool eof = false;
        std::string during;
        lookUp(c.key, [&](gui::Shown& s) {
            auto l = list(s);
            eof = rt::dbEof();
            // At the end of the table the list position means nothing, so it is recorded as 0.
            row = eof ? 0 : l->nAt();
            during = printerValues();
            if (row > 0) {
                EXPECT_EQ(rt::trim(rt::dbField("CLAVE").text()), c.key);
            }
        });
        EXPECT_EQ(row, c.row) << c.key;
        EXPECT_EQ(eof, c.row == 0) << c.key;
        EXPECT_EQ(during, c.values) << c.key;
        EXPECT_EQ(printerValues(), c.values) << c.key << ": \"&Salir\" changes nothing";
    }
}

TEST_F(Lookup, AcceptingTakesThePrinterAndLeavingKeepsTheValues)
{
    // Expected values after accepting: padded key and description, with the stored "\\12\\13" read
    // as bytes 12,13 and "\\27T" as 27,84.
    const std::string oki = "'" + padded("OKI", 10) + "' '" + padded("Okidata Microline 320", 30) + "' [12,13] [15] [27,84]";
    const std::string star = "'" + padded("STAR", 10) + "' '" + padded("Star NX-1000", 30) + "' [12] [15] [18]";
    struct Case {
        const char* how;
        std::function<void(gui::Shown&)> act;
        std::string values;
    };
    // Four ways take the highlighted printer and three leave without it; row 2 is OKI and row 3 is
    // STAR.
    const std::vector<Case> cases = {
        {"&Aceptar", [](gui::Shown& s) { list(s)->Select(2); s.press("&Aceptar"); }, oki},
        {"Alt+A", [](gui::Shown& s) { list(s)->Select(3); s.key(gui::K_ALT | 'A'); }, star},
        {"Enter in the list", [](gui::Shown& s) {
             list(s)->Select(3);
             list(s)->SetFocus();
             s.key(gui::K_ENTER);
         }, star},
        {"a double click", [](gui::Shown& s) { list(s)->DoubleClick(2); }, oki},
        {"&Salir", [](gui::Shown& s) { list(s)->Select(2); s.press("&Salir"); }, "'EPSON' 'Epson' " + kUnchanged},
        {"Esc", [](gui::Shown& s) { list(s)->Select(2); s.key(gui::K_ESC); }, "'EPSON' 'Epson' " + kUnchanged},
        {"the close box", [](gui::Shown& s) { list(s)->Select(3); s.close(); }, "'EPSON' 'Epson' " + kUnchanged},
    };
    for (const auto& c : cases) {
        // Each case starts from the dialog's values, since an accepting case changes them.
        startValues();
        bool closed = false;
        lookUp("EPSON", [&](gui::Shown& s) {
            c.act(s);
            // Checked inside the body, before the hook's fallback "&Salir", so only the case's own
            // action can have closed the dialog.
            closed = !isShown(kLookup);
        });
        EXPECT_TRUE(closed) << c.how;
        EXPECT_EQ(printerValues(), c.values) << c.how;
        EXPECT_EQ(rt::dbAreaOf("MNCATAIMPR"), 0) << c.how;
    }
}

TEST_F(Lookup, TheLookupGivesTheKeyItAcceptedOverTheCurrentArea)
{
    // The caller's own area: the same catalog opened shared with its key index, which the routine
    // runs over.
    ASSERT_TRUE(rt::dbUseArea(true, "\\TARVELON\\IMPRESOR.REG", "OTRA", true, {{"\\TARVELON\\IMPRESOR.IND", "CLAVE"}}));
    struct Case { const char* how; int row; bool accept; Value result; };
    // Accepting returns the key padded to 10; leaving returns an empty Value, which typeLetter
    // tells apart from text.
    for (const auto& c : {Case{"accepted", 3, true, Value(padded("STAR", 10))}, Case{"left", 1, false, Value()}}) {
        // The lookup sets this to 13 when a printer is accepted and leaves it at 0 when the user
        // leaves.
        rt::setPublic("ESCACONS", Value(0));   // made by the caller
        onLookup = [&](gui::Shown& s) {
            list(s)->Select(c.row);
            s.press(c.accept ? "&Aceptar" : "&Salir");
        };
        // Called by routine name with one empty argument, as a host program calls it.
        const Value result = rt::callRoutine("CONSIMPR", {Value()});
        onLookup = nullptr;
        EXPECT_EQ(result.typeLetter(), c.result.typeLetter()) << c.how;
        EXPECT_EQ(result.text(), c.result.text()) << c.how;
        EXPECT_EQ(rt::var("ESCACONS").number(), c.accept ? 13 : 0) << c.how;
    }
}

TEST_F(Lookup, AHostWithACompanyMakesItsAccountingFolderCurrent)
{
    // Company "0007" maps to EMPR0007\CONTAB under the installation root, which must exist before
    // it can be made current.
    fs::create_directories(drive.tarvelon() / "EMPR0007" / "CONTAB");
    rt::setPublic("UDS_EMNU", Value("0007"));
    std::string during;
    Lines listed;
    lookUp("OKI", [&](gui::Shown& s) {
        during = os::currentFolder();
        listed = rows(list(s));
    });
    EXPECT_EQ(during, (drive.tarvelon() / "EMPR0007" / "CONTAB").string());
    EXPECT_EQ(listed.size(), 3u) << "the catalog already open is browsed";
}

TEST_F(Lookup, AMissingCatalogOrIndexIsARunTimeError)
{
    // The index is removed first and the catalog second, so the second pass runs with both files
    // gone.
    for (const char* missing : {"IMPRESOR.IND", "IMPRESOR.REG"}) {
        fs::remove(drive.tarvelon() / missing);
        std::vector<rt::ErrorObject> errors;
        titles.clear();
        // The run-time error is caught: one open error, no dialog shown, and no catalog area left
        // open.
        rt::protect([] { reports::lookUpPrinter(); }, [&](const rt::ErrorObject& e) { errors.push_back(e); });
        ASSERT_EQ(errors.size(), 1u) << missing;
        EXPECT_EQ(errors[0].GENCODE, rt::EG_OPEN) << missing;
        EXPECT_TRUE(titles.empty()) << missing << ": no lookup";
        EXPECT_EQ(rt::dbAreaOf("MNCATAIMPR"), 0) << missing;
    }
}

TEST_F(Lookup, FromTheDestinationDialogTheChosenPrinterShowsInItsPrinterField)
{
    // Host values the destination dialog reads: the system, the key, and the report's key and
    // name.
    rt::setPublic("UDS_CSIS", Value("TARVELON"));
    rt::setPublic("UDS_CCLV", Value(""));
    rt::setPublic("REPO_CARC", Value("REPOEMPR"));
    rt::setPublic("REPO_CNORE", Value("Empresas"));
    std::string field, fieldAfter;
    bool owned = false;
    onOther = [&](gui::Shown& s) {
        // Only the destination dialog is handled; any other window is closed.
        if (s.kind != gui::Shown::Dialog) return s.close();
        const gui::DialogP destination = s.dialog;
        // The destination is captured by value because the local goes out of scope. The lookup
        // must be owned by it, selects OKI and accepts.
        onLookup = [&, destination](gui::Shown& l) {
            owned = l.dialog->ownedBy(*destination);
            list(l)->Select(2);
            l.press("&Aceptar");
        };
        // The host enables the lookup: the dialog's action for "Consultar".
        COIMCAMB("IMPRESORAS", "");
        onLookup = nullptr;
        // The printer field is the get control held in ICO_OIMPR; after accepting it shows the
        // chosen description.
        field = rt::trim(rt::var("ICO_OIMPR").as<gui::TGet>()->text());
        s.press("&Salir");
    };
    // The dialog is left with "&Salir", so CONFIMPR is expected to return false.
    EXPECT_FALSE(CONFIMPR("REPOEMPR"));
    onOther = nullptr;
    EXPECT_TRUE(owned) << "over the destination dialog";
    EXPECT_EQ(field, "Okidata Microline 320");
    EXPECT_EQ(rt::trim(rt::textVar("ICO_CIMPR")), "OKI");
    EXPECT_EQ(rt::dbAreaOf("MNCATAIMPR"), 0);
}
