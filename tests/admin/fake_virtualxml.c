/* A stand-in of the invoicing library for tests: it answers the code a test
   sets and records every call with its arguments in order. Built a second
   time as a library that only leaves a marker file when it is loaded. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Marks each function as exported from the shared library under its plain name, so a loader that
   looks it up by that name finds it. */
#define EXPORT __attribute__((visibility("default")))

#ifdef MARKER_ONLY
/* Runs when the library is loaded, before any export can be called. Each load appends one "loaded"
   line, so the count of lines is the count of loads. An unset variable or a failed open leaves no
   trace. */
__attribute__((constructor)) static void loaded(void)
{
    const char* marker = getenv("FAKE_VIRTUALXML_MARKER");
    if (marker) {
        FILE* f = fopen(marker, "a");
        if (f) {
            fputs("loaded\n", f);
            fclose(f);
        }
    }
}
/* Ignores the version and returns the fixed handle 77. */
EXPORT int32_t VirtualXML_New(char* version) { (void)version; return 77; }
#else
/* Holds one text line per call, with the arguments separated by '|'. Once it is full, snprintf
   cuts the text to fit and later calls append nothing. */
static char log_[65536];
/* Starts at zero and is what CerKeyMatch returns until fake_answer sets it. */
static int32_t answer_;
/* Counts the handles handed out by New; fake_clear leaves it as it is. */
static int32_t handles_;

/* Finds the end of the log with strlen and writes a null argument as "(null)". With 65535 bytes
   used, only the terminator fits, so nothing is added. */
static void add(const char* s)
{
    size_t used = strlen(log_);
    snprintf(log_ + used, sizeof log_ - used, "%s", s ? s : "(null)");
}
static void addNumber(int32_t n)
{
    /* 16 bytes hold any int32 in decimal: "-2147483648" is 11 characters plus the terminator. */
    char b[16];
    snprintf(b, sizeof b, "%d", (int)n);
    add(b);
}
static void bar(void) { add("|"); }
static void end(void) { add("\n"); }

EXPORT void fake_answer(int32_t code) { answer_ = code; }
EXPORT const char* fake_log(void) { return log_; }
EXPORT void fake_clear(void) { log_[0] = 0; }

EXPORT int32_t VirtualXML_New(char* version)
{
    add("New|");
    add(version);
    end();
    /* Pre-increment, so the first handle is 1, then 2, and so on. */
    return ++handles_;
}

EXPORT int32_t VirtualXML_CerKeyMatch(int32_t h, char* rfc, char* cer, char* key, char* password)
{
    char cwd[4096];
    add("CerKeyMatch|");
    addNumber(h);
    bar();
    add(rfc);
    bar();
    add(cer);
    bar();
    add(key);
    bar();
    add(password);
    bar();
    /* Logs the folder and the drive variable as they are at call time; a getcwd failure logs
       "(null)". */
    add(getcwd(cwd, sizeof cwd));
    bar();
    add(getenv("TARVELON_DRIVE"));
    end();
    return answer_;
}

/* One export of each shape of the family. */
EXPORT char* VirtualXML_GetValue(int32_t a, int32_t b)
{
    static char out[64];
    add("GetValue|");
    addNumber(a);
    bar();
    addNumber(b);
    end();
    /* A zero first argument gives NULL. Any other call overwrites the one static buffer; for
       example (3, 4) gives "valor 3 4". */
    if (a == 0) return NULL;
    snprintf(out, sizeof out, "valor %d %d", (int)a, (int)b);
    return out;
}

EXPORT void VirtualXML_Free(int32_t h)
{
    add("Free|");
    addNumber(h);
    end();
}

EXPORT void VirtualXML_SetLeyendasFiscales10Full(int32_t h, char* t1, char* t2, char* t3, char* t4, char* t5,
                                                 char* t6, char* t7, char* t8, char* t9, char* t10, char* t11,
                                                 char* t12, char* t13, char* t14, char* t15, char* t16, char* t17,
                                                 char* t18, char* t19, char* t20, char* t21, char* t22, char* t23,
                                                 char* t24, char* t25, char* t26, char* t27, char* t28, char* t29,
                                                 char* t30)
{
    char* t[30] = {t1,  t2,  t3,  t4,  t5,  t6,  t7,  t8,  t9,  t10, t11, t12, t13, t14, t15,
                   t16, t17, t18, t19, t20, t21, t22, t23, t24, t25, t26, t27, t28, t29, t30};
    add("SetLeyendasFiscales10Full|");
    addNumber(h);
    for (int i = 0; i < 30; ++i) {
        bar();
        add(t[i]);
        /* The text is logged before its first byte is changed, so the log shows what the caller
           sent. */
        if (t[i] && t[i][0]) t[i][0] = '#'; /* what the library does to its copy stays there */
    }
    end();
}

EXPORT int32_t VirtualXML_GeneraCBB(char* a, char* b, int32_t c, char* d, int32_t e, int32_t f, int32_t g)
{
    add("GeneraCBB|");
    add(a);
    bar();
    add(b);
    bar();
    addNumber(c);
    bar();
    add(d);
    bar();
    addNumber(e);
    bar();
    addNumber(f);
    bar();
    addNumber(g);
    end();
    /* INT32_MIN, written as a difference because 2147483648 does not fit in an int. */
    return -2147483647 - 1;
}
#endif
