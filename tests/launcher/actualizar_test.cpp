/*
 * Tests for the launcher's update check (ACTUALIZAR), its per-program on/off switch (ACTIDESC) and
 * its copy helpers, run against a test drive, an HTTPS server with certificates the test makes,
 * and a GUI hook. SetUp points the launcher at localhost as its on-line host and at the test CA.
 * It also installs a show hook that records wait boxes and the text lines of message boxes,
 * answers "Seleccione" boxes with yes or no, and hands the desktop window to onDesktop. serve()
 * starts a server for a set of routes and points TARVELON_WEB_HOST at it. Each test serves version
 * files (a date) and zip packages under a folder per program, runs MAIN or ACTUALIZAR, and checks
 * the recorded boxes and the files left in the drive's root.
 */
#include "launcher/actualizar.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include "copy_fault.h"
#include "fixture.h"
#include "https_server.h"
#include "launcher/menu.h"
#include "platform/guikit/testing.h"
#include "platform/os/os.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/error.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "zip_maker.h"

namespace fs = std::filesystem;
using testing_drive::Drive;
using rt::W;

// Passed to posix_spawn in start(), so started programs inherit the test's environment.
extern char** environ;

namespace {

// A box as the user saw it: its title and the lines of its says.
struct Box {
    std::string title;
    // The text of each TSay control in the order the dialog holds them.
    std::vector<std::string> lines;
};

// One program the check covers: code is its short code; exe is its executable in the root; folder
// is its folder on the server; version is the version file fetched into the root; package is the
// zip; res is where the previous executable is copied before an install.
struct Code {
    const char* code;
    const char* exe;
    const char* folder;
    const char* version;
    const char* package;
    const char* res;
};
// Rows are in the order the check offers the programs, and kQuestions follows the same order.
const Code kCodes[] = {
    {"CONT", "BRAMELDA.EXE", "ACTUCONT", "ACTUCONT.TXT", "BRAMELDA.ZIP", "BRAMELDA.RES"},
    {"NOMI", "FESTORI.EXE", "ACTUNOMI", "ACTUNOMI.TXT", "FESTORI.ZIP", "FESTORI.RES"},
    {"VENT", "QUIRNEL.EXE", "ACTUVENT", "ACTUVENT.TXT", "QUIRNEL.ZIP", "QUIRNEL.RES"},
    {"DESC", "DOVESKA.EXE", "ACTUDESC", "ACTUDESC.TXT", "DOVESKA.ZIP", "DOVESKA.RES"},
};

// Wrapped in W like every expected text with accents, so they compare equal to what the boxes
// record.
const std::string kQuestions[] = {
    W("Existen actualizaciones para el sistema de contabilidad, ¿ Desea instalarlas ?"),
    W("Existen actualizaciones para el sistema de nómina, ¿ Desea instalarlas ?"),
    W("Existen actualizaciones para el sistema de ventas, ¿ Desea instalarlas ?"),
    W("Existen actualizaciones para el sistema para Descargas XML Analitica, ¿ Desea instalarlas ?"),
};

// Only the CONT program is served in the tests that use this.
const std::string kSuccess = W("Actualización exitosa del sistema de contabilidad.");

class Updates : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_drive::strictRunTime();
        // A name that resolves makes the check count as on line; tests set a name under the
        // reserved .invalid domain to make it off line.
        setenv("TARVELON_ONLINE_HOST", "localhost", 1);
        certs = std::make_unique<ostest::TestCertificates>((drive.root / "certs").string());
        ASSERT_TRUE(certs->ok) << "openssl could not make the test certificates";
        // The launcher trusts the test server only through this file; the untrusted case unsets
        // it.
        setenv("TARVELON_CA_FILE", certs->caFile.c_str(), 1);
        previous = gui::setShowHook([this](gui::Shown& s) {
            if (s.kind == gui::Shown::WaitBox) {
                // Recorded as "title|text". Between the two steps of one program the title gains a
                // trailing blank, which the expected waits keep.
                waits.push_back(s.title + "|" + s.text);
                return;
            }
            if (s.kind == gui::Shown::Dialog && s.title.empty()) return;   // the backup window at close
            // Without onDesktop the desktop is closed at once, so MAIN returns.
            if (s.kind == gui::Shown::Window) {
                if (onDesktop) onDesktop(s);
                else s.close();
                return;
            }
            Box b{s.title, {}};
            if (s.dialog)
                for (const auto& c : s.dialog->controls())
                    if (auto say = std::dynamic_pointer_cast<gui::TSay>(c)) b.lines.push_back(say->text());
            boxes.push_back(b);
            // Only "Seleccione" boxes are questions; every other box is dismissed with Aceptar.
            if (s.title == "Seleccione") s.press(yes ? "&Si" : "&No");
            else s.press("Aceptar");
        });
    }
    void TearDown() override
    {
        // The server goes first, then the old hook comes back. Any program still running is killed
        // and reaped, so a started sleep does not outlive the test.
        server.reset();
        gui::setShowHook(previous);
        for (pid_t pid : running) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    // Serves the routes from now on (the maker's web server is this one).
    void serve(std::map<std::string, ostest::Reply> routes)
    {
        // The old server is destroyed first, which frees its port. The web host variable then
        // names the new port, since each call to serve starts a new server on its own port.
        server.reset();
        server = std::make_unique<ostest::HttpsServer>(*certs, std::move(routes));
        ASSERT_TRUE(server->ok());
        setenv("TARVELON_WEB_HOST", ("127.0.0.1:" + std::to_string(server->port())).c_str(), 1);
    }
    // The folder that the program path \TARVELON maps to.
    fs::path root() const { return drive.tarvelon(); }
    fs::path scratch() const { return drive.root / "scratch"; }
    std::string read(const fs::path& p) const { return drive.read(p); }
    void put(const fs::path& p, const std::string& bytes) const
    {
        // Truncates and writes in binary mode, so the file holds exactly these bytes.
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    }
    // The file's date of last change, as a local date and time.
    static void setDate(const fs::path& p, int y, int m, int d, int hour = 12)
    {
        std::tm tm{};
        tm.tm_year = y - 1900;
        tm.tm_mon = m - 1;
        tm.tm_mday = d;
        tm.tm_hour = hour;
        // -1 lets mktime decide whether daylight saving applies on that date, so the local hour is
        // the one given.
        tm.tm_isdst = -1;
        const time_t t = std::mktime(&tm);
        // Access and modification times are both set; flags 0 follows a symbolic link.
        const timespec times[2] = {{t, 0}, {t, 0}};
        ::utimensat(AT_FDCWD, p.c_str(), times, 0);
    }
    std::string dateOf(const std::string& fileInRoot) const
    {
        // Reads the date through the launcher's own program path and formats it as dd/mm/yyyy, the
        // form the version files use.
        return rt::DTOC(os::fileDate("\\TARVELON\\" + fileInRoot));
    }
    // The bytes of an archive made from the entries.
    std::string archive(const std::vector<ziptest::Entry>& entries)
    {
        fs::create_directories(scratch());
        // Every archive gets a new name (p0.zip, p1.zip, ...), so earlier ones are not
        // overwritten.
        const fs::path file = scratch() / ("p" + std::to_string(archives++) + ".zip");
        EXPECT_TRUE(ziptest::makeZip(file, entries));
        return read(file);
    }
    std::vector<std::string> questions() const
    {
        // Lines of all "Seleccione" boxes, in the order they were shown.
        std::vector<std::string> out;
        for (const auto& b : boxes)
            if (b.title == "Seleccione") out.insert(out.end(), b.lines.begin(), b.lines.end());
        return out;
    }
    bool shown(const std::string& line) const
    {
        for (const auto& b : boxes)
            for (const auto& l : b.lines)
                if (l == line) return true;
        return false;
    }
    // Files left in the root whose names begin with a dot (temporary files).
    std::vector<std::string> hiddenInRoot() const
    {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(root()))
            if (e.path().filename().string()[0] == '.') out.push_back(e.path().filename());
        return out;
    }
    // args is taken by value, so data() gives the writable char* that argv needs. The strings live
    // until posix_spawn returns, and the pid is kept for TearDown.
    pid_t start(const fs::path& program, std::vector<std::string> args)
    {
        std::vector<char*> argv;
        std::string name = program.string();
        argv.push_back(name.data());
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        EXPECT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
        running.push_back(pid);
        return pid;
    }

    Drive drive;
    std::unique_ptr<ostest::TestCertificates> certs;
    std::unique_ptr<ostest::HttpsServer> server;
    std::vector<Box> boxes;
    std::vector<std::string> waits;
    // The answer the hook gives to every question.
    bool yes = true;
    std::function<void(gui::Shown&)> onDesktop;
    gui::ShowHook previous;
    std::vector<pid_t> running;
    // Counter that names the next archive file.
    int archives = 0;
};

}  // namespace

