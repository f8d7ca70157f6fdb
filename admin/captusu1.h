// The older user form "REGISTRAR Y MODIFICAR USUARIOS": a new user
// ("ALTAS") or the current one of MNCATAUSUA ("CAMBIOS"), with the
// companies the users may work on (CAUSEMUSUA, opened by the users list).
#pragma once

#include <string>

// Opens the form, non-modal.
void CAPTUSU1(const std::string& mode);
// The form's close: its variables released, the users list shown again.
bool USU1SALIR();
// The form's start: the focus hooks of the five data controls, the first focus.
void USU1NUEVO();
// A control entered and a control left (1 to 5); both then check the key.
void USU1GOTFOCUS(int n);
void USU1LOSFOCUS(int n);
// The key check when the key field is left for another control.
void USU1CTRLFOCUS();
// "&Aceptar": the user written into the users table, a new record or the
// record recno being changed (0: the current one).
void USU1GRAB(long recno = 0);
// Deletes the current user after asking (nothing calls it).
void USU1ELIM();
// Completes the access table: every company missing from it, access denied.
void USU1LEDU();
// The company list's column reader: 1 the access picture, 2 the company
// number, 3 the company's name.
std::string EDULEE(int column);
// Enter (13) on the company list: the current company's access switched.
void CAMACCEMP(int key);
// The all-companies check box changed: every company's access set to it.
void CAMACCEMPG();
