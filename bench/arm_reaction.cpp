// How soon the armed lock-in follows the start of the player's turn: the
// time from the simulated client starting the turn to the lock-in request
// reaching it, with the program's loops running as in production, once
// polling alone and once on the event stream.
#include <cstdio>
#include <string>
#include <vector>

#include "figures.h"
#include "league/paths.h"
#include "live_rig.h"

using namespace std::chrono_literals;
using bench::Clock;

namespace {

const std::string actionPath = league::paths::action(2);  // the ban of cell 2

bool isLockIn(const nlohmann::json& write) {
  return write.value("path", "") == actionPath && write["body"].value("completed", false);
}

bool inPlanning(App& app) {
  auto session = app.forLoops().model().answer(league::paths::session);
  return session && session->status == 200 && session->value["timer"].value("phase", "") == "PLANNING";
}

// `turns` turns, each started at a moment unrelated to the loop's rhythm;
// empty when one got no lock-in.
std::vector<double> reactions(bench::LiveRig& rig, bool live, int turns) {
  std::vector<double> times;
  for (int turn = 0; turn < turns; ++turn) {
    rig.sim->control("POST", "/sim/reset");
    rig.sim->control("POST", "/sim/phase", {{"phase", "ChampSelect"}});
    // On the stream, arming reads the model: it must hold the fresh draft.
    if (live && !waitUntil([&] { return inPlanning(*rig.app); }, 5s)) {
      std::fprintf(stderr, "the model did not see the new draft\n");
      return {};
    }
    auto armed = rig.server->post("/api/champion/arm", R"({"championId":157})");
    if (armed.status != 200 || armed.json().value("armed", false) != true) {
      std::fprintf(stderr, "arming failed: %s\n", armed.body.c_str());
      return {};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(37 * turn % 400));
    auto started = Clock::now();
    rig.sim->control("POST", "/sim/advance");  // planning ends: the ban turn starts
    if (!rig.awaitWrite(isLockIn, started, 5s)) {
      std::fprintf(stderr, "%s: turn %d: no lock-in within 5 s\n", live ? "live" : "polled", turn);
      return {};
    }
    times.push_back(bench::millisecondsSince(started));
  }
  return times;
}

}  // namespace

int main() {
  bench::LiveRig rig;
  auto polled = reactions(rig, false, 50);
  if (polled.empty()) return 1;
  if (!rig.setLive(true)) {
    std::fprintf(stderr, "the event stream did not come up\n");
    return 1;
  }
  auto live = reactions(rig, true, 100);
  if (live.empty()) return 1;

  for (const auto& [how, times] : {std::pair{"polled", polled}, std::pair{"live", live}}) {
    std::printf("armed lock-in %s over %zu turns: p50 %.1f ms, p99 %.1f ms, max %.1f ms\n", how, times.size(),
                bench::percentile(times, 0.5), bench::percentile(times, 0.99), bench::percentile(times, 1.0));
  }
  double polledP99 = bench::percentile(polled, 0.99), liveP50 = bench::percentile(live, 0.5);
  double liveP99 = bench::percentile(live, 0.99);
  figure("armed lock-in after the turn starts, polled, p50", format(bench::percentile(polled, 0.5), 0, "ms"));
  figure("armed lock-in after the turn starts, polled, p99", format(polledP99, 0, "ms"), "<= 450 ms",
         verdict(polledP99 <= 450));
  figure("armed lock-in after the turn starts, live, p50", format(liveP50, 1, "ms"));
  figure("armed lock-in after the turn starts, live, p99", format(liveP99, 1, "ms"), "<= 50 ms",
         verdict(liveP99 <= 50));
  return 0;
}
