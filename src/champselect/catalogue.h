#pragma once
// The champion and summoner spell catalogue for the phone's grid: champions
// from the public static-data CDN (English names and pictures), or from the
// League client's own game data when the CDN cannot be read, kept six hours.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "client/fetch_json.h"
#include "league/api.h"
#include "support/answer.h"

namespace champselect {

// The ten summoner spells the phone offers, in its order: {"id", "key", "name"}.
const nlohmann::json& spellTable();

// One catalogue entry; written as {"id", "name", "img"} in this order.
struct champ {
  std::int64_t ID = 0;
  std::string Name;
  std::string Img;  // picture file name on the CDN; empty for the client's list
  bool operator==(const champ&) const = default;
};
void to_json(nlohmann::ordered_json& out, const champ& entry);

// By name turned to lower case, compared byte by byte.
void sortChamps(std::vector<champ>& champions);

// Threads: the champions route on any connection thread. Guard: `champMu`
// over the kept list.
class ChampionCatalogue {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::hours keptFor{6};

  explicit ChampionCatalogue(Clock clock = [] { return std::chrono::steady_clock::now(); });

  struct Listing {
    std::string version;  // empty for the client's list
    std::shared_ptr<const std::vector<champ>> champions;
  };

  // The cached list while it is fresh; else a new one from the CDN at
  // `cdnBase`, else from the client; else whatever was cached last, however
  // old, or an empty list. Never fails. Concurrent callers wait for one build.
  Listing loadChamps(league::Api& league, client::WebJson& web, const std::string& cdnBase);

 private:
  Clock clock_;
  std::mutex champMu;
  Listing cache_;
  std::chrono::steady_clock::time_point built_{};
};

// GET "/api/champions": {"champions", "spells", "ver"}.
Answer apiChampions(ChampionCatalogue& catalogue, league::Api& league, client::WebJson& web,
                    const std::string& cdnBase);

}  // namespace champselect
