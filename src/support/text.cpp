/*
 * Trims, compares and parses text by fixed ASCII rules, whatever the locale; lower-casing and both
 * comparisons share one folding function, so they agree on which letters match.
 */
#include "support/text.h"

#include <algorithm>
#include <charconv>

namespace {
constexpr std::string_view asciiSpace = " \t\n\r\f\v";

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

// The result points into the caller's buffer and must not outlive it.
std::string_view trimmed(std::string_view text) {
  auto first = text.find_first_not_of(asciiSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(asciiSpace) - first + 1);
}

std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters from b as a holds.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lowerAscii(x) == lowerAscii(y);
         });
}

bool lessIgnoringCase(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // Unsigned, so that bytes from 128 up sort after ASCII even where char is signed.
    return static_cast<unsigned char>(lowerAscii(x)) < static_cast<unsigned char>(lowerAscii(y));
  });
}

LeadingInteger readLeadingInteger(std::string_view text) {
  // from_chars takes "-" but not "+"; a sign after "+" is not a number.
  std::size_t sign = text.starts_with('+') ? 1 : 0;
  std::string_view digits = text.substr(sign);
  if (sign && digits.starts_with('-')) return {};
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc()) return {};
  // The length counts a leading plus: "+42x" gives 42 and 3.
  return {value, sign + static_cast<std::size_t>(end - digits.data())};
}
