/*
 * Decodes PNG bytes through stb_image, compiled into this file as static functions with only its
 * PNG decoder.
 */
#include "common/png_read.h"

#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

std::optional<RgbaImage> decodePng(std::string_view bytes) {
  int width = 0;
  int height = 0;
  int channels = 0;
  // The last argument asks for four channels whatever the file holds; `channels` receives the
  // file's own count.
  stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                          static_cast<int>(bytes.size()), &width, &height, &channels, 4);
  if (!pixels) return std::nullopt;
  RgbaImage image(width, height);
  std::memcpy(image.pixels.data(), pixels, image.pixels.size());
  stbi_image_free(pixels);
  return image;
}
