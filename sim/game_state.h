#pragma once
// The live game behind the League client calls: the game-flow phase, the
// ready check, champion select and the rune pages.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "draft.h"
#include "json_util.h"
#include "rune_pages.h"

namespace sim {

using SteadyClock = std::chrono::steady_clock;

std::int64_t wallClockMs();

// The ready check. Its timer counts up in seconds from the moment it opened,
// unless a test fixed or removed it; once the player accepted, the others
// accept a moment later and the state becomes "EveryoneReady".
class ReadyCheck {
 public:
  static constexpr auto othersAcceptAfter = std::chrono::milliseconds(1000);

  void open(SteadyClock::time_point now);
  json view(SteadyClock::time_point now);
  // False when the check is not open for answers.
  bool answer(const std::string& response, SteadyClock::time_point now);
  // Members of `changes` replace the object's; a null member is removed.
  void merge(const json& changes);
  std::optional<SteadyClock::time_point> acceptedAt() const { return acceptedAt_; }

 private:
  json object_;
  bool timerCounts_ = true;
  SteadyClock::time_point openedAt_{};
  std::optional<SteadyClock::time_point> acceptedAt_;
};

// What the queue search says the wait will be, in seconds.
inline constexpr double estimatedQueueSeconds = 120.0;

struct GameState {
  std::string phase = "None";
  SteadyClock::time_point phaseSince = SteadyClock::now();
  QueueKind queue = QueueKind::Draft;
  ReadyCheck readyCheck;
  json session;            // the champion-select session; null outside champion select
  // The session's timer is the simulator's own: a snapshot made at each
  // change of the session (false for a session a test set verbatim, which
  // stays as set).
  bool liveTimer = false;
  RunePages pages;

  // Entering ReadyCheck opens a fresh ready check and entering ChampSelect
  // starts a fresh session of the queue's kind.
  void setPhase(const std::string& next, const DraftTimes& times, int localCell = 2);
  // GET /lol-gameflow/v1/session.
  json gameflowSession() const;
  // GET /lol-matchmaking/v1/ready-check; nothing where it answers 404.
  std::optional<json> readyCheckAnswer(SteadyClock::time_point now);
  // GET /lol-matchmaking/v1/search: in Matchmaking, searching since the
  // phase began; nothing (404) otherwise.
  std::optional<json> searchAnswer(SteadyClock::time_point now);
  // The session with its timer as it truly stands at `wallMs` (the League
  // client port answers the snapshot instead), for tests and benchmarks that
  // compare against the truth.
  json trueSession(std::int64_t wallMs) const;
  // Takes a new snapshot of the session's timer at `wallMs`, as the client
  // does whenever the session changes; nothing for a session set verbatim.
  void snapshotTimer(std::int64_t wallMs);
};

QueueKind queueKindNamed(const std::string& name, bool& known);

}  // namespace sim
