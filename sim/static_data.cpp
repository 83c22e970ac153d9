/*
 * Turns the catalog's champions, rune trees and stat shards into the JSON documents served to
 * clients. The League client's documents and the Data Dragon ones draw on the same tables, so
 * their ids agree, but the field names and picture paths differ between the two. Each document is
 * built afresh on every call and nothing here changes shared state; only the placeholder picture
 * is kept between calls.
 */
#include "static_data.h"

#include "catalog.h"

namespace sim {
namespace {

const std::string assetBase = "/lol-game-data/assets/v1/";

std::string describe(const std::string& name, const std::string& tree) {
  return name + ": a rune of the " + tree + " tree.";
}

}  // namespace

json championSummary() {
  json list = json::array();
  // This entry has no champion behind it in the catalog, so it is written by hand, with the same
  // keys as the entries from the loop.
  list.push_back({{"id", -1},
                  {"name", "None"},
                  {"alias", "None"},
                  {"squarePortraitPath", assetBase + "champion-icons/-1.png"},
                  {"roles", json::array()}});
  for (const auto& champion : champions()) {
    list.push_back({{"id", champion.id},
                    {"name", champion.name},
                    {"alias", champion.cdnId},
                    {"squarePortraitPath", assetBase + "champion-icons/" + std::to_string(champion.id) + ".png"},
                    {"roles", json::array({champion.role})}});
  }
  return list;
}

// Builds one style per rune tree: its rune rows first, then the shard rows, which are the same for
// every style. Slots hold bare ids; perkList() supplies the names and icons of the runes.
json perkStyles() {
  json styles = json::array();
  const auto& trees = runeTrees();
  for (std::size_t index = 0; index < trees.size(); ++index) {
    const auto& tree = trees[index];
    // The default secondary tree is the next one, wrapping at the end: of five trees, index 4
    // takes (4 + 1) % 5 = 0. With a single tree it would be the tree itself, which the allowed
    // list below leaves out.
    const auto& sub = trees[(index + 1) % trees.size()];
    json slots = json::array();
    // Row 0 holds the keystones and gets an empty label; the later rows are labelled with the
    // tree's name and their row number, such as "<tree> 1".
    for (std::size_t row = 0; row < tree.rows.size(); ++row) {
      json perks = json::array();
      for (const auto& rune : tree.rows[row]) perks.push_back(rune.id);
      slots.push_back({{"type", row == 0 ? "kKeyStone" : "kMixedRegularSplashable"},
                       {"slotLabel", row == 0 ? "" : tree.name + std::string(" ") + std::to_string(row)},
                       {"perks", perks}});
    }
    // Indexed by shard row, so shardRows() may have at most three rows unless a label is added
    // here.
    const char* labels[] = {"Offense", "Flex", "Defense"};
    for (std::size_t row = 0; row < shardRows().size(); ++row) {
      json perks = json::array();
      for (int id : shardRows()[row]) perks.push_back(id);
      slots.push_back({{"type", "kStatMod"}, {"slotLabel", labels[row]}, {"perks", perks}});
    }
    // A tree cannot be its own secondary, so its id is left out.
    json allowed = json::array();
    for (const auto& other : trees) {
      if (other.id != tree.id) allowed.push_back(other.id);
    }
    json defaults = json::array();
    // The page is made for the same `sub` that goes out as defaultSubStyle; the two must stay
    // together, or the default runes would belong to another secondary tree than the one
    // announced.
    for (long long id : samplePage(tree.id, sub.id, 0)) defaults.push_back(id);
    styles.push_back({{"id", tree.id},
                      {"name", tree.name},
                      {"iconPath", assetBase + tree.icon},
                      {"tooltip", std::string("The ") + tree.name + " path."},
                      {"slots", slots},
                      {"allowedSubStyles", allowed},
                      {"defaultPageName", std::string(tree.name) + ": " + tree.rows[0][0].name},
                      {"defaultPerks", defaults},
                      {"defaultSubStyle", sub.id},
                      {"subStyleBonus", json::array()},
                      {"assetMap", json::object()}});
  }
  return styles;
}

// A flat list, without trees or rows: a client looks up here the ids it found in the slots of
// perkStyles().
json perkList() {
  json perks = json::array();
  for (const auto& tree : runeTrees()) {
    for (const auto& row : tree.rows) {
      for (const auto& rune : row) {
        perks.push_back({{"id", rune.id},
                         {"name", rune.name},
                         {"iconPath", assetBase + rune.icon},
                         {"shortDesc", describe(rune.name, tree.name)},
                         {"longDesc", describe(rune.name, tree.name)},
                         {"tooltip", describe(rune.name, tree.name)}});
      }
    }
  }
  // Shards belong to no tree, so they follow the runes. Their catalog entry holds only a file
  // name, hence the folder added here, while a rune's icon is appended straight to the asset base.
  for (const auto& shard : statShards()) {
    std::string text = std::string("+") + shard.name;
    perks.push_back({{"id", shard.id},
                     {"name", shard.name},
                     {"iconPath", assetBase + "perk-images/StatMods/" + shard.iconFile},
                     {"shortDesc", text},
                     {"longDesc", text},
                     {"tooltip", text}});
  }
  return perks;
}

// Skins of a champion: base id champion * 1000, then +1 ... +5. Pickwire
// lists a skin when "unlocked" is true, or when "unlocked" is missing or null
// and the ownership says owned.
json skinCarousel(long long championId) {
  const Champion* champion = findChampion(championId);
  json list = json::array();
  // An unknown champion gets an empty array rather than null, so the answer keeps its type.
  if (!champion) return list;
  std::string name = champion->name;
  long long base = championId * 1000;
  // Adds one entry. A null name leaves the key out altogether, whereas a null `unlocked` is
  // written as null, so the "missing" form does not occur in this list.
  auto skin = [&](long long offset, const json& skinName, const json& unlocked, bool owned) {
    json entry = {{"id", base + offset},
                  {"championId", championId},
                  {"isBase", offset == 0},
                  {"disabled", false},
                  {"stillObtainable", true},
                  {"childSkins", json::array()},
                  {"tilePath", assetBase + "champion-tiles/" + std::to_string(championId) + "/" +
                                   std::to_string(base + offset) + ".jpg"},
                  {"ownership", {{"owned", owned}, {"freeToPlayReward", false}, {"rental", {{"rented", false}}}}}};
    if (!skinName.is_null()) entry["name"] = skinName;
    entry["unlocked"] = unlocked;
    list.push_back(entry);
  };
  skin(0, name, true, true);                  // base skin: listed
  skin(1, "Midnight " + name, true, true);    // owned: listed
  skin(2, "Festival " + name, false, true);   // locked although owned: not listed
  skin(3, "Starlit " + name, json(), true);   // unlocked null, owned: listed
  skin(4, json(), true, true);                // no name: listed as "Skin"
  skin(5, "Prestige " + name, false, false);  // not owned: not listed
  return list;
}

bool isCarouselSkin(long long championId, long long skinId) {
  // The bounds must follow the offsets used in skinCarousel(): for champion 103, ids 103000 to
  // 103005 pass and 103006 does not. Locked and unowned skins count as well.
  return findChampion(championId) && skinId >= championId * 1000 && skinId <= championId * 1000 + 5;
}

json cdnVersions() {
  // Besides plain three-part versions the list holds an oversized last part and "lolpatch_" names,
  // so a reader has to cope with entries that do not parse as three small numbers.
  return json::array({"15.24.1", "15.23.1", "15.22.1", "14.24.1", "13.22.1", "10.10.3216176", "0.151.2",
                      "lolpatch_7.20", "lolpatch_3.7"});
}

// The version is copied into the document as given, without a check against cdnVersions().
json cdnChampions(const std::string& version) {
  json data = json::object();
  for (const auto& champion : champions()) {
    std::string picture = std::string(champion.cdnId) + ".png";
    // Here "id" is the text id and "key" the number written as a string; championSummary() instead
    // gives the number as "id" and the text id as "alias".
    data[champion.cdnId] = {{"version", version},
                            {"id", champion.cdnId},
                            {"key", std::to_string(champion.id)},
                            {"name", champion.name},
                            {"title", champion.title},
                            {"blurb", std::string(champion.name) + ", " + champion.title + "."},
                            {"tags", json::array({champion.role})},
                            {"partype", "Mana"},
                            {"image", {{"full", picture}, {"sprite", "champion0.png"}, {"group", "champion"}}}};
  }
  return {{"type", "champion"}, {"format", "standAloneComplex"}, {"version", version}, {"data", data}};
}

// Unlike perkStyles(), the result holds no shards, and icons stay as the catalog has them, without
// the client's asset base. Row order is kept, so the keystones come first.
json cdnRunes() {
  json trees = json::array();
  for (const auto& tree : runeTrees()) {
    json slots = json::array();
    for (const auto& row : tree.rows) {
      json runes = json::array();
      for (const auto& rune : row) {
        runes.push_back({{"id", rune.id},
                         {"key", rune.key},
                         {"icon", rune.icon},
                         {"name", rune.name},
                         {"shortDesc", describe(rune.name, tree.name)},
                         {"longDesc", describe(rune.name, tree.name)}});
      }
      slots.push_back({{"runes", runes}});
    }
    trees.push_back({{"id", tree.id}, {"key", tree.key}, {"icon", tree.icon}, {"name", tree.name}, {"slots", slots}});
  }
  return trees;
}

const std::string& placeholderPng() {
  // Built on the first call, which C++ makes thread-safe, and kept until the program ends, so the
  // returned reference stays valid.
  static const std::string png = [] {
    const unsigned char bytes[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
                                   0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
                                   0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0b, 0x49, 0x44, 0x41, 0x54, 0x78,
                                   0x9c, 0x63, 0x60, 0x00, 0x02, 0x00, 0x00, 0x05, 0x00, 0x01, 0x7a, 0x5e, 0xab, 0x3f,
                                   0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // The explicit length is needed because the data contains zero bytes; a string made from the
    // pointer alone would end at the first of them.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }();
  return png;
}

}  // namespace sim
