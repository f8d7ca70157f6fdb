// The record lookup as an older program uses it: its work area open with
// an order, ESCAPAR created, the dialog driven through the kit's test hook.
#include "launcher/helpers/consulta.h"

#include "platform/guikit/testing.h"
#include "platform/runtime/routines.h"
#include "tables.h"

using namespace tablestest;
using rt::Value;

namespace {

// The dialog title; lookUp registers its handler in answers under this key, and isShown looks for
// a window with this title.
const char* const kTitle = "Consulta de clientes";

// Each test starts from the same CLIENTES area, already open on its CLAVE order, and a public
// ESCAPAR set to 0. Tests use the helpers below to drive the lookup dialog and read where it left
// the area.
class Consulta : public Tables {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so that makeTable and the show hook behind answers are ready.
        Tables::SetUp();
        // Physical order C03 A01 D04 B02 E05 (deleted); key order A01 B02 C03 D04.
        makeTable("CLIENTES.DBF", {{"CLAVE", 'C', 4, 0}, {"NOMBRE", 'C', 20, 0}, {"SALDO", 'N', 8, 2}},
                  {{{Value("C03"), Value("Casa Cruz"), Value(30.5)}},
                   {{Value("A01"), Value("Abarrotes Amado"), Value(10.0)}},
                   {{Value("D04"), Value(rt::W("Dulcería Díaz")), Value(40.0)}},
                   {{Value("B02"), Value("Bodega Bravo"), Value(20.25)}},
                   {{Value("E05"), Value("Eliminada"), Value(50.0)}, true}},
                  "CLIENTES.IND");
        // Opens the table with the CLAVE index as its order. The expected rows never include E05,
        // so the lookup works past the deleted record.
        ASSERT_TRUE(rt::dbUseArea(false, "CLIENTES.DBF", "CLIENTES", true, {{"CLIENTES.IND", "CLAVE"}}));
        // ESCAPAR has to exist before CONSULTA runs because the lookup writes the choice into it:
        // 13 for a chosen record, 0 otherwise, as the tests below expect.
        rt::setPublic("ESCAPAR", Value(0));
    }
    // Looks the key up; the body acts on the dialog as a user would.
    void lookUp(const Value& key, std::function<void(gui::Shown&)> body)
    {
        // The handler runs the test's body and then closes the dialog only if it is still shown. A
        // body that already closed it (Aceptar, Salir, Escape) is not closed a second time, and
        // CONSULTA gets to return in every case.
        answers[kTitle] = [body](gui::Shown& s) {
            body(s);
            if (isShown()) s.close();
        };
        // Only two headers are given; the third column takes its header from the field name
        // (SALDO), as the first test checks.
        CONSULTA(key, rt::Value::array(rt::Array{Value("Clave"), Value("Nombre")}), kTitle);
    }
    static gui::BrowseP list(const gui::Shown& s)
    {
        // Takes the first browse in the dialog. It gives nullptr when there is none, so where()
        // can still report the area's position.
        auto lists = controlsOf<gui::TBrowse>(s.dialog);
        return lists.empty() ? nullptr : lists[0];
    }
    // Where the area is ("eof" at its end) and whether the list shows the same record.
    static std::string where(const gui::Shown& s)
    {
        // CLAVE is 4 wide and the keys are 3 characters, so the text is trimmed, e.g. "A01 "
        // becomes "A01". At the end of the area no field is read and the answer is "eof".
        const std::string at = rt::dbEof() ? "eof" : rt::trim(rt::dbField("CLAVE").text());
        auto l = list(s);
        // The record number behind the list's highlighted row. Without a list it is 0, which never
        // matches a real record, so the mismatch shows in the answer.
        const long shownRec = l ? l->recordAt(l->nAt()) : 0;
        // For example, the area on B02 while the list highlights record 1 gives "B02 (the list on
        // record 1)". At eof no comparison is made.
        if (!rt::dbEof() && shownRec != rt::dbRecNo()) return at + " (the list on record " + std::to_string(shownRec) + ")";
        return at;
    }
    static double escapar() { return rt::var("ESCAPAR").number(); }
    // Qualified with the namespace because this static member of the same name hides
    // tablestest::isShown.
    static bool isShown() { return tablestest::isShown(kTitle); }
};

}  // namespace

