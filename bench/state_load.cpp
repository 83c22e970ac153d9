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
#include "common/process_stats.h"
#include "figures.h"
#include "common/free_port.h"
#include "common/http_client.h"
#include "common/pickwire_process.h"
#include "common/sim_process.h"

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

int main() {
  SimProcess sim;
  sim.requireReady();
  TempDir data;
  unsigned short port = freeLoopbackPort();
  // Every address the program could reach points at the simulator on this machine.
  ChildProcess program(buildPath("pickwire"), {}, pickwireEnvironment(port, data.path(), sim.folder(), sim.webURL()));
  std::string banner = program.readUntil("=\n", 10s);
  std::string pin = pinFromBanner(banner);
  if (pin.empty()) {
    std::fprintf(stderr, "no banner: %s\n", banner.c_str());
    return 1;
  }
  std::string pinHeader = "X-Pin: " + pin;
  std::string base = "http://127.0.0.1:" + std::to_string(port);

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
  long rss = statusKiB(pid, "VmRSS"), peak = statusKiB(pid, "VmHWM"), anon = anonymousKiB(pid);
  std::printf("%.0f s of champion select, %d state polls (%d failed), %ld client calls\n", elapsed, polls, failed,
              clientCalls);
  std::printf("CPU: %.2f s = %.2f %% of one core\n", cpu, share);
  // Most resident pages are shared libraries (TLS, libstdc++, libc); the
  // program's own heap and stacks are the anonymous part.
  std::printf("memory: %.1f MB resident (peak %.1f MB), of which anonymous %.1f MB\n", rss / 1024.0, peak / 1024.0,
              anon / 1024.0);
  figure("busy CPU (champion select, phone polling, loops armed)", format(share, 2, "%"), "< 1 %", verdict(share < 1.0));
  figure("busy private (anonymous) memory", format(anon / 1024.0, 1, "MB"), "<= 10 MB", verdict(anon <= 10 * 1024));
  return 0;
}
