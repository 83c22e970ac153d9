#pragma once
// Typed reads of the client's resources that several features share. Each
// is one GET; each throws LeagueNotRunning when the client cannot be reached.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "league/api.h"

namespace league {

// The game-flow phase. Any status counts as an answer; `name` is the text
// of a JSON string body, nothing for any other body.
struct Phase {
  int status = 0;
  std::optional<std::string> name;
};
Phase readPhase(Api& league);

// The ready check when the client answers 200 (any JSON); nothing otherwise.
std::optional<nlohmann::json> readReadyCheck(Api& league);

// The queue search when the client answers 200 with an object; nothing
// otherwise (the client answers 404 when not queued).
std::optional<nlohmann::json> readSearch(Api& league);

// The champion-select session when the client answers 200 with an object;
// nothing otherwise (outside champion select the client answers 404).
std::optional<nlohmann::json> readSession(Api& league);

}  // namespace league
