/*
 * Compares and finds header names whatever their case.
 */
#include "host/http_types.h"

#include <algorithm>
#include <cctype>

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // tolower is undefined for negative values, which bytes above 127 become where char is signed.
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

std::string Request::header(std::string_view name) const {
  auto it = headers.find(name);
  // A missing header and an empty one look the same to the caller.
  return it == headers.end() ? std::string() : it->second;
}
