// The roads a person takes from the launcher's modal screens, on a real
// desktop (Xvfb and openbox) by real key and mouse events: each window
// opened from another screen comes up in front, takes the keyboard and the
// mouse, and the screen below waits or goes on as it should.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "cups_spooler.h"
#include "fixture.h"
#include "launcher/verimenu.h"
#include "office_suite.h"
#include "platform/runtime/text.h"
#include "xsession.h"

namespace fs = std::filesystem;
using testing_drive::Drive;

namespace {

const std::string kDesktop = "LAUNCHER Tarvelon";
const std::string kCompanies = "Captura de empresas";
const std::string kDestination = "Configuraci\u00f3n del reporte: LISTA DE EMPRESAS";
const std::string kPreview = "TARVELON   PREVISTA DE REPORTES";
const std::string kProgress = "LISTA DE EMPRESAS";

class Roads : public ::testing::Test {
protected:
    explicit Roads(int width = 1366, int height = 768) : desk(width, height) {}
    void SetUp() override
    {
        ASSERT_TRUE(desk.ready()) << "no X server";
        ASSERT_TRUE(spooler.running()) << spooler.log();
    }
    // The company table as the launcher declares it, with n companies.
    void companies(int n)
    {
        const verimenu::TableDeclaration& t = verimenu::tableDeclarations()[2];
        std::string create = "CREATE TABLE empresas ( ";
        for (std::size_t i = 0; i < t.columns.size(); ++i)
            create += (i ? "," : "") + t.columns[i].name + verimenu::columnType(t.columns[i]);
        std::vector<std::string> sql = {create + " ) ", "ALTER TABLE empresas ADD UNIQUE ( NUMERO ) ",
                                        "ALTER TABLE empresas ADD INDEX  ( NOMBRE ) "};
        for (int from = 0; from < n; from += 500) {   // statements of a size an argument may have
            std::string rows;
            for (int i = from; i < std::min(n, from + 500); ++i)
                rows += std::string(i > from ? "," : "") + "('" + rt::padl(std::to_string(i), 4, '0') +
                        "', 'COMPANIA " + std::to_string(i) + "', '5150', '4444')";
            sql.push_back("INSERT INTO empresas (NUMERO, NOMBRE, CTASCTRL, ESTRUCTURA) VALUES " + rows);
        }
        ASSERT_EQ(testing_drive::peerSql(drive.root, sql), std::vector<std::string>{});
    }
    void start(const fs::path& program = {})
    {
        desk.startLauncher(drive.root, program);
        ASSERT_TRUE(desk.waitShown(kDesktop, 30)) << desk.shot("no-desktop");
        ASSERT_TRUE(desk.waitActive(kDesktop));
    }
    // "&Capturas" > "&Empresas" by keys, as a person opens the companies screen.
    void openCompanies()
    {
        desk.key("alt+c");
        desk.key("e");
        ASSERT_TRUE(desk.waitShown(kCompanies)) << desk.shot("no-companies");
        ASSERT_TRUE(desk.waitActive(kCompanies));
    }
    // "&Generar reporte", then "&Vista previa" in the destination dialog.
    void preview()
    {
        desk.key("alt+g");
        ASSERT_TRUE(desk.waitShown(kDestination)) << desk.shot("no-destination");
        desk.key("alt+v");
    }
    // The installed program's name, with the manifest beside it that gives
    // the preview its themed tool bar.
    fs::path themedProgram()
    {
        const fs::path program = drive.tarvelon() / "launcher.EXE";
        fs::copy_file(testing_drive::launcherProgram(), program);
        std::ofstream(drive.tarvelon() / "launcher.EXE.Manifest") << "<assembly/>";
        return program;
    }
    long pdfPages(const fs::path& pdf)
    {
        const std::string info = ostest::runProgram({"pdfinfo", pdf.string()});
        const std::size_t at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::strtol(info.c_str() + at + 6, nullptr, 10);
    }

    Drive drive{false};
    ostest::CupsSpooler spooler{{"Laser"}, "Laser"};
    xsession::Desktop desk;
};

}  // namespace

