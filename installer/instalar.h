// The installer: one file made of its program image, a picture and the
// payload archive; it cuts itself apart, lays the suite down under the
// drive's \TARVELON, makes the desktop shortcut and ends with exit code 3.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/guikit/guikit.h"

namespace instalar {

// The cut sizes. The program image is padded to this size at build time
// (the build fails when the linked program is larger): the build gives it,
// 4240384 bytes, or more room for a sanitizer build's larger image. The
// picture is a 150 x 324, 24-bit BMP.
#ifndef INSTALAR_IMAGE_BYTES
#error "the build gives the installer's image size (INSTALAR_IMAGE_BYTES)"
#endif
inline constexpr std::int64_t INSTALAR_IMAGE_SIZE = INSTALAR_IMAGE_BYTES;
inline constexpr std::int64_t INSTALAR_PICTURE_SIZE = 146502;

// The demonstration company's tax identifier, which names its certificate and key.
inline constexpr const char* DEMO_RFC = "EKU9003173C9";

// Exit codes: 3 after a complete run (the only normal ending), 2 when the
// installer file itself is unusable, 1 after a run-time error.
inline constexpr int EXIT_INSTALLED = 3;
inline constexpr int EXIT_BAD_FILE = 2;

// ---- the run ------------------------------------------------------------------
void MAIN();
void FILLBLUE(gui::Painter& painter);
void COPYCOMPA2(const std::string& drive);
void COPYFILES();
void ARCHIVOSUNZIP();
void DESARCHIVOS(const std::string& zipFile);
void CREARACCESODIRECTO(const std::string& drive);
bool PLNK(const std::string& target, const std::string& shortcutFile, const std::string& workingFolder,
          const std::string& icon);
std::string C_GETSPECIALFOLDER(int csidl);
[[noreturn]] void ABORTAR();

// ---- the download-wait screens of the earlier installer -------------------------
void INICIO();
void DLGINSTALL();
void VERIFICA_DESCARGA();
void ACTUALIZAR_METER();
void SAYBITMAPS();
void APPSYS();
// The group "Tarvelon" with the launcher's item, made anew in the desktop's
// applications menu (os::ProgramManager).
void BUILDGROUP();
// The commands BUILDGROUP sends to the Program Manager, in order.
std::vector<std::string> buildGroupCommands(const std::string& drive);
void BOTON_CONFIG(const gui::RBtnP& button, const std::string& style, bool enabled);
void MSGINFOX(const std::string& line1 = "", const std::string& line2 = "", const std::string& line3 = "");

// ---- set-up -----------------------------------------------------------------------
// The error action of the installer's process: the error is reported (a box
// when a person sees the screen, always on standard error) and the run ends.
void installErrorSys();
// The running program's own file (host path): /proc/self/exe unless a test set another.
std::string programFile();
void setProgramFile(const std::string& hostPath);
// Why an installer file cannot be cut (Spanish, Windows-1252), empty when it can.
std::string checkInstallerFile(const std::string& hostPath);

// The module's screen, for tests.
gui::WindowP mainWindow();
std::shared_ptr<gui::TSay> titleSay();
std::shared_ptr<gui::TSay> statusSay();
std::shared_ptr<gui::TSay> status2Say();

}  // namespace instalar
