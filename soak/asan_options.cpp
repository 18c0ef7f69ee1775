// AddressSanitizer's settings for the soak master, built in so that the soak measures the
// same thing however it is started. The sanitizer holds every freed block back for a
// while (its quarantine, 256 MB by default) to catch use after free; libpvm3 allocates
// and frees its message fragments for every job, so the held blocks would grow resident
// memory by some 11 KiB a job and hide any leak of ours. Use after free is still caught
// throughout the rest of the test suite. ASAN_OPTIONS from the environment still wins.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=0"; }
#endif
