// The way into the simulator from each port: control paths, the League
// client's Basic auth, the log of writes, and test overrides.
#include <algorithm>
#include <cctype>

#include "sim_core.h"

namespace sim {
namespace {

// Takes three bytes at a time as a 24-bit number and writes it as four 6-bit characters. One or
// two bytes left over still make four characters, filled up with '='; empty input gives empty
// text.
std::string base64(const std::string& bytes) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t index = 0;
  // Written as index + 2 < size because size() - 2 would wrap round to a huge unsigned number for
  // input shorter than two bytes.
  for (; index + 2 < bytes.size(); index += 3) {
    unsigned value = (static_cast<unsigned char>(bytes[index]) << 16) |
                     (static_cast<unsigned char>(bytes[index + 1]) << 8) | static_cast<unsigned char>(bytes[index + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out += alphabet[(value >> shift) & 63];
  }
  std::size_t rest = bytes.size() - index;
  if (rest > 0) {
    // The absent bytes count as zero bits. A lone "a" (97) gives 97 >> 2 = 24, 'Y', then its low
    // two bits shifted up, 16, 'Q', and so "YQ==".
    unsigned value = static_cast<unsigned char>(bytes[index]) << 16;
    if (rest == 2) value |= static_cast<unsigned char>(bytes[index + 1]) << 8;
    out += alphabet[(value >> 18) & 63];
    out += alphabet[(value >> 12) & 63];
    out += rest == 2 ? alphabet[(value >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Encodes the expected credentials and compares text, so nothing from the request is decoded. The
// scheme matches in either case and several spaces may follow it, but the rest must match exactly,
// trailing characters included.
bool authorized(const SimRequest& request, const std::string& password) {
  std::string header = request.header("authorization");
  auto space = header.find(' ');
  if (space == std::string::npos) return false;
  std::string scheme = header.substr(0, space);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  auto start = header.find_first_not_of(' ', space);
  if (start == std::string::npos) return false;
  return scheme == "basic" && header.substr(start) == base64("riot:" + password);
}

// The slash in the prefix keeps a path such as "/simple" out of the control paths.
bool isControlPath(const std::string& path) { return path == "/sim" || path.rfind("/sim/", 0) == 0; }

// Applies an override for the request, if one matches: waits its delay and
// returns its answer, or nothing to let the normal answer through.
std::optional<SimResponse> overridden(SimCore& core, const SimRequest& request) {
  std::optional<Override> entry;
  {
    // The lock covers only the lookup, so other requests can use the core while this one sits out
    // its delay.
    std::lock_guard lock(core.mu);
    entry = core.overrides.take(request.method, request.path);
  }
  if (!entry) return std::nullopt;
  // The delay comes before the check for an answer, so an override with only a delay slows the
  // normal answer down.
  if (entry->delayMs > 0) core.pause(std::chrono::milliseconds(entry->delayMs));
  if (!entry->answers()) return std::nullopt;
  SimResponse response;
  response.closeWithoutAnswer = entry->close;
  response.cutBody = entry->cutBody;
  response.status = entry->status.value_or(200);
  response.body = entry->body.value_or("");
  response.contentType = entry->contentType;
  return response;
}

// A write changes the game: its events go out before the answer does.
SimResponse controlAndPublish(SimCore& core, const SimRequest& request) {
  SimResponse answer = controlAnswer(core, request);
  if (request.method != "GET") core.publishChanges();
  return answer;
}

}  // namespace

SimResponse handleLeagueRequest(SimCore& core, const SimRequest& request) {
  if (isControlPath(request.path)) return controlAndPublish(core, request);
  // Upgrades are counted apart from REST calls, in /sim/stream.
  if (request.upgrade) return streamUpgradeAnswer(core, request, authorized(request, core.password));
  ++core.requests;
  // Writes are logged before the credentials are checked, so a refused write shows up in the log
  // too.
  if (request.method != "GET" && request.method != "HEAD") {
    json body = parseOrNull(request.body);
    std::lock_guard lock(core.mu);
    core.writeLog.push_back({{"method", request.method},
                             {"path", request.path},
                             {"query", request.query},
                             {"body", body},
                             {"contentType", request.header("content-type")},
                             {"authorization", request.header("authorization")}});
  }
  if (!authorized(request, core.password)) {
    return SimResponse::json(401, rpcError(401, "Invalid or missing credentials."));
  }
  // An overridden write returns here, before leagueAnswer and publishChanges, so it neither
  // changes the game nor sends events.
  if (auto answer = overridden(core, request)) return *answer;
  SimResponse answer = leagueAnswer(core, request);
  if (request.method != "GET" && request.method != "HEAD") core.publishChanges();
  return answer;
}

SimResponse handleWebRequest(SimCore& core, const SimRequest& request) {
  if (isControlPath(request.path)) return controlAndPublish(core, request);
  if (auto answer = overridden(core, request)) return *answer;
  return webAnswer(core, request);
}

}  // namespace sim
