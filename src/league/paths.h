#pragma once
// Every path of the League client's local API that the program calls.
#include <cstdint>
#include <string>

namespace league::paths {
inline constexpr const char* gameflowPhase = "/lol-gameflow/v1/gameflow-phase";
inline constexpr const char* gameflowSession = "/lol-gameflow/v1/session";
inline constexpr const char* readyCheck = "/lol-matchmaking/v1/ready-check";
inline constexpr const char* readyCheckAccept = "/lol-matchmaking/v1/ready-check/accept";
inline constexpr const char* readyCheckDecline = "/lol-matchmaking/v1/ready-check/decline";
// The queue search: {"searchState", "timeInQueue", "estimatedQueueTime"}; 404 when not queued.
inline constexpr const char* matchmakingSearch = "/lol-matchmaking/v1/search";
inline constexpr const char* session = "/lol-champ-select/v1/session";
inline constexpr const char* pickable = "/lol-champ-select/v1/pickable-champion-ids";
inline constexpr const char* bannable = "/lol-champ-select/v1/bannable-champion-ids";
inline constexpr const char* mySelection = "/lol-champ-select/v1/session/my-selection";
inline constexpr const char* skinCarousel = "/lol-champ-select/v1/skin-carousel-skins";
inline constexpr const char* championSummary = "/lol-game-data/assets/v1/champion-summary.json";
inline constexpr const char* runeStyles = "/lol-perks/v1/styles";
inline constexpr const char* runePerks = "/lol-perks/v1/perks";
inline constexpr const char* runePages = "/lol-perks/v1/pages";
inline constexpr const char* currentRunePage = "/lol-perks/v1/currentpage";
// {"ownedPageCount"}: how many pages the player may keep besides the presets.
inline constexpr const char* runeInventory = "/lol-perks/v1/inventory";

inline std::string action(std::int64_t id) { return "/lol-champ-select/v1/session/actions/" + std::to_string(id); }
inline std::string runePage(std::int64_t id) { return std::string(runePages) + "/" + std::to_string(id); }
// The client's recommendation on Summoner's Rift (map 11).
inline std::string recommendedRunes(std::int64_t championId, const std::string& position) {
  return "/lol-perks/v1/recommended-pages/champion/" + std::to_string(championId) + "/position/" + position +
         "/map/11";
}
}  // namespace league::paths
