// How close to the chosen moment a late lock goes out: short drafts played
// in real time against the simulated client, each with the player's pick
// running on a freshly stamped timer and a plan to lock with 5 s left. The
// moment the lock reaches the client is set against the moment 5 s were
// left, and against the end of the turn, once polling alone and once on the
// event stream.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/draft_edits.h"
#include "app/match_flow_fixture.h"
#include "figures.h"
#include "league/paths.h"
#include "league/timer_clock.h"
#include "live_rig.h"

using namespace std::chrono_literals;
using bench::Clock;

namespace {

constexpr int secondsLeft = 5;
const std::string actionPath = league::paths::action(14);  // the pick of cell 2

struct Draft {
  double offMs = 0;     // the lock's arrival less the chosen moment
  double beforeEndMs = 0;  // the turn's end less the lock's arrival
};

bool isLock(const nlohmann::json& write) {
  return write.value("path", "") == actionPath && write["body"].value("completed", false);
}

// `drafts` drafts, each turn lasting between 8 and 9.5 s; empty when one got no lock.
std::vector<Draft> play(bench::LiveRig& rig, bool live, int drafts) {
  std::vector<Draft> played;
  for (int draft = 0; draft < drafts; ++draft) {
    rig.sim->control("POST", "/sim/reset");
    rig.sim->control("POST", "/sim/phase", {{"phase", "ChampSelect"}});
    rig.sim->control("POST", "/sim/session", draft_edits::bansDone(rig.sim->session()));
    const nlohmann::json fresh = rig.sim->session();
    const std::int64_t champion = freeChampionIn(fresh);
    // On the stream, the plan reads the model: it must hold this draft, not the last one.
    if (live && !waitUntil([&] {
          auto session = rig.app->forLoops().model().answer(league::paths::session);
          return session && session->status == 200 && session->value.value("gameId", 0LL) == fresh.value("gameId", 0LL) &&
                 session->value["timer"].value("phase", "") == "BAN_PICK";
        }, 5s)) {
      std::fprintf(stderr, "the model did not see the new draft\n");
      return {};
    }
    const nlohmann::json body = {{"type", "pick"}, {"championIds", {champion}}, {"lockWithSecondsLeft", secondsLeft}};
    auto planned = rig.server->post("/api/plan", body.dump());
    if (planned.status != 200) {
      std::fprintf(stderr, "%s: draft %d: the plan was refused: %s\n", live ? "live" : "polled", draft,
                   planned.body.c_str());
      return {};
    }
    const std::int64_t turnMs = 8000 + 97 * draft % 1500;
    nlohmann::json session = rig.sim->session();
    draft_edits::startPick(session, 14);
    const std::size_t seen = rig.sim->writes().size();
    const auto started = Clock::now();
    session["timer"] = {{"phase", "BAN_PICK"},
                        {"adjustedTimeLeftInPhase", turnMs},
                        {"internalNowInEpochMs", league::systemWallMs()},
                        {"totalTimeInPhase", turnMs},
                        {"isInfinite", false}};
    rig.sim->control("POST", "/sim/session", session);
    if (!rig.awaitWrite(isLock, started, std::chrono::milliseconds(turnMs + 2000), seen)) {
      std::fprintf(stderr, "%s: draft %d: no lock before the turn ended\n", live ? "live" : "polled", draft);
      return {};
    }
    const double arrived = bench::millisecondsSince(started);
    played.push_back({arrived - static_cast<double>(turnMs - secondsLeft * 1000), static_cast<double>(turnMs) - arrived});
  }
  return played;
}

void report(const char* how, const std::vector<Draft>& drafts) {
  std::vector<double> off, beforeEnd;
  for (const auto& draft : drafts) {
    off.push_back(std::fabs(draft.offMs));
    beforeEnd.push_back(draft.beforeEndMs);
  }
  const double p50 = bench::percentile(off, 0.5), worst = bench::percentile(off, 1.0);
  const double closest = bench::percentile(beforeEnd, 0.0);
  std::printf("late lock %s over %zu drafts: off the chosen moment p50 %.1f ms, worst %.1f ms; closest to the end %.0f ms\n",
              how, drafts.size(), p50, worst, closest);
  const std::string name = std::string("late lock with 5 s left, ") + how;
  figure(name + ", off the chosen moment, p50", format(p50, 1, "ms"));
  figure(name + ", off the chosen moment, worst", format(worst, 1, "ms"), "<= 300 ms", verdict(worst <= 300));
  figure(name + ", before the end, least", format(closest, 0, "ms"), ">= 2000 ms", verdict(closest >= 2000));
}

}  // namespace

int main() {
  bench::LiveRig rig;
  auto polled = play(rig, false, 20);
  if (polled.empty()) return 1;
  report("polled", polled);
  if (!rig.setLive(true)) {
    std::fprintf(stderr, "the event stream did not come up\n");
    return 1;
  }
  auto live = play(rig, true, 20);
  if (live.empty()) return 1;
  report("live", live);
  return 0;
}
