/*
 * Answers a GET without a body from the model when it can, then from lists_ for the two champion
 * lists, and passes other calls to rest_. listsMu_ guards lists_ and is not held during a request.
 */
#include "league/live_api.h"

#include "league/paths.h"
#include "support/json_read.h"

namespace league {
using namespace json_read;

std::string draftKey(const nlohmann::json& session) {
  // Game 7 with action 3 completed on champion 86 gives "7 3:86"; an action still open adds
  // nothing.
  std::string key = std::to_string(toInt(session, "gameId"));
  for (const auto& group : listAt(session, "actions")) {
    if (!group.is_array()) continue;
    for (const auto& action : group) {
      if (!flag(action, "completed")) continue;
      key += ' ' + std::to_string(toInt(action, "id")) + ':' + std::to_string(toInt(action, "championId"));
    }
  }
  return key;
}

Reply LiveApi::lcu(const std::string& method, const std::string& path, const std::optional<nlohmann::json>& body) {
  if (method == "GET" && (!body || body->is_null())) {
    if (auto kept = model_.answer(path)) return std::move(*kept);
    if (path == paths::pickable || path == paths::bannable) return championList(path);
  }
  return rest_.lcu(method, path, body);
}

Reply LiveApi::championList(const std::string& path) {
  auto session = model_.snapshot(paths::session);
  if (!session || !session->is_object()) return rest_.lcu("GET", path);
  const std::string draft = draftKey(*session);
  {
    std::lock_guard lock(listsMu_);
    auto found = lists_.find(path);
    if (found != lists_.end() && found->second.draft == draft) return found->second.reply;
  }
  // The key was taken before this read, so if the draft moves on meanwhile, the next call finds
  // another key and reads again.
  Reply reply = rest_.lcu("GET", path);
  if (reply.status == 200) {
    std::lock_guard lock(listsMu_);
    lists_[path] = CachedList{draft, reply};
  }
  return reply;
}

}  // namespace league
