/*
 * Finds the client's recommended rune page for the player's champion and either previews or
 * applies it. findRecommended reads the champion and assigned position from the champion select
 * session, then asks the client position by position until parseRecommended recognises a page. The
 * parser accepts several layouts and field names; a page without stat shards is completed through
 * a ShardSource, which findRecommended backs with findShards. A page counts as usable only when
 * its `found` is set.
 */
#include "runes/recommended.h"

#include <algorithm>

#include "league/paths.h"
#include "league/resources.h"
#include "league/session.h"
#include "runes/writer.h"
#include "support/errors.h"
#include "support/json_read.h"
#include "support/text.h"

namespace paths = league::paths;

namespace runes {
using namespace json_read;
using nlohmann::json;

const std::map<std::string, std::string>& positionNames() {
  static const std::map<std::string, std::string> names{
      {"TOP", "top"}, {"JUNGLE", "jungle"}, {"MIDDLE", "middle"}, {"BOTTOM", "bottom"}, {"UTILITY", "utility"}};
  return names;
}

// The assigned position comes first and is not repeated: "JUNGLE" gives "jungle", then the rest of
// defaultPositionOrder. An empty or unknown position gives the default order alone.
std::vector<std::string> positionsToTry(const std::string& assignedPosition) {
  std::vector<std::string> positions;
  for (const auto& [clientName, pathName] : positionNames()) {
    if (equalsIgnoringCase(assignedPosition, clientName)) positions.push_back(pathName);
  }
  for (const char* name : defaultPositionOrder) {
    if (positions.empty() || positions.front() != name) positions.push_back(name);
  }
  return positions;
}

// Accepts a bare number or an object that carries the id; 0 stands for no id. A zero member does
// not end the search, so {"id": 0, "perkId": 8005} gives 8005.
std::int64_t idOf(const json& value) {
  if (value.is_number()) return toInt(value);
  if (!value.is_object()) return 0;
  for (const char* key : {"id", "perkId", "styleId"}) {
    if (auto id = toInt(value, key); id != 0) return id;
  }
  return 0;
}

// Up to 14 member names in byte order, for the error message about an unreadable format: {"b": 1,
// "a": 2} gives "a, b".
std::string keyList(const json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : asObject(object).items()) keys.push_back(key);
  std::sort(keys.begin(), keys.end());  // std::string compares bytes as unsigned values
  if (keys.size() > 14) keys.resize(14);
  std::string joined;
  for (const auto& key : keys) joined += (joined.empty() ? "" : ", ") + key;
  return joined;
}

namespace {

// The first non-zero idOf among the members.
std::int64_t firstId(const json& page, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    if (auto id = idOf(member(page, key)); id != 0) return id;
  }
  return 0;
}

}  // namespace

// Reads one value as a rune page, or returns nothing if any part is missing. The first non-empty
// list among the known names is the only one considered: if its length does not fit, the later
// names are not tried.
std::optional<RecommendedPage> tryPage(const json& value, const ShardSource& shards) {
  if (!value.is_object()) return std::nullopt;
  const json* runes = nullptr;
  for (const char* key : {"selectedPerkIds", "perks", "perkIds", "runeIds", "runes"}) {
    const auto& list = member(value, key);
    if (list.is_array() && !list.empty()) {
      runes = &list;
      break;
    }
  }
  RecommendedPage page;
  page.primary = firstId(value, {"primaryStyleId", "primaryPerkStyleId", "primaryStyle", "primaryPerkTreeId"});
  page.sub = firstId(value, {"subStyleId", "subPerkStyleId", "secondaryStyleId", "secondaryPerkStyleId", "subStyle"});
  const std::size_t runesOnly = pageSize - 3;
  if (!runes || (runes->size() != pageSize && runes->size() != runesOnly) || page.primary == 0 || page.sub == 0) {
    return std::nullopt;
  }
  for (const auto& rune : *runes) page.perks.push_back(idOf(rune));
  // idOf gives 0 for an entry it cannot read, and one such entry rejects the whole page, so that
  // no page with a gap is passed on.
  if (std::find(page.perks.begin(), page.perks.end(), 0) != page.perks.end()) return std::nullopt;
  if (page.perks.size() == runesOnly) {
    // Asked for last, because the lookup may call the client; a page rejected above costs no extra
    // request. An empty ShardSource counts as no shards.
    auto found = shards ? shards() : std::nullopt;
    if (!found || found->size() != 3) return std::nullopt;
    page.perks.insert(page.perks.end(), found->begin(), found->end());
  }
  page.found = true;
  return page;
}

// Tries the answer itself as a page first, then the elements of a list, and returns the first that
// tryPage accepts. The order matters for "runes", which can be a page's own rune list or a list of
// pages.
RecommendedPage parseRecommended(const json& answer, const ShardSource& shards) {
  if (auto page = tryPage(answer, shards)) return *page;
  const json* candidates = nullptr;
  if (answer.is_array()) {
    candidates = &answer;
  } else if (answer.is_object()) {
    for (const char* key : {"pages", "recommendedPages", "recommendations", "runes"}) {
      // The first name that holds an array decides, even if that array is empty.
      if (member(answer, key).is_array()) {
        candidates = &answer[key];
        break;
      }
    }
  }
  if (candidates) {
    for (const auto& candidate : *candidates) {
      if (auto page = tryPage(candidate, shards)) return *page;
    }
  }
  return {};
}

