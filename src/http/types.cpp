/*
 * Header names are looked up without regard to case; an absent one reads as empty text.
 */
#include "http/types.h"

#include "support/text.h"

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const { return lessIgnoringCase(a, b); }

std::string Request::header(std::string_view name) const {
  auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}