TEST_F(Roads, ThePreviewOpenedFromTheCompaniesScreenTakesKeysAndItsCloseBox)
{
    companies(30);
    start();
    openCompanies();
    preview();
    ASSERT_TRUE(desk.waitShown(kPreview, 60)) << desk.shot("no-preview");
    EXPECT_TRUE(desk.waitActive(kPreview)) << "in front: " << desk.activeName() << " " << desk.shot("preview-behind");
    desk.shot("preview");
    // Esc in the preview is the preview's: the companies screen stays.
    desk.key("Escape");
    EXPECT_TRUE(desk.shown(kCompanies)) << desk.shot("esc-closed-companies");
    // The close box (through the window manager) closes the preview.
    desk.key("alt+F4");
    EXPECT_TRUE(desk.waitGone(kPreview)) << desk.shot("preview-stays");
    EXPECT_TRUE(desk.waitActive(kCompanies)) << desk.activeName();
    EXPECT_TRUE(desk.launcherRunning());
}

// The preview's own buttons answer the mouse: "Enviar a PDF" asks its
// question in front of the preview, which takes its answer; "Salir" closes.
TEST_F(Roads, ThePreviewsButtonsAndItsQuestionTakeTheMouseAndKeys)
{
    companies(30);
    start();
    openCompanies();
    preview();
    ASSERT_TRUE(desk.waitShown(kPreview, 60)) << desk.shot("no-preview");
    desk.clickAt(400, 51);   // "Enviar a PDF" of the maximised preview
    const std::string question = desk.activeName();
    desk.shot("pdf-question");
    EXPECT_NE(question, kPreview) << "the question comes up in front";
    desk.key("alt+n");   // "&No": the PDF is not opened
    EXPECT_TRUE(desk.waitActive(kPreview)) << desk.activeName() << " " << desk.shot("question-stays");
    EXPECT_EQ(pdfPages(drive.tarvelon() / "LISTA_DE_EMPRESAS.pdf"), 4);
    desk.clickAt(535, 51);   // "Salir"
    EXPECT_TRUE(desk.waitGone(kPreview)) << desk.shot("salir-did-nothing");
    EXPECT_TRUE(desk.waitActive(kCompanies));
}

// The progress window of a long listing stands over the companies screen
// and its "&Cancelar" closes it at once; the companies listing itself goes on
// to its end and shows its preview, as it does not look at the cancel.
TEST_F(Roads, TheListingsProgressWindowCancelsTheListing)
{
    companies(9000);
    start();
    openCompanies();
    preview();
    ASSERT_TRUE(desk.waitShown(kProgress, 30)) << desk.shot("no-progress");
    EXPECT_TRUE(desk.waitActive(kProgress)) << desk.activeName() << " " << desk.shot("progress-behind");
    desk.shot("progress");   // as a person reads it before reaching for the button
    desk.clickAt(681, 526);   // "&Cancelar" of the window centred on the screen
    EXPECT_TRUE(desk.waitGone(kProgress, 2)) << desk.shot("cancel-did-nothing");
    EXPECT_FALSE(desk.shown(kPreview)) << "closed by the button, before the listing's end";
    EXPECT_TRUE(desk.waitShown(kPreview, 60)) << desk.shot("no-preview-after-cancel");
    desk.key("alt+F4");
    EXPECT_TRUE(desk.waitGone(kPreview));
    EXPECT_TRUE(desk.waitActive(kCompanies)) << desk.activeName();
}

// The question of "&Eliminar" comes up over the companies screen and takes
// its answer from the keyboard; the company goes only on "Si".
TEST_F(Roads, TheQuestionOverTheCompaniesScreenTakesItsAnswer)
{
    companies(3);
    start();
    openCompanies();
    desk.key("alt+e");
    EXPECT_TRUE(desk.waitActive("Seleccione", 5)) << "the question is in front: " << desk.activeName() << " "
                                        << desk.shot("question-behind");
    desk.key("n");
    EXPECT_TRUE(desk.waitActive(kCompanies)) << desk.activeName();
    EXPECT_EQ(testing_drive::peerSql(drive.root, {"SELECT COUNT(*) FROM empresas"}), std::vector<std::string>{"3"});
    desk.key("alt+e");
    ASSERT_TRUE(desk.waitActive("Seleccione", 5));
    desk.key("s");
    EXPECT_TRUE(desk.waitActive("Aviso", 5)) << desk.activeName();
    desk.shot("deleted-message");
    desk.key("Return");   // the message that the company was deleted
    EXPECT_TRUE(desk.waitActive(kCompanies)) << desk.activeName() << " " << desk.shot("after-delete");
    EXPECT_EQ(testing_drive::peerSql(drive.root, {"SELECT NUMERO FROM empresas ORDER BY NUMERO"}),
              (std::vector<std::string>{"0001", "0002"}));
}

