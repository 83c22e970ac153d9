#pragma once
// The program's own QR code encoder: the text as one byte-mode segment, at a
// chosen error-correction level, in the smallest version that holds it, with
// the mask that the standard penalty rules rate lowest.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qr {

// Error-correction levels, from about 7 % of the code recoverable to about 30 %.
enum class Ecc { low, medium, quartile, high };

struct Symbol {
  int version = 0;  // 1 to 40
  int mask = 0;     // 0 to 7
  int size = 0;     // modules per side: 4 * version + 17
  std::vector<std::uint8_t> modules;  // row by row; 1 is dark

  bool dark(int x, int y) const { return modules[static_cast<std::size_t>(y) * size + x] != 0; }
};

// The most bytes that one byte-mode segment holds at this version (1 to 40) and level.
int byteCapacity(int version, Ecc level);

// Nothing when the bytes do not fit even version 40 at this level.
std::optional<Symbol> encode(std::string_view bytes, Ecc level);

}  // namespace qr
