// How soon the armed lock-in follows the start of the player's turn: over 50
// turns, the time from the simulated client starting the turn to the
// lock-in request reaching it, with the program's loops running as in
// production.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/loops.h"
#include "app/pickwire_server.h"
#include "app/test_app.h"
#include "client/league_client.h"
#include "figures.h"
#include "common/sim_process.h"

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

bool lockInArrived(SimProcess& sim, const std::string& actionPath) {
  for (const auto& write : sim.writes()) {
    if (write.value("path", "") == actionPath && write["body"].value("completed", false)) return true;
  }
  return false;
}

double percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[index];
}

}  // namespace

int main() {
  auto simProcess = std::make_unique<SimProcess>();
  SimProcess& sim = *simProcess;
  sim.requireReady();
  auto made = std::make_unique<TestApp>(PickwireServer::pin, [&sim](Config& config) {
    config.leagueFolder = [folder = sim.folder()] { return folder; };
    config.versionURL = sim.webURL() + "/version.json";
    // The alerts loop runs too: its settings and alerts stay with the benchmark.
    config.ntfyURL = sim.webURL();
  });
  App* app = made->app.get();
  auto loops = std::make_unique<Loops>(*app);
  auto server = std::make_unique<PickwireServer>(*app);

  const int turns = 50;
  const std::string actionPath = "/lol-champ-select/v1/session/actions/2";  // the ban of cell 2
  std::vector<double> reactions;
  for (int turn = 0; turn < turns; ++turn) {
    sim.control("POST", "/sim/reset");
    sim.control("POST", "/sim/phase", {{"phase", "ChampSelect"}});
    auto armed = server->post("/api/champion/arm", R"({"championId":157})");
    if (armed.status != 200 || armed.json().value("armed", false) != true) {
      std::fprintf(stderr, "arming failed: %s\n", armed.body.c_str());
      return 1;
    }
    // Start the turn at a moment unrelated to the loop's rhythm.
    std::this_thread::sleep_for(std::chrono::milliseconds(37 * turn % 400));
    auto started = Clock::now();
    sim.control("POST", "/sim/advance");
    while (!lockInArrived(sim, actionPath)) {
      if (Clock::now() - started > 5s) {
        std::fprintf(stderr, "turn %d: no lock-in within 5 s\n", turn);
        return 1;
      }
      std::this_thread::sleep_for(1ms);
    }
    reactions.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
  }
  double p50 = percentile(reactions, 0.50), p99 = percentile(reactions, 0.99);
  std::printf("armed lock-in reaction over %d turns: p50 %.0f ms, p99 %.0f ms, max %.0f ms\n", turns, p50, p99,
              *std::max_element(reactions.begin(), reactions.end()));
  figure("armed lock-in after the turn starts, p50", format(p50, 0, "ms"));
  figure("armed lock-in after the turn starts, p99", format(p99, 0, "ms"), "<= 450 ms", verdict(p99 <= 450));
  return 0;
}
