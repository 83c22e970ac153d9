/*
 * Holds the game that the client calls read and change: entering a phase resets what belongs to
 * it, and answers are built from the stored state when asked. Nothing ticks here; elapsed seconds
 * and the others' acceptance are worked out from the time the caller passes in. Queue and
 * ready-check waits use the steady clock, while the draft session is given wall-clock
 * milliseconds. The fields have no lock of their own, so callers sharing a game across threads
 * must hold one.
 */
#include "game_state.h"

namespace sim {

std::int64_t wallClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void ReadyCheck::open(SteadyClock::time_point now) {
  object_ = {{"declinerIds", json::array()}, {"dodgeWarning", "None"}, {"playerResponse", "None"},
             {"state", "InProgress"},        {"suppressUx", false},    {"timer", 0.0}};
  timerCounts_ = true;
  openedAt_ = now;
  acceptedAt_.reset();
}

json ReadyCheck::view(SteadyClock::time_point now) {
  // The others' acceptance happens here, on the first view at least 1000 ms after the player's,
  // not by a timer. The new state is stored, so later answers are refused; a state that a merge
  // changed meanwhile is left alone.
  if (acceptedAt_ && now - *acceptedAt_ >= othersAcceptAfter && textAt(object_, "state") == "InProgress") {
    object_["state"] = "EveryoneReady";
  }
  // The seconds go into a copy, so the stored object keeps its own timer value, which merge may
  // have set.
  json shown = object_;
  if (timerCounts_) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - openedAt_).count();
    shown["timer"] = static_cast<double>(seconds);
  }
  return shown;
}

bool ReadyCheck::answer(const std::string& response, SteadyClock::time_point now) {
  if (textAt(object_, "state") != "InProgress") return false;
  object_["playerResponse"] = response;
  // A repeated accept keeps the first time, so it cannot put off the others' acceptance.
  if (response == "Accepted" && !acceptedAt_) acceptedAt_ = now;
  if (response == "Declined") object_["state"] = "PartyNotReady";
  return true;
}

void ReadyCheck::merge(const json& changes) {
  for (const auto& [key, value] : changes.items()) {
    // Even a null timer stops the count; otherwise view would write the removed member back.
    if (key == "timer") timerCounts_ = false;
    if (value.is_null()) {
      object_.erase(key);
    } else {
      object_[key] = value;
    }
  }
}

// An empty name counts as draft and is known; an unrecognised one also returns Draft, so only
// `known` tells them apart.
QueueKind queueKindNamed(const std::string& name, bool& known) {
  known = true;
  if (name.empty() || name == "draft") return QueueKind::Draft;
  if (name == "aram") return QueueKind::Aram;
  if (name == "custom") return QueueKind::Custom;
  known = false;
  return QueueKind::Draft;
}

// Setting the phase already in force is not a no-op: it restarts phaseSince and opens a new ready
// check or session.
void GameState::setPhase(const std::string& next, const DraftTimes& times, int localCell) {
  auto now = SteadyClock::now();
  phase = next;
  phaseSince = now;
  if (next == "ReadyCheck") readyCheck.open(now);
  if (next == "ChampSelect") {
    session = newSession(queue, localCell, times, wallClockMs());
    liveTimer = true;
  } else {
    session = nullptr;
    liveTimer = false;
  }
}

