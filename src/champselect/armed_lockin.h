#pragma once
// Arming a champion to be locked in by itself when the player's turn starts,
// and the loop pass that does the lock-in.
#include <cstdint>
#include <nlohmann/json.hpp>

#include "champselect/armed_record.h"
#include "champselect/pick_ban.h"
#include "league/api.h"
#include "support/answer.h"

namespace champselect {

// POST "/api/champion/arm": during the player's running turn locks in at
// once (the answer of apiChampion); otherwise hovers now and arms.
Answer apiArm(league::Api& league, ArmedRecord& armed, std::int64_t championId);
// apiArm on a turn the caller has already read.
Answer armOnTurn(league::Api& league, ArmedRecord& armed, const PlayerTurn& turn, std::int64_t championId);

// POST "/api/champion/disarm": ends any arming; never fails.
Answer apiDisarm(ArmedRecord& armed);

// One pass of the lock-in loop. While armed, reads the session: the armed
// action done ends the arming without a note; the player's turn moved to
// another action of its kind (a pick order swap, a trade) moves the arming
// there with a note; the champion banned or taken before the turn ends it
// with a note; its turn running locks it in and leaves a note ("Locked in
// for you." or, for a ban, "Banned for you." only when the lock went
// through); an unreachable client keeps the arming for the next pass.
void armPass(league::Api& league, ArmedRecord& armed);

inline constexpr const char* lockedForYou = "Locked in for you.";
inline constexpr const char* couldNotLockIn = "Could not lock in automatically. Lock it in by hand.";
// A ban says ban, so that no player reads it as their pick.
inline constexpr const char* bannedForYou = "Banned for you.";
inline constexpr const char* couldNotBan = "Could not ban automatically. Ban it by hand.";
// What became of an arming the draft changed under before its turn.
inline constexpr const char* armingMoved = "The pick order changed. Your champion stays armed for your new turn.";
inline constexpr const char* armingDroppedBanned = "Could not keep it armed: that champion was banned. Choose another.";
inline constexpr const char* armingDroppedTaken =
    "Could not keep it armed: another player took that champion. Choose another.";
inline constexpr const char* armingDroppedMoved = "Could not keep it armed: your turn changed. Arm it again.";

}  // namespace champselect