// The NOMI executable is stored with mode 0, yet every installed executable must be runnable, so
// the install makes it executable anyway. Each package also holds a LEEME.TXT with its code, and
// the DESC one is left, since DESC is installed last. The executable's date comes from the zip
// entry, 14/03/2024, the same day as the version file, so the second check offers nothing.
TEST_F(Updates, AFirstStartOffersEachProgramInOrderAndInstallsIt)
{
    // The suite's programs stand for programs of this machine: the recorder.
    const std::string program = read(testing_drive::buildDir() / "tests/launcher/recorder");
    std::map<std::string, ostest::Reply> site;
    for (const auto& c : kCodes) {
        ziptest::Entry exe{c.exe, program, std::string(c.code) == "NOMI" ? 0u : 0100755u};
        exe.year = 2024, exe.month = 3, exe.day = 14, exe.hour = 10;
        site[std::string("/") + c.folder + "/" + c.version] = {200, "14/03/2024", "", -1};
        site[std::string("/") + c.folder + "/" + c.package] = {200, archive({exe, {"LEEME.TXT", c.code}}), "", -1};
    }
    serve(site);
    bool ran = false;
    onDesktop = [&](gui::Shown& s) {
        // Waits up to 500 × 10 ms = 5 s for the recorder to write RAN.TXT, as proof that the
        // installed program was started.
        ASSERT_TRUE(gui::chooseMenu(*s.window, {"Sis&temas", W("Nómina 6.32.5")}));
        for (int i = 0; i < 500 && !fs::exists(root() / "RAN.TXT"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ran = fs::exists(root() / "RAN.TXT");
        s.close();
    };
    MAIN();

    EXPECT_EQ(questions(), std::vector<std::string>(std::begin(kQuestions), std::end(kQuestions)));
    for (const char* line :
         {"Actualización exitosa del sistema de contabilidad.", "Actualización exitosa del sistema de nómina.",
          "Actualización exitosa del sistema de ventas.",
          "Actualización exitosa del sistema de descargas XML Analitica."})
        EXPECT_TRUE(shown(W(line))) << line;
    // Two steps for each program; the second title ends in a blank, and the DESC program's text
    // changes case between its steps.
    for (const char* wait : {"Espere por favor|Actualizando sistema de contabilidad 1 de 2 ... ",
                             "Espere por favor |Actualizando sistema de contabilidad 2 de 2 ... ",
                             "Espere por favor|Actualizando sistema de nómina 1 de 2 ... ",
                             "Espere por favor |Actualizando sistema de nómina 2 de 2 ... ",
                             "Espere por favor|Actualizando sistema de ventas 1 de 2 ... ",
                             "Espere por favor |Actualizando sistema de ventas 2 de 2 ... ",
                             "Espere por favor|Actualizando sistema para descargas XML Analitica 1 de 2 ... ",
                             "Espere por favor |Actualizando sistema para descargas XML analitica 2 de 2 ... "})
        EXPECT_NE(std::find(waits.begin(), waits.end(), W(wait)), waits.end()) << wait;
    for (const auto& c : kCodes) {
        EXPECT_EQ(read(root() / c.exe), program) << c.exe;
        EXPECT_EQ(dateOf(c.exe), "14/03/2024") << "the date stored in the package: " << c.exe;
        EXPECT_EQ(::access((root() / c.exe).c_str(), X_OK), 0) << c.exe;
        EXPECT_FALSE(fs::exists(root() / c.res)) << "nothing to keep: " << c.res;
        EXPECT_TRUE(fs::exists(root() / c.package)) << "left in the root: " << c.package;
        EXPECT_EQ(read(root() / c.version), "14/03/2024") << "left in the root: " << c.version;
    }
    EXPECT_EQ(read(root() / "LEEME.TXT"), "DESC");
    EXPECT_TRUE(ran) << "the installed payroll program starts from the desktop";
    EXPECT_TRUE(hiddenInRoot().empty());

    // The next check finds every program up to date.
    boxes.clear();
    ACTUALIZAR();
    EXPECT_TRUE(questions().empty());
    EXPECT_EQ(os::currentFolder(), root().string());
}

// An update is offered only when the server's date is later than the executable's, compared as
// dates: 01/01/2025 comes after 14/03/2024 even though its day and month are smaller. Leading
// blanks and text after the date are allowed, and an empty file offers nothing. A missing
// executable counts as 01/01/2000. The marker ACTIACTU.CON stops the offer, but the version file
// is still fetched.
TEST_F(Updates, TheServerDateIsComparedWithTheExecutablesDate)
{
    struct Case {
        const char* what;
        bool executable;            // dated 14/03/2024
        std::string server;         // the version file
        bool marker;
        bool offered;
    };
    const Case cases[] = {
        {"equal dates", true, "14/03/2024", false, false},
        {"one day later", true, "15/03/2024", false, true},
        {"followed by a line break", true, "15/03/2024\r\n", false, true},
        {"leading blanks and a tail", true, "   15/03/2024 version 7.32", false, true},
        {"a month earlier", true, "14/02/2024", false, false},
        {"a year later, earlier day", true, "01/01/2025", false, true},
        {"empty version file", true, "", false, false},
        {"missing executable, later", false, "02/01/2000", false, true},
        {"missing executable, same day", false, "01/01/2000", false, false},
        {"marker present", true, "15/03/2024", true, false},
    };
    // Every offer is declined, so no package is ever downloaded.
    yes = false;
    for (const auto& c : cases) {
        for (const char* f : {"BRAMELDA.EXE", "ACTUCONT.TXT", "ACTIACTU.CON"}) fs::remove(root() / f);
        if (c.executable) {
            put(root() / "BRAMELDA.EXE", "programa");
            setDate(root() / "BRAMELDA.EXE", 2024, 3, 14);
        }
        // The same two bytes that ACTIDESC writes as its marker.
        if (c.marker) put(root() / "ACTIACTU.CON", " \x1a");
        serve({{"/ACTUCONT/ACTUCONT.TXT", {200, c.server, "", -1}}});
        boxes.clear();
        ACTUALIZAR();
        EXPECT_EQ(questions(), c.offered ? std::vector<std::string>{kQuestions[0]} : std::vector<std::string>{})
            << c.what;
        EXPECT_EQ(read(root() / "ACTUCONT.TXT"), c.server) << "fetched into the root: " << c.what;
        EXPECT_FALSE(fs::exists(root() / "ACTUNOMI.TXT")) << "not served: " << c.what;
        EXPECT_FALSE(fs::exists(root() / "BRAMELDA.ZIP")) << "answered no: " << c.what;
    }
}

TEST_F(Updates, AFailedDownloadInstallsNothingAndLeavesNoPackage)
{
    const std::string good = archive({{"BRAMELDA.EXE", "nuevo", 0100755}});
    const ostest::Reply version{200, "15/03/2024", "", -1};
    struct Case {
        const char* what;
        bool online, trusted;
        ostest::Reply version, package;
        bool offered;
    };
    // The fourth Reply field cuts the body after that many bytes, and -1 sends it whole. A version
    // file that fails means no question at all; a package that fails comes after the question,
    // with no other box.
    const Case cases[] = {
        {"off line", false, true, version, {200, good, "", -1}, false},
        {"untrusted certificate", true, false, version, {200, good, "", -1}, false},
        {"version file not found", true, true, {404, "no", "", -1}, {200, good, "", -1}, false},
        {"version file cut", true, true, {200, "15/03/2024", "", 4}, {200, good, "", -1}, false},
        {"package not found", true, true, version, {404, "no", "", -1}, true},
        {"package server error", true, true, version, {500, "fallo", "", -1}, true},
        {"package cut", true, true, version, {200, good, "", long(good.size() / 2)}, true},
        {"package empty", true, true, version, {200, "", "", -1}, true},
    };
    for (const auto& c : cases) {
        // Each case starts from a root with no plain files, so nothing from the case before
        // affects it.
        for (const auto& e : fs::directory_iterator(root()))
            if (e.is_regular_file()) fs::remove(e.path());
        put(root() / "BRAMELDA.EXE", "anterior");
        setDate(root() / "BRAMELDA.EXE", 2020, 1, 1);
        put(root() / "BRAMELDA.RES", "copia de antes");
        setenv("TARVELON_ONLINE_HOST", c.online ? "localhost" : "no-existe.invalid", 1);
        if (c.trusted) setenv("TARVELON_CA_FILE", certs->caFile.c_str(), 1);
        else unsetenv("TARVELON_CA_FILE");
        serve({{"/ACTUCONT/ACTUCONT.TXT", c.version}, {"/ACTUCONT/BRAMELDA.ZIP", c.package}});
        // Set so the off-line case can show that the check leaves the current folder alone.
        os::setCurrentFolder("\\TARVELON\\SIS");
        boxes.clear();
        waits.clear();
        ACTUALIZAR();
        EXPECT_EQ(questions().size(), c.offered ? 1u : 0u) << c.what;
        EXPECT_FALSE(shown(kSuccess)) << c.what;
        EXPECT_EQ(boxes.size(), questions().size()) << "no other box: " << c.what;
        EXPECT_EQ(read(root() / "BRAMELDA.EXE"), "anterior") << c.what;
        EXPECT_EQ(read(root() / "BRAMELDA.RES"), "copia de antes") << c.what;
        EXPECT_FALSE(fs::exists(root() / "BRAMELDA.ZIP")) << c.what;
        EXPECT_TRUE(hiddenInRoot().empty()) << c.what;
        if (!c.online) {
            EXPECT_TRUE(waits.empty());
            EXPECT_FALSE(fs::exists(root() / "ACTUCONT.TXT")) << "nothing is fetched off line";
            EXPECT_EQ(os::currentFolder(), (root() / "Sis").string()) << "off line the check does nothing";
        }
    }
    // Restores the CA file that the untrusted case removed.
    setenv("TARVELON_CA_FILE", certs->caFile.c_str(), 1);
}

TEST_F(Updates, PackageMembersNeverLandOutsideTheRoot)
{
    // Unique per process, so runs at the same time do not collide.
    const std::string absolute = "/tmp/tarvelon-fuera-" + std::to_string(::getpid()) + ".txt";
    put(root() / "BRAMELDA.EXE", "anterior");
    setDate(root() / "BRAMELDA.EXE", 2020, 1, 1);
    // The install must skip members that would land outside the root: "..", absolute paths, a
    // drive letter, a symbolic link, and a member in a missing folder. The folder Ico exists in
    // the root, so its member is written.
    serve({{"/ACTUCONT/ACTUCONT.TXT", {200, "15/03/2024", "", -1}},
           {"/ACTUCONT/BRAMELDA.ZIP",
            {200,
             archive({{"../fuera.txt", "x"},
                      {absolute, "x"},
                      {"C:\\fuera2.txt", "x"},
                      {"ENLACE", "/etc/passwd", 0120777},
                      {"NOEXISTE/dentro.txt", "x"},
                      {"Ico/BRAMELDA.ICO", "icono"},
                      {"BRAMELDA.EXE", "nuevo", 0100755}}),
             "", -1}}});
    ACTUALIZAR();
    EXPECT_TRUE(shown(kSuccess));
    EXPECT_EQ(read(root() / "BRAMELDA.EXE"), "nuevo");
    // The previous executable is kept as BRAMELDA.RES before it is replaced.
    EXPECT_EQ(read(root() / "BRAMELDA.RES"), "anterior");
    EXPECT_EQ(read(root() / "Ico/BRAMELDA.ICO"), "icono") << "a member in a folder of the root is written";
    EXPECT_FALSE(fs::exists(root() / "NOEXISTE")) << "a member in a missing folder is skipped";
    EXPECT_FALSE(fs::exists(drive.root / "fuera.txt"));
    EXPECT_FALSE(fs::exists(absolute));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root() / "ENLACE")));
    // Walks the whole drive to show no member named "fuera" was written anywhere.
    for (const auto& e : fs::recursive_directory_iterator(drive.root))
        EXPECT_EQ(e.path().filename().string().find("fuera"), std::string::npos) << e.path();
}

