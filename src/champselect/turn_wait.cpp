#include "champselect/turn_wait.h"

#include <algorithm>

#include "league/session.h"
#include "support/json_read.h"

namespace champselect {
using namespace json_read;
using nlohmann::json;

std::optional<std::int64_t> msUntilMyTurn(const json& session) {
  const auto timer = league::timerOf(session);
  const bool planning = timer.phase == "PLANNING";
  if (timer.infinite || (!planning && timer.phase != "BAN_PICK")) return std::nullopt;
  const auto action = league::myAction(session);
  if (!action || league::isRunning(*action, session)) return std::nullopt;

  // Groups not yet done before the player's, in the session's order.
  const auto mine = toInt(*action, "id");
  std::int64_t groupsBefore = 0;
  bool found = false;
  for (const auto& group : listAt(session, "actions")) {
    const auto& actions = asList(group);
    if (std::any_of(actions.begin(), actions.end(), [&](const json& a) { return toInt(a, "id") == mine; })) {
      found = true;
      break;
    }
    if (std::any_of(actions.begin(), actions.end(), [](const json& a) { return !flag(a, "completed"); })) {
      ++groupsBefore;
    }
  }
  if (!found) return std::nullopt;

  // Whatever the client's numbers, no stage is taken for longer than an hour, so the sum cannot overflow.
  constexpr std::int64_t hourMs = 3600000;
  const std::int64_t step = !planning && timer.totalMs > 0 ? std::min(timer.totalMs, hourMs) : usualStepMs;
  const std::int64_t msLeft = std::clamp<std::int64_t>(timer.msLeft, 0, hourMs);
  // During planning no group runs yet; afterwards the first open group is the stage whose time is running.
  const std::int64_t wholeSteps = planning ? groupsBefore : std::max<std::int64_t>(0, groupsBefore - 1);
  return msLeft + wholeSteps * step;
}

}  // namespace champselect
