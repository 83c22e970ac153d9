// How true the countdown the phone is given is: a draft played at its own
// pace by a simulated client whose timer is a snapshot made at each change
// and returned unchanged by every read (as the real client's is), sampled
// every 300 ms. Each sample compares the state's msLeft with the time truly
// left at the moment of the answer. Once polled over REST, once on the event
// stream with one drop of the stream in the middle of the draft.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "figures.h"
#include "league/timer_clock.h"
#include "live_rig.h"

using namespace std::chrono_literals;
using bench::Clock;
using nlohmann::json;

namespace {

// How far the state's time left is from the truth, in ms, per sample.
std::vector<double> sampleDraft(bench::LiveRig& rig, bool live, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> stepMs(3000, 8000);
  rig.sim->control("POST", "/sim/reset");
  rig.sim->control("POST", "/sim/phase", {{"phase", "ChampSelect"}});
  std::vector<double> errors;
  auto nextStep = Clock::now() + 3s;  // planning
  auto nextHover = Clock::now() + 700ms;
  bool dropped = false;
  int steps = 0;
  const auto start = Clock::now();
  while (steps < 6) {
    const auto now = Clock::now();
    if (now >= nextStep) {
      rig.sim->control("POST", "/sim/advance");
      ++steps;
      nextStep = now + std::chrono::milliseconds(stepMs(random));
    } else if (now >= nextHover) {
      // Teammates' hovers change the session between steps, as in a real draft.
      rig.sim->control("POST", "/sim/session/change");
      nextHover = now + std::chrono::milliseconds(stepMs(random));
    }
    if (live && !dropped && now - start > 15s) {
      rig.sim->control("POST", "/sim/drop");
      dropped = true;
    }
    // A change reaches the program an event's trip later; the samples
    // measure the clock, so none is taken in the moment after a change.
    std::this_thread::sleep_for(100ms);
    auto answer = rig.server->get("/api/state");
    const std::int64_t answeredAt = league::systemWallMs();
    const json truth = rig.sim->control("GET", "/sim/session");
    if (answer.status == 200) {
      const json state = answer.json();
      const json timer = state.value("champSelect", json::object()).value("timer", json::object());
      if (timer.contains("msLeft") && truth.contains("timer")) {
        const std::int64_t trueLeft = std::max<std::int64_t>(
            0, truth["timer"]["adjustedTimeLeftInPhase"].get<std::int64_t>() -
                   (answeredAt - truth["timer"]["internalNowInEpochMs"].get<std::int64_t>()));
        errors.push_back(std::abs(static_cast<double>(timer["msLeft"].get<std::int64_t>() - trueLeft)));

      }
    }
    std::this_thread::sleep_until(now + 300ms);
  }
  return errors;
}

void report(const char* how, const std::vector<double>& errors) {
  const double p50 = bench::percentile(errors, 0.5), p90 = bench::percentile(errors, 0.9);
  const double worst = bench::percentile(errors, 1.0);
  std::printf("msLeft against the true time left, %s, %zu samples: p50 %.0f ms, p90 %.0f ms, max %.0f ms\n", how,
              errors.size(), p50, p90, worst);
  figure(std::string("draft countdown error, ") + how + ", p50", format(p50, 0, "ms"));
  figure(std::string("draft countdown error, ") + how + ", p90", format(p90, 0, "ms"), "<= 1000 ms", verdict(p90 <= 1000));
  figure(std::string("draft countdown error, ") + how + ", max", format(worst, 0, "ms"));
}

}  // namespace

int main() {
  bench::LiveRig rig;
  auto polled = sampleDraft(rig, false, 1);
  if (polled.empty()) {
    std::fprintf(stderr, "no sample of the draft's timer, polled\n");
    return 1;
  }
  if (!rig.setLive(true)) {
    std::fprintf(stderr, "the event stream did not come up\n");
    return 1;
  }
  auto live = sampleDraft(rig, true, 2);
  if (live.empty()) {
    std::fprintf(stderr, "no sample of the draft's timer, live\n");
    return 1;
  }
  report("polled", polled);
  report("live with one stream drop", live);
  return 0;
}
