/*
 * Keeps two logs on one clock, marks of what was done to the client and polls of what came back,
 * and afterwards checks each poll against the marks. judge holds the mutex for its whole run and
 * has truthDuring replay the marks from the beginning for each poll, collecting the states that
 * held while it ran. An answer is a problem only when none of those states, nor recent trouble,
 * explains it. The replay depends on marks_ being in time order.
 */
#include "timeline.h"

#include <algorithm>
#include <cstdio>

namespace soak {
namespace {

const std::string phasePath = "/lol-gameflow/v1/gameflow-phase";

int clientCallsIn(const std::string& phase) {
  if (phase == "ChampSelect") return 4;
  if (phase == "ReadyCheck") return 2;
  return 1;
}

std::string seconds(Clock::duration d) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(d).count());
  return text;
}

}  // namespace

// The most demanding phase sets the bound: with "None" and "ChampSelect" it is 4000 * 4 + 1000 =
// 17000 ms. An empty set still counts one call, 5000 ms.
std::chrono::milliseconds pollBound(const std::set<std::string>& phases) {
  int calls = 1;
  for (const auto& phase : phases) calls = std::max(calls, clientCallsIn(phase));
  return std::chrono::milliseconds(4000 * calls + 1000);
}

void Timeline::mark(Event event, std::string detail) {
  std::lock_guard lock(mu_);
  // The clock is read under the lock, so marks from several threads are still stored in time
  // order; truthDuring stops at the first mark past the end and would miss later ones otherwise.
  marks_.push_back({Clock::now(), event, std::move(detail)});
}

void Timeline::record(Poll poll) {
  std::lock_guard lock(mu_);
  polls_.push_back(std::move(poll));
}

// What held at some moment of [start, end].
struct Timeline::Truth {
  std::set<std::string> phases;
  bool clientUp = false;      // up at some moment
  bool clientDown = false;    // down at some moment
  bool troubled = false;      // transport trouble during the poll or within the allowance before it
  bool badPhaseAnswers = false;
  bool badAnswers = false;
};

// Takes no lock, so the caller must hold mu_. Before the first mark the client counts as down with
// phase "None".
Timeline::Truth Timeline::truthDuring(Clock::time_point start, Clock::time_point end) const {
  Truth truth;
  std::string phase = "None";
  bool up = false, stalled = false, dropping = false;
  std::set<std::string> bad;
  // The clock's epoch stands for "no trouble has ended yet" and is tested for below.
  Clock::time_point troubleEnded{};
  auto note = [&] {
    truth.phases.insert(phase);
    (up ? truth.clientUp : truth.clientDown) = true;
    if (!bad.empty()) truth.badAnswers = true;
    if (bad.contains(phasePath)) truth.badPhaseAnswers = true;
    if (!up || stalled || dropping) truth.troubled = true;
  };
  bool inside = false;
  for (const auto& mark : marks_) {
    if (mark.at > end) break;
    // Marks up to and including `start` only build the starting state. The first later one makes
    // that state count before it changes it.
    if (!inside && mark.at > start) {
      note();  // the state at the poll's start
      inside = true;
    }
    bool wasTroubled = !up || stalled || dropping;
    switch (mark.event) {
      case Event::phaseSet: phase = mark.detail; break;
      case Event::clientDown: up = false; break;
      // A restart resets the phase but not stalls, drops or bad answers, which last until
      // faultsCleared.
      case Event::clientUp: up = true; phase = "None"; break;
      case Event::stallOn: stalled = true; break;
      case Event::badAnswersOn: bad.insert(mark.detail); break;
      case Event::drops: dropping = true; break;
      case Event::faultsCleared:
        stalled = dropping = false;
        bad.clear();
        break;
    }
    // Set only when the last cause ends: clearing the faults while the client is down leaves it
    // troubled.
    if (wasTroubled && !(!up || stalled || dropping)) troubleEnded = mark.at;
    if (inside) note();
  }
  // No mark fell inside the span, so one state held throughout and is noted here.
  if (!inside) note();
  // Trouble that ended after `start` gives a negative difference and counts too. As judge passes a
  // start 500 ms early, a poll is excused until 10 s after the trouble ended.
  if (troubleEnded != Clock::time_point{} && start - troubleEnded < recoveryAllowance) truth.troubled = true;
  return truth;
}

Timeline::Verdict Timeline::judge(Clock::time_point from) const {
  std::lock_guard lock(mu_);
  Verdict verdict;
  for (const auto& poll : polls_) {
    if (poll.start < from) continue;
    ++verdict.polls;
    // The program follows the client's events, which reach it a moment
    // after the client changed: a poll just after a change may still show
    // the phase before it.
    Truth truth = truthDuring(poll.start - eventLag, poll.end);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(poll.end - poll.start);
    verdict.longestPoll = std::max(verdict.longestPoll, took);
    std::string at = "poll at " + seconds(poll.start - origin_) + " (took " + seconds(took) + ")";
    auto problem = [&](const std::string& what) { verdict.problems.push_back(at + ": " + what); };

    if (poll.status != 200) {
      problem("answered " + std::to_string(poll.status) + " " + poll.error);
      // A failed answer counts in polls and longestPoll, but its other fields are not judged.
      continue;
    }
    if (took > pollBound(truth.phases)) problem("slower than " + seconds(pollBound(truth.phases)));
    // While the phase request gets bad answers, "None" is accepted as well as the real phases.
    bool knownPhase = truth.phases.contains(poll.phase) || (truth.badPhaseAnswers && poll.phase == "None");
    if (poll.connected) {
      if (!truth.clientUp) problem("connected while the client was down");
      if (!knownPhase) problem("phase " + poll.phase + ", which the client did not have");
    } else {
      ++verdict.offline;
      if (!truth.troubled) problem("not connected (" + poll.phase + ") while the client was reachable");
      if (poll.phase != "Offline" && !knownPhase) problem("phase " + poll.phase + " while not connected");
    }
    // Nothing wrong for a while: the answer must be whole.
    if (!truth.troubled && !truth.badAnswers && truth.phases.size() == 1) {
      // With exactly one phase in the span there is one right answer, so the checks below compare
      // for equality.
      ++verdict.steady;
      const std::string& phase = *truth.phases.begin();
      if (poll.phase != phase) problem("phase " + poll.phase + " instead of " + phase);
      if (phase == "ReadyCheck" && !poll.hasReadyCheck) problem("no readyCheck in a ready check");
      if (phase == "ChampSelect" && !poll.hasChampSelect) problem("no champSelect in champion select");
    }
  }
  return verdict;
}

}  // namespace soak