TEST_F(Updates, ABrokenPackageShowsNoSuccessAndReplacesNothingWithABrokenMember)
{
    // 20000 bytes, so offset +100 lies well inside the executable's data.
    const std::string program(20000, 'p');
    std::string crcBroken = archive({{"LEEME.TXT", "nuevo leeme", 0, true},
                                     {"BRAMELDA.EXE", program, 0100755, true},
                                     {"OTRO.TXT", "otro", 0, true}});
    // The fourth entry field makes the data appear verbatim in the archive, which find relies on.
    // With the CRC broken, LEEME.TXT (before it) is written, the executable is not, and OTRO.TXT
    // (after it) is never reached.
    crcBroken[crcBroken.find(program) + 100] = 'X';   // the stored data no longer matches its CRC
    const std::string whole = archive({{"LEEME.TXT", "nuevo leeme"}, {"BRAMELDA.EXE", program, 0100755}});
    struct Case {
        const char* what;
        std::string package;
        const char* leeme;   // what LEEME.TXT holds afterwards
    };
    for (const auto& c : {Case{"a member with a broken CRC", crcBroken, "nuevo leeme"},
                          Case{"a truncated archive", whole.substr(0, whole.size() - 30), "leeme anterior"}}) {
        put(root() / "BRAMELDA.EXE", "ejecutable anterior");
        setDate(root() / "BRAMELDA.EXE", 2020, 1, 1);
        put(root() / "LEEME.TXT", "leeme anterior");
        fs::remove(root() / "BRAMELDA.RES");
        serve({{"/ACTUCONT/ACTUCONT.TXT", {200, "15/03/2024", "", -1}},
               {"/ACTUCONT/BRAMELDA.ZIP", {200, c.package, "", -1}}});
        boxes.clear();
        ACTUALIZAR();
        EXPECT_EQ(questions().size(), 1u) << c.what;
        EXPECT_FALSE(shown(kSuccess)) << c.what;
        EXPECT_EQ(read(root() / "BRAMELDA.EXE"), "ejecutable anterior") << c.what;
        // The backup is still made from the old executable before the failed install.
        EXPECT_EQ(read(root() / "BRAMELDA.RES"), "ejecutable anterior") << c.what;
        EXPECT_EQ(read(root() / "LEEME.TXT"), c.leeme) << "members written before stay: " << c.what;
        EXPECT_FALSE(fs::exists(root() / "OTRO.TXT")) << c.what;
        EXPECT_FALSE(fs::exists(root() / "BRAMELDA.ZIP")) << c.what;
        EXPECT_TRUE(hiddenInRoot().empty()) << c.what;
    }
}

