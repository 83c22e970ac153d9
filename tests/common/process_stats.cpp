/*
 * Reads a process's memory, threads, CPU time and open descriptors from Linux's /proc. Two helpers
 * do the parsing: lineValue for "Key: value" files and statField for the single line of stat.
 * Every call reads afresh, so a process that has ended shows up as -1, an empty string, false or
 * an empty map rather than an exception.
 */
#include "common/process_stats.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <sstream>
#include <string>

namespace {
std::string procPath(pid_t pid, const char* name) { return "/proc/" + std::to_string(pid) + "/" + name; }

long lineValue(const std::string& file, const std::string& key) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    // The colon must follow the key directly, so a longer key with the same start does not match.
    // stol skips the blanks and stops before a unit such as "kB".
    if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 && line[key.size()] == ':') {
      return std::stol(line.substr(key.size() + 1));
    }
  }
  return -1;
}

std::string statField(pid_t pid, int index) {
  std::ifstream in(procPath(pid, "stat"));
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // Field 2 is the command name in parentheses and may itself hold blanks or ")", so counting
  // starts after the last ")". In "12 (a b) S 1" that leaves "S 1", with S as field 3.
  auto close = text.rfind(')');
  if (close == std::string::npos) return "";
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  for (int at = 3; fields >> field; ++at) {
    if (at == index) return field;
  }
  return "";
}
}  // namespace

long anonymousKiB(pid_t pid) { return lineValue(procPath(pid, "smaps_rollup"), "Anonymous"); }

long statusKiB(pid_t pid, const char* name) { return lineValue(procPath(pid, "status"), name); }

long threadCount(pid_t pid) { return lineValue(procPath(pid, "status"), "Threads"); }

// Counting the calling process itself includes the descriptor that lists the folder.
long openFileCount(pid_t pid) {
  std::error_code error;
  long count = 0;
  for (std::filesystem::directory_iterator it(procPath(pid, "fd"), error), end; !error && it != end;
       it.increment(error)) {
    ++count;
  }
  return error ? -1 : count;
}

double cpuSeconds(pid_t pid) {
  std::string user = statField(pid, 14), system = statField(pid, 15);
  if (user.empty() || system.empty()) return -1;
  // Fields 14 and 15 are user and system time in clock ticks: 250 and 50 at 100 ticks a second
  // give 3.0 seconds.
  return static_cast<double>(std::stoull(user) + std::stoull(system)) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool processRunning(pid_t pid) {
  std::string state = statField(pid, 3);
  // A zombie keeps its stat entry until its parent waits for it, so the file being there does not
  // prove the process runs.
  return !state.empty() && state != "Z" && state != "X";
}

namespace {
// Socket inode to "tcp <state> <local port> -> <remote port>", from /proc/net/tcp and tcp6.
std::map<std::string, std::string> tcpSockets(pid_t pid) {
  // Indexed by the kernel's TCP state number, which starts at 1; numbers past the table show as
  // "?".
  static const char* states[] = {"?", "ESTABLISHED", "SYN_SENT", "SYN_RECV", "FIN_WAIT1", "FIN_WAIT2", "TIME_WAIT",
                                 "CLOSE", "CLOSE_WAIT", "LAST_ACK", "LISTEN", "CLOSING"};
  std::map<std::string, std::string> sockets;
  for (const char* table : {"net/tcp", "net/tcp6"}) {
    std::ifstream in(procPath(pid, table));
    std::string line;
    // The first line holds the column titles.
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
      // Ports are hexadecimal after the colon: "0100007F:1F90" gives 8080.
      auto port = [](const std::string& address) { return std::to_string(std::stoul(address.substr(address.find(':') + 1), nullptr, 16)); };
      unsigned long code = std::stoul(state, nullptr, 16);
      sockets[inode] = std::string("tcp ") + (code < std::size(states) ? states[code] : "?") + " " + port(local) +
                       " -> " + port(remote);
    }
  }
  return sockets;
}
}  // namespace

std::map<std::string, int> openFileKinds(pid_t pid) {
  auto sockets = tcpSockets(pid);
  std::map<std::string, int> kinds;
  std::error_code error;
  for (std::filesystem::directory_iterator it(procPath(pid, "fd"), error), end; !error && it != end;
       it.increment(error)) {
    std::string target = std::filesystem::read_symlink(it->path(), error).string();
    // The descriptor may have been closed since it was listed. The loop's increment sets `error`
    // anew, so one lost entry does not end the walk.
    if (error) continue;
    if (target.starts_with("socket:[")) {
      // Cuts the inode out of "socket:[12345]": 8 characters before it, and 9 off the length for
      // those and the bracket.
      auto found = sockets.find(target.substr(8, target.size() - 9));
      target = found == sockets.end() ? "socket (not TCP)" : found->second;
    } else if (target.starts_with("pipe:")) {
      target = "pipe";
    } else if (target.starts_with("anon_inode:")) {
      target = target.substr(11);
    }
    ++kinds[target];
  }
  return kinds;
}
