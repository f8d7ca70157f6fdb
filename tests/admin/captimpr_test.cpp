// The older printer catalog screen and its form over "IMPRESOR.REG", with
// the table read back by python3-dbfread and other programs at work on it.
#include "admin/captimpr.h"

#include <fstream>
#include <map>
#include <set>

#include "admin/captimp1.h"
#include "printers.h"
#include "platform/guikit/testing.h"
#include "layout.h"
#include "platform/runtime/routines.h"

using namespace legacytest;
using rt::W;

namespace {

// Message boxes as boxes() records them: the title and the text joined by '|'.
const std::string kSaved = "AVISO|El registro ha sido grabado.";
const std::string kNotSaved = "AVISO|El registro no pudo ser grabado.";
const std::string kBlank = "AVISO|La clave de impresora esta vacia";
const std::string kTaken = "AVISO|Esta clave ya existe.";

// An empty subclass under its own name, using the Printers fixture's planted catalog and helpers.
class PrinterCatalog : public Printers {};

}  // namespace

TEST_F(PrinterCatalog, ListsThePrintersInKeyOrderAndClosesEveryTableWithTheScreen)
{
    std::vector<std::string> rows, headers, captions;
    int width = 0, height = 0;
    onCatalog([&](gui::Shown& s) {
        width = s.width;
        height = s.height;
        rows = listed();
        headers = list()->headers();
        for (const auto& b : admintest::controlsOf<gui::TButton>(s)) captions.push_back(b->caption());
        // The screen opens the catalog under the alias MNCATAIMPR in shared mode.
        EXPECT_EQ(rt::dbAlias(list()->area()), "MNCATAIMPR");
        EXPECT_TRUE(rt::dbTable()->shared());
    });
    // The table holds four records, as the H line checked in the next tests reads, and the list
    // shows three.
    EXPECT_EQ(rows, (std::vector<std::string>{"EPSON|Epson FX-850", "OKI|" + W("Okidata Microline 320 Año 2000"),
                                              "STAR|Star NX-1000"}))
        << "the deleted printer hidden";
    EXPECT_EQ(headers, (std::vector<std::string>{"Clave", W("Descripción de la impresora")}));
    EXPECT_EQ(captions, (std::vector<std::string>{"&Cambiar", "&Agregar", "&Eliminar", "Salir"}));
    // 78 × 7.9 = 616.2 and 24 × 15.1 = 362.4, each dropped to a whole pixel.
    EXPECT_EQ(width, 616) << "78 columns of 7.9 pixels";
    EXPECT_EQ(height, 362) << "24 rows of 15.1 pixels";
    // After the screen closes, the alias has no area and area 1 is selected again.
    EXPECT_EQ(rt::dbAreaOf("MNCATAIMPR"), 0);
    EXPECT_EQ(rt::dbSelect(), 1);
    EXPECT_EQ(os::currentFolder(), drive.tarvelon().string());
    // before is the table's bytes as planted, compared byte for byte.
    EXPECT_EQ(bytes(), before) << "looking writes nothing";
    EXPECT_EQ(boxes(), std::vector<std::string>{});
}

