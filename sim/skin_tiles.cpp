// The one translation unit of the simulator that holds stb's JPEG writer: a
// browser decodes a real JPEG, and a PNG under a .jpg name may be refused.
#include "skin_tiles.h"

#include <cstdint>
#include <vector>

#include "catalog.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace sim {
namespace {

constexpr int tileSize = 64;

// Receives the JPEG from stb piece by piece; `context` is the string that tileJpeg() passes in, so
// the pieces must be appended, not assigned.
void append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// Diagonal bands in two colours: the champion's hue and a shade set by the skin.
std::string tileJpeg(unsigned seed, int skinNumber) {
  std::vector<unsigned char> pixels(tileSize * tileSize * 3);
  // The product is taken before the remainder, so each channel lies in 60 to 219: seed 1 gives 97,
  // 151 and 113.
  const unsigned char base[3] = {static_cast<unsigned char>(60 + seed * 37 % 160),
                                 static_cast<unsigned char>(60 + seed * 91 % 160),
                                 static_cast<unsigned char>(60 + seed * 53 % 160)};
  // Lies in 30 to 149 (skin 3: 141 % 120 = 21, so 51). It is never a multiple of 256, so the
  // wrapped sum below always differs from the base colour.
  const int shade = 30 + (skinNumber * 47) % 120;
  for (int y = 0; y < tileSize; ++y) {
    for (int x = 0; x < tileSize; ++x) {
      // x + y is constant along a diagonal, and every 12 steps start a new band. An odd skin
      // number swaps the two colours.
      bool band = ((x + y) / 12 + skinNumber) % 2 == 0;
      for (int c = 0; c < 3; ++c) {
        int value = band ? base[c] : (base[c] + shade) % 256;
        pixels[static_cast<std::size_t>((y * tileSize + x) * 3 + c)] = static_cast<unsigned char>(value);
      }
    }
  }
  std::string out;
  stbi_write_jpg_to_func(append, &out, tileSize, tileSize, 3, pixels.data(), 85);
  return out;
}

}  // namespace

std::optional<std::string> skinTile(const std::string& path) {
  const std::string prefix = "/cdn/img/champion/tiles/";
  const std::string suffix = ".jpg";
  if (!path.starts_with(prefix) || !path.ends_with(suffix)) return std::nullopt;
  std::string name = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
  auto underscore = name.rfind('_');
  // The length counts the underscore, so one to three digits pass: "_12" measures 3. Together with
  // the digit check below, this keeps std::stoi from throwing on an empty, non-numeric or huge
  // number.
  if (underscore == std::string::npos || underscore + 1 == name.size() || name.size() - underscore > 4) {
    return std::nullopt;
  }
  std::string number = name.substr(underscore + 1);
  if (number.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  std::string cdnId = name.substr(0, underscore);
  for (const auto& champion : champions()) {
    // The id must match exactly, case included. The skin number is not checked against the
    // champion's skins, so any from 0 to 999 gets a tile.
    if (cdnId == champion.cdnId) return tileJpeg(static_cast<unsigned>(champion.id), std::stoi(number));
  }
  return std::nullopt;
}

}  // namespace sim
