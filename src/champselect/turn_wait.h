#pragma once
// How long the player may still wait for their next ban or pick: the phone
// shows "Your turn in up to about N s" from it.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

namespace champselect {

// The length of a ban or pick step, taken for the steps still to come while
// the client shows none yet (during planning): the client's steps in its
// draft queues last this long.
inline constexpr std::int64_t usualStepMs = 30000;

// The longest time in ms until the player's next pick or ban starts, from a
// session whose timer was rebased (league/timer_clock.h): the current stage's
// time left, plus a whole step for each group of actions still to come before
// the player's. Every stage may end early, when everyone in it has acted, so
// this is a bound, not a forecast. A step lasts as long as the running
// ban-and-pick step. Nothing when the player has no action to come, when it
// runs already, or when the timer is infinite or in neither planning nor
// ban-and-pick.
std::optional<std::int64_t> msUntilMyTurn(const nlohmann::json& session);

}  // namespace champselect