// The page range dialog of the preview's print button comes up over the
// preview and takes its keys; the preview stays.
TEST_F(Roads, ThePrintRangeDialogOverThePreviewTakesItsKeys)
{
    companies(30);
    start();
    openCompanies();
    preview();
    ASSERT_TRUE(desk.waitShown(kPreview, 60)) << desk.shot("no-preview");
    desk.clickAt(250, 51);   // "Imprimir"
    EXPECT_TRUE(desk.waitActive("Seleccione", 5)) << desk.activeName() << " " << desk.shot("range-behind");
    desk.shot("range");
    desk.key("Escape");
    EXPECT_TRUE(desk.waitGone("Seleccione", 5)) << desk.shot("range-stays");
    EXPECT_TRUE(desk.waitActive(kPreview)) << desk.activeName();
}

// The printer set-up of the destination dialog comes up over it and takes
// its keys; the destination dialog stays.
TEST_F(Roads, ThePrinterSetUpOverTheDestinationDialogTakesItsKeys)
{
    companies(3);
    start();
    openCompanies();
    desk.key("alt+g");
    ASSERT_TRUE(desk.waitShown(kDestination)) << desk.shot("no-destination");
    desk.clickAt(677, 464);   // "Configurar y seleccionar impresora"
    const std::string setUp = "Configurar impresi\u00f3n";
    EXPECT_TRUE(desk.waitActive(setUp, 5)) << desk.activeName() << " " << desk.shot("setup-behind");
    desk.shot("setup");
    desk.key("Escape");
    EXPECT_TRUE(desk.waitGone(setUp, 5)) << desk.shot("setup-stays");
    EXPECT_TRUE(desk.waitActive(kDestination)) << desk.activeName();
}

namespace {

// A small screen: 800 x 600.
class SmallScreen : public Roads {
protected:
    SmallScreen() : Roads(800, 600) {}
};

}  // namespace

TEST_F(SmallScreen, ThePreviewsBarFitsTheWindow)
{
    companies(30);
    start();
    openCompanies();
    preview();
    ASSERT_TRUE(desk.waitShown(kPreview, 60)) << desk.shot("small-no-preview");
    const std::string shot = desk.shot("small-preview");
    // The bar's last control, the page label, ends inside the window: the
    // bar's last columns of pixels hold no ink.
    const std::string darkest = ostest::runProgram(
        {"convert", shot, "-crop", "4x20+796+41", "-colorspace", "gray", "-format", "%[fx:minima]", "info:"});
    EXPECT_GT(std::atof(darkest.c_str()), 0.8) << "the page label runs past the edge: " << shot;
    // And its buttons still answer: "Salir" moved left with the others.
    desk.clickAt(492, 51);
    EXPECT_TRUE(desk.waitGone(kPreview)) << desk.shot("small-salir");
}

namespace {

// The first row of pixels from the top with ink, between x and x + w, in rows from .. to; -1 for none.
int firstInk(const std::string& shot, int x, int w, int from, int to)
{
    for (int y = from; y <= to; ++y) {
        const std::string darkest = ostest::runProgram({"convert", shot, "-crop",
                                                        std::to_string(w) + "x1+" + std::to_string(x) + "+" + std::to_string(y),
                                                        "-colorspace", "gray", "-format", "%[fx:minima]", "info:"});
        if (std::atof(darkest.c_str()) < 0.7) return y;
    }
    return -1;
}

}  // namespace

// With the themed tool bar on a small screen, the page is played smaller:
// the accents of a company's name are drawn above its capitals, where the
// same row of a name without accents has no ink.
TEST_F(SmallScreen, TheThemedPreviewKeepsTheAccentsOfTheNames)
{
    companies(3);
    ASSERT_EQ(testing_drive::peerSql(drive.root, {"UPDATE empresas SET NOMBRE = CONVERT(_utf8mb4'COMPA\u00d1\u00cdA "
                                                  "PE\u00d1A 0001' USING latin1) WHERE NUMERO = '0001'",
                                                  "UPDATE empresas SET NOMBRE = 'COMPANIA PENA 0000' WHERE NUMERO = '0000'"}),
              std::vector<std::string>{});
    start(themedProgram());
    openCompanies();
    preview();
    ASSERT_TRUE(desk.waitShown(kPreview, 60)) << desk.shot("themed-no-preview");
    const std::string shot = desk.shot("themed-small-preview");
    // The two names' rows lie 49 pixels apart; their words from x 113 on.
    const int plain = firstInk(shot, 113, 90, 160, 176), accented = firstInk(shot, 113, 90, 209, 225);
    ASSERT_GT(plain, 0) << shot;
    EXPECT_LT(accented - 49, plain) << "the accents are drawn above the capitals: " << shot;
}

