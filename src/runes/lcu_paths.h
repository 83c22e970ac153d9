#pragma once
// The League client's API paths that the rune handlers use.
#include <cstdint>
#include <string>

namespace runes::paths {
inline constexpr const char* styles = "/lol-perks/v1/styles";
inline constexpr const char* perks = "/lol-perks/v1/perks";
inline constexpr const char* pages = "/lol-perks/v1/pages";
inline constexpr const char* currentPage = "/lol-perks/v1/currentpage";
inline constexpr const char* champSelectSession = "/lol-champ-select/v1/session";

inline std::string page(std::int64_t id) { return std::string(pages) + "/" + std::to_string(id); }
// The client's recommendation on Summoner's Rift (map 11).
inline std::string recommended(std::int64_t championId, const std::string& position) {
  return "/lol-perks/v1/recommended-pages/champion/" + std::to_string(championId) + "/position/" + position +
         "/map/11";
}
}  // namespace runes::paths
