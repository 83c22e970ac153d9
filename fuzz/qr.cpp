// The QR encoder: any text up to the capacity of version 40 encodes, in the
// smallest version that holds it, module for module as libqrcodegen encodes
// it; longer text does not. Where libzbar is at hand, the symbol also reads
// back as the same bytes. The first byte picks the error-correction level.
#include <qrcodegen/qrcodegen.hpp>
#include <string>
#include <vector>

#include "check.h"
#include "support/qr.h"

#ifdef PKW_FUZZ_ZBAR
#include <zbar.h>
#endif

namespace {

bool sameAsReference(const qr::Symbol& symbol, std::string_view text, qr::Ecc level) {
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  auto ecl = static_cast<qrcodegen::QrCode::Ecc>(static_cast<int>(level));
  auto reference = qrcodegen::QrCode::encodeSegments({qrcodegen::QrSegment::makeBytes(bytes)}, ecl, 1, 40, -1, false);
  if (symbol.version != reference.getVersion() || symbol.mask != reference.getMask()) return false;
  for (int y = 0; y < symbol.size; ++y) {
    for (int x = 0; x < symbol.size; ++x) {
      if (symbol.dark(x, y) != reference.getModule(x, y)) return false;
    }
  }
  return true;
}

#ifdef PKW_FUZZ_ZBAR
// The symbol drawn two pixels a module with a four-module quiet zone, and read
// by zbar as raw bytes.
std::string readBack(const qr::Symbol& symbol) {
  using namespace zbar;  // its C interface, declared in this namespace for C++
  constexpr int scale = 2, quiet = 4;
  const int side = (symbol.size + 2 * quiet) * scale;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(side) * side, 0xff);
  for (int y = 0; y < symbol.size; ++y) {
    for (int x = 0; x < symbol.size; ++x) {
      if (!symbol.dark(x, y)) continue;
      for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx) {
          pixels[static_cast<std::size_t>((y + quiet) * scale + dy) * side + (x + quiet) * scale + dx] = 0;
        }
      }
    }
  }
  static zbar_image_scanner_t* scanner = [] {
    auto* made = zbar_image_scanner_create();
    zbar_image_scanner_set_config(made, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(made, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_scanner_set_config(made, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
    return made;
  }();
  zbar_image_t* image = zbar_image_create();
  zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(image, side, side);
  zbar_image_set_data(image, pixels.data(), pixels.size(), nullptr);
  std::string text = "(no code found)";
  if (zbar_scan_image(scanner, image) > 0) {
    const zbar_symbol_t* found = zbar_image_first_symbol(image);
    text.assign(zbar_symbol_get_data(found), zbar_symbol_get_data_length(found));
  }
  zbar_image_destroy(image);
  return text;
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto level = static_cast<qr::Ecc>(data[0] & 3);
  const auto text = fuzz::bytes(data + 1, size - 1);
  const auto symbol = qr::encode(text, level);
  const bool fits = text.size() <= static_cast<std::size_t>(qr::byteCapacity(40, level));
  FUZZ_CHECK(symbol.has_value() == fits);
  if (!symbol) return 0;

  FUZZ_CHECK(symbol->size == 4 * symbol->version + 17);
  FUZZ_CHECK(symbol->modules.size() == static_cast<std::size_t>(symbol->size) * symbol->size);
  FUZZ_CHECK(static_cast<std::size_t>(qr::byteCapacity(symbol->version, level)) >= text.size());
  FUZZ_CHECK(symbol->version == 1 ||
             static_cast<std::size_t>(qr::byteCapacity(symbol->version - 1, level)) < text.size());
  FUZZ_CHECK(sameAsReference(*symbol, text, level));
#ifdef PKW_FUZZ_ZBAR
  FUZZ_CHECK(readBack(*symbol) == text);
#endif
  return 0;
}
