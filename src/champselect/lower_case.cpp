/*
 * Lower-cases text one UTF-8 sequence at a time: decode reads a code point, lowerCodePoint looks
 * it up in a table of runs, and encode writes the result. No state is kept between calls.
 */
#include "champselect/lower_case.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "champselect/lower_case_table.h"

namespace champselect {
namespace {

char32_t lowerCodePoint(char32_t c) {
  // The runs must be sorted by first and not overlap: the one before the first run starting beyond
  // c is then the only candidate. In a run with first 0x100, stride 2 and delta 1, 0x102 becomes
  // 0x103 while 0x101 stays.
  auto run = std::upper_bound(std::begin(caseRuns), std::end(caseRuns), c,
                              [](char32_t value, const CaseRun& r) { return value < r.first; });
  if (run == std::begin(caseRuns)) return c;
  --run;
  if (c > run->last || (c - run->first) % static_cast<char32_t>(run->stride) != 0) return c;
  return static_cast<char32_t>(static_cast<std::int32_t>(c) + run->delta);
}

// Decodes one well-formed UTF-8 sequence at the start of `text`; 0 bytes when it is not one.
std::size_t decode(std::string_view text, char32_t& c) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                     : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  if (length == 0 || length > text.size()) return 0;
  // The mask keeps the lead byte's payload bits: for C3 89 it is 0x1F, giving 3, and the loop
  // makes (3 << 6) | 9 = 0xC9.
  c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(i) & 0x3F);
  }
  static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // Refuses surrogates and overlong forms, such as E0 80 80, which comes out as 0 although three
  // bytes start at 0x800.
  if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

void encode(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string lowerCase(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    char32_t c = 0;
    std::size_t length = decode(utf8, c);
    if (length == 0) {
      out += utf8.front();  // a stray byte stays as it is
      // Skipping one byte, not the whole expected length, lets a good character right after a
      // broken lead byte still be read.
      utf8.remove_prefix(1);
      continue;
    }
    encode(lowerCodePoint(c), out);
    utf8.remove_prefix(length);
  }
  return out;
}

}  // namespace champselect
