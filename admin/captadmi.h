// The administrator account screen ("&Capturas" > "&Administrador").
#pragma once

#include "platform/runtime/value.h"

// Opens the screen (after the login when an administrator exists).
void CAPTADMI();
// "&Guardar": false when a check fails; otherwise nil.
rt::Value GRABADMI();
// "&Eliminar": false when its check fails; otherwise nil.
rt::Value CAPTADMI_ELIMADMI();
// Sends a confirmation code by mail to the administrator.
void MCAPADMI_ENVIAR();
// Asks for the confirmation code; true when it is the one sent.
bool CAPTADMI_INGRESAR_CODIGO();