json GameState::gameflowSession() const {
  json queueObject;
  if (phase == "None") {
    queueObject = {{"id", -1}, {"description", ""}, {"gameMode", ""}, {"mapId", 0}, {"type", ""}, {"isRanked", false}};
  } else if (queue == QueueKind::Aram) {
    queueObject = {{"id", 450},        {"description", "ARAM"}, {"gameMode", "ARAM"},          {"mapId", 12},
                   {"name", "ARAM"},   {"shortName", "ARAM"},   {"type", "ARAM_UNRANKED_5x5"}, {"isRanked", false},
                   {"category", "PvP"}};
  } else if (queue == QueueKind::Custom) {
    // Custom games have no queue description; the game mode is all there is.
    queueObject = {{"id", -1},        {"description", ""}, {"gameMode", "CLASSIC"}, {"mapId", 11},         {"name", ""},
                   {"shortName", ""}, {"type", ""},        {"isRanked", false},     {"category", "Custom"}};
  } else {
    queueObject = {{"id", 420},
                   {"description", "Ranked Solo/Duo"},
                   {"gameMode", "CLASSIC"},
                   {"mapId", 11},
                   {"name", "Ranked Solo/Duo"},
                   {"shortName", "Solo/Duo"},
                   {"type", "RANKED_SOLO_5x5"},
                   {"isRanked", true},
                   {"category", "PvP"}};
  }
  bool custom = queue == QueueKind::Custom && phase != "None";
  // A null session gives game id 0, as after setPhase enters a phase other than ChampSelect.
  std::int64_t gameId = session.is_object() ? intAt(session, "gameId") : 0;
  return {{"gameClient",
           {{"observerServerIp", ""},
            {"observerServerPort", 0},
            {"running", phase == "InProgress"},
            {"serverIp", ""},
            {"serverPort", 0},
            {"visible", phase == "InProgress"}}},
          {"gameData",
           {{"gameId", gameId},
            {"gameName", ""},
            {"isCustomGame", custom},
            {"password", ""},
            {"playerChampionSelections", json::array()},
            {"queue", queueObject},
            {"spectatorsAllowed", false},
            {"teamOne", json::array()},
            {"teamTwo", json::array()}}},
          {"gameDodge", {{"dodgeIds", json::array()}, {"phase", "None"}, {"state", "Invalid"}}},
          {"map", {{"id", intAt(queueObject, "mapId")}, {"gameMode", queueObject["gameMode"]}}},
          {"phase", phase}};
}

std::optional<json> GameState::readyCheckAnswer(SteadyClock::time_point now) {
  if (phase == "ReadyCheck") return readyCheck.view(now);
  if (phase == "Matchmaking") {
    return json{{"declinerIds", json::array()}, {"dodgeWarning", "None"}, {"playerResponse", "None"},
                {"state", "Invalid"},           {"suppressUx", false},    {"timer", 0.0}};
  }
  return std::nullopt;
}

std::optional<json> GameState::searchAnswer(SteadyClock::time_point now) {
  if (phase != "Matchmaking") return std::nullopt;
  // Whole seconds, cut down: 2900 ms in the queue gives 2.0. The phase check above also means that
  // readyCheckAnswer below holds a value, so it can be dereferenced.
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - phaseSince).count();
  return json{{"dodgeData", {{"dodgerId", 0}, {"state", "Invalid"}}},
              {"errors", json::array()},
              {"estimatedQueueTime", estimatedQueueSeconds},
              {"isCurrentlyInQueue", true},
              {"lobbyId", ""},
              {"lowPriorityData",
               {{"bustedLeaverAccessToken", ""},
                {"penalizedSummonerIds", json::array()},
                {"penaltyTime", 0.0},
                {"penaltyTimeRemaining", 0.0},
                {"reason", ""}}},
              {"queueId", queue == QueueKind::Aram ? 450 : queue == QueueKind::Custom ? -1 : 420},
              {"readyCheck", *readyCheckAnswer(now)},
              {"searchState", "Searching"},
              {"timeInQueue", static_cast<double>(seconds)}};
}

json GameState::trueSession(std::int64_t wallMs) const { return liveTimer ? liveView(session, wallMs) : session; }

void GameState::snapshotTimer(std::int64_t wallMs) {
  // Unlike trueSession, this stores the result, so plain reads of the session show the timer as of
  // wallMs until the next snapshot.
  if (liveTimer) session = liveView(session, wallMs);
}

}  // namespace sim