// ---- the themed bar's roads to the office suite ----------------------------------------------------

namespace {

// The themed bar of the maximised preview: its buttons' centres.
constexpr int kBarY = 52;
constexpr int kSaveAsX = 196, kSaveAsMenuX = 209, kWordX = 256;

// The launcher of a drive whose companies listing is four pages long, with
// the themed preview, on a desktop where the office suite is the machine's.
class OfficeRoads : public Roads {
protected:
    void SetUp() override
    {
        Roads::SetUp();
        companies(30);
        start(themedProgram());
        openCompanies();
        preview();
        ASSERT_TRUE(desk.waitShown(kPreview, 60)) << desk.shot("office-no-preview");
    }
    // The suite's "File to Save" comes up in front once the suite has made
    // the document; a name typed and Enter store it, and the suite is gone.
    void saveAs(const std::string& shotName, const std::string& name)
    {
        ASSERT_TRUE(desk.waitActive("File to Save", 120)) << desk.activeName() << " " << desk.shot(shotName + "-no-dialog");
        desk.type(name);
        desk.shot(shotName + "-dialog");
        desk.key("Return");
        const fs::path written = drive.tarvelon() / (name + ".doc");
        for (int i = 0; i < 600 && !(fs::exists(written) && office.suiteLeftovers().empty()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(fs::exists(written)) << desk.shot(shotName + "-not-written");
        EXPECT_EQ(office.suiteLeftovers(), std::vector<std::string>{});
        EXPECT_TRUE(desk.waitActive(kPreview)) << desk.activeName() << " " << desk.shot(shotName + "-after");
        documents.push_back(written.string());
    }
    // Each document, as the suite reads it, holds one picture on each of the listing's four pages.
    void readBack()
    {
        const fs::path work = drive.root / "read";
        const auto pdfs = officetest::asPdf(documents, work);
        for (std::size_t i = 0; i < pdfs.size(); ++i) {
            ASSERT_FALSE(pdfs[i].empty()) << documents[i];
            EXPECT_EQ(pdfPages(pdfs[i]), 4) << documents[i];
            std::vector<int> pages;
            std::istringstream list(ostest::runProgram({"pdfimages", "-list", pdfs[i]}));
            std::string line;
            for (int row = 0; std::getline(list, line); ++row)
                if (row >= 2) pages.push_back(std::atoi(line.c_str()));
            EXPECT_EQ(pages, (std::vector<int>{1, 2, 3, 4})) << documents[i];
        }
        ostest::runProgram({"pdftoppm", "-png", "-r", "50", "-f", "1", "-l", "1", pdfs.at(0),
                            (fs::path(desk.shot("office-read-back")).parent_path() / "office-document").string()});
    }

    officetest::OfficeRoom office;   // before the launcher starts: its temporary folder
    std::vector<std::string> documents;
};

}  // namespace

TEST_F(OfficeRoads, ExportaAMsWordSaysWordIsMissingThenTheOfficeSuiteStoresTheDocument)
{
    desk.shot("office-themed-preview");
    desk.clickAt(kWordX, kBarY);
    EXPECT_TRUE(desk.waitActive("Alerta", 10)) << desk.activeName() << " " << desk.shot("office-no-word-alert");
    desk.shot("office-word-alert");
    desk.key("Return");
    saveAs("office-word", "informe");
    readBack();
}

TEST_F(OfficeRoads, GuardarComoAndItsFormatoDocStoreTheDocument)
{
    desk.clickAt(kSaveAsX, kBarY);
    saveAs("office-save-as", "guardado");
    // The drop-down's "Formato DOC", by the mouse: the menu opens below the bar's left end.
    desk.clickAt(kSaveAsMenuX, kBarY);
    desk.shot("office-save-as-menu");
    desk.clickAt(70, 80);
    saveAs("office-formato-doc", "formato");
    readBack();
}