namespace {

// Three shard ids for a page that has none: the active page's, else the
// first of each catalogue row. Failures of either source are not reported.
std::optional<std::vector<std::int64_t>> findShards(league::Api& league, const RuneDataSource& runeData) {
  try {
    auto reply = league.lcu("GET", paths::currentRunePage);
    const auto& ids = listAt(reply.value, "selectedPerkIds");
    // A full page holds its shards in the last three of nine places, so indexes 6 to 8 are read
    // only when the list is long enough.
    if (reply.status == 200 && reply.value.is_object() && ids.size() >= 9) {
      return std::vector<std::int64_t>{toInt(ids[6]), toInt(ids[7]), toInt(ids[8])};
    }
  } catch (const std::exception&) {
  }
  try {
    auto catalogue = runeData();
    const auto& rows = catalogue->Shards;
    // Each row must have an entry, since the first of each is taken without a further check.
    if (rows.size() == 3 && std::none_of(rows.begin(), rows.end(), [](const auto& row) { return row.empty(); })) {
      return std::vector<std::int64_t>{rows[0][0].ID, rows[1][0].ID, rows[2][0].ID};
    }
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

}  // namespace

// Ban champions are not played: during a ban the player's own champion is
// only their pick intent.
const char* const runesFollowThePick =
    "Runes follow your pick, not your ban. Hover the champion you want to play, then try again.";

RecommendedPage findRecommended(league::Api& league, const RuneDataSource& runeData) {
  auto session = league::readSession(league);
  if (!session) throw ApiError("You are not in champion select.");
  const json* seat = league::mySeat(*session);
  const json& player = seat ? asObject(*seat) : asObject(nullptr);
  std::int64_t championId = toInt(player, "championId");
  // Before a pick the champion id is 0, and the champion the player has hovered or declared stands
  // in for it.
  if (championId == 0) championId = toInt(player, "championPickIntent");
  if (championId == 0) {
    // Reached only without a champion of the player's own; the current action just selects the
    // more helpful message.
    auto action = league::myAction(*session);
    if (action && text(*action, "type") == "ban") throw ApiError(runesFollowThePick);
    throw ApiError("Hover or lock a champion first.");
  }

  // Looked for at the first six-rune page only, and kept for the others.
  std::optional<std::optional<std::vector<std::int64_t>>> shards;
  // The outer optional tells whether the lookup has run, the inner one whether it found shards, so
  // a failed lookup is not repeated for the next position. The lambda refers to locals and must
  // not outlive this call.
  ShardSource shardSource = [&] {
    if (!shards) shards = findShards(league, runeData);
    return *shards;
  };

  RecommendedPage page;
  int lastStatus = 0;
  std::string fieldNames;
  for (const auto& position : positionsToTry(text(player, "assignedPosition"))) {
    auto reply = league.lcu("GET", paths::recommendedRunes(championId, position));
    lastStatus = reply.status;
    // A position without an answer is skipped, but its status is kept: the final message reports
    // the last position asked, not the first.
    if (reply.status != 200 || reply.value.is_null()) continue;
    page = parseRecommended(reply.value, shardSource);
    if (page.found) break;
    const auto& answer = reply.value;
    if (answer.is_object()) {
      // Remembered only for answers that came back but held no usable page; a later one with
      // readable fields replaces them.
      fieldNames = keyList(answer);
    } else if (answer.is_array() && !answer.empty() && answer[0].is_object()) {
      fieldNames = keyList(answer[0]);
    }
  }
  if (!page.found) {
    // Field names mean that the client did answer, in a layout tryPage does not know, which needs
    // a different message from having no recommendation.
    if (!fieldNames.empty()) {
      throw ApiError("League sent its recommended runes in a format this version cannot read (fields: " + fieldNames +
                     "). Use Custom or a saved page for now.");
    }
    throw ApiError("League has no recommended runes for this champion right now (League answered " +
                   std::to_string(lastStatus) + "). Use Custom or a saved page instead.");
  }
  // Set here because the parser sees only the client's answer and does not know which champion was
  // asked about.
  page.championId = championId;
  return page;
}

Answer apiRuneRecommended(league::Api& league, const RuneDataSource& runeData, std::int64_t replaceId) {
  auto page = findRecommended(league, runeData);
  writeRunePage(league, page.primary, page.sub, page.perks, replaceId);
  return {{"message", "Applied League's recommended runes."}, {"ok", true}};
}

Answer apiRuneRecommendedPreview(league::Api& league, const RuneDataSource& runeData) {
  // Makes the same lookup as applying but writes nothing. Applying looks the page up again, so it
  // can differ from the preview if the champion has changed in between.
  auto page = findRecommended(league, runeData);
  return {{"championId", page.championId}, {"perks", page.perks}, {"primary", page.primary}, {"sub", page.sub}};
}

}  // namespace runes
