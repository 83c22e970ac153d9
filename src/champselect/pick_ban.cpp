#include "champselect/pick_ban.h"

#include "champselect/lcu_paths.h"
#include "champselect/session.h"
#include "support/errors.h"
#include "support/json_read.h"

namespace champselect {
using namespace json_read;
using nlohmann::json;

PlayerTurn readPlayerTurn(client::LeagueApi& league) {
  auto session = league.lcu("GET", paths::session);
  if (session.status != 200 || !session.value.is_object()) throw ApiError("You are not in champion select.");
  auto action = myAction(session.value);
  if (!action) throw ApiError("There is no pick or ban for you right now.");
  return PlayerTurn{std::move(session.value), std::move(*action)};
}

json apiChampion(client::LeagueApi& league, std::int64_t championId, bool lock) {
  return championOnTurn(league, readPlayerTurn(league), championId, lock);
}

json championOnTurn(client::LeagueApi& league, const PlayerTurn& turn, std::int64_t championId, bool lock) {
  const auto type = text(turn.action, "type");
  if (league.lcu("PATCH", paths::action(toInt(turn.action, "id")), json{{"championId", championId}}).status >= 300) {
    throw ApiError("League did not accept that champion for the " + type + ".");
  }
  if (!lock) return {{"ok", true}, {"locked", false}, {"message", "Hovering for " + type + "."}};
  switch (lockIn(league, turn, championId)) {
    case LockIn::notRunning:
      return {{"ok", true}, {"locked", false}, {"message", "Hovered. You can lock in when it is your turn."}};
    case LockIn::refused:
      throw ApiError("Could not lock in. Try again.");
    case LockIn::locked:
      break;
  }
  return {{"ok", true}, {"locked", true}, {"message", "Locked in the " + type + "."}};
}

LockIn lockIn(client::LeagueApi& league, const PlayerTurn& turn, std::int64_t championId) {
  if (!isRunning(turn.action, turn.session)) return LockIn::notRunning;
  const auto path = paths::action(toInt(turn.action, "id"));
  int status = league.lcu("PATCH", path, json{{"championId", championId}, {"completed", true}}).status;
  // A client that refuses completing through the PATCH may still take the explicit complete call.
  if (status >= 300) status = league.lcu("POST", path + "/complete").status;
  return status < 300 ? LockIn::locked : LockIn::refused;
}

}  // namespace champselect
