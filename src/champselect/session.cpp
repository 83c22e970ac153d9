/*
 * Finds the local player's open pick or ban in a session and tells whether its turn is running,
 * both from the JSON alone.
 */
#include "champselect/session.h"

#include "support/json_read.h"

namespace champselect {
using namespace json_read;

std::optional<nlohmann::json> myAction(const nlohmann::json& session) {
  const auto& fields = asObject(session);
  // Checked before reading, because a missing id would read as 0 and match the actions of whoever
  // sits in cell 0.
  if (!fields.contains("localPlayerCellId")) return std::nullopt;
  const auto localCell = toInt(fields, "localPlayerCellId");
  for (const auto& group : listAt(fields, "actions")) {
    for (const auto& action : asList(group)) {
      const auto type = text(action, "type");
      if (toInt(action, "actorCellId") == localCell && !flag(action, "completed") && (type == "pick" || type == "ban")) {
        return action;
      }
    }
  }
  return std::nullopt;
}

bool isRunning(const nlohmann::json& action, const nlohmann::json& session) {
  return flag(action, "isInProgress") && text(objectAt(session, "timer"), "phase") != "PLANNING";
}

}  // namespace champselect
