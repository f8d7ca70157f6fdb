// The administrator login: the gate in front of the screens that change the
// suite's shared catalogs.
#pragma once

#include <string>

#include "platform/runtime/vars.h"

// The administrator as read from the table: key, name, password and mail
// address; the key and password typed in the login, and whether they opened it.
inline constexpr rt::Var<std::string> ADMI_CLV{"ADMI_CLV"};
inline constexpr rt::Var<std::string> ADMI_NOM{"ADMI_NOM"};
inline constexpr rt::Var<std::string> ADMI_PWD{"ADMI_PWD"};
inline constexpr rt::Var<std::string> ADMI_CEL{"ADMI_CEL"};
inline constexpr rt::Var<std::string> USUA_CCLV{"USUA_CCLV"};
inline constexpr rt::Var<std::string> USUA_CPWD{"USUA_CPWD"};
inline constexpr rt::Var<bool> USUA_ACCE{"USUA_ACCE"};

// Shows the login; true when the administrator identified himself.
bool ACCEADMI();
// The login's key handler and the action of "&Ingresar" (key code 0).
void ACCEADMILOCA(int key);
// The login's close check: closing is always allowed.
bool ACCEADMIFIN();
// The password-recovery mail to the administrator's address.
void ACCEADMI_ENVIARCORREO();

namespace acceadmi {

// The administrator as the table holds it (row 1 of "SELECT * FROM
// administrador") read into ADMI_CLV, ADMI_NOM, ADMI_PWD and, when asked,
// ADMI_CEL; false when the table has no row.
bool readAdministrator(bool withMail);
// ADMI_CLV, ADMI_PWD, ADMI_NOM and ADMI_CEL blank, of their widths.
void blankAdministrator();

}  // namespace acceadmi
