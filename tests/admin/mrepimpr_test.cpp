// The printers listing, run from the open catalog screen with the
// destination saved for "REPOIMPR" by an earlier use of the destination
// dialog; its text file against the page built from the listing's layout.
#include "admin/mrepimpr.h"

#include <chrono>
#include <fstream>
#include <thread>

#include "printers.h"
#include "platform/guikit/testing.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/routines.h"
#include "reports/confimpr.h"
#include "text_page.h"

using namespace legacytest;
using rt::W;

namespace {

// The listing's page on the text file: the columns of 10 and four times 30
// characters at 5, 16, 47, 78 and 109; five title rows.
using Page = testpage::TextPage;

struct Printer { std::string clave, descripcio, salthoja, letrnorm, letrchic; };

Page listingPage(const std::string& dateAndTime, const std::vector<Printer>& printers)
{
    const std::size_t x[5] = {5, 16, 47, 78, 109};
    const std::size_t w[5] = {10, 30, 30, 30, 30};
    Page p;
    p.put(0, 5, dateAndTime);
    p.put(0, 139 - 8, "Pagina 1");
    p.put(2, 5 + (134 - 19 + 1) / 2, "LISTA DE IMPRESORAS");   // the room left over halved, rounded up
    const char* titles[5] = {"Clave", "Descripcion", "Salto de hoja", "Letra normal", "Letra chica"};
    for (int c = 0; c < 5; ++c) {
        p.put(5, x[c], std::string(w[c], '-'));
        p.put(6, x[c], titles[c]);
        p.put(7, x[c], std::string(w[c], '-'));
    }
    std::size_t r = 8;
    for (const Printer& pr : printers) {
        ++r;   // the empty row
        const std::string values[5] = {pr.clave, pr.descripcio, pr.salthoja, pr.letrnorm, pr.letrchic};
        for (int c = 0; c < 5; ++c) p.put(r, x[c], values[c].substr(0, w[c]));
        ++r;
    }
    return p;
}

const std::vector<Printer> kListed = {
    {"EPSON", "Epson FX-850", "\\12", "\\27\\80", "\\27\\77"},
    {"OKI", W("Okidata Microline 320 Año 2000"), "\\12", "\\18", "\\15"},
    {"STAR", "Star NX-1000", "\\12", "\\18", "\\15"},
};

class PrintersListing : public Printers {
protected:
    void SetUp() override
    {
        Printers::SetUp();
        setenv("TARVELON_TEXT_VIEWER", "/bin/true", 1);
    }
    void TearDown() override
    {
        unsetenv("TARVELON_TEXT_VIEWER");
        unsetenv("TARVELON_PORT_LPT1");
        rt::setClock("");
        Printers::TearDown();
    }
    std::filesystem::path temporal(const std::string& name) const { return drive.tarvelon() / "Temporal" / name; }
    // An earlier use of the destination dialog for the listing's key: the
    // destination chosen in its radio, then its middle button.
    void chooseEarlier(int code)
    {
        rt::setPublic("REPO_CARC", rt::Value("REPOIMPR"));
        rt::setPublic("REPO_CNORE", rt::Value("Lista de impresoras"));
        // The user folder of the dialog's settings, as the launcher names it.
        rt::setPublic("UDS_CSIS", rt::Value("TARVELON"));
        rt::setPublic("UDS_CCLV", rt::Value(""));
        answers[W("Configuración del reporte: LISTA DE IMPRESORAS")] = [code](gui::Shown&) {
            rt::var("GENE_ORDB2").as<gui::TRadMenu>()->Select(code);
            rt::var("DLG_OBTN2").as<gui::TRBtn>()->Click();
        };
        ASSERT_TRUE(CONFIMPR("REPOIMPR"));
        ASSERT_TRUE(std::filesystem::exists(temporal("REPOIMPR.GEN")));
    }
    // The listing from the catalog screen, on the list's row given.
    void listFromTheCatalog(int row = 1)
    {
        onCatalog([&, row](gui::Shown&) {
            list()->Select(row);
            rt::dbSelectArea("MNCATAIMPR");
            recordBefore = rt::dbRecNo();
            MREPIMPR();
            rt::dbSelectArea("MNCATAIMPR");
            recordAfter = rt::dbRecNo();
            rowAfter = list()->nAt();
        });
    }
    // The destination text of the progress window.
    std::string destinationShown() const
    {
        for (const auto& s : seen)
            if (s.title == "LISTA DE IMPRESORAS")
                for (const auto& say : s.says)
                    for (const char* d : {"Impresora de matriz de puntos", "Bloc de notas", "Vista previa", "Excel"})
                        if (say == W(d)) return say;
        return "";
    }
    long recordBefore = 0, recordAfter = 0;
    int rowAfter = 0;
};

}  // namespace

