/*
 * Compares dotted version numbers and keeps the last version text the manifest gave. updatePass
 * writes that text and updateView reads it, possibly on different threads, so both touch it only
 * under updateMu.
 */
#include "alerts/update_check.h"

#include <cstdint>
#include <vector>

#include "support/product.h"
#include "support/text.h"
#include "support/json_read.h"

namespace {

// A whole decimal number with an optional sign; 0 for anything else.
std::int64_t versionPart(std::string_view part) {
  part = trimmed(part);
  auto number = readLeadingInteger(part);
  // The number must fill the whole part: "3-beta" starts with a 3 but has more text after it, so
  // it counts as 0.
  return number.length == part.size() ? number.value : 0;
}

std::vector<std::int64_t> firstThreeParts(std::string_view version) {
  std::vector<std::int64_t> parts;
  while (parts.size() < 3) {
    auto dot = version.find('.');
    parts.push_back(versionPart(version.substr(0, dot)));
    if (dot == std::string_view::npos) break;
    version.remove_prefix(dot + 1);
  }
  parts.resize(3, 0);
  return parts;
}

// The manifest names one version; anything near this size is not one.
constexpr std::size_t manifestLimit = 64 * 1024;

}  // namespace

bool versionNewer(std::string_view a, std::string_view b) {
  auto left = firstThreeParts(a);
  auto right = firstThreeParts(b);
  for (std::size_t i = 0; i < 3; ++i) {
    // The first difference decides, by number and not by text: 1.10.0 is newer than 1.9.5 because
    // 10 > 9.
    if (left[i] != right[i]) return left[i] > right[i];
  }
  return false;
}

void UpdateChecker::updatePass(client::WebJson& web, const std::string& versionURL) {
  std::string version;
  try {
    version = json_read::text(web.fetchJSON(versionURL, manifestLimit), "version");
  } catch (const std::exception&) {
    return;  // tried again on the next pass
  }
  if (version.empty()) return;
  // Taken only after the fetch, so a slow server does not hold up updateView.
  std::lock_guard lock(updateMu);
  latestVersion = version;
}

nlohmann::json UpdateChecker::updateView() const {
  std::string version;
  {
    std::lock_guard lock(updateMu);
    version = latestVersion;
  }
  return {{"available", !version.empty() && versionNewer(version, appVersion)},
          {"version", version},
          {"url", downloadURL}};
}
