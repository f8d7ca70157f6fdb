/*
 * Tests the launcher's error handler by raising run-time errors and checking what it leaves
 * behind: the exit code, the marker file MENU732.ERR, the report Conterror.txt under ERRORES, and
 * the dialogs it shows. The ErrorHandler fixture installs ERRORSYS after strictRunTime and adds a
 * show hook. The hook records each message box and dialog into seen and lets onReport answer the
 * report dialog. Otherwise it presses the exit or OK button so the handler runs to its end.
 * endCode turns the program's end into a return value, and reportLines splits the saved report for
 * exact line checks. TearDown restores the hook and clears the error action.
 */
#include "launcher/errores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <thread>

#include "admin/captimp1.h"
#include "admin/captimpr.h"
#include "admin/catadbf.h"
#include "fixture.h"
#include "https_server.h"
#include "launcher/helpers/calendar.h"
#include "launcher/helpers/utileria.h"
#include "launcher/menu.h"
#include "platform/dbkit/dbkit.h"
#include "platform/guikit/guikit.h"
#include "platform/guikit/testing.h"
#include "platform/os/os.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"

namespace fs = std::filesystem;
using testing_drive::Drive;
using rt::W;

namespace {

// The report dialog's title. The hook picks out that dialog by it, and reportDialogs counts shown
// windows by it.
const std::string kTitle = W("TARVELON Contabilidad electrónica");

// A copy of one shown message box or dialog as the hook saw it. says and buttons keep the dialog's
// control order, which the tests compare as whole vectors.
struct Seen {
    gui::Shown::Kind kind{};
    std::string title, text;
    int width = 0, height = 0;
    std::vector<std::string> says, buttons;
};

// Each test gets a fresh Drive, built as a member before SetUp runs, so the drive root and its
// environment are in place before ERRORSYS is installed.
class ErrorHandler : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Makes the program's end throw rt::QuitCalled instead of exiting, which endCode relies
        // on. ERRORSYS then replaces the strict error action with the handler under test.
        testing_drive::strictRunTime();
        ERRORSYS();
        // The hook answers every window itself so no test waits on a person. The previous hook is
        // kept for TearDown.
        previous = gui::setShowHook([this](gui::Shown& s) {
            // Wait boxes are neither recorded nor answered.
            if (s.kind == gui::Shown::WaitBox) return;
            if (s.kind == gui::Shown::Dialog && s.title.empty()) return;   // the backup window at close
            // Plain windows are closed at once and left out of seen.
            if (s.kind == gui::Shown::Window) {
                s.close();
                return;
            }
            // Recorded before any button is pressed, so the entry exists even when pressing ends
            // the program by throwing.
            Seen r{s.kind, s.title, s.text, s.width, s.height, {}, {}};
            if (s.dialog)
                for (const auto& c : s.dialog->controls()) {
                    if (auto say = std::dynamic_pointer_cast<gui::TSay>(c)) r.says.push_back(say->text());
                    if (auto b = std::dynamic_pointer_cast<gui::TButton>(c)) r.buttons.push_back(b->caption());
                }
            seen.push_back(r);
            // Calls a copy of onReport, so the std::function being run stays alive even if the
            // callback assigns onReport while it runs.
            if (s.kind == gui::Shown::Dialog && s.title == kTitle && onReport) {
                auto act = onReport;
                act(s);
            } else if (s.kind == gui::Shown::Dialog) {
                s.press("&Salir y no enviar");
            } else {
                s.press("Aceptar");
            }
        });
    }
    void TearDown() override
    {
        // The HTTPS server is shut before the hook goes, and the error action is cleared so a
        // later test doesn't inherit the handler.
        server.reset();
        gui::setShowHook(previous);
        rt::setErrorAction(nullptr);
    }
    // Runs the body and gives the exit code the program ended with (-1: it went on).
    static int endCode(const std::function<void()>& body)
    {
        try {
            body();
        } catch (const rt::QuitCalled& q) {
            return q.code;
        }
        return -1;
    }
    // Builds a BASE/2001 open error on CATAEMPR.DBF. Only the general code, the OS code and
    // whether a default answer is allowed vary between tests.
    static rt::ErrorObject error(int gencode, int oscode = 0, bool canDefault = false)
    {
        rt::ErrorObject e;
        e.GENCODE = gencode;
        e.OSCODE = oscode;
        e.CANDEFAULT = canDefault;
        e.SUBSYSTEM = "BASE";
        e.SUBCODE = 2001;
        e.DESCRIPTION = "Open error";
        e.FILENAME = "CATAEMPR.DBF";
        return e;
    }
    // Gives the report's lines only when the file ends with the 0x1A byte. A missing or empty
    // file, or one without that byte, gives an empty list. A last piece without CR LF is kept with
    // a "<no CR LF>" prefix so a test comparing lines sees it fail.
    std::vector<std::string> reportLines() const
    {
        std::string text = drive.read(drive.tarvelon() / "ERRORES" / "Conterror.txt");
        std::vector<std::string> lines;
        if (text.empty() || text.back() != '\x1a') return lines;
        text.pop_back();
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find("\r\n", at);
            if (end == std::string::npos) {
                lines.push_back("<no CR LF>" + text.substr(at));
                break;
            }
            lines.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        return lines;
    }
    // Counts every recorded window with the report title, whatever its kind.
    int reportDialogs() const
    {
        int n = 0;
        for (const auto& s : seen) n += s.title == kTitle;
        return n;
    }
    bool waitFor(const fs::path& p)
    {
        // Polls up to 500 times, 10 ms apart, so it gives up after about five seconds.
        for (int i = 0; i < 500 && !fs::exists(p); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return fs::exists(p);
    }

    Drive drive;
    std::vector<Seen> seen;
    // Set by a test to drive the report dialog's buttons itself, for example to press "&Ver
    // informe" before leaving.
    std::function<void(gui::Shown&)> onReport;
    gui::ShowHook previous;
    // certs and server are only made by the upload test. server is reset in TearDown.
    std::unique_ptr<ostest::TestCertificates> certs;
    std::unique_ptr<ostest::HttpsServer> server;
};

}  // namespace

