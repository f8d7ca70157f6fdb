// The shared helper layer: folder map, leaving the system, the program's own
// message boxes, button styles and the table flush.
#pragma once

#include <memory>
#include <string>

#include "launcher/helpers/fuentes.h"
#include "platform/dbkit/dbkit.h"
#include "platform/guikit/guikit.h"
#include "platform/runtime/vars.h"

namespace utileria {

// The program-wide variables of the session that the shared screens read:
// the user's system and key (UDS_CSIS, UDS_CCLV), whether the user came in
// by the automatic login (UDS_LAUTO), the company number (UDS_EMNU), the
// main window and the connection (read through OWTARVE() and MENU_OSERVER()
// below by the whole program). The shared fonts are in fuentes.h.
inline constexpr rt::Var<std::string> UDS_CSIS{"UDS_CSIS"};
inline constexpr rt::Var<std::string> UDS_CCLV{"UDS_CCLV"};
inline constexpr rt::Var<bool> UDS_LAUTO{"UDS_LAUTO"};
inline constexpr rt::Var<std::string> UDS_EMNU{"UDS_EMNU"};
// The account the accounting program is on (its error reports and its QR page name it).
inline constexpr rt::Var<std::string> CONT_CCUENTA{"CONT_CCUENTA"};
inline constexpr rt::Var<gui::WindowP> OWTARVE{"OWTARVE"};
inline constexpr rt::Var<std::shared_ptr<db::TDbServer>> MENU_OSERVER{"MENU_OSERVER"};

// A name that comes from outside (a file name) as an identifier in a
// statement: in back quotes, a back quote in it doubled.
std::string identifier(const std::string& name);

}  // namespace utileria

// Makes the folder of a key current; a missing folder shows its message and
// leaves the system. A key outside the map does nothing.
void DIRSIS(const std::string& key);
namespace utileria {
// The folder text of a key of the folder map ("" for a key outside it).
std::string dirsisFolder(const std::string& key);
}  // namespace utileria

// Makes sure the folder of a key exists.
void VERIDIRE(const std::string& key);

// The orderly exit: drive root current, tables closed, main window ended.
void SALISIST();

void MSGINFOX(const std::string& line1 = "", const std::string& line2 = "", const std::string& line3 = "");
bool MSGYESNOX(const std::string& style, const std::string& line1 = "", const std::string& line2 = "",
               const std::string& line3 = "");

void BOTON_CONFIG(const gui::RBtnP& button, const std::string& style, bool enabled);

namespace utileria {
// Makes the program's own fonts available (AddFontResource) from the files
// "SAMBA.TTF" and "ZenDots-Regular.TTF" of the current folder, each when it is there.
void addProgramFonts();
}  // namespace utileria

// The program-wide main window (empty when not made yet).
gui::WindowP OWTARVE();

// The two that reach the database (utileria_db.cpp).
// The table flush: every table's files on disk hold all changes made so far.
void UTILERIA_ACTUALIZAR_DB(const std::shared_ptr<db::TDbServer>& server);
// The program-wide connection (empty when not made yet).
std::shared_ptr<db::TDbServer> MENU_OSERVER();