TEST_F(Updates, AProgramInUseIsNotUpdated)
{
    const std::vector<std::string> message = {W("Para llevar a cabo la actualización,"),
                                              "es necesario que todos los usuarios abandonen el sistema",
                                              "si no hay usuarios dentro del sistema reinicie su equipo."};
    serve({{"/ACTUCONT/ACTUCONT.TXT", {200, "15/03/2024", "", -1}},
           {"/ACTUCONT/BRAMELDA.ZIP", {200, archive({{"BRAMELDA.EXE", "nuevo", 0100755}}), "", -1}}});
    for (const char* what : {"running", "read-only"}) {
        const fs::path exe = root() / "BRAMELDA.EXE";
        fs::remove(exe);
        if (std::string(what) == "running") {
            // A running copy of sleep stands for a program in use: Linux refuses to open a running
            // executable for writing.
            fs::copy_file("/bin/sleep", exe);
            start(exe, {"30"});
            // Gives the child time to exec before the check.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } else {
            put(exe, "anterior");
            // Read-only also counts as in use.
            fs::permissions(exe, fs::perms(0444));
        }
        setDate(exe, 2020, 1, 1);
        const std::string before = read(exe);
        put(root() / "BRAMELDA.ZIP", "paquete anterior");
        put(root() / "BRAMELDA.RES", "copia anterior");
        EXPECT_TRUE(MENU_ARCHIVO_ABIERTO("\\TARVELON\\BRAMELDA.EXE")) << what;
        boxes.clear();
        ACTUALIZAR();
        // Box 0 is the question (answered yes); box 1 is the notice. The executable, the old
        // package and the backup are left untouched.
        ASSERT_EQ(boxes.size(), 2u) << what;
        EXPECT_EQ(boxes[1].title, "Aviso");
        EXPECT_EQ(boxes[1].lines, message) << what;
        EXPECT_EQ(read(exe), before) << what;
        EXPECT_EQ(read(root() / "BRAMELDA.ZIP"), "paquete anterior") << what;
        EXPECT_EQ(read(root() / "BRAMELDA.RES"), "copia anterior") << what;
    }
    // A file that can be written is not in use; a missing one neither.
    put(root() / "LIBRE.EXE", "x");
    EXPECT_FALSE(MENU_ARCHIVO_ABIERTO("\\TARVELON\\LIBRE.EXE"));
    EXPECT_FALSE(MENU_ARCHIVO_ABIERTO("\\TARVELON\\NOHAY.EXE"));
}

