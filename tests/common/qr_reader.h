#pragma once
// Reads QR codes from PNG images with zbarimg, a decoder independent of the program's encoder.
#include <optional>
#include <string>
#include <string_view>

// The decoded text; nothing when zbarimg finds no code.
std::optional<std::string> readQrCode(std::string_view png);
