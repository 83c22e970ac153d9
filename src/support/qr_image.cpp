/*
 * Encodes text, paints its modules onto a white canvas and packs that as PNG, giving nullopt when
 * the text or the picture does not fit.
 */
#include "support/qr_image.h"

#include <algorithm>

namespace qr {

namespace {
constexpr int quietModules = 4;
}

std::optional<RgbaImage> render(const Symbol& symbol, int pixels) {
  // Version 1 has 21 modules, 29 with both margins: 300 pixels give scale 10 and offset 45.
  int scale = pixels / (symbol.size + 2 * quietModules);
  if (scale < 1) return std::nullopt;
  int offset = (pixels - symbol.size * scale) / 2;
  RgbaImage image(pixels, pixels);
  // This sets alpha too, so dark modules need only their colour bytes cleared.
  std::fill(image.pixels.begin(), image.pixels.end(), std::uint8_t{255});
  for (int y = 0; y < symbol.size; ++y) {
    for (int x = 0; x < symbol.size; ++x) {
      if (!symbol.dark(x, y)) continue;
      for (int py = 0; py < scale; ++py) {
        std::uint8_t* row = image.at(offset + x * scale, offset + y * scale + py);
        for (int px = 0; px < scale; ++px, row += 4) row[0] = row[1] = row[2] = 0;
      }
    }
  }
  return image;
}

std::optional<std::string> encodePng(std::string_view text, Ecc level, int pixels) {
  auto symbol = encode(text, level);
  if (!symbol) return std::nullopt;
  auto image = render(*symbol, pixels);
  if (!image) return std::nullopt;
  return ::encodePng(*image);
}

}  // namespace qr
