#pragma once
// The client calls of the player's action 7, as the fake client records them.
#include <string>

#include "league/paths.h"

namespace action_calls {
inline const std::string sessionCall = std::string("GET ") + league::paths::session;
inline const std::string patch7 = "PATCH " + league::paths::action(7);
inline const std::string complete7 = "POST " + league::paths::action(7) + "/complete";
}  // namespace action_calls
