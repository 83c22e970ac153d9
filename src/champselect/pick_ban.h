#pragma once
// Hovering and locking in the player's current pick or ban.
#include <cstdint>
#include <nlohmann/json.hpp>

#include "client/lcu.h"

namespace champselect {

// POST "/api/champion": hovers the champion on the player's current action,
// read afresh from the client, and with `lock` completes it when the turn is
// running. Answers {"ok", "locked", "message"}; refusals are ApiError 400.
nlohmann::json apiChampion(client::LeagueApi& league, std::int64_t championId, bool lock);

}  // namespace champselect
