#include "league/resources.h"

#include "league/paths.h"

namespace league {

Phase readPhase(Api& league) {
  auto reply = league.lcu("GET", paths::gameflowPhase);
  Phase phase{reply.status, std::nullopt};
  if (reply.value.is_string()) phase.name = reply.value.get<std::string>();
  return phase;
}

std::optional<nlohmann::json> readReadyCheck(Api& league) {
  auto reply = league.lcu("GET", paths::readyCheck);
  if (reply.status != 200) return std::nullopt;
  return std::move(reply.value);
}

std::optional<nlohmann::json> readSearch(Api& league) {
  auto reply = league.lcu("GET", paths::matchmakingSearch);
  if (reply.status != 200 || !reply.value.is_object()) return std::nullopt;
  return std::move(reply.value);
}

std::optional<nlohmann::json> readSession(Api& league) {
  auto reply = league.lcu("GET", paths::session);
  if (reply.status != 200 || !reply.value.is_object()) return std::nullopt;
  return std::move(reply.value);
}

}  // namespace league
