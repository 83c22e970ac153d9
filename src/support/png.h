#pragma once
// PNG encoding of RGBA images, in memory.
#include <cstdint>
#include <string>
#include <vector>

struct RgbaImage {
  RgbaImage(int width, int height)
      : width(width), height(height), pixels(static_cast<std::size_t>(width) * height * 4, 0) {}

  std::uint8_t* at(int x, int y) { return &pixels[(static_cast<std::size_t>(y) * width + x) * 4]; }
  const std::uint8_t* at(int x, int y) const { return &pixels[(static_cast<std::size_t>(y) * width + x) * 4]; }

  int width;
  int height;
  std::vector<std::uint8_t> pixels;  // row by row, four bytes a pixel: red, green, blue, alpha
};

// The PNG file's bytes, with the encoder's default settings.
std::string encodePng(const RgbaImage& image);
