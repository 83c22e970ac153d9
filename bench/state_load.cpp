// What the Linux build costs while a match is in champion select: CPU and
// memory of the program over 60 s, with one phone polling the state every
// 1.5 s and all loops busy (auto-accept on, a ban armed and waiting).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "common/child_process.h"
#include "common/free_port.h"
#include "common/http_client.h"
#include "common/sim_process.h"

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// User plus system CPU time of a process, in seconds.
double cpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14) utime = std::stoull(field);
    if (index == 15) {
      stime = std::stoull(field);
      break;
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A "VmRSS"-style line of /proc/<pid>/status, in kB.
long statusKb(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
  }
  return -1;
}

}  // namespace

int main() {
  SimProcess sim;
  sim.requireReady();
  TempDir data;
  std::string port = std::to_string(freeLoopbackPort());
  // Every address the program could reach points at the simulator on this machine.
  ChildProcess program(buildPath("pickwire"), {},
                       {{"PKW_PORT", port},
                        {"PKW_NO_BROWSER", "1"},
                        {"PKW_DATA", data.path()},
                        {"LOL_PATH", sim.folder()},
                        {"PKW_VERSION_URL", sim.webURL() + "/version.json"},
                        {"PKW_NTFY_URL", sim.webURL()},
                        {"PKW_DDRAGON", sim.webURL()}});
  std::string banner = program.readUntil("=\n", 10s);
  auto pinAt = banner.find("Your PIN:  ");
  if (pinAt == std::string::npos) {
    std::fprintf(stderr, "no banner: %s\n", banner.c_str());
    return 1;
  }
  std::string pinHeader = "X-Pin: " + banner.substr(pinAt + 11, 6);
  std::string base = "http://127.0.0.1:" + port;

  TestHttp phone;
  sim.control("POST", "/sim/phase", {{"phase", "ChampSelect"}});
  phone.post(base + "/api/auto", R"({"enabled":true})", {pinHeader});
  auto armed = phone.post(base + "/api/champion/arm", R"({"championId":157})", {pinHeader});
  if (armed.json().value("armed", false) != true) {
    std::fprintf(stderr, "arming failed: %s\n", armed.body.c_str());
    return 1;
  }

  const auto window = 60s;
  double cpuBefore = cpuSeconds(program.pid());
  long requestsBefore = sim.requests();
  auto start = Clock::now();
  int polls = 0, failed = 0;
  for (auto next = start; next < start + window; next += 1500ms) {
    std::this_thread::sleep_until(next);
    auto reply = phone.get(base + "/api/state", {pinHeader});
    ++polls;
    if (reply.status != 200 || reply.body.find("\"champSelect\"") == std::string::npos) ++failed;
  }
  std::this_thread::sleep_until(start + window);
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  double cpu = cpuSeconds(program.pid()) - cpuBefore;
  long clientCalls = sim.requests() - requestsBefore;

  double share = 100.0 * cpu / elapsed;
  pid_t pid = program.pid();
  long rss = statusKb(pid, "VmRSS"), peak = statusKb(pid, "VmHWM");
  long anon = statusKb(pid, "RssAnon"), file = statusKb(pid, "RssFile");
  long pss = -1;
  {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(rollup, line);) {
      if (line.rfind("Pss:", 0) == 0) pss = std::stol(line.substr(4));
    }
  }
  std::printf("%.0f s of champion select, %d state polls (%d failed), %ld client calls\n", elapsed, polls, failed,
              clientCalls);
  std::printf("CPU: %.2f s = %.2f %% of one core (target under 1 %%) %s\n", cpu, share, share < 1.0 ? "MET" : "NOT MET");
  std::printf("memory: %.1f MB resident, peak %.1f MB (target at most 10 MB) %s\n", rss / 1024.0, peak / 1024.0,
              peak <= 10 * 1024 ? "MET" : "NOT MET");
  // Most resident pages are shared libraries (TLS, libstdc++, libc); the
  // program's own heap and stacks are the anonymous part.
  std::printf("  of which anonymous %.1f MB, file-backed %.1f MB; proportional share %.1f MB\n", anon / 1024.0,
              file / 1024.0, pss / 1024.0);
  return 0;
}
