#pragma once
// The short texts the phone shows of what the plan did with each choice.
// They name champions, so they are for the phone only, never for alerts.
#include <optional>
#include <string>

#include "champselect/plan_choice.h"

namespace champselect {

// Why a choice was passed over: "Ahri banned: Lux next", "Lux taken by the
// enemy: Zed next", "Teammate hovering Zed: not banned".
std::string passedOverReason(Block block, const std::string& name, const std::optional<std::string>& next);
// "Locking Lux with 5 s left" ("Banning ..." for a ban).
std::string lockingReason(PlanKind kind, const std::string& name, int secondsLeft);
// "Locked Lux" ("Banned Lux").
std::string lockedReason(PlanKind kind, const std::string& name);

inline constexpr const char* noPickLeft = "No choice left on your pick list: choose by hand.";
inline constexpr const char* noBanLeft = "No choice left on your ban list: no champion banned.";
inline constexpr const char* noBanLeftRefused = "No choice left on your ban list: ban by hand.";
inline constexpr const char* pickTooLate = "Less than 2 s left to try another: choose by hand.";
inline constexpr const char* banTooLate = "Less than 2 s left to try another: ban by hand.";
inline constexpr const char* stoppedByHand = "You chose by hand: the plan stopped.";

}  // namespace champselect
