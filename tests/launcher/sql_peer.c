/* Another program on the company database: the embedded server library
 * alone, none of the launcher's code. Opens <drive>/TARVELON as its data
 * folder with the locking of the suite's programs, runs each statement given
 * and prints the rows of each, one line a row, columns separated by tabs
 * (NULL as \N). A refused statement prints "ERROR <code>" and ends with 1.
 * Usage: sql_peer <drive root> <statement>...
 */
#include <mysql.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    char datadir[4096], own[] = "/tmp/sql-peer-XXXXXX", aria[4200], ddl[4200];
    snprintf(datadir, sizeof datadir, "--datadir=%s/TARVELON", argv[1]);
    if (!mkdtemp(own)) return 2;
    /* The server's own logs in a folder of this process, as the launcher keeps them. */
    snprintf(aria, sizeof aria, "--aria-log-dir-path=%s", own);
    snprintf(ddl, sizeof ddl, "--log-ddl-recovery=%s/ddl.log", own);
    char* args[] = {"sql_peer", datadir, "--skip-innodb", "--default-storage-engine=MyISAM",
                    "--skip-grant-tables", "--external-locking", "--lower-case-table-names=1", aria, ddl, NULL};
    if (mysql_library_init(9, args, NULL) != 0) return 3;
    MYSQL* m = mysql_init(NULL);
    mysql_options(m, MYSQL_OPT_USE_EMBEDDED_CONNECTION, NULL);
    if (!mysql_real_connect(m, NULL, NULL, NULL, "empresas", 0, NULL, 0)) {
        printf("ERROR %u\n", mysql_errno(m));
        return 1;
    }
    mysql_set_character_set(m, "latin1");
    int rc = 0;
    for (int i = 2; i < argc && rc == 0; ++i) {
        if (mysql_query(m, argv[i]) != 0) {
            printf("ERROR %u\n", mysql_errno(m));
            rc = 1;
            break;
        }
        MYSQL_RES* r = mysql_store_result(m);
        if (!r) continue;
        unsigned n = mysql_num_fields(r);
        for (MYSQL_ROW row; (row = mysql_fetch_row(r));)
            for (unsigned c = 0; c < n; ++c) printf("%s%c", row[c] ? row[c] : "\\N", c + 1 < n ? '\t' : '\n');
        mysql_free_result(r);
    }
    mysql_query(m, "FLUSH TABLES");
    mysql_close(m);
    mysql_library_end();
    char rm[4300];
    snprintf(rm, sizeof rm, "rm -rf '%s'", own);
    if (system(rm) != 0) rc = rc ? rc : 4;
    fflush(stdout);
    return rc;
}
