#pragma once
// The static-data CDN's skin tiles: /cdn/img/champion/tiles/<CDN id>_<skin number>.jpg.
#include <optional>
#include <string>

namespace sim {

// A small JPEG for a tile path of a champion of the simulator's set, coloured
// by champion and skin so that tiles differ on screen; none for any other path.
std::optional<std::string> skinTile(const std::string& path);

}  // namespace sim
