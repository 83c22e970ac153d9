// What events of resources the program does not read cost it: the CPU of
// the real pickwire process on the event stream in champion select, with a
// phone following the pushed state, while the simulated client sends no
// such events, then a burst of small ones, then a stream of large ones.
// Also checks that the stream stayed up through them (no reopening) and
// that none of them moved the phone's state.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "common/child_process.h"
#include "common/free_port.h"
#include "common/http_client.h"
#include "common/pickwire_process.h"
#include "common/process_stats.h"
#include "common/sim_process.h"
#include "common/state_stream_reader.h"
#include "common/wait.h"
#include "figures.h"

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

struct Window {
  double cpuShare = 0;         // % of one core
  double eventsPerSecond = 0;  // frames the simulator wrote meanwhile
  std::size_t states = 0;      // states pushed to the phone meanwhile
  long reopened = 0;           // stream upgrades meanwhile
};

}  // namespace

int main() {
  SimProcess sim;
  sim.requireReady();
  TempDir data;
  unsigned short port = freeLoopbackPort();
  const auto launched = Clock::now();
  ChildProcess program(buildPath("pickwire"), {}, pickwireEnvironment(port, data.path(), sim.folder(), sim.webURL()));
  std::string pin = pinFromBanner(program.readUntil("=\n", 10s));
  if (pin.empty()) {
    std::fprintf(stderr, "no banner\n");
    return 1;
  }
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  TestHttp phone;
  auto live = [&] { return phone.get(base + "/api/state", {"X-Pin: " + pin}).json().value("live", false); };

  sim.control("POST", "/sim/stream", {{"trickle", 0}});
  sim.control("POST", "/sim/phase", {{"phase", "ChampSelect"}});
  if (!waitUntil(live, 10s)) {
    std::fprintf(stderr, "the program did not go live on the event stream\n");
    return 1;
  }
  StateStreamReader pushed(base + "/api/stream", pin);
  if (!pushed.awaitState([](const nlohmann::json& state) { return state["phase"] == "ChampSelect"; }, 5s)) {
    std::fprintf(stderr, "the push stream sent no state\n");
    return 1;
  }
  // Past the first update check, which changes the phone's state.
  std::this_thread::sleep_until(launched + 10s);

  auto measure = [&](const nlohmann::json& trickle, std::chrono::seconds length) {
    sim.control("POST", "/sim/stream", trickle);
    auto streamBefore = sim.control("GET", "/sim/stream");
    std::size_t statesBefore = pushed.states();
    double cpuBefore = cpuSeconds(program.pid());
    auto start = Clock::now();
    std::this_thread::sleep_for(length);
    double cpu = cpuSeconds(program.pid()) - cpuBefore;
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    auto streamAfter = sim.control("GET", "/sim/stream");
    sim.control("POST", "/sim/stream", {{"trickle", 0}});
    Window window;
    window.cpuShare = 100 * cpu / elapsed;
    long frames = streamAfter.value("sent", 0L) - streamBefore.value("sent", 0L);
    window.eventsPerSecond = static_cast<double>(frames) / elapsed;
    window.states = pushed.states() - statesBefore;
    window.reopened = streamAfter.value("upgrades", 0L) - streamBefore.value("upgrades", 0L);
    return window;
  };
  Window quiet = measure({{"trickle", 0}}, 15s);
  Window small = measure({{"trickle", 500}, {"trickleBytes", 2000}}, 10s);
  Window large = measure({{"trickle", 5}, {"trickleBytes", 200000}}, 10s);
  bool stillLive = live();

  for (const auto& [what, window] : {std::pair{"no unrelated events", quiet}, std::pair{"500/s of 2 KB", small},
                                     std::pair{"5/s of 200 KB", large}}) {
    std::printf("%s: CPU %.2f %% of one core; %.0f frames/s written by the client; %zu states pushed; "
                "%ld stream reopenings\n",
                what, window.cpuShare, window.eventsPerSecond, window.states, window.reopened);
  }
  std::printf("live after the bursts: %s\n", stillLive ? "yes" : "NO");
  const bool held = stillLive && small.reopened == 0 && large.reopened == 0;
  figure("pickwire CPU in champion select on the event stream, no unrelated events", format(quiet.cpuShare, 2, "%"));
  figure("pickwire CPU, 500 unrelated events/s of 2 KB", format(small.cpuShare, 2, "%") +
             (held ? "" : " (the stream did not hold)"), "", held ? Verdict::none : Verdict::notMet);
  figure("pickwire CPU, 5 unrelated events/s of 200 KB", format(large.cpuShare, 2, "%") +
             (held ? "" : " (the stream did not hold)"), "", held ? Verdict::none : Verdict::notMet);
  return 0;
}
