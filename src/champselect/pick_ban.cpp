/*
 * Turns one read of the session into a hover or a completed pick or ban. apiChampion reads the
 * turn, championOnTurn hovers and, if asked, goes on to lockIn; a caller that already holds a turn
 * can enter at either later step. The turn is passed along instead of read again, so the action
 * and the session it is judged against come from the same read.
 */
#include "champselect/pick_ban.h"

#include "league/paths.h"
#include "league/resources.h"
#include "league/session.h"
#include "support/errors.h"
#include "support/json_read.h"

namespace paths = league::paths;

namespace champselect {
using namespace json_read;
using nlohmann::json;

PlayerTurn readPlayerTurn(league::Api& league) {
  auto session = league::readSession(league);
  if (!session) throw ApiError("You are not in champion select.");
  auto action = league::myAction(*session);
  if (!action) throw ApiError("There is no pick or ban for you right now.");
  return PlayerTurn{std::move(*session), std::move(*action)};
}

Answer apiChampion(league::Api& league, std::int64_t championId, bool lock) {
  return championOnTurn(league, readPlayerTurn(league), championId, lock);
}

Answer championOnTurn(league::Api& league, const PlayerTurn& turn, std::int64_t championId, bool lock) {
  const auto type = text(turn.action, "type");
  // This PATCH leaves out "completed", so it only hovers; it goes out before the turn check, so a
  // champion can be hovered early.
  if (league.lcu("PATCH", paths::action(toInt(turn.action, "id")), json{{"championId", championId}}).status >= 300) {
    throw ApiError("League did not accept that champion for the " + type + ".");
  }
  if (!lock) return {{"locked", false}, {"message", "Hovering for " + type + "."}, {"ok", true}};
  switch (lockIn(league, turn, championId)) {
    // The hover above stands, so this is an answer and not an error.
    case LockIn::notRunning:
      return {{"locked", false}, {"message", "Hovered. You can lock in when it is your turn."}, {"ok", true}};
    case LockIn::refused:
      throw ApiError("Could not lock in. Try again.");
    case LockIn::locked:
      break;
  }
  return {{"locked", true}, {"message", "Locked in the " + type + "."}, {"ok", true}};
}

LockIn lockIn(league::Api& league, const PlayerTurn& turn, std::int64_t championId) {
  if (!league::isRunning(turn.action, turn.session)) return LockIn::notRunning;
  const auto path = paths::action(toInt(turn.action, "id"));
  int status = league.lcu("PATCH", path, json{{"championId", championId}, {"completed", true}}).status;
  // A client that refuses completing through the PATCH may still take the explicit complete call.
  if (status >= 300) status = league.lcu("POST", path + "/complete").status;
  // The last call made decides: a PATCH answered 500 and then a complete call answered 204 counts
  // as locked.
  return status < 300 ? LockIn::locked : LockIn::refused;
}

}  // namespace champselect
