#pragma once
// Reads QR codes from PNG images with zbarimg, a decoder independent of the program's encoder.
#include <optional>
#include <string>
#include <string_view>

// The decoded text; nothing when zbarimg finds no code.
std::optional<std::string> readQrCode(std::string_view png);

// The PNG of a page's QR block (a div of class "qr" holding an img whose
// source is a Base64 data address); nothing when the page has no such block.
std::optional<std::string> qrPngOnPage(const std::string& page);
