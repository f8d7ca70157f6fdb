// The built installer file, run as a user runs it.
#include <gtest/gtest.h>

#include <minizip/unzip.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "installer/instalar.h"
#include "platform/os/os.h"
#include "platform/runtime/memvar.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "platform/runtime/zip.h"
#include "cups_spooler.h"
#include "run_installer.h"

namespace fs = std::filesystem;
using installer_test::Machine;
using installer_test::slurp;

// Fixed byte size of the program image that opens the installer file; the 146502-byte picture
// starts at IMG and the zip payload at IMG + 146502, the offsets every cut below uses.
constexpr std::size_t IMG = std::size_t(instalar::INSTALAR_IMAGE_SIZE);

namespace {

// The installed tree: every folder, in the case the run creates it.
const std::vector<std::string> kFolders = {
    "Tarvelon", "Tarvelon/BMP", "Tarvelon/BitMap", "Tarvelon/Dfl", "Tarvelon/Dfl/Contab", "Tarvelon/Dfl/Nomina",
    "Tarvelon/Dll", "Tarvelon/EMPR0000", "Tarvelon/EMPR0000/NOMINA", "Tarvelon/EMPR0000/NOMINA/CERKEY",
    "Tarvelon/Empresa_0000_bancos", "Tarvelon/Empresa_0000_contabilidad", "Tarvelon/Empresa_0000_nominas",
    "Tarvelon/Hlp", "Tarvelon/Hlp/Bmp", "Tarvelon/Ico", "Tarvelon/Instalar", "Tarvelon/Instalar/Nomina",
    "Tarvelon/Manual", "Tarvelon/Manual/Contab", "Tarvelon/Manual/Nomina", "Tarvelon/Sis", "Tarvelon/Temporal",
    "Tarvelon/Usuarios", "Tarvelon/empresas", "Tarvelon/sysdir", "Tarvelon/sysdir/spanish"};
// Folders, relative to Tarvelon, left with no entry at all; Hlp and Dfl are absent because each
// holds a subfolder, and fs::is_empty counts folders as entries.
const std::vector<std::string> kEmpty = {"Usuarios", "Dll", "Hlp/Bmp", "Dfl/Contab", "Manual/Nomina",
                                         "Manual/Contab", "Instalar/Nomina", "Temporal", "Empresa_0000_bancos",
                                         "Empresa_0000_nominas", "empresas"};

// Every directory below root, relative to it and sorted so the comparison with a sorted kFolders
// does not depend on iteration order; directory symlinks are neither listed nor entered.
std::vector<std::string> foldersBelow(const fs::path& root)
{
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(root))
        if (e.is_directory() && !e.is_symlink()) out.push_back(fs::relative(e.path(), root).string());
    std::sort(out.begin(), out.end());
    return out;
}

// Names of the regular files directly in dir, sorted; subfolders are not counted, so the counts
// below hold whatever folders sit beside the files.
std::vector<std::string> filesIn(const fs::path& dir)
{
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// The texts one descriptor file in Sis must restore into SIS_NOMBRE, SIS_ICONO and SIS_EXE.
struct Descriptor {
    const char* file;
    const char* nombre;   // UTF-8
    const char* icono;
    const char* exe;
};

// Each test gets a fresh Machine; T() is the Tarvelon folder under its drive root, in the case a
// plain run creates it.
class Installer : public ::testing::Test {
protected:
    fs::path T() const { return m.root / "Tarvelon"; }
    Machine m;
};

}  // namespace

