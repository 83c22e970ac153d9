#pragma once
// Everything the program asks of the operating system. posix.cpp and
// windows.cpp implement it; the build picks one.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// An environment variable; the empty text when it is unset.
std::string envVar(const char* name);

// The base of the data folder: APPDATA, else the home folder, else "".
std::string dataFolderBase();

// Fills `buffer` from the system's cryptographic random source. Throws
// std::runtime_error when the source fails.
void secureRandomBytes(void* buffer, std::size_t size);

// Starts the PC's default browser on `url` without waiting for it. Failures are silent.
void openUrl(const std::string& url);

// This PC's fully qualified name as the system holds it locally, without
// asking the network (a DNS answer is what a rebinding attacker controls);
// "" when it holds none. `hostName` is the system's host name. Linux: the
// name the hosts file gives the host, else the host name itself when it has
// more than one label. Windows: the computer name with its primary DNS suffix.
std::string localFullName(const std::string& hostName);

// Makes standard output write "\n" as it is (Windows would turn it into "\r\n").
void useByteExactStdout();

// Reads standard input up to and including the first line feed, or to its end or an error.
void waitForEnter();

// Call first in main, before any other thread starts: requests to end the
// program (SIGINT, SIGTERM on POSIX) are taken by one thread of their own from
// then on, which ends the process unless onStopRequest asks otherwise.
void watchStopRequests();
// From now on, a request to end the program calls `stop` once, on a thread
// of its own, instead of ending the process: SIGINT or SIGTERM on POSIX,
// Ctrl+C or Ctrl+Break in the console on Windows. A second request ends the
// process at once, as one does without this. One `stop` at a time.
void onStopRequest(std::function<void()> stop);
// Undoes onStopRequest: once this returns, `stop` is not running and is
// never called again, and a request ends the process at once.
void endStopRequests();

// Raises this process's limit of open files as far as the system lets it
// (each connection the server holds costs a few), and returns the limit in
// force: 0 where there is no such limit to speak of (Windows).
std::size_t raiseOpenFileLimit();

// Creates a folder and its missing parents with `mode` (ignored on Windows).
// Returns false when the folder does not exist afterwards.
bool createFolders(const std::string& path, unsigned mode);

// The whole file, or nothing when it cannot be read.
std::optional<std::string> readFile(const std::string& path);

// Replaces the file's content with `bytes` in one write, creating it with
// `mode` (ignored on Windows). Returns false on any failure.
bool writeFile(const std::string& path, const std::string& bytes, unsigned mode);

// Replaces the file as a whole: the bytes go to a temporary file in the same
// folder, are flushed to disk, and the temporary file is renamed over `path`
// (an atomic replace on both platforms), so a crash or power loss leaves
// either the old content or the new, never a damaged or empty file. Returns
// false on any failure, and then `path` is untouched.
bool replaceFile(const std::string& path, const std::string& bytes, unsigned mode);

// `folder` and `name` joined with the platform's path separator.
std::string joinPath(const std::string& folder, const std::string& name);

// The default folders of a League installation, most likely first, in the
// platform's own form (on Linux: inside the Wine prefix).
std::vector<std::string> leagueInstallFolders();

// The command lines of the running LeagueClientUx.exe processes as one text,
// or nothing when they cannot be read (no such process on Linux; PowerShell
// missing, failing or slower than 10 seconds on Windows).
std::optional<std::string> leagueClientCommandLines();

// Gives the memory the process has freed back to the system, after a large
// answer came and went: glibc keeps freed heap pages (and raises its mmap
// threshold after a large free, so the next large buffer stays in the heap
// too). Nothing where the allocator returns memory by itself.
void returnFreeMemory();

}  // namespace platform
