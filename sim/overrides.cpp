/*
 * Turns a JSON request into an Override and picks the entry that fits a method and path.
 * parseOverride checks and normalises the fields, stopping at the first bad one with the error
 * text set. Entries stay in the order they were added, so both lookups scan from the oldest; take
 * also uses up limited entries, while lastingAnswer changes nothing.
 */
#include "overrides.h"

#include <algorithm>
#include <cctype>

namespace sim {

std::optional<Override> parseOverride(const json& request, std::string& error) {
  if (!request.is_object()) {
    error = "the override must be an object";
    return std::nullopt;
  }
  Override entry;
  entry.path = textAt(request, "path");
  if (entry.path.empty() || entry.path[0] != '/') {
    error = "\"path\" must start with /";
    return std::nullopt;
  }
  entry.method = textAt(request, "method");
  // Later comparisons are exact, so "get" is stored as "GET". The lambda takes unsigned char
  // because toupper is undefined for negative char values.
  std::transform(entry.method.begin(), entry.method.end(), entry.method.begin(),
                 [](unsigned char c) { return std::toupper(c); });
  if (request.contains("status") && !request["status"].is_null()) {
    std::int64_t status = intOf(request["status"]);
    if (status < 100 || status > 599) {
      error = "\"status\" must be an HTTP status";
      return std::nullopt;
    }
    entry.status = static_cast<int>(status);
  }
  if (request.contains("rawBody")) {
    if (!request["rawBody"].is_string()) {
      error = "\"rawBody\" must be text";
      return std::nullopt;
    }
    entry.body = request["rawBody"].get<std::string>();
  } else if (request.contains("body")) {
    // Reached only without a "rawBody", which wins when both are sent. Only presence is tested, so
    // a null "body" still sets a body, while a null "status" counts as absent.
    entry.body = encode(request["body"]);
  }
  if (request.contains("contentType")) entry.contentType = textAt(request, "contentType");
  entry.delayMs = static_cast<int>(std::max<std::int64_t>(0, intAt(request, "delayMs")));
  entry.close = flagAt(request, "close");
  entry.cutBody = flagAt(request, "cutBody");
  if (request.contains("times") && !request["times"].is_null()) {
    std::int64_t times = intOf(request["times"]);
    if (times < 1) {
      error = "\"times\" must be at least 1";
      return std::nullopt;
    }
    entry.times = static_cast<int>(times);
  }
  return entry;
}

std::optional<Override> Overrides::take(const std::string& method, const std::string& path) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->path != path || (!it->method.empty() && it->method != method)) continue;
    // Copied before the count drops, because erase invalidates the iterator. With one use left,
    // the caller gets a copy whose times is still 1 and the entry is gone.
    Override found = *it;
    if (it->times && --*it->times == 0) entries_.erase(it);
    return found;
  }
  return std::nullopt;
}

std::optional<Override> Overrides::lastingAnswer(const std::string& path) const {
  for (const auto& entry : entries_) {
    if (entry.path != path || (!entry.method.empty() && entry.method != "GET")) continue;
    if (entry.times || entry.close || entry.cutBody || !(entry.status || entry.body)) return std::nullopt;
    return entry;
  }
  return std::nullopt;
}

}  // namespace sim
