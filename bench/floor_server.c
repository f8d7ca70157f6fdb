/* The embedded server as the floor programs start it: the arguments the
 * database kit makes of the launcher's list (db::serverArguments of
 * MENU_SERVER_ARGS) and its option group; tests/bench holds them against the
 * launcher's. */
#include "floor_server.h"

#include <dirent.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

/* The server's own logs go to a folder of this process, as the launcher's
 * do; it is emptied and removed when the process ends. */
static char ownFolder[PATH_MAX];

static void removeOwnFolder(void)
{
    DIR* d = opendir(ownFolder);
    if (!d) return;
    struct dirent* e;
    char path[PATH_MAX * 2];
    while ((e = readdir(d)) != NULL) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        snprintf(path, sizeof path, "%s/%s", ownFolder, e->d_name);
        unlink(path);
    }
    closedir(d);
    rmdir(ownFolder);
}

/* The launcher names its messages folder \TARVELON\SYSDIR; on the host the
 * entry is matched without regard to case, as the drive mapping does. */
static void messagesFolder(const char* data, char* out, size_t size)
{
    const char* name = "sysdir";
    DIR* d = opendir(data);
    if (d) {
        struct dirent* e;
        while ((e = readdir(d)) != NULL)
            if (strcasecmp(e->d_name, "sysdir") == 0) {
                name = e->d_name;
                break;
            }
    }
    snprintf(out, size, "%s/%s", data, name);
    if (d) closedir(d);
}

/* The server keeps pointers into its arguments: they live as long as the process. */
static char datadir[PATH_MAX + 16], messagesDir[PATH_MAX + 32], ariaDir[PATH_MAX + 32], ddlLog[PATH_MAX + 48];
static char* args[] = {
    "Servidor_tarvelon_menu",
    datadir,
    messagesDir,
    "--lc-messages=es_ES",
    "--skip-innodb",
    "--default-storage-engine=MyISAM",
    "--key-buffer-size=64MB",
    "--console",
    "--lower-case-table-names=1",
    "--skip-grant-tables",
    "--external-locking",
    ariaDir,
    ddlLog,
    NULL,
};
static char* groups[] = {"Servidor_tarvelon_menu", NULL};
static const int count = (int)(sizeof args / sizeof args[0]) - 1;

static int makeArguments(const char* folder)
{
    static char data[PATH_MAX], messages[PATH_MAX + 8];
    const char* tmp = getenv("TMPDIR");
    snprintf(ownFolder, sizeof ownFolder, "%s/tarvelon-server-XXXXXX", tmp && *tmp ? tmp : "/tmp");
    if (!mkdtemp(ownFolder)) return 1;
    atexit(removeOwnFolder);
    snprintf(ariaDir, sizeof ariaDir, "--aria-log-dir-path=%s", ownFolder);
    snprintf(ddlLog, sizeof ddlLog, "--log-ddl-recovery=%s/ddl_recovery.log", ownFolder);
    snprintf(data, sizeof data, "%s", folder);
    for (size_t len = strlen(data); len > 1 && data[len - 1] == '/';) data[--len] = '\0';
    messagesFolder(data, messages, sizeof messages);
    snprintf(datadir, sizeof datadir, "--datadir=%s", data);
    snprintf(messagesDir, sizeof messagesDir, "--lc-messages-dir=%s", messages);
    return 0;
}

int floorPrintArguments(const char* data)
{
    if (makeArguments(data) != 0) return 1;
    for (int i = 0; i < count; ++i) puts(args[i]);
    puts("");
    for (char** g = groups; *g; ++g) puts(*g);
    return 0;
}

int floorStart(const char* data)
{
    if (makeArguments(data) != 0) return 1;
    if (mysql_library_init(count, args, groups) != 0) {
        fprintf(stderr, "the embedded server did not start\n");
        return 1;
    }
    return 0;
}

MYSQL* floorConnect(void)
{
    MYSQL* m = mysql_init(NULL);
    if (!m) return NULL;
    mysql_options(m, MYSQL_OPT_USE_EMBEDDED_CONNECTION, NULL);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "latin1");
    if (!mysql_real_connect(m, NULL, NULL, NULL, NULL, 0, NULL, 0)) {
        fprintf(stderr, "connect: %s\n", mysql_error(m));
        mysql_close(m);
        return NULL;
    }
    const char use[] = "USE `empresas`";
    if (mysql_real_query(m, use, sizeof use - 1) != 0) {
        fprintf(stderr, "%s: %s\n", use, mysql_error(m));
        mysql_close(m);
        return NULL;
    }
    MYSQL_RES* r = mysql_store_result(m);
    if (r) mysql_free_result(r);
    return m;
}

MYSQL* floorFromCommandLine(int argc, char** argv, int* code)
{
    int print = argc == 3 && strcmp(argv[1], "--print-arguments") == 0;
    if (argc != 2 && !print) {
        fprintf(stderr, "usage: %s [--print-arguments] DATA_FOLDER\n", argv[0]);
        *code = 2;
        return NULL;
    }
    if (print) {
        *code = floorPrintArguments(argv[2]);
        return NULL;
    }
    MYSQL* m = floorStart(argv[1]) == 0 ? floorConnect() : NULL;
    *code = m ? 0 : 1;
    return m;
}
