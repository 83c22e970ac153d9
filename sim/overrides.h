#pragma once
// Answers that tests put in place of the normal ones: a status, a body, a
// delay, or a closed connection, for one method and path.
#include <optional>
#include <string>
#include <vector>

#include "json_util.h"

namespace sim {

struct Override {
  std::string method;  // empty: any method
  std::string path;    // matched exactly, without the query
  std::optional<int> status;
  std::optional<std::string> body;  // sent as is
  std::string contentType = "application/json";
  int delayMs = 0;
  bool close = false;        // close the connection instead of answering
  bool cutBody = false;      // send the head and half the body, then close
  std::optional<int> times;  // requests left; none: forever

  // True when it replaces the answer; false for a delay before the normal one.
  bool answers() const { return close || cutBody || status || body; }
};

// Reads {"method", "path", "status", "body" | "rawBody", "contentType",
// "delayMs", "times", "close", "cutBody"}; the error text when the request is malformed.
std::optional<Override> parseOverride(const json& request, std::string& error);

class Overrides {
 public:
  void add(Override entry) { entries_.push_back(std::move(entry)); }
  void clear() { entries_.clear(); }
  // The first override that matches, counted as used; the oldest wins.
  std::optional<Override> take(const std::string& method, const std::string& path);
  // What every GET of `path` answers until the overrides are cleared: the
  // status and body of a lasting override that sets either, whatever a
  // request meets first. Nothing when no such override is there.
  std::optional<Override> lastingAnswer(const std::string& path) const;

 private:
  std::vector<Override> entries_;
};

}  // namespace sim
