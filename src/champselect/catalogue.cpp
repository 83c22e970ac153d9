/*
 * Builds the champion grid's data from one of two sources and keeps the result. A request enters
 * at apiChampions, which asks loadChamps for a listing; that returns the kept one or tries
 * fromCdn, then fromClient, and sorts what it got. Both sources report a failed fetch as an empty
 * optional instead of throwing, so when neither answers the earlier listing is still there to
 * return.
 */
#include "champselect/catalogue.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "league/paths.h"
#include "champselect/lower_case.h"
#include "support/json_read.h"
#include "support/text.h"

namespace paths = league::paths;

namespace champselect {
using namespace json_read;
using nlohmann::json;

const json& spellTable() {
  // Built at the first call and constant from then on, so the returned reference stays valid and
  // several threads can read it.
  static const json table = {
      {{"id", 4}, {"name", "Flash"}, {"key", "SummonerFlash"}},
      {{"id", 14}, {"name", "Ignite"}, {"key", "SummonerDot"}},
      {{"id", 12}, {"name", "Teleport"}, {"key", "SummonerTeleport"}},
      {{"id", 11}, {"name", "Smite"}, {"key", "SummonerSmite"}},
      {{"id", 7}, {"name", "Heal"}, {"key", "SummonerHeal"}},
      {{"id", 21}, {"name", "Barrier"}, {"key", "SummonerBarrier"}},
      {{"id", 3}, {"name", "Exhaust"}, {"key", "SummonerExhaust"}},
      {{"id", 1}, {"name", "Cleanse"}, {"key", "SummonerBoost"}},
      {{"id", 6}, {"name", "Ghost"}, {"key", "SummonerHaste"}},
      {{"id", 13}, {"name", "Clarity"}, {"key", "SummonerMana"}},
  };
  return table;
}

void to_json(nlohmann::ordered_json& out, const champ& entry) {
  out = nlohmann::ordered_json{{"id", entry.ID}, {"name", entry.Name}, {"img", entry.Img}};
}

void sortChamps(std::vector<champ>& champions) {
  // Each name is lower-cased once here instead of at every comparison; equal keys may end in any
  // order, since std::sort is not stable.
  std::vector<std::pair<std::string, champ>> keyed;
  keyed.reserve(champions.size());
  for (auto& entry : champions) keyed.emplace_back(lowerCase(entry.Name), std::move(entry));
  // std::string compares its bytes as unsigned values.
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  champions.clear();
  for (auto& [key, entry] : keyed) champions.push_back(std::move(entry));
}

namespace {

// The most taken of the champion list: room for years of growth over the
// real one (286 KB), and little memory for a hostile one.
constexpr std::size_t championListLimit = 2 * 1024 * 1024;

// The CDN's newest champion list, or none when a document is unavailable.
std::optional<std::pair<std::string, std::vector<champ>>> fromCdn(client::WebJson& web, const std::string& base) {
  json versions, document;
  try {
    versions = web.fetchJSON(base + "/api/versions.json", client::versionListLimit);
    // The first entry becomes part of the next address, so anything but a string there ends the
    // attempt.
    if (!versions.is_array() || versions.empty() || !versions[0].is_string()) return std::nullopt;
    document = web.fetchJSON(base + "/cdn/" + versions[0].get<std::string>() + "/data/en_US/champion.json",
                             championListLimit);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const auto& data = member(document, "data");
  if (!data.is_object()) return std::nullopt;
  std::vector<champ> champions;
  for (const auto& [name, entry] : data.items()) {
    // In this document "key" is the number written as text and "id" the picture's stem: key "266"
    // with id "Aatrox" gives ID 266 and "Aatrox.png".
    champions.push_back(champ{readLeadingInteger(text(entry, "key")).value, text(entry, "name"), text(entry, "id") + ".png"});
  }
  return std::pair{versions[0].get<std::string>(), std::move(champions)};
}

// The client's own champion list, without pictures; none when it cannot be read.
std::optional<std::vector<champ>> fromClient(league::Api& league) {
  league::Reply reply;
  try {
    reply = league.lcu("GET", paths::championSummary);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (reply.status != 200) return std::nullopt;
  std::vector<champ> champions;
  for (const auto& entry : asList(reply.value)) {
    // The summary starts with a placeholder of id -1.
    if (auto id = toInt(entry, "id"); id > 0) champions.push_back(champ{id, text(entry, "name"), ""});
  }
  return champions;
}

}  // namespace

// The cache starts with an empty list, not a null pointer, because loadChamps looks into it before
// the first build.
ChampionCatalogue::ChampionCatalogue(Clock clock)
    : clock_(std::move(clock)), cache_{"", std::make_shared<const std::vector<champ>>()} {}

ChampionCatalogue::Listing ChampionCatalogue::loadChamps(league::Api& league, client::WebJson& web,
                                                         const std::string& cdnBase) {
  std::lock_guard lock(champMu);
  // An empty list does not count as fresh, whatever its age, so the next call tries again. Callers
  // that waited for the lock during a successful build find its list here and fetch nothing.
  if (!cache_.champions->empty() && clock_() - built_ < keptFor) return cache_;

  std::optional<Listing> fresh;
  if (auto cdn = fromCdn(web, cdnBase)) {
    sortChamps(cdn->second);
    // Callers keep this pointer after the lock is gone; a later build puts a new list in the cache
    // and leaves theirs untouched.
    fresh = Listing{cdn->first, std::make_shared<const std::vector<champ>>(std::move(cdn->second))};
  } else if (auto client = fromClient(league)) {
    sortChamps(*client);
    fresh = Listing{"", std::make_shared<const std::vector<champ>>(std::move(*client))};
  }
  if (fresh) {
    cache_ = std::move(*fresh);
    // Moves only after a successful build: with a list built at hour 0 and both sources failing at
    // hour 7, the old list is returned and the next call tries again.
    built_ = clock_();
  }
  return cache_;
}

Answer apiChampions(ChampionCatalogue& catalogue, league::Api& league, client::WebJson& web,
                    const std::string& cdnBase) {
  auto listing = catalogue.loadChamps(league, web, cdnBase);
  // The members in sorted order, like every other answer built from a map.
  Answer answer = Answer::object();
  answer["champions"] = *listing.champions;
  answer["spells"] = spellTable();
  answer["ver"] = listing.version;
  return answer;
}

}  // namespace champselect