TEST_F(PrintersListing, TheTextFileIsTheListingsPageAndTheRowFunctionsTestTheSavedDestination)
{
    chooseEarlier(4);
    rt::setPublic("IMP_TDR", rt::Value(2));   // left by another report
    rt::setClock("31/12/2026 10:00:00");
    listFromTheCatalog(2);
    const std::string text = bytesOf(temporal("REPOIMPR.TXT"));
    ASSERT_GT(text.size(), 30u);
    const std::string stamp = text.substr(1 + 5, 20);
    EXPECT_EQ(stamp.substr(0, 15), "31/Dic/2026 10:");
    EXPECT_EQ(text, listingPage(stamp, kListed).bytes());
    EXPECT_EQ(destinationShown(), "Bloc de notas") << "the row functions on the saved destination";
    EXPECT_EQ(bytesOf(drive.tarvelon() / "TARVETXT.BAT"), "NOTEPAD %1\r\n\x1A") << "the text file's hand-off";
    EXPECT_EQ(rt::findVar("IMP_TDR"), nullptr) << "released after the listing";
    EXPECT_EQ(shown("LISTA DE IMPRESORAS"), 1);
    EXPECT_EQ(recordAfter, recordBefore) << "back on the printer it was on";
    EXPECT_EQ(rowAfter, 2);
    EXPECT_EQ(bytes(), before);
}

TEST_F(PrintersListing, WithoutSavedSettingsTheDotMatrixPrinterTakesIt)
{
    const auto port = drive.root / "lpt1.out";
    setenv("TARVELON_PORT_LPT1", port.c_str(), 1);
    listFromTheCatalog();
    EXPECT_FALSE(std::filesystem::exists(temporal("REPOIMPR.GEN")));
    EXPECT_EQ(destinationShown(), "Impresora de matriz de puntos");
    EXPECT_EQ(bytesOf(drive.tarvelon() / "TARVEMDP.BAT"), "COPY %1 LPT1\r\n\x1A");
    const std::string text = bytesOf(temporal("REPOIMPR.TXT"));
    ASSERT_GT(text.size(), 1000u);
    for (int i = 0; i < 400 && bytesOf(port) != text; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_EQ(bytesOf(port), text) << "the port gets the file's bytes";
    EXPECT_EQ(rt::findVar("IMP_TDR"), nullptr);
}

TEST_F(PrintersListing, TheProgressWindowsCancelStopsTheListingWhichStillFinishes)
{
    // Thirty printers more; the listing is cancelled as soon as its window shows.
    ASSERT_TRUE(rt::dbUseArea(true, kCatalogTable, "MAKING", true, {{kCatalogIndex, "CLAVE"}}));
    for (int i = 1; i <= 30; ++i) {
        ASSERT_TRUE(rt::dbAppend());
        rt::dbReplace("CLAVE", rt::Value(std::string(i < 10 ? "Z00" : "Z0") + std::to_string(i)));
        rt::dbReplace("DESCRIPCIO", rt::Value("Una de tantas"));
    }
    rt::dbCloseArea();
    chooseEarlier(4);
    rt::setClock("31/12/2026 10:00:00");
    answers["LISTA DE IMPRESORAS"] = [](gui::Shown& s) { s.press("&Cancelar"); };
    listFromTheCatalog();
    const std::string text = bytesOf(temporal("REPOIMPR.TXT"));
    ASSERT_GT(text.size(), 30u);
    // The rows pushed before the window's messages ran, then nothing more: the end of the page.
    std::vector<Printer> all = kListed;
    for (int i = 1; i <= 30; ++i) all.push_back({std::string(i < 10 ? "Z00" : "Z0") + std::to_string(i), "Una de tantas", "", "", ""});
    std::size_t printed = 0;
    while (printed <= all.size() &&
           text != listingPage(text.substr(6, 20), std::vector<Printer>(all.begin(), all.begin() + long(printed))).bytes())
        ++printed;
    EXPECT_GE(printed, 1u);
    EXPECT_LT(printed, all.size()) << "stopped early:\n" << text;
    EXPECT_EQ(bytesOf(drive.tarvelon() / "TARVETXT.BAT"), "NOTEPAD %1\r\n\x1A") << "FIN ran";
}

TEST_F(PrintersListing, TheBodyRoutineIsFoundByNameInTheTestsAndInTheLauncher)
{
    EXPECT_NE(rt::findRoutine("BODYIMPR"), nullptr);
    const std::string program = bytesOf(testing_drive::buildDir() / "launcher/launcher");
    ASSERT_GT(program.size(), 1000000u);
    // The routine's name as it registers, and the screens' entry points.
    for (const char* name : {"BODYIMPR", "_Z8CAPTIMPRv", "_Z8MREPIMPRv", "_Z8CAPTUSUAv", "_Z8CAPTUSU1RKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"})
        EXPECT_NE(program.find(std::string(name) + '\0'), std::string::npos) << name;
}
