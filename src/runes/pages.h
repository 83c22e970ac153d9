#pragma once
// The player's rune pages as the League client keeps them: the list, the
// switch of the active page, and the active page's choices.
#include <cstdint>
#include <nlohmann/json.hpp>

#include "league/api.h"
#include "support/answer.h"

namespace runes {

// A page the player can neither delete nor edit (the client's presets).
bool isFixedPage(const nlohmann::json& page);

// The client's page list as {"id", "name", "current", "primary", "sub",
// "keystone"} views, fixed pages and pages without an id left out; an empty
// list for anything but a list.
nlohmann::json runePageViews(const nlohmann::json& pages);

// GET "/api/runes": {"pages": [views]}.
Answer apiRunes(league::Api& league);
// POST "/api/runes/select": {"ok": true}.
Answer apiRuneSelect(league::Api& league, std::int64_t pageId);
// GET "/api/runes/current": {"primary", "sub", "perks"} of the active page.
Answer apiRuneCurrent(league::Api& league);

}  // namespace runes
