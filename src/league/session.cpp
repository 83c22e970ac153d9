/*
 * Reads seats, actions and the timer out of a champion-select session without changing it.
 * Functions that return pointers point into the session passed in, so it must outlive them
 * unaltered; the others return copies.
 */
#include "league/session.h"

#include "support/json_read.h"

namespace league {
using namespace json_read;
using nlohmann::json;

const json* mySeat(const json& session) {
  const auto localCell = toInt(session, "localPlayerCellId");
  const json* seat = nullptr;
  for (const auto& member : listAt(session, "myTeam")) {
    if (toInt(member, "cellId") == localCell) seat = &member;
  }
  // Null when no member has the local cell; the last match wins if several do.
  return seat;
}

bool hasLocalPlayer(const json& session) { return asObject(session).contains("localPlayerCellId"); }

std::vector<json> myActions(const json& session) {
  std::vector<json> mine;
  if (!hasLocalPlayer(session)) return mine;
  const auto localCell = toInt(session, "localPlayerCellId");
  for (const auto& group : listAt(session, "actions")) {
    for (const auto& action : asList(group)) {
      const auto type = text(action, "type");
      // Leaves the player's open picks and bans, in session order, so myAction() returns the
      // earliest listed, in progress or not.
      if (toInt(action, "actorCellId") == localCell && !flag(action, "completed") && (type == "pick" || type == "ban")) {
        mine.push_back(action);
      }
    }
  }
  return mine;
}

std::optional<json> myAction(const json& session) {
  auto mine = myActions(session);
  if (mine.empty()) return std::nullopt;
  return std::move(mine.front());
}

const json* actionWithId(const json& session, std::int64_t id) {
  for (const auto& group : listAt(session, "actions")) {
    for (const auto& action : asList(group)) {
      if (action.is_object() && toInt(action, "id") == id) return &action;
    }
  }
  return nullptr;
}

bool isRunning(const json& action, const json& session) {
  // An action marked in progress still counts as not running while the phase is "PLANNING".
  return flag(action, "isInProgress") && text(objectAt(session, "timer"), "phase") != "PLANNING";
}

Sides::Sides(const json& session) {
  for (const auto& member : listAt(session, "myTeam")) allies_.insert(toInt(member, "cellId"));
}

bool Sides::isAlly(const json& action) const {
  // The action's own flag decides when present, even if false; otherwise its cell does: with
  // allied cells 0 to 4, actor 6 is no ally.
  if (asObject(action).contains("isAllyAction")) return flag(action, "isAllyAction");
  return allies_.contains(toInt(action, "actorCellId"));
}

Timer timerOf(const json& session) {
  const auto& timer = objectAt(session, "timer");
  return {text(timer, "phase"), toInt(timer, "adjustedTimeLeftInPhase"), toInt(timer, "totalTimeInPhase"),
          flag(timer, "isInfinite")};
}

}  // namespace league
