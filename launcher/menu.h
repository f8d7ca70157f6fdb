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

// Begins, on threads of their own, what MAIN will wait for: the embedded
// server's start (CONECTAR's connection waits for it) and the reading of the
// desktop's background picture. Called before MAIN, once the GUI kit is up.
void MENU_ADELANTAR();
