// The administrator login: the gate in front of the screens that change the
// suite's shared catalogs.
#pragma once

// Shows the login; true when the administrator identified himself.
bool ACCEADMI();
// The login's key handler and the action of "&Ingresar" (key code 0).
void ACCEADMILOCA(int key);
// The login's close check: closing is always allowed.
bool ACCEADMIFIN();
// The password-recovery mail to the administrator's address.
void ACCEADMI_ENVIARCORREO();

// The administrator as the table holds it (row 1 of "SELECT * FROM
// administrador") read into ADMI_CLV, ADMI_NOM, ADMI_PWD and, when asked,
// ADMI_CEL; false when the table has no row.
bool ACCEADMI_LEER(bool withMail);
