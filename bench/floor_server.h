/* What the floor programs share: the embedded server library started on the
 * launcher's data folder with the launcher's arguments and option group, and
 * a connection made as the launcher makes its own (embedded, latin1, USE
 * empresas). Nothing of the project and no Qt. */
#pragma once

#include <mysql.h>

/* Starts the server on DATA (the host folder of \TARVELON on an installed
 * drive); 0 when it started. The server's own logs go to a folder of this
 * process, emptied and removed when the process ends. */
int floorStart(const char* data);

/* Prints the arguments one a line, a blank line and the option groups, as
 * floorStart would give them to the server. */
int floorPrintArguments(const char* data);

/* The connection after floorStart; NULL (and a message on stderr) when the
 * server refused it or the database is missing. */
MYSQL* floorConnect(void);

/* What the floor programs' command lines ask for, "DATA_FOLDER" or
 * "--print-arguments DATA_FOLDER": the connection once the server has started
 * on DATA_FOLDER, or NULL with the program's exit code in *code (0 when the
 * arguments were printed, 2 for another command line, 1 on a failure). */
MYSQL* floorFromCommandLine(int argc, char** argv, int* code);
