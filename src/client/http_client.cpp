/*
 * Checks request methods and compares text by fixed ASCII ranges, so the process locale cannot
 * change either result.
 */
#include "client/http_client.h"

#include <algorithm>
#include <cstring>

namespace client {

void requireValidMethod(const std::string& method) {
  auto isTokenChar = [](char c) {
    // strchr also finds its string's terminator, so '\0' is ruled out first.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           (c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
  };
  if (method.empty() || !std::all_of(method.begin(), method.end(), isTokenChar)) {
    throw RequestNotBuilt("invalid method \"" + method + "\"");
  }
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // Given both ends, texts of different length are unequal: "http" does not match "HTTPS".
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

}  // namespace client
