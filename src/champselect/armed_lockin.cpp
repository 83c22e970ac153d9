#include "champselect/armed_lockin.h"

#include <optional>

#include "champselect/lcu_paths.h"
#include "champselect/pick_ban.h"
#include "champselect/session.h"
#include "support/errors.h"
#include "support/json_read.h"

namespace champselect {
using namespace json_read;
using nlohmann::json;

json apiArm(client::LeagueApi& league, ArmedRecord& armed, std::int64_t championId) {
  auto session = league.lcu("GET", paths::session);
  if (session.status != 200 || !session.value.is_object()) throw ApiError("You are not in champion select.");
  auto action = myAction(session.value);
  if (!action) throw ApiError("There is no pick or ban for you right now.");
  if (isRunning(*action, session.value)) return apiChampion(league, championId, true);

  apiChampion(league, championId, false);
  armed.arm(toInt(*action, "id"), championId);
  return {{"ok", true}, {"armed", true}, {"message", "Will lock in when your turn starts."}};
}

json apiDisarm(ArmedRecord& armed) {
  armed.disarm();
  return {{"ok", true}, {"armed", false}, {"message", "Cancelled."}};
}

void armPass(client::LeagueApi& league, ArmedRecord& armed) {
  const auto armedCopy = armed.copy();
  if (!armedCopy.active) return;
  client::LcuReply session;
  try {
    session = league.lcu("GET", paths::session);
  } catch (const std::exception&) {
    return;  // keep the arming; the client may be back on the next pass
  }
  std::optional<json> action;
  if (session.status == 200 && session.value.is_object()) action = myAction(session.value);
  // Locked by hand on the PC, the draft moved on, or champion select ended.
  if (!action || toInt(*action, "id") != armedCopy.actionId) {
    armed.clearIfUnchanged(armedCopy.generation);
    return;
  }
  if (!isRunning(*action, session.value)) return;

  bool locked = true;
  try {
    apiChampion(league, armedCopy.championId, true);
  } catch (const std::exception&) {
    locked = false;
  }
  armed.noteAttempt(armedCopy.generation, locked ? lockedForYou : couldNotLockIn);
}

}  // namespace champselect
