#pragma once
// The player's summoner spells and skin during champion select.
#include <cstdint>
#include <nlohmann/json.hpp>

#include "client/lcu.h"

namespace champselect {

// POST "/api/spells": two different spells, each of the spell table or the
// one the player holds in that slot now.
nlohmann::json apiSpells(client::LeagueApi& league, std::int64_t spell1, std::int64_t spell2);
// GET "/api/skins": the owned skins of the carousel, {"skins": [{"id", "name"}]}.
nlohmann::json apiSkins(client::LeagueApi& league);
// POST "/api/skin".
nlohmann::json apiSkin(client::LeagueApi& league, std::int64_t skinId);

}  // namespace champselect