TEST_F(Consulta, ADialogOfTheAreasRecordsWithSixButtonsUnderTheList)
{
    std::vector<std::string> headers, captions, rows, places;
    int width = 0, height = 0;
    std::string listPlace;
    // Key "A" is not a full key; soft seeking lands on A01, the first key after it.
    lookUp(Value("A"), [&](gui::Shown& s) {
        width = s.width;
        height = s.height;
        auto l = list(s);
        ASSERT_TRUE(l);
        headers = l->headers();
        // Rows run from 1 to rows(), and each row joins its three cells with "|" so the whole grid
        // compares as one vector.
        for (int r = 1; r <= l->rows(); ++r) rows.push_back(l->cellText(r, 1) + "|" + l->cellText(r, 2) + "|" + l->cellText(r, 3));
        listPlace = std::to_string(l->x()) + "," + std::to_string(l->y()) + " " + std::to_string(l->w()) + "x" + std::to_string(l->h());
        for (const auto& b : controlsOf<gui::TButton>(s.dialog)) {
            captions.push_back(b->caption());
            places.push_back(std::to_string(b->x()) + "," + std::to_string(b->y()) + " " + std::to_string(b->w()) + "x" +
                             std::to_string(b->h()));
        }
        EXPECT_TRUE(rt::softSeek()) << "soft seeking while it is shown";
        // While the dialog is shown, the public variables OBRW and ODLG hold the list and the
        // dialog. A missing variable yields nullptr and fails, because the list was asserted to
        // exist.
        EXPECT_EQ(rt::varExists("OBRW") ? rt::var("OBRW").as<gui::TBrowse>() : nullptr, l);
        EXPECT_EQ(rt::varExists("ODLG") ? rt::var("ODLG").as<gui::TDialog>() : nullptr, s.dialog);
    });
    // 79 × 7.9 = 624.1 and 24 × 15.1 = 362.4, so both sizes are the whole-pixel parts.
    EXPECT_EQ(width, 624) << "79 columns of 7.9 pixels";
    EXPECT_EQ(height, 362) << "24 rows of 15.1 pixels";
    EXPECT_EQ(headers, (std::vector<std::string>{"Clave", "Nombre", "SALDO"}));
    EXPECT_EQ(rows, (std::vector<std::string>{"A01 |Abarrotes Amado     |   10.00", "B02 |Bodega Bravo        |   20.25",
                                              "C03 |Casa Cruz           |   30.50",
                                              "D04 |" + rt::W("Dulcería Díaz") + "       |   40.00"}));
    EXPECT_EQ(listPlace, "6,6 600x200") << "row 0.5 and column 1 of the grid, 300 by 100 units";
    EXPECT_EQ(captions, (std::vector<std::string>{"&Primero  ", "&Anterior ", "&Siguiente", "&Ultimo   ", "A&ceptar  ",
                                                  "S&alir    "}));
    EXPECT_EQ(places, (std::vector<std::string>{"6,150 80x24", "62,150 80x24", "118,150 80x24", "172,150 80x24",
                                                "228,150 80x24", "284,150 80x24"}))
        << "row 10, columns 1, 8, 15, 22, 29 and 36 of the grid, 40 by 12 units";
    // Soft seeking is restored to off after the dialog closes, so the setting does not leak into
    // later code.
    EXPECT_FALSE(rt::softSeek()) << "turned off when it closed";
    EXPECT_EQ(escapar(), 0);
}

