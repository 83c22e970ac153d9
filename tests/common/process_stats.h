#pragma once
// What a running process holds, read from /proc: for the soak and the
// benchmarks, which watch the program from outside.
#include <sys/types.h>

// The process's own (anonymous) memory in KiB: heap, stacks and other private
// mappings without a file, from smaps_rollup's "Anonymous" line; -1 when unreadable.
long anonymousKiB(pid_t pid);
// A line of /proc/<pid>/status such as "VmRSS" or "VmHWM", in KiB; -1 when missing.
long statusKiB(pid_t pid, const char* name);
long threadCount(pid_t pid);
long openFileCount(pid_t pid);
// User plus system CPU time, in seconds.
double cpuSeconds(pid_t pid);
// True while the process exists and has not ended (a zombie counts as ended).
bool processRunning(pid_t pid);
