#pragma once
// The player's rune pages as the League client keeps them: the list, the
// switch of the active page, and the active page's choices.
#include <cstdint>
#include <nlohmann/json.hpp>

#include "client/lcu.h"

namespace runes {

// A page the player can neither delete nor edit (the client's presets).
bool isFixedPage(const nlohmann::json& page);

// The client's page list as {"id", "name", "current"} views, fixed pages and
// pages without an id left out; an empty list for anything but a list.
nlohmann::json runePageViews(const nlohmann::json& pages);

// GET "/api/runes": {"pages": [views]}.
nlohmann::json apiRunes(client::LeagueApi& league);
// POST "/api/runes/select": {"ok": true}.
nlohmann::json apiRuneSelect(client::LeagueApi& league, std::int64_t pageId);
// GET "/api/runes/current": {"primary", "sub", "perks"} of the active page.
nlohmann::json apiRuneCurrent(client::LeagueApi& league);

}  // namespace runes
