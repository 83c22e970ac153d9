#pragma once
// Base64 in the standard alphabet with "=" padding, as HTTP Basic
// authorization wants it.
#include <string>
#include <string_view>

namespace base64 {
std::string encode(std::string_view bytes);
}  // namespace base64