TEST_F(Updates, TheSwitchesTurnOneProgramsUpdatesOffAndOn)
{
    // Off line: the check at start does nothing, though the server has news.
    setenv("TARVELON_ONLINE_HOST", "no-existe.invalid", 1);
    serve({{"/ACTUDESC/ACTUDESC.TXT", {200, "15/03/2024", "", -1}}});
    const std::string analyticsOn =
        W("D&esactivar actualizaciones automáticas del sistema para descargas XML Analitica");
    const std::string salesOn = W("D&esactivar actualizaciones automáticas del sistema de ventas");
    std::vector<std::vector<std::string>> menus;
    onDesktop = [&](gui::Shown& s) {
        // The off-line check at start shows no box before the desktop.
        EXPECT_TRUE(boxes.empty()) << "nothing shown before the desktop is usable";
        ASSERT_TRUE(gui::chooseMenu(*s.window, {"&Procesos", analyticsOn}));
        menus.push_back(gui::menuCaptions(*s.window, {"&Procesos"}));
        ASSERT_TRUE(
            gui::chooseMenu(*s.window, {"&Procesos", W("Activar actualizaciones automáticas del sistema de "
                                                       "Descargas XML Analiticas")}));
        menus.push_back(gui::menuCaptions(*s.window, {"&Procesos"}));
        s.close();
    };
    MAIN();
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_FALSE(fs::exists(root() / "ACTUDESC.TXT"));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].lines,
              std::vector<std::string>{W("Se desactivaron las actualizaciones automáticas de Descargas XML Analiticas.")});
    EXPECT_EQ(boxes[1].lines,
              std::vector<std::string>{W("Se activaron las actualizaciones automáticas de descargas XML analiticas.")});
    // Within the &Procesos captions, index 3 is sales and index 4 is analytics; only the analytics
    // caption changes between Activar and Desactivar.
    EXPECT_EQ(menus[0][3], salesOn) << "only the analytics item is relabelled";
    EXPECT_EQ(menus[0][4], W("Activar actualizaciones automáticas del sistema de Descargas XML Analiticas"));
    EXPECT_EQ(menus[1][4], W("Desactivar actualizaciones automáticas del sistema de descargas XML analiticas"));
    EXPECT_EQ(menus[1][3], salesOn);
    EXPECT_FALSE(fs::exists(root() / "ACTIACTU.DES")) << "switched on again";
}

