#pragma once
// Text made safe to stand in HTML content and attribute values.
#include <string>
#include <string_view>

namespace html {
// Replaces & ' < > and " with their character references.
std::string escape(std::string_view text);
}  // namespace html
