// Reports of ThreadSanitizer builds that are not races of ours, read by the sanitizer at start.
//
// glibc's mktime and localtime_r keep the time-zone state under a lock of the C library's own,
// which the sanitizer does not see: without TZ set, every mktime frees and copies the zone name
// under that lock, and the copies made on two threads are reported as a race.
extern "C" const char* __tsan_default_suppressions() { return "race:tzset_internal\n"; }
