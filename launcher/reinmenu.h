// Repairing and optimising the database's tables ("&Procesos" menu).
#pragma once

// Asks, then repairs and optimises every table of the database folder.
void REINMENU();
// Asks whether to cancel the process; yes sets LEND to true.
void CANCPRON();
