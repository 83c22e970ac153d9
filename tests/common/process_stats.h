#pragma once
// What a running process holds, read from /proc: for the soak and the
// benchmarks, which watch the program from outside.
#include <sys/types.h>

#include <map>
#include <string>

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

// What the open descriptors are, one entry per kind with its count: files by
// path, "pipe", "eventfd" and the like, and sockets as "tcp <state> <local
// port> -> <remote port>" where /proc/net knows them.
std::map<std::string, int> openFileKinds(pid_t pid);
