#pragma once
// QR symbols drawn as pictures: dark modules on white, each module a square
// of whole pixels, centred with at least the standard four-module quiet zone.
#include <optional>
#include <string>
#include <string_view>

#include "support/png.h"
#include "support/qr.h"

namespace qr {

// A `pixels` by `pixels` opaque image; nothing when it is too small for the
// symbol and its quiet zone at one pixel a module.
std::optional<RgbaImage> render(const Symbol& symbol, int pixels);

// The text encoded and rendered as PNG bytes; nothing when it does not fit.
std::optional<std::string> encodePng(std::string_view text, Ecc level, int pixels);

}  // namespace qr
