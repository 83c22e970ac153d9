#pragma once
// The player's summoner spells and skin during champion select.
#include <cstdint>
#include <nlohmann/json.hpp>

#include "league/api.h"
#include "support/answer.h"

namespace champselect {

// POST "/api/spells": two different spells, each of the spell table or the
// one the player holds in that slot now.
Answer apiSpells(league::Api& league, std::int64_t spell1, std::int64_t spell2);
// GET "/api/skins": the owned skins of the carousel, {"skins": [{"id", "name"}]}.
Answer apiSkins(league::Api& league);
// POST "/api/skin".
Answer apiSkin(league::Api& league, std::int64_t skinId);

}  // namespace champselect
