// The program's error action.
#pragma once

// Installs the error action: the error's description in a message box, then
// the end of the program with exit code 1.
void INSTALL_ERRORSYS();