TEST_F(PrinterCatalog, AddingAPrinterChecksItsKeyWhenTheKeyFieldIsLeft)
{
    struct Case {
        const char* key;
        std::vector<std::string> boxes;   // on leaving the key field, then on "&Aceptar"
        bool saved;
    };
    const Case cases[] = {
        {"EPSO", {kSaved}, true},             // differs from EPSON after its fourth character
        {"EPSON2", {kSaved}, true},
        {"EPSON", {kTaken, kTaken}, false},   // the whole key as it is in the catalog
        {"", {kBlank, kBlank}, false},
        {"   ", {kBlank, kBlank}, false},
    };
    // Each case opens the form through the catalog's &Agregar, so the form callback runs inside
    // the onCatalog call below.
    for (const Case& c : cases) {
        seen.clear();
        bool backInKey = false, movedOn = false;
        onForm([&](gui::Shown& s) {
            field(1)->SetFocus();
            type(s, c.key);
            // Moving the focus away runs the key field's check; a bad key sends the focus back
            // with the key selected, which backInKey tests.
            field(4)->SetFocus();   // leaving the key field
            // Both sides are trimmed, so a key typed as spaces still counts as wholly selected.
            backInKey = field(1)->hasFocus() && rt::trim(field(1)->selectedText()) == rt::trim(field(1)->text());
            // On a good key the focus moves on to the description, and only then is the rest
            // filled in.
            movedOn = field(2)->hasFocus();
            if (movedOn) {
                type(s, "Nueva de prueba");
                field(3)->SetFocus();
                // The doubled backslashes make the typed text the six characters \27\12, not
                // control bytes.
                type(s, "\\27\\12");
            }
            s.press("&Aceptar");
        });
        std::vector<std::string> after;
        onCatalog([&](gui::Shown& s) {
            s.press("&Agregar");
            after = listed();
        });
        EXPECT_EQ(boxes(), c.boxes) << "'" << c.key << "'";
        EXPECT_EQ(movedOn, c.saved) << "'" << c.key << "': the description next";
        EXPECT_EQ(backInKey, !c.saved) << "'" << c.key << "': back in the key field";
        const auto lines = read();
        // The H line's second figure is the record count: four, plus one when the case saves. 193
        // and 641 are the header and record sizes in bytes, as the size check in the two-program
        // test also assumes.
        EXPECT_EQ(linesOf(lines, "H "), std::vector<std::string>{"3 " + std::to_string(4 + (c.saved ? 1 : 0)) + " 193 641"})
            << c.key;
        if (c.saved) {
            EXPECT_EQ(printers().back(), printerLine(c.key, "Nueva de prueba", "\\27\\12", "", ""));
            // The saved printer must also show in the list read after the form closed.
            EXPECT_NE(std::find(after.begin(), after.end(), std::string(c.key) + "|Nueva de prueba"), after.end());
            // The next case starts from the catalog as it was.
            std::ofstream(table(), std::ios::binary | std::ios::trunc) << before;
        } else {
            EXPECT_EQ(bytes(), before) << "'" << c.key << "': no blank record, no duplicate";
        }
    }
}

TEST_F(PrinterCatalog, AceptarChecksTheKeyAgainThoughAClickPassesNoFieldHook)
{
    struct Case { const char* key; std::string box; };
    // Keys already in the catalog and an empty key, each checked only when &Aceptar is clicked.
    for (const Case& c : {Case{"OKI", kTaken}, Case{"", kBlank}, Case{"STAR", kTaken}}) {
        seen.clear();
        bool stayed = false;
        onForm([&](gui::Shown& s) {
            field(1)->SetFocus();
            type(s, c.key);
            // The button's click takes the focus from the key field: no field is entered.
            for (const auto& b : admintest::controlsOf<gui::TButton>(s))
                if (b->caption() == "&Aceptar") gui::mouseClick(*b);
            // Read inside the callback, right after the click, while the form may still be shown.
            stayed = isShown(kPrinterForm) && field(1)->hasFocus();
        });
        // Opens the form whose callback was set by onForm above.
        onCatalog([](gui::Shown& s) { s.press("&Agregar"); });
        // One box only: the field was never left, so its own check never ran.
        EXPECT_EQ(boxes(), std::vector<std::string>{c.box}) << c.key;
        EXPECT_TRUE(stayed) << c.key << ": the form stays, on the key";
        EXPECT_EQ(bytes(), before) << c.key;
    }
}

