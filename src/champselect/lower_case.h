#pragma once
// Unicode lower-casing of UTF-8 text, for sorting champion names.
#include <string>
#include <string_view>

namespace champselect {

// Each code point turned to its lower-case letter; bytes that are not
// well-formed UTF-8 are kept as they are.
std::string lowerCase(std::string_view utf8);

}  // namespace champselect
