#include "scenario.h"

namespace sim {
namespace {

// How long the draft's current stage has run: what had run when its timer's
// snapshot was made, and the time since.
std::int64_t stageElapsedMs(const json& session, std::int64_t wallMs) {
  if (!session.is_object() || !session.contains("timer")) return 0;
  const json& timer = session["timer"];
  return intAt(timer, "totalTimeInPhase") - intAt(timer, "adjustedTimeLeftInPhase") +
         (wallMs - intAt(timer, "internalNowInEpochMs"));
}

void draftTick(GameState& game, const DraftTimes& times, std::int64_t wallMs) {
  json& session = game.session;
  if (!session.is_object() || !session.contains("timer")) return;
  hoverTeammates(session);
  std::string stage = textAt(session["timer"], "phase");
  std::int64_t elapsed = stageElapsedMs(session, wallMs);
  if (stage == "PLANNING" && elapsed >= times.planning) {
    advanceDraft(session, times, wallMs);
  } else if (stage == "BAN_PICK") {
    // The player's turn lasts until they act or its time runs out; then the draft completes it for them.
    std::int64_t limit = localActionInProgress(session) ? times.localTurn : times.banPick;
    if (elapsed >= limit) advanceDraft(session, times, wallMs);
  } else if (stage == "FINALIZATION" && elapsed >= times.finalization) {
    game.setPhase("InProgress", times);
  }
}

SteadyClock::duration scaled(double seconds, double speed) {
  return std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds / speed));
}

std::int64_t scaledMs(double seconds, double speed) { return static_cast<std::int64_t>(seconds * 1000 / speed); }

}  // namespace

DemoPace::DemoPace(double speed)
    : lobby(scaled(3, speed)),
      matchmaking(scaled(6, speed)),
      readyCheckLimit(scaled(12, speed)),
      afterEveryoneReady(scaled(2, speed)),
      game(scaled(20, speed)),
      endOfGame(scaled(5, speed)) {
  draft.planning = scaledMs(8, speed);
  draft.banPick = scaledMs(5, speed);
  draft.localTurn = scaledMs(30, speed);
  draft.finalization = scaledMs(10, speed);
}

void demoTick(GameState& game, const DemoPace& pace, SteadyClock::time_point now, std::int64_t wallMs) {
  auto inPhase = now - game.phaseSince;
  const std::string phase = game.phase;
  const DraftTimes& times = pace.draft;
  if (phase == "None") {
    game.queue = QueueKind::Draft;
    game.setPhase("Lobby", times);
  } else if (phase == "Lobby") {
    if (inPhase >= pace.lobby) game.setPhase("Matchmaking", times);
  } else if (phase == "Matchmaking") {
    if (inPhase >= pace.matchmaking) game.setPhase("ReadyCheck", times);
  } else if (phase == "ReadyCheck") {
    json check = game.readyCheck.view(now);
    std::string response = textAt(check, "playerResponse");
    if (textAt(check, "state") == "EveryoneReady") {
      auto since = game.readyCheck.acceptedAt().value_or(game.phaseSince);
      if (now - since >= ReadyCheck::othersAcceptAfter + pace.afterEveryoneReady) game.setPhase("ChampSelect", times);
    } else if (response == "Declined" || (response != "Accepted" && inPhase >= pace.readyCheckLimit)) {
      // Not answered in time: the check counts as declined and, as in the
      // real client, the player is taken out of the queue into the lobby.
      game.readyCheck.answer("Declined", now);
      game.setPhase("Lobby", times);
    }
  } else if (phase == "ChampSelect") {
    draftTick(game, times, wallMs);
  } else if (phase == "InProgress") {
    if (inPhase >= pace.game) game.setPhase("EndOfGame", times);
  } else if (inPhase >= pace.endOfGame) {
    game.setPhase("Lobby", times);  // EndOfGame and any phase a test set
  }
}

}  // namespace sim
