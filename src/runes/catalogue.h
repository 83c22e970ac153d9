#pragma once
// The rune catalogue that the phone's rune editor draws and the custom and
// recommended pages are checked against: the client's rune trees with four
// rows each and three rows of stat shards, with icon addresses on the
// static-data CDN. Kept five minutes; the icons six hours (one minute when
// the CDN could not be read).
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "client/fetch_json.h"
#include "league/api.h"
#include "support/answer.h"

namespace runes {

// One rune or stat shard: {"id", "name", "icon"}.
struct perkT {
  std::int64_t ID = 0;
  std::string Name;  // the id in decimal when the client names none
  std::string Icon;  // absolute URL; empty when unknown
  bool operator==(const perkT&) const = default;
};

// One row of a tree: {"type", "perks"}.
struct slotT {
  std::string Type;
  std::vector<perkT> Perks;
  bool operator==(const slotT&) const = default;
};

// One tree: {"id", "name", "icon", "slots"}, the keystone row then three ordinary rows.
struct styleT {
  std::int64_t ID = 0;
  std::string Name;
  std::string Icon;
  std::vector<slotT> Slots;
  bool operator==(const styleT&) const = default;
};

// {"styles", "shards"}: the trees by ascending id, and three rows of stat shards.
struct runeDataT {
  std::vector<styleT> Styles;
  std::vector<std::vector<perkT>> Shards;
  bool operator==(const runeDataT&) const = default;
};

void to_json(nlohmann::ordered_json& out, const perkT& perk);
void to_json(nlohmann::ordered_json& out, const slotT& slot);
void to_json(nlohmann::ordered_json& out, const styleT& style);
void to_json(nlohmann::ordered_json& out, const runeDataT& data);

// Perk or tree id to absolute icon URL.
using IconMap = std::map<std::int64_t, std::string>;

struct StatShardIcon {
  std::int64_t id;
  const char* file;  // under "/cdn/img/perk-images/StatMods/"
};
// The nine stat shards' pictures, which the CDN's rune document does not list.
const std::array<StatShardIcon, 9>& statShardIcons();

struct FallbackShard {
  std::int64_t id;
  const char* name;
};
// The shard rows used when no kept tree carries three shard rows of its own.
const std::array<std::array<FallbackShard, 3>, 3>& fallbackShards();

// Builds a catalogue from the client's styles list and perk list (any JSON;
// a perk list that is not a list names nothing) and an icon map. The result
// may hold no tree; it never fails.
runeDataT buildRuneData(const nlohmann::json& styles, const nlohmann::json& perks, const IconMap& icons);

// The icon map from the CDN's rune document (runesReforged.json) at
// `ddragonURL`; false when the document does not have the expected shape.
bool addCdnRuneIcons(const nlohmann::json& document, const std::string& ddragonURL, IconMap& icons);

// Threads: the rune routes on any connection thread. Guards: `runeMu` over
// the kept rune data, `iconMu` over the shard icons.
class RuneCatalogue {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::seconds keptFor{300};
  static constexpr std::chrono::hours iconsKeptFor{6};
  static constexpr std::chrono::seconds iconsRetriedAfter{60};

  explicit RuneCatalogue(Clock clock = [] { return std::chrono::steady_clock::now(); });

  // The catalogue built less than five minutes ago, else a new one from the
  // client, with icons from the CDN at `ddragonURL`. Builds run one at a
  // time. Throws what the client call throws, or ApiError "Could not read
  // the rune list from League." / "League returned no rune trees." (400);
  // a failed build leaves the last catalogue in place.
  std::shared_ptr<const runeDataT> runeData(league::Api& league, client::WebJson& web,
                                            const std::string& ddragonURL);

  // The icon map: the nine shard icons always, and every tree and rune the
  // CDN lists when it could be read. Never fails.
  std::shared_ptr<const IconMap> runeIcons(client::WebJson& web, const std::string& ddragonURL);

 private:
  Clock clock_;

  // Lock order: runeMu, then iconMu.
  std::mutex runeMu;
  std::shared_ptr<const runeDataT> runeCache_;
  std::chrono::steady_clock::time_point runeBuilt_{};

  std::mutex iconMu;
  std::shared_ptr<const IconMap> iconCache_;
  std::chrono::steady_clock::time_point iconBuilt_{};
  bool iconComplete_ = false;
};

// How the rune handlers that check against the catalogue get it.
using RuneDataSource = std::function<std::shared_ptr<const runeDataT>()>;

// GET "/api/runes/styles": the catalogue as {"styles", "shards"}.
Answer apiRuneStyles(RuneCatalogue& catalogue, league::Api& league, client::WebJson& web,
                     const std::string& ddragonURL);

}  // namespace runes
