#include "champselect/pick_ban.h"

#include "champselect/lcu_paths.h"
#include "champselect/session.h"
#include "support/errors.h"
#include "support/json_read.h"

namespace champselect {
using namespace json_read;
using nlohmann::json;

json apiChampion(client::LeagueApi& league, std::int64_t championId, bool lock) {
  auto session = league.lcu("GET", paths::session);
  if (session.status != 200 || !session.value.is_object()) throw ApiError("You are not in champion select.");
  auto action = myAction(session.value);
  if (!action) throw ApiError("There is no pick or ban for you right now.");

  const auto type = text(*action, "type");
  const auto path = paths::action(toInt(*action, "id"));
  if (league.lcu("PATCH", path, json{{"championId", championId}}).status >= 300) {
    throw ApiError("League did not accept that champion for the " + type + ".");
  }
  if (!lock) return {{"ok", true}, {"locked", false}, {"message", "Hovering for " + type + "."}};
  if (!isRunning(*action, session.value)) {
    return {{"ok", true}, {"locked", false}, {"message", "Hovered. You can lock in when it is your turn."}};
  }

  int status = league.lcu("PATCH", path, json{{"championId", championId}, {"completed", true}}).status;
  // A client that refuses completing through the PATCH may still take the explicit complete call.
  if (status >= 300) status = league.lcu("POST", path + "/complete").status;
  if (status >= 300) throw ApiError("Could not lock in. Try again.");
  return {{"ok", true}, {"locked", true}, {"message", "Locked in the " + type + "."}};
}

}  // namespace champselect
