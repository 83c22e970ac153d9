/*
 * Turns single GETs into optional values, so callers get nothing in place of an error body;
 * exceptions from lcu() pass through.
 */
#include "league/resources.h"

#include "league/paths.h"

namespace league {

Phase readPhase(Api& league) {
  auto reply = league.lcu("GET", paths::gameflowPhase);
  Phase phase{reply.status, std::nullopt};
  // Tested first because get<std::string>() throws on any other JSON type.
  if (reply.value.is_string()) phase.name = reply.value.get<std::string>();
  return phase;
}

std::optional<nlohmann::json> readReadyCheck(Api& league) {
  auto reply = league.lcu("GET", paths::readyCheck);
  if (reply.status != 200) return std::nullopt;
  // Without std::move this would copy the JSON, as a member of a local is not moved implicitly.
  return std::move(reply.value);
}

namespace {
// A resource that is an object when the client has it, 404 otherwise.
std::optional<nlohmann::json> readObject(Api& league, const char* path) {
  auto reply = league.lcu("GET", path);
  if (reply.status != 200 || !reply.value.is_object()) return std::nullopt;
  return std::move(reply.value);
}
}  // namespace

std::optional<nlohmann::json> readSearch(Api& league) { return readObject(league, paths::matchmakingSearch); }

std::optional<nlohmann::json> readSession(Api& league) { return readObject(league, paths::session); }

}  // namespace league