TEST_F(Consulta, OpensOnTheKeyOrTheFirstKeyAfterItOrTheEnd)
{
    struct Case { Value key; const char* at; };
    // B03 is missing and opens on C03, the next key. An empty key opens on the first key. D05
    // would land on E05 if the deleted record counted; since it does not, D05 opens at eof, like
    // Z.
    const Case cases[] = {
        {Value("B02"), "B02"}, {Value("B"), "B02"}, {Value("B03"), "C03"}, {Value("0"), "A01"},
        {Value(""), "A01"},    {Value("D05"), "eof"}, {Value("Z"), "eof"},
    };
    for (const Case& c : cases) {
        std::string at;
        // The position is read inside the handler because it must be taken while the dialog is
        // open.
        lookUp(c.key, [&](gui::Shown& s) { at = where(s); });
        EXPECT_EQ(at, c.at) << "'" << c.key.text() << "'";
    }
}

TEST_F(Consulta, TheButtonsMoveWithinTheFirstAndTheLastRecord)
{
    struct Case {
        const char* key;
        std::vector<const char*> presses;
        std::vector<std::string> after;   // where each press leaves the area
    };
    // From A01, Anterior stays on A01, and Siguiente on D04 stays on D04, so the buttons never
    // move before the first record or onto eof. Opened at eof (key Z), Siguiente and Anterior both
    // land on D04, the last record.
    const Case cases[] = {
        {"A01", {"&Anterior ", "&Siguiente", "&Siguiente", "&Ultimo   ", "&Siguiente", "&Anterior ", "&Primero  "},
         {"A01", "B02", "C03", "D04", "D04", "C03", "A01"}},
        {"Z", {"&Siguiente"}, {"D04"}},
        {"Z", {"&Anterior "}, {"D04"}},
        {"Z", {"&Primero  "}, {"A01"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> after;
        bool focused = true;
        lookUp(Value(c.key), [&](gui::Shown& s) {
            for (const char* p : c.presses) {
                s.press(p);
                after.push_back(where(s));
                // After every press the list must hold the focus, even though a button was just
                // pressed.
                focused = focused && list(s)->hasFocus();
            }
        });
        EXPECT_EQ(after, c.after) << c.key;
        EXPECT_TRUE(focused) << c.key << ": the list keeps the focus";
        // Moving through the records never counts as a choice, so ESCAPAR stays 0.
        EXPECT_EQ(escapar(), 0) << c.key;
    }
}

TEST_F(Consulta, EnterADoubleClickOrAceptarChooseTheRecordSalirOrEscapeChooseNone)
{
    struct Case {
        const char* how;
        std::function<void(gui::Shown&)> act;
        double escapar;
        const char* at;   // the area's record once the dialog has closed
    };
    // Enter on row 2 chooses B02 and a double click on row 3 chooses C03. Salir after Ultimo
    // leaves the area on D04 but chooses nothing. Escape and the close box leave it on A01, where
    // it opened.
    const Case cases[] = {
        {"Enter in the list", [](gui::Shown& s) { list(s)->Select(2); s.key(gui::K_ENTER); }, 13, "B02"},
        {"a double click", [](gui::Shown& s) { list(s)->DoubleClick(3); }, 13, "C03"},
        {"A&ceptar", [](gui::Shown& s) { s.press("&Siguiente"); s.press("A&ceptar  "); }, 13, "B02"},
        {"S&alir", [](gui::Shown& s) { s.press("&Ultimo   "); s.press("S&alir    "); }, 0, "D04"},
        {"Escape", [](gui::Shown& s) { s.key(gui::K_ESC); }, 0, "A01"},
        {"the close box", [](gui::Shown& s) { s.close(); }, 0, "A01"},
    };
    for (const Case& c : cases) {
        // Reset for each case, since an earlier case may have left 13.
        rt::assignVar("ESCAPAR", Value(0));
        bool stayed = false;
        lookUp(Value("A"), [&](gui::Shown& s) {
            // A plain key must leave the dialog open; stayed records that before the case's own
            // action runs.
            s.key('x');   // any other key chooses nothing
            stayed = isShown();
            c.act(s);
        });
        EXPECT_TRUE(stayed) << c.how;
        // Every way out closes the dialog; lookUp's own close runs only when the body left it
        // open.
        EXPECT_FALSE(isShown()) << c.how;
        EXPECT_EQ(escapar(), c.escapar) << c.how;
        EXPECT_EQ(rt::trim(rt::dbField("CLAVE").text()), c.at) << c.how;
    }
}

TEST_F(Consulta, AnAreaWithoutRecordsShowsItsMessageInstead)
{
    struct Case { const char* what; std::vector<Record> records; };
    const Case cases[] = {{"empty", {}}, {"only deleted", {{{Value("A01")}, true}, {{Value("B02")}, true}}}};
    for (const Case& c : cases) {
        // shown collects every message box across cases, so it is cleared for each one.
        shown.clear();
        // Closes CLIENTES so that VACIA becomes the area the lookup works on.
        rt::dbCloseArea();
        makeTable("VACIA.DBF", {{"CLAVE", 'C', 4, 0}}, c.records, "VACIA.IND");
        ASSERT_TRUE(rt::dbUseArea(false, "VACIA.DBF", "VACIA", true, {{"VACIA.IND", "CLAVE"}}));
        // Set to 13 beforehand, so the check below proves that the lookup resets ESCAPAR to 0 when
        // it finds nothing.
        rt::assignVar("ESCAPAR", Value(13));
        lookUp(Value("A"), [](gui::Shown&) { ADD_FAILURE() << "no dialog"; });
        // Shown boxes are kept as "title|text"; exactly one warning and no dialog is expected.
        EXPECT_EQ(shown, std::vector<std::string>{"AVISO|No existen registros disponibles"}) << c.what;
        EXPECT_EQ(escapar(), 0) << c.what;
        EXPECT_FALSE(rt::softSeek()) << c.what;
    }
}

TEST_F(Consulta, SeleccionChoosesOnlyWithEnterAndIsAlwaysTrue)
{
    struct Case { int key; double escapar; };
    // Only 13 (Enter) sets ESCAPAR to 13; Escape, a letter and the down arrow all leave the reset
    // 0.
    for (const Case c : {Case{13, 13}, Case{27, 0}, Case{'a', 0}, Case{gui::K_DOWN, 0}}) {
        rt::assignVar("ESCAPAR", Value(0));
        EXPECT_TRUE(SELECCION(c.key)) << c.key;
        EXPECT_EQ(escapar(), c.escapar) << c.key;
        // The same routine is found by name through the runtime and returns a logical true.
        EXPECT_EQ(rt::callRoutine("SELECCION", {Value(c.key)}).logical(), true) << c.key;
    }
}

TEST_F(Consulta, IsFoundByNameAsAreItsNavigationRoutines)
{
    double chosen = -1;
    // The handler is registered directly, not through lookUp, so that CONSULTA itself is reached
    // only through callRoutine.
    answers[kTitle] = [&](gui::Shown& s) {
        // MOVER with "ULTIMO" moves to the last record, D04. SELECCION(13) then chooses it, and
        // ESCAPAR is read before the dialog closes.
        rt::callRoutine("MOVER", {Value("ULTIMO")});
        rt::callRoutine("SELECCION", {Value(13)});
        chosen = escapar();
        if (isShown()) s.close();
    };
    rt::callRoutine("CONSULTA", {Value("A"), rt::Value::array(rt::Array{Value("Clave"), Value("Nombre")}), Value(kTitle)});
    EXPECT_EQ(chosen, 13);
    // The area stays on the chosen record after the dialog has gone.
    EXPECT_EQ(rt::trim(rt::dbField("CLAVE").text()), "D04");
}
