#pragma once
// Arming a champion to be locked in by itself when the player's turn starts,
// and the loop pass that does the lock-in.
#include <cstdint>
#include <nlohmann/json.hpp>

#include "champselect/armed_record.h"
#include "league/api.h"
#include "support/answer.h"

namespace champselect {

// POST "/api/champion/arm": during the player's running turn locks in at
// once (the answer of apiChampion); otherwise hovers now and arms.
Answer apiArm(league::Api& league, ArmedRecord& armed, std::int64_t championId);

// POST "/api/champion/disarm": ends any arming; never fails.
Answer apiDisarm(ArmedRecord& armed);

// One pass of the lock-in loop. While armed, reads the session: the armed
// action gone ends the arming without a note; its turn running locks it in
// and leaves a note ("Locked in for you." or, for a ban, "Banned for you."
// only when the lock went through);
// an unreachable client keeps the arming for the next pass.
void armPass(league::Api& league, ArmedRecord& armed);

inline constexpr const char* lockedForYou = "Locked in for you.";
inline constexpr const char* couldNotLockIn = "Could not lock in automatically. Lock it in by hand.";
// A ban says ban, so that no player reads it as their pick.
inline constexpr const char* bannedForYou = "Banned for you.";
inline constexpr const char* couldNotBan = "Could not ban automatically. Ban it by hand.";

}  // namespace champselect
