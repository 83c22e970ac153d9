#pragma once
// The documents built from the fixed game data, in the shapes the League
// client and Data Dragon use.
#include <string>

#include "json_util.h"

namespace sim {

// League client: /lol-game-data/assets/v1/champion-summary.json, led by the
// {"id": -1, "name": "None"} placeholder like the real one.
json championSummary();
// League client: /lol-perks/v1/styles and /lol-perks/v1/perks.
json perkStyles();
json perkList();
// League client: the skin carousel for one champion; an empty list for none.
// The entries cover every ownership form the client uses (see the .cpp).
json skinCarousel(long long championId);
// Whether the skin belongs to that champion's carousel.
bool isCarouselSkin(long long championId, long long skinId);

// Data Dragon: /api/versions.json, newest first.
json cdnVersions();
// Data Dragon: /cdn/<version>/data/en_US/champion.json and runesReforged.json.
json cdnChampions(const std::string& version);
json cdnRunes();

// A 1x1 transparent PNG, served for every picture the CDN is asked for.
const std::string& placeholderPng();

}  // namespace sim
