// Options for the sanitizers when this program runs in a sanitized build (the runtime asks for
// them before main). The Java machine handles SIGSEGV itself, on purpose, so the sanitizers must
// leave that signal to it; and its own heap is not ours to leak-check. A TSAN_OPTIONS in the
// environment (CI's) replaces the suppressions named here, with the same file.
extern "C" const char* __asan_default_options();
extern "C" const char* __tsan_default_options();

extern "C" const char* __asan_default_options() {
    return "handle_segv=0:allow_user_segv_handler=1:detect_leaks=0";
}

extern "C" const char* __tsan_default_options() {
    return "suppressions=" WARDROBE_TSAN_SUPPRESSIONS
           ":handle_segv=0:allow_user_segv_handler=1:halt_on_error=1";
}
