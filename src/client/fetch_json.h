#pragma once
// JSON documents from the web: the static-data CDN and the version manifest.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

namespace client {

class WebJson {
 public:
  virtual ~WebJson() = default;
  // GETs `url` with a fresh client and a 10-second limit and returns the first
  // JSON value of the body. The body may hold at most `maxBytes` once
  // decoded: each caller gives what its document can sensibly need. Throws
  // std::runtime_error on a transport error or a larger body, on "status N"
  // for any status but 200, and when the body is not JSON.
  virtual nlohmann::json fetchJSON(const std::string& url, std::size_t maxBytes) = 0;
};

// The most taken of the CDN's list of versions, which both catalogues read:
// room for years of growth over the real one (5 KB), little memory for a
// hostile one.
inline constexpr std::size_t versionListLimit = 32 * 1024;

}  // namespace client
