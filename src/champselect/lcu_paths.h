/*
 * Gives the request paths as compile-time constants, plus a function for the one path that needs a
 * number. Code inside champselect that writes paths:: and sees this header gets these names, even
 * where a global alias called paths points elsewhere.
 */
#pragma once
// The League client's API paths that match flow and champion select use.
#include <cstdint>
#include <string>

namespace champselect::paths {
inline constexpr const char* gameflowPhase = "/lol-gameflow/v1/gameflow-phase";
inline constexpr const char* gameflowSession = "/lol-gameflow/v1/session";
inline constexpr const char* readyCheck = "/lol-matchmaking/v1/ready-check";
inline constexpr const char* readyCheckAccept = "/lol-matchmaking/v1/ready-check/accept";
inline constexpr const char* session = "/lol-champ-select/v1/session";
inline constexpr const char* pickable = "/lol-champ-select/v1/pickable-champion-ids";
inline constexpr const char* bannable = "/lol-champ-select/v1/bannable-champion-ids";
inline constexpr const char* mySelection = "/lol-champ-select/v1/session/my-selection";
inline constexpr const char* skinCarousel = "/lol-champ-select/v1/skin-carousel-skins";
inline constexpr const char* championSummary = "/lol-game-data/assets/v1/champion-summary.json";

// For id 7 this gives "/lol-champ-select/v1/session/actions/7".
inline std::string action(std::int64_t id) { return "/lol-champ-select/v1/session/actions/" + std::to_string(id); }
}  // namespace champselect::paths
