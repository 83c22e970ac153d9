#pragma once
// A rune page built on the phone: checked against the catalogue, then
// written through the page writer.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "league/api.h"
#include "runes/catalogue.h"
#include "support/answer.h"

namespace runes {

// The seven checks of a custom page, in order; throws ApiError 400 with the
// first that fails. `perks`: keystone, three main-tree runes, two second-tree
// runes (either order), one shard of each shard row.
void checkCustomPage(const runeDataT& catalogue, std::int64_t primary, std::int64_t sub,
                     const std::vector<std::int64_t>& perks);

// POST "/api/runes/custom": {"ok": true, "message": "Custom runes applied."}.
// Nothing is written unless every check passes.
Answer apiRuneCustom(league::Api& league, const RuneDataSource& runeData, std::int64_t primary,
                             std::int64_t sub, const std::vector<std::int64_t>& perks, std::int64_t replaceId);

}  // namespace runes
