#include "champselect/armed_lockin.h"

#include <optional>

#include "champselect/pick_ban.h"
#include "league/session.h"
#include "support/errors.h"
#include "support/json_read.h"

namespace champselect {
using namespace json_read;
using nlohmann::json;

Answer apiArm(league::Api& league, ArmedRecord& armed, std::int64_t championId) {
  // One read: the action hovered now is the action armed.
  const auto turn = readPlayerTurn(league);
  if (league::isRunning(turn.action, turn.session)) return championOnTurn(league, turn, championId, true);

  championOnTurn(league, turn, championId, false);
  armed.arm(toInt(turn.action, "id"), championId);
  const bool ban = text(turn.action, "type") == "ban";
  return {{"armed", true},
          {"message", ban ? "Will ban when your turn starts." : "Will lock in when your turn starts."},
          {"ok", true}};
}

Answer apiDisarm(ArmedRecord& armed) {
  armed.disarm();
  return {{"armed", false}, {"message", "Cancelled."}, {"ok", true}};
}

void armPass(league::Api& league, ArmedRecord& armed) {
  const auto armedCopy = armed.copy();
  if (!armedCopy.active) return;
  std::optional<PlayerTurn> turn;
  try {
    turn = readPlayerTurn(league);
  } catch (const ApiError&) {
    // Champion select ended, or nothing of the player's is left.
  } catch (const std::exception&) {
    return;  // keep the arming; the client may be back on the next pass
  }
  // Also the armed action locked by hand on the PC, or the draft moved on.
  if (!turn || toInt(turn->action, "id") != armedCopy.actionId) {
    armed.clearIfUnchanged(armedCopy.generation);
    return;
  }

  // The turn start is timing-critical: lock the action this read found,
  // with no second read and no second hover (the arming hovered already).
  LockIn outcome = LockIn::refused;
  try {
    outcome = lockIn(league, *turn, armedCopy.championId);
  } catch (const std::exception&) {
    outcome = LockIn::refused;  // the client went away between the read and the lock
  }
  if (outcome == LockIn::notRunning) return;  // the armed action is still to come
  const bool ban = text(turn->action, "type") == "ban";
  const bool locked = outcome == LockIn::locked;
  armed.noteAttempt(armedCopy.generation, ban ? (locked ? bannedForYou : couldNotBan) : (locked ? lockedForYou : couldNotLockIn));
}

}  // namespace champselect
