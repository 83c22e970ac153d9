/*
 * Makes up rune page recommendations and writes them in the answer shape asked for.
 * recommendedPages first settles the shapes that need no pages, then has recommendationsFor pick
 * trees and perks for a known champion, passes each result to one of three page writers and wraps
 * the list last. The trees are computed from the champion and position, not drawn at random.
 */
#include "recommended.h"

#include <algorithm>
#include <cctype>

#include "catalog.h"

namespace sim {
namespace {

// One recommendation before a shape is chosen: clientPage, plainPage and objectPage write these
// same ids under different keys.
struct Recommendation {
  long long primary;
  long long sub;
  std::vector<long long> perks;  // nine
};

// Two recommendations per champion and position, different trees each.
std::vector<Recommendation> recommendationsFor(long long championId, const std::string& position) {
  const auto& trees = runeTrees();
  // Mixes champion id, length and first letter of the position. For 103 and "middle": 3193 + 42 +
  // 109 = 3344.
  unsigned seed = static_cast<unsigned>(championId * 31 + static_cast<long long>(position.size()) * 7 +
                                        (position.empty() ? 0 : position[0]));
  std::vector<Recommendation> result;
  for (unsigned variant = 0; variant < 2; ++variant) {
    // The step of two keeps the second pair clear of the first when there are at least four trees.
    // With five trees and seed 3344, the first pair is trees 4 and 0, the second 1 and 2.
    const auto& primary = trees[(seed + variant * 2) % trees.size()];
    const auto& sub = trees[(seed + variant * 2 + 1) % trees.size()];
    result.push_back({primary.id, sub.id, samplePage(primary.id, sub.id, seed + variant)});
  }
  return result;
}

json perkObject(long long id) {
  // The id as text stays as the name when neither the runes nor the shards know it.
  std::string name = std::to_string(id);
  if (const Rune* rune = findRune(id)) name = rune->name;
  if (const StatShard* shard = findShard(id)) name = shard->name;
  return {
      {"id", id}, {"name", name}, {"iconPath", "/lol-game-data/assets/v1/perk-images/" + std::to_string(id) + ".png"}};
}

// The perk list stops at perkCount or at the page's end, whichever comes first, but the keystone
// is read from perks[0] unchecked, so the page must hold at least one perk. The "position" member
// is upper-cased while the id keeps the caller's spelling: "middle" gives "MIDDLE" and
// "sim-103-middle-1".
json clientPage(const Recommendation& page, long long championId, const std::string& position, bool first,
                std::size_t perkCount) {
  json perks = json::array();
  for (std::size_t index = 0; index < perkCount && index < page.perks.size(); ++index) {
    perks.push_back(perkObject(page.perks[index]));
  }
  std::string upper = position;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  return {{"isDefaultPosition", first},
          {"isRecommendationOverride", false},
          {"keystone", perkObject(page.perks[0])},
          {"perks", perks},
          {"position", upper},
          {"primaryPerkStyleId", page.primary},
          {"primaryRecommendationAttribute", "Damage"},
          {"recommendationChampionId", championId},
          {"recommendationId", "sim-" + std::to_string(championId) + "-" + position + (first ? "-1" : "-2")},
          {"secondaryPerkStyleId", page.sub},
          {"secondaryRecommendationAttribute", "Utility"},
          {"summonerSpellIds", json::array({4, 14})}};
}

json plainPage(const Recommendation& page) {
  return {{"primaryStyleId", page.primary}, {"subStyleId", page.sub}, {"selectedPerkIds", page.perks}};
}

json objectPage(const Recommendation& page) {
  json runes = json::array();
  for (long long id : page.perks) runes.push_back({{"perkId", id}});
  return {{"primaryStyle", {{"id", page.primary}}}, {"subStyle", {{"id", page.sub}}}, {"runes", runes}};
}

}  // namespace

// A name added here also needs its own branch in recommendedPages; without one it answers a bare
// list of plain pages.
const std::vector<std::string>& recommendedShapes() {
  static const std::vector<std::string> shapes = {"list",    "list6", "pages",   "recommendedPages", "page",
                                                  "objects", "empty", "unknown", "notFound",
                                                  "unreadable", "serverError"};
  return shapes;
}

RecommendedAnswer recommendedPages(const std::string& shape, long long championId, const std::string& position,
                                   long long mapId) {
  // These shapes, and "unknown" below, return before the champion is looked up, so they answer
  // alike for a champion that does not exist.
  if (shape == "notFound") return {404, rpcError(404, "No recommended pages.")};
  if (shape == "serverError") return {500, rpcError(500, "Internal server error.")};
  if (shape == "unreadable") return {200, nullptr, "<html><body>Service Unavailable</body></html>"};
  if (shape == "unknown") {
    return {200,
            {{"championId", championId},
             {"mapId", mapId},
             {"position", position},
             {"perkRecommendations", json::array({{{"style", "Sorcery"}, {"choices", json::array({8229, 8226})}}})}}};
  }
  std::vector<Recommendation> pages;
  if (findChampion(championId) && shape != "empty") pages = recommendationsFor(championId, position);
  // Starts as an array, so that having no pages gives [] and not null.
  json list = json::array();
  for (std::size_t index = 0; index < pages.size(); ++index) {
    if (shape == "list")
      list.push_back(clientPage(pages[index], championId, position, index == 0, 9));
    else if (shape == "list6")
      list.push_back(clientPage(pages[index], championId, position, index == 0, 6));
    else if (shape == "objects")
      list.push_back(objectPage(pages[index]));
    else
      list.push_back(plainPage(pages[index]));
  }
  if (shape == "pages") return {200, {{"pages", list}}};
  if (shape == "recommendedPages") return {200, {{"recommendedPages", list}}};
  // Both pages were written, but only the first is sent. With an unknown champion there is no
  // first element to read, so the answer is {}.
  if (shape == "page") return {200, list.empty() ? json::object() : list[0]};
  return {200, list};
}

}  // namespace sim