TEST_F(PrinterCatalog, ChangingAPrinterKeepsItsKeyAndWritesTheOtherFields)
{
    struct Case { bool enter; };   // from "&Cambiar", from Enter in the list
    for (const Case& c : {Case{false}, Case{true}}) {
        seen.clear();
        // Restores the planted bytes so each case changes the same OKI record.
        std::ofstream(table(), std::ios::binary | std::ios::trunc) << before;
        std::vector<std::string> shownValues;
        bool keyReadOnly = false, onDescription = false;
        onForm([&](gui::Shown& s) {
            // Fields 1 to 5 as the form opens on OKI, trimmed of their padding.
            for (int i = 1; i <= 5; ++i) shownValues.push_back(rt::trim(field(i)->text()));
            onDescription = field(2)->hasFocus();
            field(1)->SetFocus();
            type(s, "X");   // read-only: the key stays
            keyReadOnly = rt::trim(field(1)->text()) == "OKI";
            field(2)->SetFocus();
            field(2)->SetText(c.enter ? "Cambiada con Enter" : "Cambiada");
            field(5)->SetText("\\27\\15");
            s.press("&Aceptar");
        });
        std::vector<std::string> after;
        int at = 0;
        onCatalog([&](gui::Shown& s) {
            // Row 2 is OKI.
            list()->Select(2);
            if (c.enter) {
                list()->SetFocus();
                s.key(gui::K_ENTER);
            } else {
                s.press("&Cambiar");
            }
            after = listed();
            // nAt is expected to stay on 2, the changed row, whereas a delete sends the list to
            // row 1.
            at = list()->nAt();
        });
        EXPECT_EQ(shownValues, (std::vector<std::string>{"OKI", W("Okidata Microline 320 Año 2000"), "\\12", "\\18", "\\15"}));
        EXPECT_TRUE(onDescription);
        EXPECT_TRUE(keyReadOnly);
        EXPECT_EQ(boxes(), std::vector<std::string>{kSaved});
        const std::string changed = c.enter ? "Cambiada con Enter" : "Cambiada";
        // The change rewrites OKI's record in place: the other two lines are as planted, and the H
        // line still counts four records.
        EXPECT_EQ(printers(), (std::vector<std::string>{kThree[0], kThree[1],
                                                        printerLine("OKI", changed, "\\12", "\\18", "\\27\\15")}));
        EXPECT_EQ(linesOf(read(), "H "), std::vector<std::string>{"3 4 193 641"});
        EXPECT_EQ(after[1], "OKI|" + changed) << "the list shows it again";
        EXPECT_EQ(at, 2);
    }
}

TEST_F(PrinterCatalog, CancelSavesNothingAndShowsTheListAgain)
{
    bool listFocused = false;
    onForm([&](gui::Shown& s) {
        field(1)->SetFocus();
        type(s, "NUEVA");
        // Two fields are filled before cancelling; nothing is saved and no box is shown.
        field(2)->SetFocus();
        type(s, "No se graba");
        s.press("&Cancelar");
    });
    onCatalog([&](gui::Shown& s) {
        s.press("&Agregar");
        listFocused = list()->hasFocus();
    });
    EXPECT_EQ(boxes(), std::vector<std::string>{});
    // The list takes the focus back when the form closes.
    EXPECT_TRUE(listFocused);
    EXPECT_EQ(bytes(), before);
}

TEST_F(PrinterCatalog, DeletingAPrinterAsksFirst)
{
    struct Case { const char* answer; std::vector<std::string> boxes; std::vector<std::string> rows; };
    // The first answer keeps the printer; the second, the confirming button, deletes it and shows
    // a notice.
    const Case cases[] = {
        {"No", {"Seleccione|" + W("¨ Desea eliminar este registro ?")}, {"EPSON", "OKI", "STAR"}},
        {"S\xED", {"Seleccione|" + W("¨ Desea eliminar este registro ?"), "AVISO|Registro eliminado."}, {"EPSON", "STAR"}},
    };
    for (const Case& c : cases) {
        seen.clear();
        std::ofstream(table(), std::ios::binary | std::ios::trunc) << before;
        answers["Seleccione"] = [&](gui::Shown& s) { s.press(c.answer); };
        std::vector<std::string> keys;
        int at = 0;
        onCatalog([&](gui::Shown& s) {
            // Row 2 is OKI.
            list()->Select(2);
            s.press("&Eliminar");
            // A key is the text before the first '|' of each listed row.
            for (const auto& r : listed()) keys.push_back(r.substr(0, r.find('|')));
            at = list()->nAt();
        });
        EXPECT_EQ(boxes(), c.boxes) << c.answer;
        EXPECT_EQ(keys, c.rows) << c.answer;
        const auto lines = read();
        // R lines are live records, X lines are records marked deleted.
        EXPECT_EQ(linesOf(lines, "R ").size(), c.rows.size()) << c.answer;
        if (c.rows.size() == 2) {
            // kThree[2] is OKI's planted line, as the change test's expected list shows.
            EXPECT_EQ(linesOf(lines, "X ").back(), kThree[2]) << "marked deleted, kept whole";
            EXPECT_EQ(at, 1) << "the list on its first record";
        } else {
            EXPECT_EQ(bytes(), before);
        }
    }
}

