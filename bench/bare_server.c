/* The floor for the launcher's start-up: a program that links the embedded
 * server library and nothing of the project, starts the server on the
 * launcher's data folder with the launcher's arguments and option group, and
 * connects as the launcher does (embedded connection, latin1, USE empresas).
 *
 * Usage: bench_bare_server DATA_FOLDER
 *        bench_bare_server --print-arguments DATA_FOLDER
 *
 * DATA_FOLDER is the host folder of \TARVELON on an installed drive. The
 * second form prints the arguments one a line, a blank line and the groups,
 * so that a test can hold them against the launcher's. */
#include "floor_server.h"

int main(int argc, char** argv)
{
    int code = 0;
    MYSQL* m = floorFromCommandLine(argc, argv, &code);
    if (!m) return code;
    mysql_close(m);
    /* Like the launcher, the process ends without shutting the server down. */
    return 0;
}
