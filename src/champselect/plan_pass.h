#pragma once
// The plan loop's pass: carries out the plan of plan_record.h on the
// player's pick or ban as the session shows it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "champselect/plan_record.h"
#include "league/api.h"

namespace champselect {

// A champion's name for the reasons; never fails.
using NameOf = std::function<std::string(std::int64_t championId)>;

// How close to the chosen moment a pass locks: a pass woken a little early
// locks rather than sleeping again for a few milliseconds.
inline constexpr std::int64_t lateLockSlackMs = 50;
// No lock is left later than this before the end, and no refused lock is
// followed by another with less than this left.
inline constexpr std::int64_t lastSafeMs = 2000;

// One pass over both sides of the plan, from one session read (timer rebased,
// league/timer_clock.h). Before the player's action runs it only notes what
// became of the choices. Once it runs: a hover or lock made by hand ends the
// plan; else the first choice that can be taken now (plan_choice.h) is locked
// at once, or hovered and locked when the time left reaches the chosen
// seconds (at once when the time left cannot be trusted). A refused lock
// moves to the next choice while at least lastSafeMs are left. No choice
// left: a pick locks nothing and fails; a ban completes with no champion.
// Champion select over (another game, or none) ends the plan, and clears one
// that acted from the view. An unreachable
// client changes nothing. Returns how soon the plan wants the next pass:
// nothing when the loop's usual period will do.
std::optional<std::chrono::milliseconds> planPass(league::Api& league, PlanRecord& plan, const NameOf& nameOf);

}  // namespace champselect
