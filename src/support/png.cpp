#include "support/png.h"

#include <stdexcept>

// The one translation unit that holds stb's PNG writer.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace {
void append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}
}  // namespace

std::string encodePng(const RgbaImage& image) {
  std::string out;
  if (!stbi_write_png_to_func(append, &out, image.width, image.height, 4, image.pixels.data(), image.width * 4)) {
    throw std::runtime_error("Could not encode PNG");
  }
  return out;
}
