// Sanitizer options built into every test program of the sanitizer build, so a test run by hand
// reports exactly what it reports under ctest; options set in the environment still win.
// QUENWICK_LSAN_SUPPRESSIONS is the path of tests/lsan.supp.

// The runtimes call these before they are set up, so they must not be instrumented themselves.
#define QUENWICK_SANITIZER_HOOK \
    extern "C" __attribute__((no_sanitize("address", "undefined"), used, visibility("default")))

QUENWICK_SANITIZER_HOOK const char* __asan_default_options()
{
    return "detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:"
           "strict_init_order=1:strict_string_checks=1";
}

QUENWICK_SANITIZER_HOOK const char* __lsan_default_options()
{
    return "suppressions='" QUENWICK_LSAN_SUPPRESSIONS "'";
}

QUENWICK_SANITIZER_HOOK const char* __ubsan_default_options()
{
    return "print_stacktrace=1";
}
