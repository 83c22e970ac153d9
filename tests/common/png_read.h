#pragma once
// PNG decoding for tests, so they can check the pixels the program serves.
#include <optional>
#include <string_view>

#include "support/png.h"

// Nothing when the bytes are not a PNG file.
std::optional<RgbaImage> decodePng(std::string_view bytes);