TEST_F(PrinterCatalog, APrinterLockedByAnotherProgramIsNeitherChangedNorDeleted)
{
    // Another process locks record 4 and prints "y" once it holds the lock; it keeps the lock
    // until finish.
    Peer other({"lock", kCatalogTable, "4"});   // OKI
    ASSERT_EQ(other.line(), "y");
    answers["Seleccione"] = [](gui::Shown& s) { s.press("S\xED"); };
    bool formStayed = false;
    onForm([&](gui::Shown& s) {
        field(2)->SetText("Cambiada");
        s.press("&Aceptar");
        // The failed save leaves the form open.
        formStayed = isShown(kPrinterForm);
    });
    std::vector<std::string> rows;
    onCatalog([&](gui::Shown& s) {
        list()->Select(2);
        s.press("&Cambiar");
        s.press("&Eliminar");
        rows = listed();
    });
    // Boxes in order: the form's failed save, then the delete's question and its failure notice.
    EXPECT_EQ(boxes(), (std::vector<std::string>{kNotSaved, "Seleccione|" + W("¨ Desea eliminar este registro ?"),
                                                 "A v i s o|El registro no pudo ser eliminado"}));
    EXPECT_TRUE(formStayed);
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(bytes(), before);
    // The other process ends with exit code 0.
    EXPECT_EQ(other.finish(), 0);
}

TEST_F(PrinterCatalog, APrinterAddedByAnotherProgramMeanwhileIsCaught)
{
    struct Case { bool leaveTheField; };   // the key field left, or "&Aceptar" pressed at once
    for (const Case& c : {Case{true}, Case{false}}) {
        seen.clear();
        std::ofstream(table(), std::ios::binary | std::ios::trunc) << before;
        onForm([&](gui::Shown& s) {
            field(1)->SetFocus();
            type(s, "NUEVA");
            // While the user types, another program adds the same key.
            Peer other({"add", kCatalogTable, kCatalogIndex, "NUEVA", "De otro programa"});
            // The other process has added NUEVA and exited before this form saves.
            ASSERT_EQ(other.finish(), 0);
            if (c.leaveTheField) field(2)->SetFocus();
            field(2)->SetText("De esta pantalla");
            s.press("&Aceptar");
        });
        onCatalog([](gui::Shown& s) { s.press("&Agregar"); });
        // Leaving the field checks the key there and again on &Aceptar, giving two boxes; pressing
        // &Aceptar at once checks it only once.
        EXPECT_EQ(boxes(), (c.leaveTheField ? std::vector<std::string>{kTaken, kTaken} : std::vector<std::string>{kTaken}));
        auto rows = printers();
        EXPECT_EQ(rows.size(), 4u);
        // The other program's record stands; this form's description is never written.
        EXPECT_EQ(rows.back(), printerLine("NUEVA", "De otro programa", "", "", ""));
    }
}

TEST_F(PrinterCatalog, TwoProgramsAddingAtOnceLeaveEveryPrinterWhole)
{
    // Each of the two processes adds this many printers.
    const int each = 40;
    Peer a({"printers", "A", std::to_string(each)});
    Peer b({"printers", "B", std::to_string(each)});
    // "y" means each process is ready; go() then starts them one right after the other, so their
    // adds overlap.
    ASSERT_EQ(a.line(), "y");
    ASSERT_EQ(b.line(), "y");
    a.go();
    b.go();
    // Each process prints one line when done, starting with how many printers it added.
    const std::string doneA = a.line(), doneB = b.line();
    EXPECT_EQ(a.finish(), 0);
    EXPECT_EQ(b.finish(), 0);
    EXPECT_EQ(doneA.substr(0, doneA.find(' ')), std::to_string(each)) << doneA;
    EXPECT_EQ(doneB.substr(0, doneB.find(' ')), std::to_string(each)) << doneB;
    const auto lines = read();
    EXPECT_EQ(linesOf(lines, "H "), std::vector<std::string>{"3 " + std::to_string(4 + 2 * each) + " 193 641"});
    // 84 records in all: 193 + 84 × 641 + 1 = 54038 bytes, so no record is torn or written twice.
    EXPECT_EQ(bytes().size(), 193u + std::size_t(4 + 2 * each) * 641 + 1);
    std::map<char, std::set<std::string>> keys;
    for (const auto& r : linesOf(lines, "R ")) {
        const std::string key = r.substr(0, r.find('|'));
        if (key.size() != 5 || key[1] != '0') continue;   // the three planted ones
        // Each peer record is whole: its description and code are built from its own key.
        EXPECT_EQ(r, printerLine(key, "Impresora " + key + " de " + key.substr(0, 1), "\\27\\64 " + key, "", "")) << r;
        // One set per peer letter: a duplicate key would leave fewer than forty.
        keys[key[0]].insert(key);
    }
    EXPECT_EQ(keys['A'].size(), std::size_t(each));
    EXPECT_EQ(keys['B'].size(), std::size_t(each));
}

