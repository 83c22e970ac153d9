// How soon auto-accept answers a ready check: the time from the simulated
// client opening it to the accept request reaching it, with the loops at
// their production periods, once polling alone and once on the event stream.
#include <cstdio>
#include <string>
#include <vector>

#include "figures.h"
#include "league/paths.h"
#include "live_rig.h"

using namespace std::chrono_literals;
using bench::Clock;

namespace {

bool isAccept(const nlohmann::json& write) {
  return write.value("path", "") == league::paths::readyCheckAccept;
}

// `checks` ready checks, each opened a different time (under `spreadMs`)
// after the client went back to no phase, so the openings fall anywhere in
// the loop's second. Empty when one went unanswered.
std::vector<double> reactions(bench::LiveRig& rig, bool live, int checks, int spreadMs) {
  std::vector<double> times;
  for (int i = 0; i < checks; ++i) {
    rig.sim->control("POST", "/sim/reset");
    // On the stream the model must have seen the reset, or the next opening
    // would only be an update of the old check.
    if (live && !waitUntil([&] {
          auto phase = rig.app->forLoops().model().answer(league::paths::gameflowPhase);
          return phase && phase->status == 200 && phase->value == "None";
        }, 5s)) {
      std::fprintf(stderr, "the model did not see the reset\n");
      return {};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(137 * i % spreadMs));
    auto opened = Clock::now();
    rig.sim->control("POST", "/sim/phase", {{"phase", "ReadyCheck"}});
    if (!rig.awaitWrite(isAccept, opened, 5s)) {
      std::fprintf(stderr, "%s: ready check %d not accepted within 5 s\n", live ? "live" : "polled", i);
      return {};
    }
    times.push_back(bench::millisecondsSince(opened));
  }
  return times;
}

void report(const char* how, const std::vector<double>& times, const std::string& p50Target, bool p50Met,
            const std::string& maxTarget, bool maxMet, bool judged) {
  double p50 = bench::percentile(times, 0.5), max = bench::percentile(times, 1.0);
  std::printf("auto-accept %s over %zu ready checks: p50 %.1f ms, p90 %.1f ms, max %.1f ms\n", how, times.size(), p50,
              bench::percentile(times, 0.9), max);
  std::string name = std::string("auto-accept after the ready check opens, ") + how;
  figure(name + ", p50", format(p50, p50 < 100 ? 1 : 0, "ms"), p50Target,
         judged ? verdict(p50Met) : Verdict::none);
  figure(name + ", max", format(max, max < 100 ? 1 : 0, "ms"), maxTarget,
         judged ? verdict(maxMet) : Verdict::none);
}

}  // namespace

int main() {
  bench::LiveRig rig;
  rig.app->forLoops().orders().autoAcceptOn = true;

  // Polling: the loop's timed pass every second finds the check.
  auto polled = reactions(rig, false, 20, 1000);
  if (polled.empty()) return 1;
  if (!rig.setLive(true)) {
    std::fprintf(stderr, "the event stream did not come up\n");
    return 1;
  }
  auto live = reactions(rig, true, 60, 250);
  if (live.empty()) return 1;

  report("polled", polled, "", false, "", false, false);
  double p50 = bench::percentile(live, 0.5), max = bench::percentile(live, 1.0);
  report("live", live, "<= 20 ms", p50 <= 20, "<= 100 ms", max <= 100, true);
  return 0;
}