TEST_F(ErrorHandler, AZeroDivisionGivesZeroAndLeavesTheMarkerAndTheRootCurrent)
{
    // Starts in a subfolder so the test can see that the handler returns to the installation root.
    ASSERT_TRUE(os::setCurrentFolder("\\TARVELON\\SIS"));
    // A division by zero yields 0 and the program carries on. It still writes the marker file but
    // no report folder, and shows nothing.
    EXPECT_EQ(rt::divide(rt::Value(10), rt::Value(0)).number(), 0);
    EXPECT_EQ(drive.read(drive.tarvelon() / "MENU732.ERR"), W("Error en el sistema de menú general") + "\x1a");
    EXPECT_EQ(os::currentFolder(), drive.tarvelon().string());
    EXPECT_FALSE(fs::exists(drive.tarvelon() / "ERRORES"));
    EXPECT_TRUE(seen.empty());
}

TEST_F(ErrorHandler, SharedOpenAndAppendLockErrorsThatAcceptADefaultAreHandedBack)
{
    struct Case { const char* what; int gencode, oscode; bool canDefault, handedBack; };
    // Only open errors with OS code 32 or 5, and append-lock errors, that also allow a default are
    // handed back. Those make raise return .F. and set NetErr, with no dialog. A missing file (OS
    // code 2), or either case without a default, ends the program with code 1 after one report
    // dialog.
    for (const auto& c : {Case{"sharing violation", rt::EG_OPEN, 32, true, true},
                          Case{"access denied", rt::EG_OPEN, 5, true, true},
                          Case{"append lock", rt::EG_APPENDLOCK, 0, true, true},
                          Case{"sharing violation without a default", rt::EG_OPEN, 32, false, false},
                          Case{"file not found", rt::EG_OPEN, 2, true, false},
                          Case{"append lock without a default", rt::EG_APPENDLOCK, 0, false, false}}) {
        // Each case starts without a marker, with NetErr cleared and nothing recorded, so its
        // checks see only its own effects.
        fs::remove(drive.tarvelon() / "MENU732.ERR");
        gui::NetErr(false);
        seen.clear();
        rt::Value answer;
        const int code = endCode([&] { answer = rt::raise(error(c.gencode, c.oscode, c.canDefault)); });
        EXPECT_TRUE(fs::exists(drive.tarvelon() / "MENU732.ERR")) << c.what;
        if (c.handedBack) {
            EXPECT_EQ(code, -1) << c.what;
            EXPECT_TRUE(answer.isLogical() && !answer.logical()) << c.what;
            EXPECT_TRUE(gui::NetErr()) << c.what;
            EXPECT_TRUE(seen.empty()) << c.what;
        } else {
            EXPECT_EQ(code, 1) << c.what;
            EXPECT_EQ(reportDialogs(), 1) << c.what;
        }
    }
}

