#pragma once
// Reading the League client's champion-select session: which action is the
// player's, and whether that action's turn is running now. Every handler and
// loop that acts on the player's pick or ban goes through these two, so the
// phone, the handlers and the loops always agree.
#include <nlohmann/json.hpp>
#include <optional>

namespace champselect {

// The player's first uncompleted "pick" or "ban", in the order of the action
// groups and of the actions inside each group, returned unchanged. None when
// the session has no "localPlayerCellId" at all. An action still to come
// counts: use isRunning to tell whether its turn has started.
std::optional<nlohmann::json> myAction(const nlohmann::json& session);

// True when the action's turn is running now: its "isInProgress" is true and
// the session's timer is not in "PLANNING". The real client marks the ten
// bans as in progress during planning, before banning has begun.
bool isRunning(const nlohmann::json& action, const nlohmann::json& session);

}  // namespace champselect
