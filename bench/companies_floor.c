/* The floor for the companies catalog: the statements the list and the
 * company form send, run through the embedded server library alone (nothing
 * of the project, no Qt), on the launcher's data folder with the launcher's
 * arguments, and the companies' rows kept as the list keeps them.
 *
 * Usage: bench_companies_floor DATA_FOLDER
 *        bench_companies_floor --print-arguments DATA_FOLDER
 *
 * The first form starts the server, connects as the launcher's connection is
 * made (embedded, latin1, USE empresas, the session's lenient sql_mode) and
 * then runs jobs read from its standard input, one after the other: a job is
 * a line with the number of statements, then each statement as a line with
 * its length in bytes followed by its bytes. Each job is answered on standard
 * output by one line: the microseconds from its last byte read to its last
 * row kept, a blank, and the number of rows kept. A job of no statement, or
 * the end of the input, ends the program. A refused statement ends it with 1
 * and the server's message on standard error.
 *
 * Rows: every statement's rows are fetched whole; those of a result with
 * the columns NUMERO and NOMBRE replace the rows kept before (which are
 * released), each value copied and padded with blanks to its column's width,
 * a pair of copies per row, as the list keeps its number and name. */
#include "floor_server.h"

#include <malloc.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>

struct Pair {
    char* number;
    char* name;
};

static struct Pair* kept;
static size_t keptCount;

static void releaseKept(void)
{
    for (size_t i = 0; i < keptCount; ++i) {
        free(kept[i].number);
        free(kept[i].name);
    }
    free(kept);
    kept = NULL;
    keptCount = 0;
}

/* The value padded with blanks to the column's width in characters. */
static char* padded(const char* value, unsigned long length, unsigned long width)
{
    unsigned long size = length > width ? length : width;
    char* copy = malloc(size + 1);
    if (!copy) return NULL;
    if (value) memcpy(copy, value, length);
    else length = 0;
    memset(copy + length, ' ', size - length);
    copy[size] = '\0';
    return copy;
}

static int columnNamed(MYSQL_FIELD* fields, unsigned n, const char* name)
{
    for (unsigned i = 0; i < n; ++i)
        if (strcasecmp(fields[i].name, name) == 0) return (int)i;
    return -1;
}

static int keep(MYSQL* m, MYSQL_RES* r)
{
    unsigned n = mysql_num_fields(r);
    MYSQL_FIELD* fields = mysql_fetch_fields(r);
    int number = columnNamed(fields, n, "NUMERO"), name = columnNamed(fields, n, "NOMBRE");
    if (number < 0 || name < 0) return 0;
    MY_CHARSET_INFO cs;
    mysql_get_character_set_info(m, &cs);
    unsigned long perChar = cs.mbmaxlen ? cs.mbmaxlen : 1;
    unsigned long numberWidth = fields[number].length / perChar, nameWidth = fields[name].length / perChar;
    releaseKept();
    size_t rows = (size_t)mysql_num_rows(r);
    kept = calloc(rows ? rows : 1, sizeof *kept);
    if (!kept) return 1;
    for (MYSQL_ROW row; (row = mysql_fetch_row(r)) != NULL; ++keptCount) {
        unsigned long* lengths = mysql_fetch_lengths(r);
        kept[keptCount].number = padded(row[number], lengths[number], numberWidth);
        kept[keptCount].name = padded(row[name], lengths[name], nameWidth);
        if (!kept[keptCount].number || !kept[keptCount].name) return 1;
    }
    return 0;
}

static int run(MYSQL* m, const char* sql, unsigned long length)
{
    if (mysql_real_query(m, sql, length) != 0) {
        fprintf(stderr, "%.*s: %s\n", (int)length, sql, mysql_error(m));
        return 1;
    }
    MYSQL_RES* r = mysql_store_result(m);
    if (!r) {
        if (mysql_field_count(m) == 0) return 0;
        fprintf(stderr, "%.*s: %s\n", (int)length, sql, mysql_error(m));
        return 1;
    }
    int rc = keep(m, r);
    mysql_free_result(r);
    return rc;
}

/* One job's statements, read whole before the clock starts. */
struct Job {
    char** sql;
    unsigned long* length;
    unsigned long count;
};

static int readJob(struct Job* job)
{
    for (unsigned long i = 0; i < job->count; ++i) free(job->sql[i]);
    free(job->sql);
    free(job->length);
    memset(job, 0, sizeof *job);
    if (scanf("%lu", &job->count) != 1 || job->count == 0) return 0;
    job->sql = calloc(job->count, sizeof *job->sql);
    job->length = calloc(job->count, sizeof *job->length);
    if (!job->sql || !job->length) return -1;
    for (unsigned long i = 0; i < job->count; ++i) {
        if (scanf("%lu", &job->length[i]) != 1 || getchar() != '\n') return -1;
        job->sql[i] = malloc(job->length[i] + 1);
        if (!job->sql[i] || fread(job->sql[i], 1, job->length[i], stdin) != job->length[i]) return -1;
        job->sql[i][job->length[i]] = '\0';
    }
    return 1;
}

static long long microsBetween(const struct timespec* a, const struct timespec* b)
{
    return (long long)(b->tv_sec - a->tv_sec) * 1000000 + (b->tv_nsec - a->tv_nsec) / 1000;
}

struct CommandLine {
    int argc;
    char** argv;
    int code;
};

static void* serve(void* arg)
{
    struct CommandLine* c = arg;
    MYSQL* m = floorFromCommandLine(c->argc, c->argv, &c->code);
    if (!m) return NULL;
    c->code = 1;
    /* As the database kit does once the server has started: a statement's
     * memory is kept for the next one instead of going back to the system
     * and coming back as fresh pages. */
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
    const char mode[] = "SET SESSION sql_mode = ''";
    if (run(m, mode, sizeof mode - 1) != 0) return NULL;

    struct Job job = {0};
    for (int got; (got = readJob(&job)) != 0;) {
        if (got < 0) {
            fprintf(stderr, "a job cut short\n");
            return NULL;
        }
        struct timespec start, end;
        clock_gettime(CLOCK_MONOTONIC, &start);
        for (unsigned long i = 0; i < job.count; ++i)
            if (run(m, job.sql[i], job.length[i]) != 0) return NULL;
        clock_gettime(CLOCK_MONOTONIC, &end);
        printf("%lld %zu\n", microsBetween(&start, &end), keptCount);
        fflush(stdout);
    }
    mysql_close(m);
    c->code = 0;
    return NULL;
}

/* The server is started, connected and sent every statement on a thread of
 * its own, as the launcher's database kit does: on the process's first
 * thread the server would read the process's whole memory map at every
 * statement to find its stack's bounds, some 100 microseconds that are no
 * work of the statement's. */
int main(int argc, char** argv)
{
    struct CommandLine c = {argc, argv, 1};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 8u << 20);
    pthread_t thread;
    if (pthread_create(&thread, &attr, serve, &c) != 0) return 1;
    pthread_join(thread, NULL);
    /* Like the launcher, the process ends without shutting the server down. */
    return c.code;
}