// The suite's other programs open the catalog and reach every part of its
// screens and listing by name; this test is linked as the launcher is (the
// whole archive), and the launcher itself carries each routine.
TEST_F(PrinterCatalog, EveryRoutineOfTheScreensAndTheListingAnswersByName)
{
    const auto port = drive.root / "lpt1.out";
    // Points the LPT1 port at a file under the test drive.
    setenv("TARVELON_PORT_LPT1", port.c_str(), 1);
    using Check = std::function<void(const rt::Value&)>;
    struct Case { const char* name; rt::Args args; Check check; };
    // nil and text build checks that expect a nil result or an exact text.
    auto nil = [](const char* name) { return [name](const rt::Value& r) { EXPECT_TRUE(r.isNil()) << name; }; };
    auto text = [](const char* name, std::string want) {
        return [name, want](const rt::Value& r) { EXPECT_EQ(r.text(), want) << name; };
    };
    std::vector<std::string> forms, done;
    // Set by the form's answer so the form's cases can type into the form.
    gui::Shown* shownForm = nullptr;

    // The new printer's form, opened by name, driven by its routines' names.
    const Case form[] = {
        {"IMP1NUEVO", {}, [&](const rt::Value& r) {
             EXPECT_TRUE(r.isNil());
             EXPECT_TRUE(field(1)->hasFocus()) << "a new printer starts on its key";
             type(*shownForm, "NUEVA");
         }},
        {"IMP1LOSFOCUS", {rt::Value(1)}, [&](const rt::Value& r) {
             EXPECT_TRUE(r.isNil());
             // IMP1LOSFOCUS stores the number of the field being left in IMP1_CMP1.
             EXPECT_EQ(rt::var("IMP1_CMP1").number(), 1);
         }},
        {"IMP1GOTFOCUS", {rt::Value(2)}, [&](const rt::Value& r) {
             EXPECT_TRUE(r.isNil());
             // IMP1GOTFOCUS stores the number of the field being entered in IMP1_CMP2; on entering
             // field 2 it takes the typed key as free.
             EXPECT_EQ(rt::var("IMP1_CMP2").number(), 2);
             EXPECT_EQ(rt::trim(rt::var("IMP1_V").at(1).text()), "NUEVA") << "the free key taken";
             EXPECT_TRUE(field(2)->hasFocus()) << "on to the description";
             field(2)->SetText("Puesta por nombre");
         }},
        {"IMP1CTRLFOCUS", {}, nil("IMP1CTRLFOCUS")},
        {"IMP1SALIR", {}, [](const rt::Value& r) { EXPECT_TRUE(r.isLogical() && r.logical()); }},
        {"IMP1GRAB", {}, [&](const rt::Value& r) {
             EXPECT_TRUE(r.isNil());
             EXPECT_FALSE(isShown(kPrinterForm)) << "saved, the form closes";
         }},
    };
    // Records each form's mode and key. Only the ALTAS form is driven case by case; any other is
    // cancelled at once.
    answers[kPrinterForm] = [&](gui::Shown& s) {
        forms.push_back(rt::textVar("IMP1_ENT") + "|" + rt::trim(field(1)->text()));
        if (rt::textVar("IMP1_ENT") != "ALTAS") return s.press("&Cancelar");
        shownForm = &s;
        for (const Case& c : form) {
            c.check(rt::callRoutine(c.name, c.args));
            done.push_back(c.name);
        }
        // IMP1GRAB has already closed the form when it saved, so cancel only if the form is still
        // there.
        if (isShown(kPrinterForm)) s.press("&Cancelar");
    };
    // Answered No, so IMPRELIM deletes nothing.
    answers["Seleccione"] = [](gui::Shown& s) { s.press("No"); };

    // The catalog screen's parts, while it is open on its first printer.
    const Case catalog[] = {
        {"IMPLEE", {rt::Value(1)}, text("IMPLEE 1", rt::padr("EPSON", 10))},
        {"IMPLEE", {rt::Value(2)}, text("IMPLEE 2", rt::padr("Epson FX-850", 30))},
        {"IMPRKEYS", {rt::Value(gui::K_ENTER)}, nil("IMPRKEYS")},
        {"IMPRKEYS", {rt::Value(gui::K_ESC)}, nil("IMPRKEYS")},
        {"IMPRELIM", {}, [&](const rt::Value& r) {
             EXPECT_TRUE(r.isNil());
             EXPECT_EQ(bytes(), before) << "answered No";
         }},
        {"CAPTIMP1", {rt::Value("ALTAS")}, nil("CAPTIMP1")},
        {"MREPIMPR", {}, [&](const rt::Value& r) {
             EXPECT_TRUE(r.isNil());
             const std::string listing = bytesOf(drive.tarvelon() / "Temporal" / "REPOIMPR.TXT");
             for (const char* s : {"LISTA DE IMPRESORAS", "EPSON", "NUEVA", "Puesta por nombre", "STAR"})
                 EXPECT_NE(listing.find(s), std::string::npos) << s << " in the listing the body routine wrote";
             EXPECT_NE(rt::dbAreaOf("MNCATAIMPR"), 0) << "the catalog stays open";
         }},
    };
    // Runs the catalog's cases in order while the screen is open. Enter through IMPRKEYS opens the
    // EPSON form in CAMBIOS. CAPTIMP1 opens the ALTAS form, whose cases save NUEVA, so MREPIMPR's
    // listing must then contain it.
    answers[kCatalog] = [&](gui::Shown& s) {
        for (const Case& c : catalog) {
            c.check(rt::callRoutine(c.name, c.args));
            done.push_back(c.name);
        }
        s.press("Salir");
    };
    const rt::Value r = rt::callRoutine("CAPTIMPR");
    EXPECT_TRUE(r.isNil());
    EXPECT_EQ(rt::dbAreaOf("MNCATAIMPR"), 0) << "the screen closed every table";
    EXPECT_FALSE(isShown(kCatalog));

    // The two forms in the order they opened: EPSON's change form, then the new one with an empty
    // key.
    EXPECT_EQ(forms, (std::vector<std::string>{"CAMBIOS|EPSON", "ALTAS|"}));
    EXPECT_EQ(boxes(), (std::vector<std::string>{"Seleccione|" + W("¨ Desea eliminar este registro ?"),
                                                 "AVISO|El registro ha sido grabado."}));
    EXPECT_EQ(printers().back(), printerLine("NUEVA", "Puesta por nombre", "", "", "")) << "read back by dbfread";
    // Every case of both arrays ran.
    EXPECT_EQ(done.size(), std::size(form) + std::size(catalog));
    // Each name is checked both in this test's routine table and in the launcher's own program.
    for (const char* name : {"CAPTIMPR", "CAPTIMP1", "MREPIMPR", "BODYIMPR", "IMPLEE", "IMPRKEYS", "IMPRELIM",
                             "IMP1NUEVO", "IMP1GOTFOCUS", "IMP1LOSFOCUS", "IMP1CTRLFOCUS", "IMP1GRAB", "IMP1SALIR"}) {
        EXPECT_NE(rt::findRoutine(name), nullptr) << name;
        EXPECT_TRUE(testing_drive::linkedIntoLauncher(name)) << name << " is not in " << testing_drive::launcherProgram();
    }
    unsetenv("TARVELON_PORT_LPT1");
}

TEST_F(PrinterCatalog, TheListAndTheFormShowTheSameControlsAsBefore)
{
    for (const char* button : {"&Agregar", "&Cambiar"}) {
        onForm([button](gui::Shown& s) {
            // button[1] is the letter after '&': 'A' selects the altas layout, 'C' the cambios
            // one.
            layouttest::expectLayout(*s.dialog, std::string("captimp1-") + (button[1] == 'A' ? "altas" : "cambios"));
        });
        onCatalog([button](gui::Shown& s) {
            layouttest::expectLayout(*s.dialog, "captimpr");
            // Row 2 is selected so &Cambiar opens on a printer.
            list()->Select(2);
            s.press(button);
        });
    }
}
