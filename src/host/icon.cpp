/*
 * Paints the icon pixel by pixel by distance from the middle and encodes it as PNG; all measures
 * are fractions of the size, so the proportions hold at any size.
 */
#include "host/icon.h"

#include <cmath>

RgbaImage drawIcon(int size) {
  RgbaImage image(size, size);
  const double n = size;
  const double centre = n / 2;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Measured from the pixel's corner, not its centre, as the icon has always been drawn.
      double d = std::hypot(x - centre, y - centre);
      // At size 100 the dot lies within 7 pixels and the ring between 24 and 34.
      bool gold = (0.24 * n < d && d < 0.34 * n) || d < 0.07 * n;
      std::uint8_t* pixel = image.at(x, y);
      if (gold) {
        pixel[0] = 200;
        pixel[1] = 170;
        pixel[2] = 110;
      } else {
        // t stays below 1, so blue runs from 40 to just under 70.
        double t = y / n;
        pixel[0] = static_cast<std::uint8_t>(10 * t + 10);
        pixel[1] = static_cast<std::uint8_t>(20 * t + 20);
        pixel[2] = static_cast<std::uint8_t>(30 * t + 40);
      }
      pixel[3] = 255;
    }
  }
  return image;
}

std::string makeIcon(int size) { return encodePng(drawIcon(size)); }
