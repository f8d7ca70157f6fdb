// The system's font configuration library keeps its caches until the process
// ends; a sanitizer build does not count them as the tests' leaks.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
