#include "champselect/armed_lockin.h"

#include <optional>

#include "champselect/pick_ban.h"
#include "champselect/plan_choice.h"
#include "league/session.h"
#include "support/errors.h"
#include "support/json_read.h"

namespace champselect {
using namespace json_read;
using nlohmann::json;

Answer apiArm(league::Api& league, ArmedRecord& armed, std::int64_t championId) {
  // One read: the action hovered now is the action armed.
  return armOnTurn(league, armed, readPlayerTurn(league), championId);
}

Answer armOnTurn(league::Api& league, ArmedRecord& armed, const PlayerTurn& turn, std::int64_t championId) {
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

namespace {

enum class Fate { free, banned, taken };

// What became of the armed champion in the draft: banned by anyone, or
// picked by another player (plan_choice.h holds the rule).
Fate fateOf(const json& session, std::int64_t championId) {
  switch (blockOf(session, PlanKind::pick, championId)) {
    case Block::banned:
      return Fate::banned;
    case Block::takenByEnemy:
    case Block::takenByTeammate:
      return Fate::taken;
    default:
      return Fate::free;
  }
}

// The player's action is no longer the armed one. The armed one done (locked
// by hand on the PC, or the draft moved past it) ends the arming quietly;
// moved to another of the player's actions of its kind (a pick order swap or
// a trade) the arming follows it; anything else ends it, and says so. True
// when the arming now stands on the turn's action.
bool followMovedAction(const PlayerTurn& turn, const ArmedRecord::Copy& armedCopy, ArmedRecord& armed) {
  const json* was = league::actionWithId(turn.session, armedCopy.actionId);
  if (!was || flag(*was, "completed")) {
    armed.clearIfUnchanged(armedCopy.generation);
    return false;
  }
  if (text(*was, "type") != text(turn.action, "type")) {
    armed.endIfUnchanged(armedCopy.generation, armingDroppedMoved);
    return false;
  }
  return armed.moveIfUnchanged(armedCopy.generation, toInt(turn.action, "id"), armingMoved);
}

}  // namespace

void armPass(league::Api& league, ArmedRecord& armed) {
  auto armedCopy = armed.copy();
  if (!armedCopy.active) return;
  std::optional<PlayerTurn> turn;
  try {
    turn = readPlayerTurn(league);
  } catch (const ApiError&) {
    // Champion select ended, or nothing of the player's is left.
  } catch (const std::exception&) {
    return;  // keep the arming; the client may be back on the next pass
  }
  if (!turn) {
    armed.clearIfUnchanged(armedCopy.generation);
    return;
  }
  if (toInt(turn->action, "id") != armedCopy.actionId) {
    if (!followMovedAction(*turn, armedCopy, armed)) return;
    armedCopy.actionId = toInt(turn->action, "id");
  }
  // Before the turn, the champion can be banned or taken by another player:
  // nothing the player did not choose is ever locked, so the arming ends.
  if (!league::isRunning(turn->action, turn->session)) {
    const Fate fate = fateOf(turn->session, armedCopy.championId);
    if (fate != Fate::free) {
      armed.endIfUnchanged(armedCopy.generation, fate == Fate::banned ? armingDroppedBanned : armingDroppedTaken);
    }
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
  armed.noteAttempt(armedCopy.generation,
                    ban ? (locked ? bannedForYou : couldNotBan) : (locked ? lockedForYou : couldNotLockIn),
                    armedCopy.actionId, locked);
}

}  // namespace champselect
