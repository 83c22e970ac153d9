#pragma once
// Hovering and locking in the player's current pick or ban.
#include <cstdint>
#include <nlohmann/json.hpp>

#include "league/api.h"
#include "support/answer.h"

namespace champselect {

// The player's pick or ban as one read of the session found it.
struct PlayerTurn {
  nlohmann::json session;
  nlohmann::json action;  // myAction of the session
};

// Reads the session and finds the player's action. Refusals are ApiError 400
// "You are not in champion select." and "There is no pick or ban for you
// right now."; an unreachable client throws LeagueNotRunning.
PlayerTurn readPlayerTurn(league::Api& league);

// POST "/api/champion": hovers the champion on the player's current action,
// read afresh from the client, and with `lock` completes it when the turn is
// running. Answers {"ok", "locked", "message"}; refusals are ApiError 400.
Answer apiChampion(league::Api& league, std::int64_t championId, bool lock);

// apiChampion on a turn the caller has already read.
Answer championOnTurn(league::Api& league, const PlayerTurn& turn, std::int64_t championId, bool lock);

enum class LockIn { locked, notRunning, refused };

// Completes exactly the turn's action with the champion, without reading the
// session again and without a hover first (the completing PATCH carries the
// champion): notRunning, with no call, when the turn has not started;
// refused when the client took neither lock-in request.
LockIn lockIn(league::Api& league, const PlayerTurn& turn, std::int64_t championId);

}  // namespace champselect