TEST_F(Updates, SwitchingOffWritesTheMarkerThatTheCheckHonours)
{
    // The first call writes the marker ACTIACTU.NOM, leaves the current folder at the root, and
    // tells the user in one box.
    ACTIDESC("NOMI");
    EXPECT_EQ(read(root() / "ACTIACTU.NOM"), " \x1a");
    EXPECT_EQ(os::currentFolder(), root().string());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].lines, std::vector<std::string>{W("Se desactivaron las actualizaciones automáticas de nómina.")});
    serve({{"/ACTUNOMI/ACTUNOMI.TXT", {200, "15/03/2024", "", -1}},
           {"/ACTUVENT/ACTUVENT.TXT", {200, "15/03/2024", "", -1}}});
    yes = false;
    boxes.clear();
    ACTUALIZAR();
    // With the marker, only sales is offered even though payroll also has a later date; payroll's
    // version file is still fetched.
    EXPECT_EQ(questions(), std::vector<std::string>{kQuestions[2]});
    EXPECT_TRUE(fs::exists(root() / "ACTUNOMI.TXT"));
    // A second call removes the marker again.
    ACTIDESC("NOMI");
    EXPECT_FALSE(fs::exists(root() / "ACTIACTU.NOM"));
}

TEST_F(Updates, ACopyThatFailsIsARunTimeError)
{
    rt::ErrorObject seen;
    // The handler records the error and returns an empty value, so COPYFILE returns and the test
    // goes on.
    rt::setErrorAction([&](rt::ErrorObject& e) -> rt::Value {
        seen = e;
        return {};
    });
    // A missing source gives EG_OPEN, a missing target folder gives EG_CREATE with the target as
    // FILENAME, and a good copy writes the bytes.
    COPYFILE("\\TARVELON\\NOHAY.EXE", "\\TARVELON\\NOHAY.RES");
    EXPECT_EQ(seen.GENCODE, rt::EG_OPEN);
    put(root() / "A.EXE", "a");
    COPYFILE("\\TARVELON\\A.EXE", "\\TARVELON\\NOEXISTE\\A.RES");
    EXPECT_EQ(seen.GENCODE, rt::EG_CREATE);
    EXPECT_EQ(seen.FILENAME, "\\TARVELON\\NOEXISTE\\A.RES");
    COPYFILE("\\TARVELON\\A.EXE", "\\TARVELON\\A.RES");
    EXPECT_EQ(read(root() / "A.RES"), "a");
}

