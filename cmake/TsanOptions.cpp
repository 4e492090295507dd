// Linked into the test programs of a ThreadSanitizer build: the sanitizer asks for its default options here,
// so every run of a test program (through ctest or by hand) uses the suppressions for system libraries.
extern "C" const char* __tsan_default_options() { return "suppressions=" SHOPCLIENT_TSAN_SUPPRESSIONS; }
