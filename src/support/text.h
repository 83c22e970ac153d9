#pragma once
// Small text rules shared by every layer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The text without ASCII white space at either end.
std::string_view trimmed(std::string_view text);

// ASCII-only lower-casing, as protocol names and Windows file names need.
std::string asciiLower(std::string_view text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
bool lessIgnoringCase(std::string_view a, std::string_view b);

// A signed decimal integer at the start of the text ("+" or "-" allowed) and
// how many characters it took; {0, 0} when there is none or it does not fit
// in 64 bits.
struct LeadingInteger {
  std::int64_t value = 0;
  std::size_t length = 0;
};
LeadingInteger readLeadingInteger(std::string_view text);
