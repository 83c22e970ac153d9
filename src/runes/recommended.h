#pragma once
// The League client's own recommended rune page for the champion the player
// hovers or locked and their position, read from whichever answer shape the
// client sends, completed with stat shards when it has none, and written
// through the page writer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "league/api.h"
#include "runes/catalogue.h"
#include "support/answer.h"

namespace runes {

// The client's position names to the names its recommendation path takes.
const std::map<std::string, std::string>& positionNames();
inline constexpr std::array<const char*, 5> defaultPositionOrder{"middle", "top", "jungle", "bottom", "utility"};

// The assigned position (the client's name, any case) first when it is
// known, then the others in the default order.
std::vector<std::string> positionsToTry(const std::string& assignedPosition);

struct RecommendedPage {
  std::int64_t primary = 0;
  std::int64_t sub = 0;
  std::vector<std::int64_t> perks;
  bool found = false;
  std::int64_t championId = 0;  // the champion it was found for
};

// The number of ids of a page the client takes: six runes and three stat shards.
inline constexpr std::size_t pageSize = 9;

// The three stat shards for a page of six runes; none when there is no source.
using ShardSource = std::function<std::optional<std::vector<std::int64_t>>()>;

// The first usable page of one recommendation answer, in any of its shapes.
RecommendedPage parseRecommended(const nlohmann::json& answer, const ShardSource& shards = nullptr);
// One page object with both trees and nine non-zero ids, or six completed
// with `shards` (asked only for such a page); none otherwise, since the
// client refuses any other page.
std::optional<RecommendedPage> tryPage(const nlohmann::json& value, const ShardSource& shards = nullptr);
// The id a value stands for: an object's first non-zero "id", "perkId" or
// "styleId", a number itself, else 0.
std::int64_t idOf(const nlohmann::json& value);
// The object's keys in byte order, the first 14, joined with ", ".
std::string keyList(const nlohmann::json& object);

// The client's recommended page for the player's champion (locked, else
// hovered or intended) and position, shards completed; throws the message
// that says why there is none.
RecommendedPage findRecommended(league::Api& league, const RuneDataSource& runeData);

// POST "/api/runes/recommended": {"ok": true, "message": "Applied League's recommended runes."}.
Answer apiRuneRecommended(league::Api& league, const RuneDataSource& runeData, std::int64_t replaceId);
// GET "/api/runes/recommended": the page that POST would write, written
// nowhere: {"championId", "primary", "sub", "perks"}.
Answer apiRuneRecommendedPreview(league::Api& league, const RuneDataSource& runeData);

}  // namespace runes
