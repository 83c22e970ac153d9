/*
 * Turns the League client's style and perk lists into the rune catalogue, adds icon addresses on
 * the CDN, and keeps both results in memory for a while. runeData fetches the two lists, asks
 * runeIcons for the icon map and hands all three to buildRuneData; apiRuneStyles answers with the
 * result, whose JSON shape the to_json overloads set. An unreadable style list or a catalogue
 * without trees is an error, while a missing perk list or CDN document costs only names or
 * pictures. runeData calls runeIcons with runeMu held, so code that holds iconMu must not call
 * runeData.
 */
#include "runes/catalogue.h"

#include <algorithm>

#include "league/paths.h"
#include "support/errors.h"
#include "support/json_read.h"

namespace paths = league::paths;

namespace runes {
using namespace json_read;
using nlohmann::json;
using nlohmann::ordered_json;

// ordered_json keeps keys in the order they are inserted, so the order written here is the order
// in the JSON text. The library finds these overloads by argument type, also for the vectors
// nested in the larger types.
void to_json(ordered_json& out, const perkT& perk) {
  out = ordered_json{{"id", perk.ID}, {"name", perk.Name}, {"icon", perk.Icon}};
}
void to_json(ordered_json& out, const slotT& slot) {
  out = ordered_json{{"type", slot.Type}, {"perks", slot.Perks}};
}
void to_json(ordered_json& out, const styleT& style) {
  out = ordered_json{{"id", style.ID}, {"name", style.Name}, {"icon", style.Icon}, {"slots", style.Slots}};
}
void to_json(ordered_json& out, const runeDataT& data) {
  out = ordered_json{{"styles", data.Styles}, {"shards", data.Shards}};
}

const std::array<StatShardIcon, 9>& statShardIcons() {
  static const std::array<StatShardIcon, 9> table{{
      {5001, "StatModsHealthScalingIcon.png"},
      {5002, "StatModsArmorIcon.png"},
      {5003, "StatModsMagicResIcon.png"},
      {5005, "StatModsAttackSpeedIcon.png"},
      {5007, "StatModsCDRScalingIcon.png"},
      {5008, "StatModsAdaptiveForceIcon.png"},
      {5010, "StatModsMovementSpeedIcon.png"},
      {5011, "StatModsHealthPlusIcon.png"},
      {5013, "StatModsTenacityIcon.png"},
  }};
  return table;
}

// Row order matters: row 0 serves the seventh choice of a page, row 1 the eighth and row 2 the
// ninth. The first entry of a row is also its default when a recommended page brings no shards,
// here 5008, 5008 and 5011.
const std::array<std::array<FallbackShard, 3>, 3>& fallbackShards() {
  static const std::array<std::array<FallbackShard, 3>, 3> rows{{
      {{{5008, "Adaptive Force"}, {5005, "Attack Speed"}, {5007, "Ability Haste"}}},
      {{{5008, "Adaptive Force"}, {5010, "Move Speed"}, {5001, "Health Scaling"}}},
      {{{5011, "Health"}, {5013, "Tenacity and Slow Resist"}, {5001, "Health Scaling"}}},
  }};
  return rows;
}

namespace {

using PerkLookup = std::map<std::int64_t, json>;

// Indexes the perk list by id, so each name costs one map lookup. A repeated id keeps its last
// element, and an element that is not an object is stored as null.
PerkLookup perkLookup(const json& perks) {
  PerkLookup lookup;
  for (const auto& element : asList(perks)) {
    lookup[toInt(element, "id")] = element.is_object() ? element : json();
  }
  return lookup;
}

// The client's non-empty name for the id, else `fallback`.
std::string perkName(const PerkLookup& lookup, std::int64_t id, const std::string& fallback) {
  auto found = lookup.find(id);
  std::string name = found == lookup.end() ? "" : text(found->second, "name");
  return name.empty() ? fallback : name;
}

std::string iconOf(const IconMap& icons, std::int64_t id) {
  auto found = icons.find(id);
  return found == icons.end() ? "" : found->second;
}

// An id that the client does not name gets its own digits as the name, so 8112 becomes "8112"; an
// id without an icon gets an empty address.
perkT makePerk(const PerkLookup& lookup, const IconMap& icons, std::int64_t id) {
  return perkT{id, perkName(lookup, id, std::to_string(id)), iconOf(icons, id)};
}

}  // namespace

runeDataT buildRuneData(const json& styles, const json& perks, const IconMap& icons) {
  const PerkLookup lookup = perkLookup(perks);
  // The input is const, so the trees are copied before sorting. Elements that are not objects are
  // still among them here, and the comparison has to cope with those too.
  std::vector<json> trees(asList(styles).begin(), asList(styles).end());
  std::stable_sort(trees.begin(), trees.end(),
                   [](const json& a, const json& b) { return toInt(a, "id") < toInt(b, "id"); });

  runeDataT data;
  for (const auto& tree : trees) {
    if (!tree.is_object()) continue;
    std::vector<slotT> ordinary;
    std::vector<std::vector<perkT>> shardRows;
    for (const auto& slot : listAt(tree, "slots")) {
      std::vector<perkT> row;
      for (const auto& perk : listAt(slot, "perks")) row.push_back(makePerk(lookup, icons, toInt(perk)));
      std::string type = text(slot, "type");
      // Stat shard rows sit among a tree's slots and are told apart by type alone. They are taken
      // out here so that the rows left can be counted and addressed by position.
      if (type == "kStatMod") {
        shardRows.push_back(std::move(row));
      } else {
        ordinary.push_back(slotT{std::move(type), std::move(row)});
      }
    }
    // A kept tree has exactly four rows, which checkCustomPage addresses as 0 to 3. A tree with
    // three is dropped together with its shard rows; one with five loses the last.
    if (ordinary.size() < 4) continue;
    ordinary.resize(4);
    std::int64_t id = toInt(tree, "id");
    std::string name = text(tree, "name");
    data.Styles.push_back(styleT{id, name.empty() ? std::to_string(id) : name, iconOf(icons, id), std::move(ordinary)});
    // The catalogue has one set of shard rows for all trees: the first three of the first kept
    // tree, by ascending id, that has at least three. A tree with two is passed over.
    if (data.Shards.empty() && shardRows.size() >= 3) {
      data.Shards.assign(shardRows.begin(), shardRows.begin() + 3);
    }
  }
  if (data.Shards.empty()) {
    for (const auto& row : fallbackShards()) {
      std::vector<perkT> shards;
      for (const auto& entry : row) {
        // The client's own name for the shard wins; the name in the table serves only when the
        // perk list has none.
        shards.push_back(perkT{entry.id, perkName(lookup, entry.id, entry.name), iconOf(icons, entry.id)});
      }
      data.Shards.push_back(std::move(shards));
    }
  }
  return data;
}

namespace {

// The CDN document is read as typed records: a list where a list is due
// (null reads as an empty one), an object where an object is due (null reads
// as an empty one), a number for an id and text for an icon (null reads as
// 0 or ""). Anything else makes the whole document unusable.
bool listOrNull(const json& value) { return value.is_array() || value.is_null(); }
bool objectOrNull(const json& value) { return value.is_object() || value.is_null(); }

struct IconEntry {
  std::int64_t id;
  std::string icon;
};

// Writes `entry` only when both members have an accepted type, so on false it still holds its
// earlier value.
bool readIconEntry(const json& value, IconEntry& entry) {
  if (!objectOrNull(value)) return false;
  const auto& id = member(value, "id");
  const auto& icon = member(value, "icon");
  if (!(id.is_number() || id.is_null()) || !(icon.is_string() || icon.is_null())) return false;
  entry = IconEntry{toInt(id), text(icon)};
  return true;
}

// The most taken of the rune list: room for years of growth over the real
// one (47 KB), and little memory for a hostile one.
constexpr std::size_t runeListLimit = 256 * 1024;

}  // namespace

// Reads the whole document into `found` before touching `icons`, so a wrong type in the last tree
// leaves the map as it was. For a repeated id the later entry wins, and an id already in the map
// is overwritten.
bool addCdnRuneIcons(const json& document, const std::string& ddragonURL, IconMap& icons) {
  if (!listOrNull(document)) return false;
  std::vector<IconEntry> found;
  for (const auto& tree : asList(document)) {
    IconEntry entry;
    if (!readIconEntry(tree, entry) || !listOrNull(member(tree, "slots"))) return false;
    found.push_back(entry);
    for (const auto& slot : listAt(tree, "slots")) {
      if (!objectOrNull(slot) || !listOrNull(member(slot, "runes"))) return false;
      for (const auto& rune : listAt(slot, "runes")) {
        if (!readIconEntry(rune, entry)) return false;
        found.push_back(entry);
      }
    }
  }
  for (const auto& entry : found) icons[entry.id] = ddragonURL + "/cdn/img/" + entry.icon;
  return true;
}

RuneCatalogue::RuneCatalogue(Clock clock) : clock_(std::move(clock)) {}

std::shared_ptr<const IconMap> RuneCatalogue::runeIcons(client::WebJson& web, const std::string& ddragonURL) {
  // Held during the downloads as well, so callers that arrive meanwhile wait and then share the
  // new map instead of fetching it again.
  std::lock_guard lock(iconMu);
  if (iconCache_) {
    // A complete map lasts 21600 seconds, an incomplete one 60. The address is not part of the
    // cache, so callers are expected to pass the same `ddragonURL` each time.
    auto lifetime = iconComplete_ ? std::chrono::duration_cast<std::chrono::seconds>(iconsKeptFor) : iconsRetriedAfter;
    if (clock_() - iconBuilt_ < lifetime) return iconCache_;
  }

  IconMap icons;
  for (const auto& shard : statShardIcons()) {
    icons[shard.id] = ddragonURL + "/cdn/img/perk-images/StatMods/" + shard.file;
  }
  bool complete = false;
  try {
    json versions = web.fetchJSON(ddragonURL + "/api/versions.json", client::versionListLimit);
    bool allText = listOrNull(versions) && std::all_of(asList(versions).begin(), asList(versions).end(),
                                                       [](const json& v) { return v.is_string() || v.is_null(); });
    // Only a non-empty list may be indexed; its first entry names the version whose rune document
    // is read.
    if (allText && !asList(versions).empty()) {
      json document =
          web.fetchJSON(ddragonURL + "/cdn/" + text(versions[0]) + "/data/en_US/runesReforged.json", runeListLimit);
      // Filled as a copy, so that an exception halfway through leaves `icons` with the shard
      // pictures alone.
      IconMap withRunes = icons;
      if (addCdnRuneIcons(document, ddragonURL, withRunes)) {
        icons = std::move(withRunes);
        complete = true;
      }
    }
  } catch (const std::exception&) {
    // An unavailable document only leaves the map incomplete.
  }
  // An incomplete map is kept too, so that a failing CDN is not asked again on every call. Callers
  // that hold the previous map keep it alive through their own pointer.
  iconCache_ = std::make_shared<const IconMap>(std::move(icons));
  iconBuilt_ = clock_();
  iconComplete_ = complete;
  return iconCache_;
}

std::shared_ptr<const runeDataT> RuneCatalogue::runeData(league::Api& league, client::WebJson& web,
                                                         const std::string& ddragonURL) {
  std::lock_guard lock(runeMu);
  // At exactly 300 seconds the catalogue is already too old and is built again.
  if (runeCache_ && clock_() - runeBuilt_ < keptFor) return runeCache_;

  auto styles = league.lcu("GET", paths::runeStyles);
  if (styles.status != 200 || !styles.value.is_array()) throw ApiError("Could not read the rune list from League.");

  json perks;
  try {
    auto reply = league.lcu("GET", paths::runePerks);
    if (reply.status == 200 && reply.value.is_array()) perks = std::move(reply.value);
  } catch (const std::exception&) {
    // Without the perk list, names fall back to the ids.
  }

  // The catalogue keeps copies of the addresses it gets here, so pictures missing now stay missing
  // until the next build, up to five minutes, even if the icon map is completed sooner.
  auto icons = runeIcons(web, ddragonURL);
  auto data = std::make_shared<const runeDataT>(buildRuneData(styles.value, perks, *icons));
  // Checked before the cache is assigned, so an empty result never replaces a good catalogue. The
  // caller gets the error, not the expired catalogue.
  if (data->Styles.empty()) throw ApiError("League returned no rune trees.");
  runeCache_ = data;
  runeBuilt_ = clock_();
  return data;
}

Answer apiRuneStyles(RuneCatalogue& catalogue, league::Api& league, client::WebJson& web,
                     const std::string& ddragonURL) {
  return *catalogue.runeData(league, web, ddragonURL);
}

}  // namespace runes