TEST_F(ErrorHandler, ARefusedStatementAtStartWritesTheReportShowsTheDialogAndEndsWithOne)
{
    MAIN();
    auto server = MENU_OSERVER();
    // Drops the unique index and inserts two rows with the same NUMERO. The second MAIN's start-up
    // check then meets MySQL error 1062 on the duplicate '0001', which the report's description
    // line must begin with.
    ASSERT_TRUE(server->SqlQuery("ALTER TABLE empresas DROP INDEX NUMERO"));
    ASSERT_TRUE(server->SqlQuery("INSERT INTO empresas (NUMERO, NOMBRE) VALUES ('0001', 'UNA'), ('0001', 'OTRA')"));
    EXPECT_FALSE(fs::exists(drive.tarvelon() / "ERRORES"));
    // Removes the backup left by the first MAIN's close, so its absence afterwards shows the
    // handler's end makes none.
    fs::remove_all(drive.tarvelon() / "empresas" / "COPIA_DE_SEGURIDAD");   // the first close's backup
    seen.clear();
    EXPECT_EQ(endCode([] { MAIN(); }), 1);
    EXPECT_FALSE(fs::exists(drive.tarvelon() / "empresas" / "COPIA_DE_SEGURIDAD")) << "the handler's end runs no backup";
    // The refused unique index took nothing: another program reads both rows.
    EXPECT_EQ(testing_drive::peerSql(drive.root, {"SELECT NOMBRE FROM empresas ORDER BY NOMBRE"}),
              (std::vector<std::string>{"OTRA", "UNA"}));

    ASSERT_EQ(reportDialogs(), 1);
    const Seen& d = seen.back();
    EXPECT_EQ(d.width, 450);
    EXPECT_EQ(d.height, 350);
    EXPECT_EQ(d.says, (std::vector<std::string>{
                          W("TARVELON Contabilidad electrónica ha detectado un problema y debe cerrarse."),
                          "INFORME A TARVELON DE ESTE PROBLEMA",
                          W("Se ha creado un archivo de texto con el informe que puede enviarnos.Lo consideraremos "
                            "como confidencial y anónimo.")}));
    EXPECT_EQ(d.buttons, (std::vector<std::string>{"&Salir y no enviar", "&Ver informe", "&Enviar informe"}));

    // The report's layout follows, checked line by line: the program's file and size, the OS
    // version, the start and error times, the description, the call levels, the memory lines, then
    // each level's parameters.
    const std::vector<std::string> r = reportLines();
    ASSERT_GT(r.size(), 20u);
    const std::string program = os::programFile();
    EXPECT_EQ(r[0], W("Aplicación"));
    EXPECT_EQ(r[1], "===========");
    EXPECT_EQ(r[2], W("   Ubicación y nombre: ") + program);
    std::string size = std::to_string(os::programFileSize());
    // Inserts thousands separators from the right. For example, 1234567 gets a comma at position 4
    // and then at 1, giving 1,234,567. The loop stops before position 0, so no leading comma
    // appears.
    for (int at = int(size.size()) - 3; at > 0; at -= 3) size.insert(std::size_t(at), ",");
    EXPECT_EQ(r[3], W("   Tamaño: ") + rt::padl(size, std::max<std::size_t>(9, size.size())) + " bytes Fecha : " +
                        rt::DTOC(os::programFileDate()));
    EXPECT_TRUE(std::regex_match(r[4], std::regex("   Windows version: [0-9]+\\.[0-9]+, Build [0-9]+ .+"))) << r[4];
    EXPECT_EQ(r[5], "");
    EXPECT_TRUE(std::regex_match(r[6], std::regex("   Inicio : [0-9]+ hours [0-9]+ mins [0-9]+ secs "))) << r[6];
    EXPECT_TRUE(std::regex_match(r[7], std::regex("   Error ocurrido : " + rt::DTOC(rt::today()) +
                                                  ", [0-9]{2}:[0-9]{2}:[0-9]{2}")))
        << r[7];
    // Only the start of the description is fixed, because the server's text may continue after the
    // duplicate value.
    EXPECT_EQ(r[8].rfind(W("   descripción del error: Error MYSQL/1062  Entrada duplicada '0001'"), 0), 0u) << r[8];

    auto has = [&](const std::string& prefix) {
        return std::any_of(r.begin(), r.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    EXPECT_EQ(r[9], "");
    EXPECT_EQ(r[10], "Llamadas al Stack");
    EXPECT_TRUE(has("   Llamada desde: verimenu.cpp => VERIARCH( ")) << "the real call levels";
    EXPECT_TRUE(has("   Llamada desde: verimenu.cpp => VERIMENU( "));
    EXPECT_TRUE(has("   Llamada desde: menu.cpp => MAIN( "));
    EXPECT_FALSE(has("   Llamada desde: errores.cpp")) << "the handler's own levels are not listed";
    EXPECT_EQ(has("   CPU tipo: "), sizeof(void*) == 4) << "the processor's line only in a 32-bit program";
    // The report's hardware memory figure is one more than os::totalMemoryMB(). Four lines follow
    // it: a blank, three percentage lines, and another blank.
    const auto memory = std::find(r.begin(), r.end(), "   Hardware memory: " + std::to_string(os::totalMemoryMB() + 1) + " megs");
    ASSERT_NE(memory, r.end());
    ASSERT_GT(r.end() - memory, 5);
    EXPECT_EQ(memory[1], "");
    const std::regex share("[0-9]{1,3} %");
    for (const auto& [at, label] : {std::pair{2, "   Free System resources: "}, std::pair{3, "        GDI    resources: "},
                                    std::pair{4, "        User   resources: "}}) {
        const std::string l = memory[at];
        EXPECT_EQ(l.rfind(label, 0), 0u) << l;
        // std::min keeps substr from throwing when a line is shorter than its label. The rest must
        // be one to three digits and " %".
        EXPECT_TRUE(std::regex_match(l.substr(std::min(l.size(), std::strlen(label))), share)) << l;
    }
    EXPECT_EQ(memory[5], "");
    // The call levels' parameters, in order, before their locals.
    const auto veriarch = std::find(r.begin(), r.end(), "   VERIARCH");
    ASSERT_NE(veriarch, r.end());
    ASSERT_GT(r.end() - veriarch, 6);
    // Arrays show only their length and strings show quoted. The fifth parameter is the server
    // object, shown by its class. The next routine's name follows right after the parameters.
    EXPECT_TRUE(std::regex_match(veriarch[1], std::regex("     Param   1:    A    Len: +[0-9]+"))) << veriarch[1];
    EXPECT_EQ(veriarch[2], "     Param   2:    C    \"EMPRESAS\"");
    EXPECT_TRUE(std::regex_match(veriarch[3], std::regex("     Param   3:    A    Len: +[0-9]+"))) << veriarch[3];
    EXPECT_EQ(veriarch[4], "     Param   4:    C    \"Catalogo de empresas\"");
    EXPECT_EQ(veriarch[5], "     Param   5:    O    Class: TDBSERVER");
    EXPECT_EQ(veriarch[6], "   VERIMENU");
    // Both memory figures of one reading: the highest is never below the one now.
    const auto figure = [&](const std::string& label) -> long long {
        const auto l = std::find_if(r.begin(), r.end(), [&](const std::string& x) { return x.rfind(label, 0) == 0; });
        // Reads the number that follows the label. It gives -1 when no line has that label, which
        // fails the > 0 check.
        return l == r.end() ? -1 : std::atoll(l->c_str() + label.size());
    };
    EXPECT_GT(figure("      Actual  Value: "), 0);
    EXPECT_GE(figure("      Highest Value: "), figure("      Actual  Value: "));
    EXPECT_TRUE(has("   Windows total applications running: "));
    EXPECT_TRUE(has("   VERIARCH"));
    EXPECT_TRUE(has("Classes in use:"));
    EXPECT_TRUE(has("     1 TDBSERVER") || has("     2 TDBSERVER") || has("     3 TDBSERVER")) << "classes in use";
    EXPECT_TRUE(has("      Highest Value: "));
    EXPECT_EQ(drive.read(drive.tarvelon() / "MENU732.ERR"), W("Error en el sistema de menú general") + "\x1a");
}

TEST_F(ErrorHandler, AReportThatCannotBeWrittenStillShowsTheDialogAndEndsWithOne)
{
    // A plain file named ERRORES keeps the handler from making the report folder. The dialog must
    // still appear, and the file must be left as it was.
    std::ofstream(drive.tarvelon() / "ERRORES") << "un archivo en lugar de la carpeta";
    EXPECT_EQ(endCode([] { rt::raise(error(rt::EG_OPEN, 2)); }), 1);
    EXPECT_EQ(reportDialogs(), 1);
    EXPECT_TRUE(fs::is_regular_file(drive.tarvelon() / "ERRORES"));
}

TEST_F(ErrorHandler, ViewingTheReportStartsTheTextViewerAndTheDialogStays)
{
    // The recorder program stands in as the text viewer. The test waits for the RAN.TXT it leaves
    // and reads the viewer's argument from it.
    setenv("TARVELON_TEXT_VIEWER", (testing_drive::buildDir() / "tests/launcher/recorder").c_str(), 1);
    bool stayed = false;
    onReport = [&](gui::Shown& s) {
        s.press("&Ver informe");
        // Checked while the handler is still inside the report dialog, to show the viewer runs
        // without closing it.
        ASSERT_TRUE(waitFor(drive.tarvelon() / "RAN.TXT"));
        const auto titles = gui::shownTitles();
        stayed = std::find(titles.begin(), titles.end(), kTitle) != titles.end();
        s.press("&Salir y no enviar");
    };
    EXPECT_EQ(endCode([] { rt::raise(error(rt::EG_OPEN, 2)); }), 1);
    unsetenv("TARVELON_TEXT_VIEWER");
    EXPECT_TRUE(stayed);
    // The viewer is given a UTF-8 copy of the Windows-1252 report, of its name.
    const std::string ran = drive.read(drive.tarvelon() / "RAN.TXT");
    const std::size_t blank = ran.find(' ');
    ASSERT_NE(blank, std::string::npos) << ran;
    // RAN.TXT holds the program, a space, then the argument up to the first newline. The argument
    // must name a Conterror.txt outside ERRORES.
    const fs::path shown = ran.substr(blank + 1, ran.find('\n') - blank - 1);
    EXPECT_EQ(shown.filename(), "Conterror.txt");
    EXPECT_NE(shown.parent_path(), drive.tarvelon() / "ERRORES");
    std::string report = drive.read(drive.tarvelon() / "ERRORES" / "Conterror.txt");
    ASSERT_FALSE(report.empty());
    ASSERT_EQ(report.back(), '\x1a');
    report.pop_back();
    const std::string copy = drive.read(shown);
    // The copy is the report minus its trailing 0x1A byte, converted from Windows-1252 to UTF-8.
    EXPECT_EQ(copy, rt::cp1252ToUtf8(report));
    EXPECT_EQ(copy.rfind("Aplicaci\xC3\xB3n\r\n", 0), 0u) << "read as UTF-8";
    EXPECT_NE(copy.find("   Tama\xC3\xB1o: "), std::string::npos);
    EXPECT_NE(copy.find("   descripci\xC3\xB3n del error: "), std::string::npos);
}

TEST_F(ErrorHandler, SendingOffLineSaysSoAndTheProgramEnds)
{
    // Drive points the web host at a port nothing answers on and leaves the online host empty.
    // Sending therefore shows one "Aviso" message and ends with code 1.
    onReport = [](gui::Shown& s) { s.press("&Enviar informe"); };
    EXPECT_EQ(endCode([] { rt::raise(error(rt::EG_OPEN, 2)); }), 1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].kind, gui::Shown::MessageBox);
    EXPECT_EQ(seen[1].title, "Aviso");
    EXPECT_EQ(seen[1].text, W("Verifique su conexión a internet."));
}

TEST_F(ErrorHandler, SendingCopiesTheReportAndRunsTheUploaderWithTheDecipheredPassword)
{
    certs = std::make_unique<ostest::TestCertificates>((drive.root / "certs").string());
    ASSERT_TRUE(certs->ok);
    const std::string password = "Clave-2026";
    // A local HTTPS server offers DATOS002.TXT holding the encrypted password. The sender
    // downloads that file, deciphers it, and passes the plain password to the uploader.
    server = std::make_unique<ostest::HttpsServer>(
        *certs, std::map<std::string, ostest::Reply>{
                    {"/SERVIDOR/DATOS002.TXT", {200, gui::Encrypt(password, "#Tarvelon25"), "", -1}}});
    ASSERT_TRUE(server->ok());
    // These variables send the download to the local server and make it check that server's
    // certificate.
    setenv("TARVELON_WEB_HOST", ("127.0.0.1:" + std::to_string(server->port())).c_str(), 1);
    setenv("TARVELON_CA_FILE", certs->caFile.c_str(), 1);
    setenv("TARVELON_ONLINE_HOST", "localhost", 1);
    // The recorder, copied in as TARVEFTP.EXE, logs the command line the sender starts it with.
    drive.program("TARVEFTP.EXE");
    onReport = [](gui::Shown& s) { s.press("&Enviar informe"); };
    EXPECT_EQ(endCode([] { rt::raise(error(rt::EG_OPEN, 2)); }), 1);
    EXPECT_EQ(seen.size(), 1u) << "nothing else is shown";

    // The uploader ran to its end before the program ended.
    const std::string ran = drive.read(drive.tarvelon() / "RAN.TXT");
    std::smatch m;
    // The first argument is a report copy under ERRORES named with a 14-digit stamp. The second is
    // the same stamp plus three more digits. The password comes last.
    ASSERT_TRUE(std::regex_match(ran, m, std::regex(".*/TARVEFTP.EXE ERRORTARVELON \\\\TARVELON\\\\ERRORES\\\\([0-9]{14})"
                                                     "Conterror.txt ([0-9]{14})[0-9]{3}Conterror.txt Clave-2026\n")))
        << ran;
    EXPECT_EQ(m[1].str(), m[2].str());
    const std::string stamp = m[1].str();
    // The stamp begins with today's date without slashes. For example, 15/03/2024 gives 15032024.
    EXPECT_EQ(stamp.substr(0, 8), rt::strtran(rt::DTOC(rt::today()), "/", ""));
    const std::string report = drive.read(drive.tarvelon() / "ERRORES" / "Conterror.txt");
    // The stamped copy must equal the report byte for byte. The report must not contain the
    // deciphered password.
    EXPECT_EQ(drive.read(drive.tarvelon() / "ERRORES" / (stamp + "Conterror.txt")), report);
    EXPECT_EQ(report.find(password), std::string::npos) << "the password is in no report";
    EXPECT_TRUE(fs::exists(drive.tarvelon() / "DATOS002.TXT"));
}

TEST_F(ErrorHandler, AFailureInsideTheSenderIsANewErrorAndAMissingUploaderIsSilent)
{
    // With the online host set, the sender tries a download that fails. The blocking ERRORES file
    // then makes its copy of the report fail too.
    setenv("TARVELON_ONLINE_HOST", "localhost", 1);   // the download fails: nothing answers there
    // No report to copy: the copy fails inside the sender.
    std::ofstream(drive.tarvelon() / "ERRORES") << "un archivo";
    int dialogs = 0;
    // The first report dialog sends. The second, raised by the failure inside the sender, exits.
    onReport = [&](gui::Shown& s) { s.press(++dialogs == 1 ? "&Enviar informe" : "&Salir y no enviar"); };
    EXPECT_EQ(endCode([] { rt::raise(error(rt::EG_OPEN, 2)); }), 1);
    EXPECT_EQ(reportDialogs(), 2) << "the failed copy is reported as a new error";

    // With the folder free the report is written. No TARVEFTP.EXE exists on this drive, so sending
    // shows nothing more.
    fs::remove(drive.tarvelon() / "ERRORES");
    seen.clear();
    EXPECT_EQ(endCode([] { rt::raise(error(rt::EG_OPEN, 2)); }), 1);
    EXPECT_EQ(reportDialogs(), 1) << "without the uploader nothing more is shown";
}

TEST_F(ErrorHandler, AnErrorSevenLevelsInsideTheHandlerEndsAtOnce)
{
    struct Case { int between; bool dialog; };
    // Each case nests that many NIVEL frames under an ERRORDIALOG frame before raising. With 5 the
    // handler ends with code 1 without a dialog or report. With 4 or 6 it shows the dialog and
    // writes the report.
    for (const auto& c : {Case{5, false}, Case{4, true}, Case{6, true}}) {
        seen.clear();
        fs::remove_all(drive.tarvelon() / "ERRORES");
        const int code = endCode([&] {
            // A frame named as the handler's dialog in errores.cpp, so the error appears to occur
            // inside the handler.
            rt::FrameGuard handler("ERRORDIALOG", "errores.cpp", 1);
            std::function<void(int)> nest = [&](int left) {
                rt::FrameGuard level("NIVEL", "prueba.cpp", left);
                if (left > 1) nest(left - 1);
                else rt::raise(error(rt::EG_OPEN, 2));
            };
            nest(c.between);
        });
        EXPECT_EQ(code, 1) << c.between;
        EXPECT_EQ(reportDialogs(), c.dialog ? 1 : 0) << c.between;
        EXPECT_EQ(fs::exists(drive.tarvelon() / "ERRORES" / "Conterror.txt"), c.dialog) << c.between;
    }
}

// A real error inside routines that take parameters: each call level of the
// report lists the values its routine was called with, by type letter.
TEST_F(ErrorHandler, TheReportShowsTheParametersEachRoutineWasCalledWith)
{
    // A TSay on a new dialog, passed to CALEDIAS so its parameter shows as an object of class
    // TSAY.
    const auto dialog = gui::TDialog::New(gui::TDialog::Options{});
    gui::TSay::Options so;
    const gui::SayP day = gui::TSay::New(dialog, "5", so);
    struct Case { const char* routine; std::function<void()> call; std::vector<std::string> params; };
    const Case cases[] = {
        // The printers' catalog is not open.
        {"IMPLEE", [] { IMPLEE(2); }, {"     Param   1:    N    2"}},
        {"CAPTIMP1", [] { CAPTIMP1("CAMBIOS"); }, {"     Param   1:    C    \"CAMBIOS\""}},
        {"dbfSaveRecord", [] { catadbf::dbfSaveRecord("NOEXISTE", true, 0, {rt::Value("A"), rt::Value(1)}); },
         {"     Param   1:    C    \"NOEXISTE\"", "     Param   2:    L    .T.", "     Param   3:    N    0",
          "     Param   4:    A    Len:    2"}},
        // The calendar's variables do not exist.
        {"CALEDIAS", [&day] { CALEDIAS(day); }, {"     Param   1:    O    Class: TSAY"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(endCode(c.call), 1) << c.routine;
        const std::vector<std::string> r = reportLines();
        // Finds the routine's own line in the report, then collects the "Param" lines right below
        // it in order.
        const auto at = std::find(r.begin(), r.end(), std::string("   ") + c.routine);
        ASSERT_NE(at, r.end()) << c.routine;
        std::vector<std::string> params;
        for (auto l = at + 1; l != r.end() && l->rfind("     Param ", 0) == 0; ++l) params.push_back(*l);
        EXPECT_EQ(params, c.params) << c.routine;
    }
}

TEST(ErrorTexts, TheMessageAndTheValuesAsTheReportShowsThem)
{
    struct Case { int oscode, severity; const char* subsystem; int subcode; const char* description, *file, *operation;
                  const char* message; };
    for (const auto& c : {
             Case{0, 2, "MYSQL", 1062, "Entrada duplicada ", "", "", "Error MYSQL/1062  Entrada duplicada "},
             Case{0, 1, "BASE", 1003, "Variable does not exist", "", "X", "Warning BASE/1003  Variable does not exist: X"},
             Case{32, 2, "DBFNTX", 1001, "Open error", "CATAEMPR.DBF", "USE", "(DOS Error 32) DBFNTX/1001  Open error: CATAEMPR.DBF"},
             Case{0, 2, "", 0, "", "", "", "Error ??" "?/0"},
         }) {
        rt::ErrorObject e;
        e.OSCODE = c.oscode;
        e.SEVERITY = c.severity;
        e.SUBSYSTEM = c.subsystem;
        e.SUBCODE = c.subcode;
        e.DESCRIPTION = c.description;
        e.FILENAME = c.file;
        e.OPERATION = c.operation;
        EXPECT_EQ(ERRORMESSAGE(e), c.message);
    }
    struct V { rt::Value v; const char* shown; };
    // How CGETINFO shows each value type: strings quoted, arrays by length, numbers with their
    // decimals, logicals as .T., no value as NIL, and dates as day/month/year.
    for (const auto& c : {V{rt::Value("abc"), "\"abc\""}, V{rt::Value::array(3), "Len:    3"},
                          V{rt::Value(12), "12"}, V{rt::Value::number(1.5, 10, 2), "1.50"}, V{rt::Value(true), ".T."},
                          V{rt::Value(), "NIL"}, V{rt::Value::date(rt::jdnFromYmd(2024, 3, 15)), "15/03/2024"}})
        EXPECT_EQ(CGETINFO(c.v), c.shown);
    EXPECT_EQ(CGETINFO(rt::Value::object(std::make_shared<rt::Object>())), "Class: OBJECT");
    EXPECT_EQ(SETERRORPATH(), "\\TARVELON\\ERRORES\\");
    EXPECT_EQ(SETERRORFILENAME(), "Conterror.txt");
}

TEST_F(ErrorHandler, TheProgramReallyEndsWithExitCodeOne)
{
    // The threadsafe style runs the death test in a fresh run of the test program, so the real
    // process exit can't end the rest of the suite.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            rt::setQuitHandler(nullptr);   // the real end of the process
            gui::TDialog::Options o;
            o.title = "";   // another window of the program stays open
            o.right = 200;
            o.bottom = 100;
            auto open = gui::TDialog::New(o);
            open->Activate(true, false);
            rt::raise(error(rt::EG_OPEN, 2));
        },
        ::testing::ExitedWithCode(1), "");
}
