/*
 * Tests the company form's check of a CSD certificate, key and password: each press of the verify
 * button asks the VirtualXML library, then shows exactly one "Aviso" box chosen from the form's
 * own input checks and the library's code, and stores nothing. The CertificateCheck fixture copies
 * a library into \TARVELON\Dll, and installRecorder opens that same file so the test can set the
 * code the recording library answers and read what it was called with. onTheForm queues answers
 * for the company list and the form by window title, then opens the list, so every body runs
 * inside the form. Further cases check that only trusted folders are searched for the library, how
 * the family of bindings converts arguments and results, the real library's answers and memory use
 * over many presses.
 */
#include "admin/facturacion.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "admin/captemp1.h"
#include "admin/captempr.h"
#include "companies.h"
#include "invoicing/certificates.h"
#include "platform/guikit/testing.h"

using namespace admintest;
using rt::W;
namespace fs = std::filesystem;

// The process environment, copied when this test program starts itself again below.
extern char** environ;

namespace {

// Title of the company form, the key under which onTheForm queues its body.
const std::string kForm = "Registrar y modificar datos de empresas";
// Caption that pressVerify looks for among the controls of the folder's fourth page.
const std::string kVerify = "Verificar que el CSD,Key y el password del key sean correctos";

// Field of the form's EMP1_O array at the given index; fill uses 4 for the RFC, 28 and 29 for the
// CER and KEY paths, 25 and 26 for the password and its confirmation.
gui::GetP get(int field) { return rt::var("EMP1_O").at(field).as<gui::TGet>(); }

// The verify button lies on the last page of the form's folder.
void pressVerify()
{
    auto folder = rt::var("EMP1_OFLD").as<gui::TFolder>();
    // Clicks the first button with the verify caption and returns at once; if none matches, a
    // non-fatal failure is recorded and the test goes on.
    for (const auto& c : folder->aDialogs[3]->controls())
        if (auto b = std::dynamic_pointer_cast<gui::TRBtn>(c); b && b->caption() == kVerify) return b->Click();
    ADD_FAILURE() << "no verify button";
}

// The recording library as the program finds it in \TARVELON\Dll, reached by
// the test through the same loaded copy.
struct Recorder {
    // Handle from dlopen, null when the copy could not be loaded; each accessor looks its export
    // up by name on every call.
    void* library = nullptr;
    // Sets the code the library's certificate match returns on every later call until changed.
    void answer(int code) { reinterpret_cast<void (*)(int32_t)>(dlsym(library, "fake_answer"))(code); }
    // Text of the calls recorded since the last clear, one line per call with its fields joined by
    // "|".
    std::string log() { return reinterpret_cast<const char* (*)()>(dlsym(library, "fake_log"))(); }
    void clear() { reinterpret_cast<void (*)()>(dlsym(library, "fake_clear"))(); }
};

}  // namespace

