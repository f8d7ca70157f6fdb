// The main routine of the launcher, its connection and its main window.
#pragma once

#include "platform/guikit/guikit.h"

void MAIN();
void CONECTAR();
gui::MenuP BUILDMENU();
bool VALIDA();

namespace menu {

// Starts a program's command line from the current folder, without waiting.
void runProgram(const std::string& commandLine);

// The server's argument list and option groups of the connection.
const std::vector<std::string>& serverArgs();
const std::vector<std::string>& serverGroups();

// Begins the embedded server's start on the database kit's own thread and
// returns at once; CONECTAR's connection waits for it. Called first, before
// the GUI kit starts, so that the two start at the same time.
void startServerEarly();

}  // namespace menu
