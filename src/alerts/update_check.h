#pragma once
// Tells the player when the maker has published a newer version: a loop
// reads the maker's version manifest now and then, and the state endpoint
// carries the result to the phone.
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "client/fetch_json.h"

// True when version `a` is newer than `b`, comparing the first three
// dot-separated numbers; a part that is missing or not a whole number counts as 0.
bool versionNewer(std::string_view a, std::string_view b);

// Threads: the update loop writes it; the state build reads it from any
// connection thread and the push. Guard: `updateMu`.
class UpdateChecker {
 public:
  // One reading of the manifest. A failed reading, or one without a
  // non-empty "version" text, leaves the last good version in place.
  void updatePass(client::WebJson& web, const std::string& versionURL);

  // {"available", "version", "url"}: "available" when the last good version
  // is newer than this program's own.
  nlohmann::json updateView() const;

 private:
  mutable std::mutex updateMu;
  std::string latestVersion;
};
