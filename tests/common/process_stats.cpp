#include "common/process_stats.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {
std::string procPath(pid_t pid, const char* name) { return "/proc/" + std::to_string(pid) + "/" + name; }

long lineValue(const std::string& file, const std::string& key) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 && line[key.size()] == ':') {
      return std::stol(line.substr(key.size() + 1));
    }
  }
  return -1;
}

std::string statField(pid_t pid, int index) {
  std::ifstream in(procPath(pid, "stat"));
  std::string text((std::istreambuf_iterator<char>(in)), {});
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
  return static_cast<double>(std::stoull(user) + std::stoull(system)) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool processRunning(pid_t pid) {
  std::string state = statField(pid, 3);
  return !state.empty() && state != "Z" && state != "X";
}