namespace {

// Runs the body in a child process as a user without rights to the drive's
// read-only folders (root passes every permission check); its exit code.
int asAnotherUser(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        // When running as root, drops to gid and then uid 65534; the gid goes first because a
        // non-root process cannot change it. Exit code 99 means dropping failed. _exit skips the
        // test framework's exit handlers in the child.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // -1 when the child did not exit normally, for example after a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// A failed copy carries its cause as the DOS code, whether one file is copied
// or several at once (the weekday backup's copy).
TEST_F(Updates, AFailedCopyTellsItsCauseAsTheDosCode)
{
    put(root() / "A.EXE", "a");
    fs::create_directories(root() / "SOLOLECTURA");
    // Lets another user reach A.EXE through its folders.
    for (const fs::path& p : {root().parent_path(), root(), root() / "A.EXE"})
        fs::permissions(p, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    // Only its owner may write here, so the other user cannot create A.RES in it.
    fs::permissions(root() / "SOLOLECTURA", fs::perms(0555));
    struct Case { const char* rule; const char* from; const char* to; long long fullAfter; bool asUser; int oscode; };
    // Expected DOS codes by rule: 2 for no source, 3 for no folder, 5 for access denied, 112 for
    // disk full. fullAfter goes to os::setCopyFault, and -1 turns it off again.
    const Case cases[] = {
        {"no source", "\\TARVELON\\NOHAY.EXE", "\\TARVELON\\B.EXE", -1, false, 2},
        {"no folder", "\\TARVELON\\A.EXE", "\\TARVELON\\NOEXISTE\\A.RES", -1, false, 3},
        {"access denied", "\\TARVELON\\A.EXE", "\\TARVELON\\SOLOLECTURA\\A.RES", -1, true, 5},
        {"disk full", "\\TARVELON\\A.EXE", "\\TARVELON\\B.EXE", 0, false, 112},
    };
    for (const Case& c : cases)
        for (bool several : {false, true}) {
            auto copy = [&]() -> int {
                int oscode = -1;
                rt::setErrorAction([&](rt::ErrorObject& e) -> rt::Value {
                    oscode = e.OSCODE;
                    return {};
                });
                os::setCopyFault(c.fullAfter);
                // In the several-file form the failing pair comes first, and its cause must still
                // be reported.
                if (several) COPYFILES({{c.from, c.to}, {"\\TARVELON\\A.EXE", "\\TARVELON\\C.EXE"}});
                else COPYFILE(c.from, c.to);
                os::setCopyFault(-1);
                return oscode;
            };
            // Run in a child process only for the access case, which needs a user other than root.
            EXPECT_EQ(c.asUser ? asAnotherUser(copy) : copy(), c.oscode) << c.rule << (several ? ", several" : "");
        }
    EXPECT_FALSE(fs::exists(root() / "SOLOLECTURA" / "A.RES"));
    // Restores write access so the drive's folder can be removed.
    fs::permissions(root() / "SOLOLECTURA", fs::perms(0755));
}