TEST_F(Installer, LaysDownTheTreeFilesShortcutAndEndsWithThree)
{
    // Exit code 3 is what a completed installation ends with; the installer's stderr is printed
    // when it differs.
    const auto r = m.run(installer_test::builtInstaller());
    ASSERT_EQ(r.exitCode, 3) << r.err;

    auto expected = kFolders;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(foldersBelow(m.root), expected);
    for (const auto& f : kEmpty) EXPECT_TRUE(fs::is_empty(T() / f)) << f;

    // The programs and libraries in the root.
    struct stat st;
    ASSERT_EQ(::stat((T() / "launcher.EXE").c_str(), &st), 0);
    // Both the owner's execute bit and access() for the running user are checked, since a mode bit
    // alone does not show this process can start the file.
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    EXPECT_EQ(::access((T() / "launcher.EXE").c_str(), X_OK), 0);
    for (const char* f : {"ExeNom.ZIP", "TARVEP2T.EXE", "FREEIMAGE.dll", "libmysql.dll", "libmysqld.dll",
                          "TARVEDLF.DLL", "SENDEM.DLL"})
        EXPECT_TRUE(fs::is_regular_file(T() / f)) << f;

    // The descriptors restore to the shipped values; NOMI.SI7 is not one of them.
    EXPECT_EQ(filesIn(T() / "Sis"), (std::vector<std::string>{"CONT.sis7", "DXMLA.sis7", "NOMI.sis7", "VENT.sis7"}));
    // Program paths such as \TARVELON\SIS\CONT.sis7 resolve under the machine's root from here on;
    // the upper-case path must still reach the Tarvelon/Sis folder the run made.
    os::setDriveRoot(m.root.string());
    os::init();
    for (const Descriptor& d : {Descriptor{"CONT.sis7", "Contabilidad 7.32", "\\Tarvelon\\Ico\\BRAMELDA.ICO",
                                           "\\Tarvelon\\BRAMELDA.EXE"},
                                Descriptor{"NOMI.sis7", "Nómina 6.32.5", "\\Tarvelon\\Ico\\FESTORI.ICO",
                                           "\\Tarvelon\\FESTORI.EXE"},
                                Descriptor{"VENT.sis7", "Ventas 7.32", "\\Tarvelon\\Ico\\QUIRNEL.ICO",
                                           "\\Tarvelon\\QUIRNEL.EXE"},
                                Descriptor{"DXMLA.sis7", "Descargas XML Analitica", "\\Tarvelon\\Ico\\DOVESKA.ICO",
                                           "\\Tarvelon\\DOVESKA.EXE"}}) {
        const auto records = rt::decodeMemRecords(slurp(T() / "Sis" / d.file));
        ASSERT_EQ(records.size(), 3u) << d.file;
        EXPECT_EQ(records[0].name, "SIS_NOMBRE");
        EXPECT_EQ(records[1].name, "SIS_ICONO");
        EXPECT_EQ(records[2].name, "SIS_EXE");
        // Blanking the three variables first makes a restore that sets nothing fail here instead
        // of passing on the previous descriptor's values.
        rt::setPublic("SIS_NOMBRE", rt::Value(""));
        rt::setPublic("SIS_ICONO", rt::Value(""));
        rt::setPublic("SIS_EXE", rt::Value(""));
        rt::memRestore(std::string("\\TARVELON\\SIS\\") + d.file, true);
        EXPECT_EQ(rt::var("SIS_NOMBRE").text(), rt::W(d.nombre)) << d.file;
        EXPECT_EQ(rt::var("SIS_ICONO").text(), d.icono) << d.file;
        EXPECT_EQ(rt::var("SIS_EXE").text(), d.exe) << d.file;
        EXPECT_TRUE(fs::is_regular_file(T() / "Ico" / rt::substr(d.icono, 15))) << d.icono;
    }
    EXPECT_TRUE(fs::is_regular_file(T() / "Instalar/NOMI.SI7"));

    // The server's message file, the pictures and icons the launcher reads.
    EXPECT_EQ(slurp(T() / "sysdir/spanish/errmsg.sys"), slurp("/usr/share/mysql/spanish/errmsg.sys"));
    // Over 100 bytes rules out empty or truncated copies; the BMP must also begin with the "BM"
    // signature.
    for (const char* f : {"BMP/TARVELON.BMP", "BitMap/YOUTUBE2.BMP", "Ico/TARVELON.ICO", "Ico/BRAMELDA.ICO",
                          "Ico/FESTORI.ICO", "Ico/QUIRNEL.ICO", "Ico/DOVESKA.ICO"})
        EXPECT_GT(fs::file_size(T() / f), 100u) << f;
    EXPECT_EQ(slurp(T() / "BMP/TARVELON.BMP").substr(0, 2), "BM");

    // The certificate pair, the payroll catalogs and the demonstration data.
    const std::string rfc = instalar::DEMO_RFC;
    // CERKEY holds just the demonstration RFC's pair, and the certificate is a byte-for-byte copy
    // of the one left in Instalar.
    EXPECT_EQ(filesIn(T() / "EMPR0000/NOMINA/CERKEY"), (std::vector<std::string>{rfc + ".cer", rfc + ".key"}));
    EXPECT_EQ(slurp(T() / "EMPR0000/NOMINA/CERKEY" / (rfc + ".cer")), slurp(T() / "Instalar" / (rfc + ".cer")));
    EXPECT_EQ(filesIn(T() / "Dfl/Nomina").size(), 31u);
    EXPECT_EQ(slurp(T() / "Dfl/Nomina/DENOMINA.DBF")[0], '\x03');   // a dBASE III table
    EXPECT_EQ(filesIn(T() / "Empresa_0000_contabilidad").size(), 75u + 1);
    EXPECT_EQ(filesIn(T() / "EMPR0000/NOMINA").size(), 123u + 1);
    EXPECT_EQ(filesIn(T() / "Ico").size(), 6u + 1);
    EXPECT_EQ(filesIn(T() / "BitMap").size(), 81u + 1);
    EXPECT_EQ(filesIn(T() / "BMP").size(), 198u + 1);

    // The desktop entry starts the installed launcher on this drive root.
    const std::string entry = slurp(m.desktop / "Tarvelon.desktop");
    EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
    // Each line is matched with its surrounding newlines, so it must be whole, not a prefix of a
    // longer line; TARVELON_DRIVE makes the launcher resolve program paths under this machine's
    // root.
    EXPECT_NE(entry.find("\nExec=env TARVELON_DRIVE=" + m.root.string() + " " + (T() / "launcher.EXE").string() + "\n"),
              std::string::npos)
        << entry;
    EXPECT_NE(entry.find("\nPath=" + T().string() + "\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=" + (T() / "Ico/TARVELON.ICO").string() + "\n"), std::string::npos) << entry;
    ASSERT_EQ(::stat((m.desktop / "Tarvelon.desktop").c_str(), &st), 0);
    // Owner rwx, group and others r-x: the desktop entry itself is executable.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_FALSE(fs::exists(T() / "Instalar/lnk.bat"));   // the shortcut was saved

    // The welcome sound went to the machine's player.
    const fs::path played = m.top / "played.txt";
    // The sound may be recorded after the run returns, so this polls up to 500 × 10 ms, about 5 s;
    // if the file never appears, the comparison below fails.
    for (int i = 0; i < 500 && !fs::exists(played); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(slurp(played), (T() / "Instalar/BIENVENIDA.wav").string() + "\n");
}

TEST_F(Installer, CutsItsOwnFileIntoImagePictureAndACompletePayload)
{
    ASSERT_EQ(m.run(installer_test::builtInstaller()).exitCode, 3);
    const fs::path I = T() / "Instalar";
    const std::string whole = slurp(installer_test::builtInstaller());
    // The whole installer file is copied as INSTALAR.EXE, and its first IMG bytes, an ELF image,
    // as INSTALAR.DLL.
    EXPECT_EQ(slurp(I / "INSTALAR.EXE"), whole);
    EXPECT_EQ(fs::file_size(I / "INSTALAR.DLL"), std::uintmax_t(IMG));
    EXPECT_EQ(slurp(I / "INSTALAR.DLL"), whole.substr(0, IMG));
    EXPECT_EQ(slurp(I / "INSTALAR.DLL").substr(0, 4), "\x7f" "ELF");

    const std::string bmp = slurp(I / "INSTALAR.BMP");
    // 146502 = 54 header bytes + 324 rows × 452 bytes: 150 pixels × 3 bytes is 450, padded to a
    // multiple of 4.
    ASSERT_EQ(bmp.size(), 146502u);
    // Little-endian 32-bit read at a byte offset; each char goes through uint8_t first so a byte
    // of 0x80 or more is not sign-extended into the higher bytes.
    auto le32 = [&](std::size_t at) {
        return std::uint32_t(std::uint8_t(bmp[at])) | std::uint32_t(std::uint8_t(bmp[at + 1])) << 8 |
               std::uint32_t(std::uint8_t(bmp[at + 2])) << 16 | std::uint32_t(std::uint8_t(bmp[at + 3])) << 24;
    };
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(le32(2), 146502u);
    EXPECT_EQ(le32(10), 54u);    // pixel data
    EXPECT_EQ(le32(18), 150u);   // width
    EXPECT_EQ(le32(22), 324u);   // height
    // Bits per pixel, a 16-bit field at offset 28 checked on its low byte: 24 matches the 3 bytes
    // per pixel in the size above.
    EXPECT_EQ(std::uint8_t(bmp[28]), 24);
    EXPECT_EQ(le32(30), 0u);     // uncompressed

    const std::string zip = slurp(I / "TARVELON.ZIP");
    // The payload is everything after image and picture, so nothing may trail the archive.
    EXPECT_EQ(zip, whole.substr(IMG + 146502));
    EXPECT_EQ(zip.substr(0, 4), "PK\x03\x04");
    ASSERT_TRUE(rt::zip::isArchive((I / "TARVELON.ZIP").string()));

    // 79 members, deflated, not encrypted, none in a folder.
    unzFile uf = unzOpen64((I / "TARVELON.ZIP").c_str());
    ASSERT_NE(uf, nullptr);
    unz_global_info64 gi;
    ASSERT_EQ(unzGetGlobalInfo64(uf, &gi), UNZ_OK);
    EXPECT_EQ(gi.number_entry, 79u);
    std::vector<std::string> names;
    // unzGoToNextFile returns UNZ_END_OF_LIST_OF_FILE after the last member, which ends the loop.
    for (int rc = unzGoToFirstFile(uf); rc == UNZ_OK; rc = unzGoToNextFile(uf)) {
        unz_file_info64 info;
        char name[512];
        ASSERT_EQ(unzGetCurrentFileInfo64(uf, &info, name, sizeof name, nullptr, 0, nullptr, 0), UNZ_OK);
        names.push_back(name);
        EXPECT_EQ(info.compression_method, unsigned(Z_DEFLATED)) << name;
        // Bit 0 of the general-purpose flag marks an encrypted member.
        EXPECT_EQ(info.flag & 1, 0u) << name;
        EXPECT_EQ(std::string(name).find_first_of("/\\"), std::string::npos) << name;
    }
    unzClose(uf);
    for (const char* n : {"EXENOM.ZIP", "ICONOM.ZIP", "BmpNom.ZIP", "BMPOLD.ZIP", "RESPALDO.ZIP",
                          "RESPALDO_FESTORI.ZIP", "errmsg.sys", "BIENVENIDA.wav", "Tarvelon.lnk", "NOMI.SI7"})
        EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;

    // The welcome sound: PCM, 2 channels, 24000 Hz, 16 bits, 191808 frames (7.992 s).
    const std::string wav = slurp(I / "BIENVENIDA.wav");
    // The reads below reach byte 43, the end of a 44-byte header whose data chunk follows the fmt
    // chunk directly.
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    auto w16 = [&](std::size_t at) { return unsigned(std::uint8_t(wav[at])) | unsigned(std::uint8_t(wav[at + 1])) << 8; };
    auto w32 = [&](std::size_t at) { return w16(at) | w16(at + 2) << 16; };
    // Offsets 20, 22, 24 and 34 hold the format (1 is PCM), channels, sample rate and bits per
    // sample.
    EXPECT_EQ(w16(20), 1u);
    EXPECT_EQ(w16(22), 2u);
    EXPECT_EQ(w32(24), 24000u);
    EXPECT_EQ(w16(34), 16u);
    // Data size: 191808 frames × 2 channels × 2 bytes = 767232 bytes.
    EXPECT_EQ(w32(40), 191808u * 4);
}

TEST_F(Installer, ASecondRunFromTheInstalledCopyKeepsEditedDataAndRefillsAnEmptiedFolder)
{
    ASSERT_EQ(m.run(installer_test::builtInstaller()).exitCode, 3);
    const fs::path contab = T() / "Empresa_0000_contabilidad", nomina = T() / "EMPR0000/NOMINA";
    // An edited data file and a payroll folder emptied of files test both sides of the second run:
    // keep what exists, refill what is missing.
    std::ofstream(contab / "polizas.MYD", std::ios::trunc) << "editado";
    for (const auto& f : filesIn(nomina)) fs::remove(nomina / f);   // CERKEY stays: a folder does not count
    // Removed so the first run's record does not carry over.
    fs::remove(m.top / "played.txt");

    const fs::path installed = T() / "Instalar/INSTALAR.EXE";
    const auto r = m.run(installed);
    ASSERT_EQ(r.exitCode, 3) << r.err;
    // The run copies itself to Instalar/INSTALAR.EXE, which here is the very file being run; it
    // must come out whole.
    EXPECT_EQ(slurp(installed), slurp(installer_test::builtInstaller()));   // not cut short by copying onto itself
    EXPECT_EQ(slurp(contab / "polizas.MYD"), "editado");
    EXPECT_EQ(filesIn(contab).size(), 75u + 1);
    EXPECT_EQ(filesIn(nomina).size(), 123u + 1);
    EXPECT_EQ(fs::file_size(T() / "Instalar/INSTALAR.DLL"), std::uintmax_t(IMG));
    auto expected = kFolders;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(foldersBelow(m.root), expected);
}

TEST_F(Installer, AnUpperCaseTarvelonFolderIsUsedInsteadOfASecondOne)
{
    // A folder made in upper case beforehand, with a lower-case instalar inside.
    fs::create_directories(m.root / "TARVELON/instalar");
    ASSERT_EQ(m.run(installer_test::builtInstaller()).exitCode, 3);
    std::vector<std::string> top;
    for (auto& e : fs::directory_iterator(m.root)) top.push_back(e.path().filename().string());
    // On a case-sensitive drive a second Tarvelon would sit beside TARVELON; only the existing one
    // may appear, and the installer's files go into its own instalar.
    EXPECT_EQ(top, std::vector<std::string>{"TARVELON"});
    EXPECT_TRUE(fs::is_regular_file(m.root / "TARVELON/instalar/INSTALAR.EXE"));
    EXPECT_TRUE(fs::is_regular_file(m.root / "TARVELON/launcher.EXE"));
    EXPECT_FALSE(fs::exists(m.root / "TARVELON/Instalar"));
    const std::string entry = slurp(m.desktop / "Tarvelon.desktop");
    EXPECT_NE(entry.find(" " + (m.root / "TARVELON/launcher.EXE").string() + "\n"), std::string::npos) << entry;
}

// The group of the launcher in the desktop's applications menu, made by its
// routine on a drive the built installer laid down. The installation itself
// makes none (nothing in the run builds the group).
TEST_F(Installer, TheProgramGroupIsMadeAnewWithOneItemThatStartsTheInstalledLauncher)
{
    // XDG data and config homes point into the machine so the group is built there and the checks
    // see nothing from the host.
    const fs::path data = m.top / "datos", config = m.top / "config";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ASSERT_EQ(m.run(installer_test::builtInstaller()).exitCode, 3);
    EXPECT_FALSE(fs::exists(data / "applications"));
    EXPECT_FALSE(fs::exists(config / "menus"));
    os::setDriveRoot(m.root.string());
    os::init();

    const fs::path apps = data / "applications", merged = config / "menus/applications-merged";
    // What a previous installation on another drive left: its item, one more
    // item of the group, the group's submenu listing both; and another program's entry.
    const auto previousInstallation = [&] {
        fs::create_directories(apps);
        fs::create_directories(merged);
        std::ofstream(apps / "tarvelon-tarvelon-launcher.desktop")
            << "[Desktop Entry]\nType=Application\nName=Tarvelon\nExec=/mnt/viejo/c/TARVELON/launcher.EXE\n";
        std::ofstream(apps / "tarvelon-tarvelon-festori.desktop")
            << "[Desktop Entry]\nType=Application\nName=Festori\nExec=/mnt/viejo/c/TARVELON/FESTORI.EXE\n";
        std::ofstream(apps / "otro-programa.desktop") << "[Desktop Entry]\nType=Application\nName=Otro\nExec=otro\n";
        std::ofstream(merged / "tarvelon-tarvelon.menu")
            << "<Menu><Name>Applications</Name><Menu><Name>Tarvelon</Name><Include>"
               "<Filename>tarvelon-tarvelon-launcher.desktop</Filename>"
               "<Filename>tarvelon-tarvelon-festori.desktop</Filename></Include></Menu></Menu>\n";
    };
    struct Case {
        const char* before;
        std::function<void()> prepare;
        std::vector<std::string> entries;
    };
    // The cases run in order on the same folders: the second finds what the first built, the third
    // adds a stale group whose extra item must go while another program's entry stays.
    const Case cases[] = {
        {"nothing", [] {}, {"tarvelon-tarvelon-launcher.desktop"}},
        {"the group made already", [] {}, {"tarvelon-tarvelon-launcher.desktop"}},
        {"a previous installation's group", previousInstallation,
         {"otro-programa.desktop", "tarvelon-tarvelon-launcher.desktop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        c.prepare();
        instalar::BUILDGROUP();
        EXPECT_EQ(filesIn(apps), c.entries);
        // One Tarvelon submenu, listing the launcher's item alone, as an XML reader finds it.
        ASSERT_EQ(filesIn(merged), std::vector<std::string>{"tarvelon-tarvelon.menu"});
        // Runs xmllint on the group's menu file and drops the trailing newline it prints after a
        // result.
        const auto xpath = [&](const std::string& expression) {
            std::string out = ostest::runProgram(
                {"xmllint", "--nonet", "--xpath", expression, (merged / "tarvelon-tarvelon.menu").string()});
            if (!out.empty() && out.back() == '\n') out.pop_back();
            return out;
        };
        EXPECT_EQ(xpath("count(//Menu[Name='Tarvelon'])"), "1");
        EXPECT_EQ(xpath("count(//Filename)"), "1");
        EXPECT_EQ(xpath("string(//Menu[Name='Tarvelon']/Include/Filename)"), "tarvelon-tarvelon-launcher.desktop");
        const fs::path entry = apps / "tarvelon-tarvelon-launcher.desktop";
        int status = -1;
        // The launcher's item passes desktop-file-validate with no output and exit status 0.
        EXPECT_EQ(ostest::runProgram({"desktop-file-validate", entry.string()}, &status), "");
        EXPECT_EQ(status, 0);
        const std::string text = slurp(entry);
        EXPECT_NE(text.find("\nName=Tarvelon NT\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\nExec=env TARVELON_DRIVE=" + m.root.string() + " " + (T() / "launcher.EXE").string() +
                            "\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("\nIcon=" + (T() / "Ico/TARVELON.ICO").string() + "\n"), std::string::npos) << text;
        EXPECT_TRUE(fs::is_regular_file(T() / "Ico/TARVELON.ICO"));
    }
}

TEST_F(Installer, AnUnusableInstallerFileEndsWithItsMessageAndNeitherThreeNorAnInstallation)
{
    const std::string whole = slurp(installer_test::builtInstaller());
    // Where the zip payload begins: after the IMG-byte image and the 146502-byte picture.
    const std::size_t start = IMG + 146502;
    std::string offsetsFromFileStart = whole.substr(0, start);
    // A payload whose offsets count from somewhere else: an archive with a prefix.
    offsetsFromFileStart += whole.substr(0, 100) + whole.substr(start);
    // The 100-byte prefix now opens with a local file header signature, so the payload's start
    // looks like a zip while the offsets recorded in the archive point 100 bytes before the
    // members they name.
    offsetsFromFileStart.replace(start, 4, "PK\x03\x04");
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;   // UTF-8
    };
    // Each case must end with EXIT_BAD_FILE and its message: a file ending inside the image or
    // picture is reported incomplete, any damaged payload as not a ZIP file.
    const Case cases[] = {
        {"truncated in the picture", whole.substr(0, IMG + 1000), "está incompleto"},
        {"image only", whole.substr(0, IMG), "está incompleto"},
        {"payload not a zip", whole.substr(0, start) + std::string(5000, 'x'), "no es un archivo ZIP"},
        {"payload cut short", whole.substr(0, whole.size() - 30), "no es un archivo ZIP"},
        {"offsets not from the payload", offsetsFromFileStart, "no es un archivo ZIP"},
    };
    for (const auto& c : cases) {
        // A fresh machine per case so no earlier case's files can count as an installation.
        Machine fresh;
        const fs::path file = fresh.top / "instalar";
        std::ofstream(file, std::ios::binary) << c.bytes;
        // Owner read, write and execute, so the file can be run.
        fs::permissions(file, fs::perms::owner_all);
        const auto r = fresh.run(file);
        EXPECT_NE(r.exitCode, 3) << c.what;
        EXPECT_EQ(r.exitCode, instalar::EXIT_BAD_FILE) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
        EXPECT_FALSE(fs::exists(fresh.root / "Tarvelon")) << c.what;   // nothing copied or cut
    }
}

TEST(InstallerBuild, AProgramImageLargerThanTheFixedSizeFailsTheAssembly)
{
    Machine m;
    // A 5000-byte image, a picture of the expected size and a 2-byte payload.
    std::ofstream(m.top / "image", std::ios::binary) << std::string(5000, 'i');
    std::ofstream(m.top / "picture.bmp", std::ios::binary) << std::string(146502, 'p');
    std::ofstream(m.top / "payload.zip", std::ios::binary) << "PK";
    struct Case { int size; bool ok; };
    // 4999 is smaller than the image and must fail; 5000 fits exactly; 6000 leaves 1000 bytes of
    // padding.
    for (const Case c : {Case{4999, false}, Case{5000, true}, Case{6000, true}}) {
        // Removed first so a previous case's output cannot satisfy the missing-output check.
        fs::remove(m.top / "out");
        const std::string cmd = std::string(MKPAYLOAD) + " assemble " + (m.top / "image").string() + " " +
                                std::to_string(c.size) + " " + (m.top / "picture.bmp").string() + " " +
                                (m.top / "payload.zip").string() + " " + (m.top / "out").string() + " 2>" +
                                (m.top / "err").string();
        // The shell's status is 0 when the assembly command exits 0; its stderr went to err for
        // the message check.
        const int rc = std::system(cmd.c_str());
        EXPECT_EQ(rc == 0, c.ok) << c.size;
        if (!c.ok) {
            EXPECT_NE(slurp(m.top / "err").find("more than its fixed image size"), std::string::npos);
            EXPECT_FALSE(fs::exists(m.top / "out"));
            continue;
        }
        const std::string out = slurp(m.top / "out");
        // Image padded to the fixed size, then picture and payload: for 6000, 6000 + 146502 + 2 =
        // 152504 bytes.
        ASSERT_EQ(out.size(), std::size_t(c.size) + 146502 + 2);
        EXPECT_EQ(out.substr(0, 5000), std::string(5000, 'i'));
        // The bytes between the image's end and the fixed size are zeros.
        EXPECT_EQ(out.substr(5000, std::size_t(c.size) - 5000), std::string(std::size_t(c.size) - 5000, '\0'));
        EXPECT_EQ(out.substr(std::size_t(c.size)), std::string(146502, 'p') + "PK");
    }
}