// Companies fixture with helpers that open the company form, fill its certificate fields, press
// verify and read the boxes that came up.
class CertificateCheck : public Companies {
protected:
    Recorder installRecorder(const std::string& asName = "VirtualXML.dll")
    {
        const fs::path dll = drive.tarvelon() / "Dll";
        fs::create_directories(dll);
        // Overwriting lets one test install the library again under another name or replace an
        // earlier copy.
        fs::copy_file(FAKE_VIRTUALXML, dll / asName, fs::copy_options::overwrite_existing);
        Recorder r;
        // RTLD_NOW resolves every symbol at load, so a broken copy fails here; the failure is
        // non-fatal, so callers that need the library assert on r.library themselves.
        r.library = dlopen(fs::absolute(dll / asName).c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_TRUE(r.library) << dlerror();
        return r;
    }
    // The boxes shown, each as its lines joined by "|".
    std::vector<std::string> boxes() const
    {
        std::vector<std::string> out;
        for (const auto& s : seen) {
            if (s.title != "Aviso") continue;
            std::string l;
            for (const auto& say : s.says) l += (l.empty() ? "" : "|") + say;
            out.push_back(l);
        }
        return out;
    }
    // Opens the form from the list with a button and runs the body on it.
    void onTheForm(const std::string& button, std::function<void(gui::Shown&)> body)
    {
        // The form's answer runs the body, then leaves the form with Salir so the list gets
        // control back.
        answers[kForm] = [body](gui::Shown& s) {
            body(s);
            s.press("&Salir");
        };
        // The list's answer opens the form with the given button, which runs the form's answer,
        // and closes the list once the form is gone.
        answers[kCompanies] = [button](gui::Shown& s) {
            s.press(button);
            s.press("&Salir");
        };
        // Opening the list runs both answers in turn; the boxes of the whole visit are in seen
        // when this returns.
        CAPTEMPR(OWTARVE());
    }
    // Values are set as given, spaces included, so the form's own trimming is what the cases test.
    static void fill(const std::string& rfc, const std::string& cer, const std::string& key,
                     const std::string& password, const std::string& confirmation)
    {
        get(4)->SetText(rfc);
        get(28)->SetText(cer);
        get(29)->SetText(key);
        get(25)->SetText(password);
        get(26)->SetText(confirmation);
    }
};

TEST_F(CertificateCheck, TheLibraryIsAskedFirstAndItsCodeShownOnlyWhenTheInputsPass)
{
    // code is what the recording library answers for that case; shown is the single box expected.
    struct Case { const char* rfc; const char* cer; const char* key; const char* password; const char* confirmation;
                  int code; std::string shown; };
    // Two-line box shown when the inputs pass and the library answers 0.
    const std::string same = W("!! SON CORRECTOS ¡¡") + "|" + W("Los archivos CER,KEY y la contraseña coinciden");
    // The first four cases fail an input check and show its message despite code 0; the second
    // passes because every value is trimmed, so "clave   " equals " clave ". Codes with no message
    // of their own, such as -5, 12 or -2147483647, show the number followed by "Error no
    // identificado.".
    const Case cases[] = {
        {"AAA010101AAA", "a.cer", "a.key", "clave", "clav", 0, W("La contraseña y la confirmación no son iguales")},
        {" AAA010101AAA ", " a.cer ", " a.key ", " clave ", "clave   ", 0, same},
        {"AAA010101AAA", "", "", "clave", "clave", 0, W("El archivo CER y su ubicación no se han indicado")},
        {"AAA010101AAA", "a.cer", "", "clave", "clave", 0, W("El archivo KEY y su ubicación no se han indicado")},
        {"AAA010101AAA", "a.cer", "a.key", "", "", -1, "Cer y Key no son del mismo par."},
        {"AAA010101AAA", "a.cer", "a.key", "x", "x", -2, W("Contraseña Key no es correcta.")},
        {"AAA010101AAA", "a.cer", "a.key", "x", "x", -3,
         "Error en la apertura del archivo .CER,|es posible que no exista, o que este corrupto."},
        {"AAA010101AAA", "a.cer", "a.key", "x", "x", -4,
         "El RFC proporcionado no corresponde con el RFC del certificado."},
        {"AAA010101AAA", "a.cer", "a.key", "x", "x", -5, "-5 Error no identificado."},
        {"AAA010101AAA", "a.cer", "a.key", "x", "x", -6,
         "Error en la apertura del archivo .KEY,|es posible que no exista, o que este corrupto."},
        {"AAA010101AAA", "a.cer", "a.key", "x", "x", -7, W("La contraseña del archivo .KEY es incorrecta.")},
        {"AAA010101AAA", "a.cer", "a.key", "x", "x", -8,
         "El certificado no corresponde a la llave privada|o viceversa el archivo KEY no corresponde al CER."},
        {"AAA010101AAA", "a.cer", "a.key", "x", "x", 12, "12 Error no identificado."},
        {"AAA010101AAA", "a.cer", "a.key", "x", "x", -2147483647, "-2147483647 Error no identificado."},
    };
    onTheDesktop([&](gui::Shown&) {
        Recorder lib = installRecorder("virtualxml.DLL");   // the name matched without regard to case
        ASSERT_TRUE(lib.library);
        // Handles from every press, to show that no object is reused between presses.
        std::set<std::string> handles;
        for (const Case& c : cases) {
            // Log, answer and seen are reset per case, so the checks below see this press only.
            lib.clear();
            lib.answer(c.code);
            seen.clear();
            onTheForm("&Agregar", [&](gui::Shown& s) {
                fill(c.rfc, c.cer, c.key, c.password, c.confirmation);
                pressVerify();
            });
            // Exactly one box per press, the library being asked even when an input check wins.
            EXPECT_EQ(boxes(), std::vector<std::string>{c.shown}) << c.code << " " << c.password;
            // One new object, then the match with the trimmed values; the
            // library sees the drive and the current folder.
            const std::string log = lib.log();
            // The program's current folder, expected among the values the library receives.
            const std::string cwd = (drive.tarvelon() / "BitMap").string();
            // Two lines are expected: the new object, then the match call.
            const auto nl = log.find('\n');
            EXPECT_NE(nl, std::string::npos) << log;
            if (nl == std::string::npos) continue;
            EXPECT_EQ(log.substr(0, nl), "New|4.0");
            const std::string match = log.substr(nl + 1);
            // The handle is everything before the first "|" at or after offset 12 of the match
            // line; what follows must be the trimmed inputs, the current folder and the drive
            // root.
            const std::string handle = match.substr(0, match.find('|', 12));
            handles.insert(handle);
            // For " AAA010101AAA " the library must receive "AAA010101AAA"; canonical resolves
            // links in the expected current folder.
            EXPECT_EQ(match.substr(handle.size()), "|" + rt::alltrim(c.rfc) + "|" + rt::alltrim(c.cer) + "|" +
                                                       rt::alltrim(c.key) + "|" + rt::alltrim(c.password) + "|" +
                                                       fs::canonical(cwd).string() + "|" + drive.root.string() + "\n")
                << c.code;
        }
        // Fourteen presses, fourteen distinct handles.
        EXPECT_EQ(handles.size(), std::size(cases)) << "every press makes a new object";
    });
}

TEST_F(CertificateCheck, TheCheckStoresNothing)
{
    onTheDesktop([&](gui::Shown&) {
        Recorder lib = installRecorder();
        lib.answer(0);
        // One company row with known values is written directly, so any write by the check would
        // change it.
        emptyCompanies();
        ASSERT_TRUE(MENU_OSERVER()->SqlQuery("INSERT INTO empresas (NUMERO, NOMBRE, RFC, CLVEMP, CER, LLAVE) VALUES "
                                             "('0005', 'QUINTA', 'AAA010101AAA', 'viejo', 'v.cer', 'v.key')"));
        // Every row's listed columns, each followed by "|"; REPLEG is read although the row never
        // sets it, to catch any column the check might write. Rows are counted from 1 and the
        // query is ended after reading.
        auto row = [&] {
            auto q = MENU_OSERVER()->Query("SELECT * FROM empresas");
            std::string out;
            for (long r = 1; r <= q->LastRec(); ++r) {
                q->GetRow(r);
                for (const char* c : {"NUMERO", "NOMBRE", "RFC", "CLVEMP", "CER", "LLAVE", "REPLEG"})
                    out += q->FieldGet(c).text() + "|";
            }
            q->End();
            return out;
        };
        const std::string before = row();
        // New values fill the form of the existing row and verify is pressed twice without saving:
        // the row stays as it was and one box comes up per press.
        onTheForm("&Modificar", [&](gui::Shown& s) {
            fill("BBB010101BBB", "n.cer", "n.key", "nuevo", "nuevo");
            pressVerify();
            pressVerify();
        });
        EXPECT_EQ(row(), before);
        EXPECT_EQ(boxes().size(), 2u);
    });
}

// ---- which library is loaded ----------------------------------------------------------

TEST_F(CertificateCheck, OnlyTheProgramsFolderAndTheDllFolderAreTrusted)
{
    // Folder of the marker library, which must be on the loader's search path for this case to
    // mean anything.
    const fs::path markerDir = fs::path(MARKER_VIRTUALXML).parent_path();
    const char* path = std::getenv("LD_LIBRARY_PATH");
    // Without that folder on LD_LIBRARY_PATH, the test reruns itself alone in a child process and
    // passes only if the child exits with 0.
    if (!path || std::string(path).find(markerDir.string()) == std::string::npos) {
        // The loader's search path is read at start: run this case again in a
        // process that has the marker library's folder on it.
        const std::string filter = "--gtest_filter=CertificateCheck.OnlyTheProgramsFolderAndTheDllFolderAreTrusted";
        // The environment is copied without any LD_LIBRARY_PATH entry, then given one holding only
        // the marker folder.
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("LD_LIBRARY_PATH=", 0) != 0) env.push_back(*e);
        env.push_back("LD_LIBRARY_PATH=" + markerDir.string());
        std::vector<char*> envp, argv;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        // Path of this executable on Linux, used both as the program to start and as its argv[0].
        std::string self = fs::read_symlink("/proc/self/exe").string();
        argv = {self.data(), const_cast<char*>(filter.c_str()), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        return;
    }
    // File per process whose presence the test reads as proof that the marker library was loaded.
    const fs::path marker = fs::path(testing::TempDir()) / ("marker-" + std::to_string(getpid()));
    setenv("FAKE_VIRTUALXML_MARKER", marker.c_str(), 1);
    // The one box shown whenever no usable library is found.
    const std::vector<std::string> missing = {"No se pudo cargar la biblioteca VirtualXML.dll|"
                                              "(carpeta del programa o \\TARVELON\\Dll)."};
    // A working folder of its own (tests start in the test program's folder,
    // which is trusted).
    const fs::path work = fs::path(testing::TempDir()) / ("work-" + std::to_string(getpid()));
    fs::create_directories(work);
    // The starting folder is restored at the end, after the work folder is left.
    const fs::path started = fs::current_path();
    fs::current_path(work);
    onTheDesktop([&](gui::Shown&) {
        // The marker library in the current folder, the process's working
        // folder and the loader's path; none of them is trusted.
        fs::copy_file(MARKER_VIRTUALXML, drive.tarvelon() / "BitMap" / "VirtualXML.dll");
        fs::copy_file(MARKER_VIRTUALXML, fs::current_path() / "VirtualXML.dll", fs::copy_options::overwrite_existing);
        // One press on a new company's form, returning the boxes it showed.
        auto press = [&] {
            seen.clear();
            onTheForm("&Agregar", [&](gui::Shown& s) {
                fill("AAA010101AAA", "a.cer", "a.key", "x", "x");
                pressVerify();
            });
            return boxes();
        };
        EXPECT_EQ(press(), missing);
        EXPECT_FALSE(fs::exists(marker)) << "no untrusted library was loaded";
        // The copy in the working folder is removed so the next steps look only at the Dll folder.
        fs::remove(fs::current_path() / "VirtualXML.dll");

        // A file of that name that is no library, then a library without the
        // export: nothing is called.
        fs::create_directories(drive.tarvelon() / "Dll");
        // A text file under the library's name cannot be loaded, so the missing box comes up.
        std::ofstream(drive.tarvelon() / "Dll" / "VirtualXML.dll") << "no es una biblioteca";
        EXPECT_EQ(press(), missing);
        // The marker library in the trusted folder loads, creating the marker file, but still
        // gives the missing box.
        fs::copy_file(MARKER_VIRTUALXML, drive.tarvelon() / "Dll" / "VirtualXML.dll",
                      fs::copy_options::overwrite_existing);
        EXPECT_EQ(press(), missing);
        EXPECT_TRUE(fs::exists(marker)) << "the trusted one was loaded";

        // The recording library in the trusted folder answers.
        fs::remove(drive.tarvelon() / "Dll" / "VirtualXML.dll");
        // The upper-case file name is found as well; the recording library's -4 is shown with its
        // own message.
        Recorder lib = installRecorder("VIRTUALXML.DLL");
        lib.answer(-4);
        EXPECT_EQ(press(), std::vector<std::string>{"El RFC proporcionado no corresponde con el RFC del certificado."});
    });
    // Environment, working folder and temporary files are put back even though the desktop body
    // has finished.
    unsetenv("FAKE_VIRTUALXML_MARKER");
    fs::current_path(started);
    fs::remove_all(work);
    fs::remove(marker);
}

// ---- the family of further operations -------------------------------------------------

TEST_F(CertificateCheck, EachOperationOfTheFamilyPassesItsArgumentsOneForOne)
{
    // Each binding's arguments use only N and T, and its result is one of N, T or "-"; the 131
    // names must be unique.
    const auto& family = virtualxml::family();
    ASSERT_EQ(family.size(), 131u);
    std::set<std::string> names;
    std::map<std::string, const virtualxml::Binding*> byName;
    for (const auto& b : family) {
        names.insert(b.name);
        byName[b.name] = &b;
        EXPECT_EQ(b.arguments.find_first_not_of("NT"), std::string::npos) << b.name;
        EXPECT_NE(std::string("NT-").find(b.result), std::string::npos) << b.name;
    }
    EXPECT_EQ(names.size(), family.size());
    // Text, text, number, text, number, number, number, as in the call below.
    EXPECT_EQ(byName.at("VirtualXML_GeneraCBB")->arguments, "TTNTNNN");
    EXPECT_EQ(byName.at("VirtualXML_SetLeyendasFiscales10Full")->arguments, "N" + std::string(30, 'T'));
    EXPECT_EQ(byName.at("Utils_SendEmail")->arguments, "TN" + std::string(11, 'T'));
    EXPECT_EQ(byName.at("VirtualXML_CerTo64")->result, 'T');

    onTheDesktop([&](gui::Shown&) {
        // Calls a binding by name with the given values.
        auto call = [&](const char* name, rt::Args args) { return byName.at(name)->call(args); };
        // Nothing loaded yet: the reserved code, an empty text, nil.
        EXPECT_EQ(call("VirtualXML_CheckFile", {rt::Value("x")}).number(), virtualxml::kNoLibrary);
        EXPECT_TRUE(call("VirtualXML_GetValue", {rt::Value(1), rt::Value(2)}).isText());
        EXPECT_EQ(call("VirtualXML_GetValue", {rt::Value(1), rt::Value(2)}).text(), "");
        EXPECT_TRUE(call("VirtualXML_Free", {rt::Value(1)}).isNil());

        Recorder lib = installRecorder();
        // Once the recording library is installed the bindings reach it; a null text returned by
        // the library reads as "".
        EXPECT_EQ(call("VirtualXML_GetValue", {rt::Value(-7), rt::Value(3)}).text(), "valor -7 3");
        EXPECT_EQ(call("VirtualXML_GetValue", {rt::Value(0), rt::Value(1)}).text(), "") << "a null text";
        EXPECT_TRUE(call("VirtualXML_Free", {rt::Value(-1)}).isNil());
        // A number and thirty texts, the seventh left as a default value that the library logs as
        // "(null)".
        rt::Args texts{rt::Value(5)};
        for (int i = 1; i <= 30; ++i) {
            if (i == 7) texts.emplace_back();
            else texts.emplace_back("t" + std::to_string(i));
        }
        call("VirtualXML_SetLeyendasFiscales10Full", texts);
        // The caller's values are unchanged after the call.
        EXPECT_EQ(texts[1].text(), "t1") << "the library's copy is its own";
        // As the log below shows, 4294967295 reaches the library as -1, -2147483648 as itself and
        // 2.9 as 2; the result is -2147483648.
        const double cbb = call("VirtualXML_GeneraCBB", {rt::Value("a"), rt::Value("b"), rt::Value(-3), rt::Value("d"),
                                                         rt::Value(4294967295.0), rt::Value(-2147483648.0),
                                                         rt::Value(2.9)})
                               .number();
        EXPECT_EQ(cbb, -2147483648.0);
        // Exports the library lacks call nothing.
        EXPECT_EQ(call("VirtualXML_CheckFile", {rt::Value("x")}).number(), virtualxml::kNoLibrary);
        EXPECT_EQ(call("VirtualXML_CerTo64", {rt::Value("x")}).text(), "");
        std::string leyendas = "SetLeyendasFiscales10Full|5";
        for (int i = 1; i <= 30; ++i) leyendas += i == 7 ? "|(null)" : "|t" + std::to_string(i);
        // Exactly the five calls above, in order.
        EXPECT_EQ(lib.log(), "GetValue|-7|3\nGetValue|0|1\nFree|-1\n" + leyendas + "\nGeneraCBB|a|b|-3|d|-1|-2147483648|2\n");
    });
}

// ---- the invoicing library itself, through the form ----------------------------------

TEST_F(CertificateCheck, TheLibrarysAnswerForTheFilesChosenIsShown)
{
    // Certificate and key files made with openssl; the test fails at once if they could not be
    // made.
    const certfx::Fixtures& f = certfx::fixtures();
    ASSERT_TRUE(f.ok) << "openssl could not make the fixtures";
    struct Case { const char* rfc; const char* cer; const char* key; std::string password; std::string shown; };
    const std::string same = W("!! SON CORRECTOS ¡¡") + "|" + W("Los archivos CER,KEY y la contraseña coinciden");
    const std::string P = certfx::kPass;
    // Each pair of files goes through the real library; the RFC comparison ignores case, an
    // expired certificate shows -5 as unidentified, and altered or differently encrypted keys give
    // the results listed.
    const Case cases[] = {
        {"AAA010101AAA", "a.cer", "a.key", P, same},
        {"aaa010101aaa", "a.cer", "a.key", P, same},
        {"AAA010101AAA", "a.cer", "ec.key", P, "Cer y Key no son del mismo par."},
        {"AAA010101AAA", "a.cer", "a.key", "", W("Contraseña Key no es correcta.")},
        {"AAA010101AAA", "cut.cer", "a.key", P, "Error en la apertura del archivo .CER,|es posible que no exista, o que este corrupto."},
        {"AAA010101AAA", "a-cer.pem", "a.key", P, "Error en la apertura del archivo .CER,|es posible que no exista, o que este corrupto."},
        {"BBB010101BBB", "a.cer", "a.key", P, "El RFC proporcionado no corresponde con el RFC del certificado."},
        {"AAA010101AAA", "expired.cer", "a.key", P, "-5 Error no identificado."},
        {"AAA010101AAA", "a.cer", "a-plain.key", P, "Error en la apertura del archivo .KEY,|es posible que no exista, o que este corrupto."},
        {"AAA010101AAA", "a.cer", "a.key", "clave124", W("La contraseña del archivo .KEY es incorrecta.")},
        {"AAA010101AAA", "a.cer", "b.key", P, "El certificado no corresponde a la llave privada|o viceversa el archivo KEY no corresponde al CER."},
        // Its own key with p or d altered still opens and shows the same public key, but cannot sign.
        {"AAA010101AAA", "a.cer", "a-p.key", P, "El certificado no corresponde a la llave privada|o viceversa el archivo KEY no corresponde al CER."},
        {"AAA010101AAA", "a.cer", "a-d.key", P, "El certificado no corresponde a la llave privada|o viceversa el archivo KEY no corresponde al CER."},
        {"AAA010101AAA", "a.cer", "a-rc2.key", P, same},
        {"AAA010101AAA", "a.cer", "a-utf8pw.key", certfx::kPass1252, same},
        {"a\xF1&010101ab1", "enie-utf8.cer", "a.key", P, same},
    };
    onTheDesktop([&](gui::Shown&) {
        const fs::path dll = drive.tarvelon() / "Dll";
        fs::create_directories(dll);
        // The real library in the trusted Dll folder.
        fs::copy_file(REAL_VIRTUALXML, dll / "VirtualXML.dll", fs::copy_options::overwrite_existing);
        // The files in a folder named with an "ñ", given as program paths.
        const fs::path folder = drive.tarvelon() / "Compa\xC3\xB1\xC3\xAD" "a";
        // Every file named by a case is copied once per mention, overwriting earlier copies.
        fs::create_directories(folder);
        for (const Case& c : cases)
            for (const char* name : {c.cer, c.key})
                fs::copy_file(f.at(name), folder / name, fs::copy_options::overwrite_existing);
        for (const Case& c : cases) {
            seen.clear();
            // The folder created above as a program path, with drive letter, backslashes and upper
            // case, which the program must map back to that folder.
            const std::string in = "C:\\TARVELON\\COMPA\xD1\xCD" "A\\";
            onTheForm("&Agregar", [&](gui::Shown&) {
                fill(c.rfc, in + c.cer, in + c.key, c.password, c.password);
                pressVerify();
            });
            // One box per case, with the files and RFC printed when it differs.
            EXPECT_EQ(boxes(), std::vector<std::string>{c.shown}) << c.cer << " " << c.key << " " << c.rfc;
        }
    });
}

TEST_F(CertificateCheck, ThousandPressesKeepTheMemoryFlat)
{
    const certfx::Fixtures& f = certfx::fixtures();
    ASSERT_TRUE(f.ok) << "openssl could not make the fixtures";
    onTheDesktop([&](gui::Shown&) {
        const fs::path dll = drive.tarvelon() / "Dll";
        fs::create_directories(dll);
        fs::copy_file(REAL_VIRTUALXML, dll / "VirtualXML.dll", fs::copy_options::overwrite_existing);
        // One certificate and key copied once for all presses.
        for (const char* name : {"a.cer", "a-rc2.key"}) fs::copy_file(f.at(name), drive.tarvelon() / name);
        long long before = 0, after = 0;
        onTheForm("&Agregar", [&](gui::Shown&) {
            fill("AAA010101AAA", "\\TARVELON\\a.cer", "\\TARVELON\\a-rc2.key", certfx::kPass, certfx::kPass);
            // Memory is sampled after 100 presses, leaving out what the first uses take, and again
            // after 1000 more; growth must stay under 2LL << 20, that is 2,097,152 bytes.
            for (int i = 0; i < 1100; ++i) {
                if (i == 100) before = os::memoryInUse();
                pressVerify();
                gui::idle();   // as the form's loop runs between two presses
            }
            after = os::memoryInUse();
        });
        // Every one of the 1100 presses showed its box.
        EXPECT_EQ(boxes().size(), 1100u);
        EXPECT_LT(after - before, 2LL << 20) << before << " -> " << after;
    });
}
