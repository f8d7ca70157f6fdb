// The main routine of the launcher, its connection and its main window.
#pragma once

#include "platform/guikit/guikit.h"

void MAIN();
void CONECTAR();
gui::MenuP BUILDMENU();
bool VALIDA();
// Starts a program's command line from the current folder, without waiting.
void MENU_EJECUTA(const std::string& commandLine);

// The server's argument list and option groups of the connection.
const std::vector<std::string>& MENU_SERVER_ARGS();
const std::vector<std::string>& MENU_SERVER_GROUPS();

// Begins the embedded server's start on the database kit's own thread and
// returns at once; CONECTAR's connection waits for it. Called first, before
// the GUI kit starts, so that the two start at the same time.
void MENU_ADELANTAR();
