#include "champselect/ready_check.h"

#include "champselect/lcu_paths.h"
#include "support/errors.h"
#include "support/json_read.h"

namespace champselect {
using namespace json_read;
using nlohmann::json;

json apiAuto(std::atomic<bool>& autoAcceptOn, bool enabled) {
  autoAcceptOn.exchange(enabled);
  return {{"ok", true}, {"autoAccept", autoAcceptOn.load()}};
}

json apiAccept(client::LeagueApi& league) {
  auto reply = league.lcu("POST", paths::readyCheckAccept);
  if (reply.status >= 300) throw ApiError("There is no match waiting to be accepted.");
  return {{"ok", true}};
}

void autoAcceptPass(client::LeagueApi& league, const std::atomic<bool>& autoAcceptOn) {
  if (!autoAcceptOn.load()) return;
  auto reply = league.lcu("GET", paths::readyCheck);
  if (reply.status != 200) return;
  const auto& check = asObject(reply.value);
  if (text(check, "state") != "InProgress") return;
  // An answer the player already gave on the PC is left alone.
  const auto& response = member(check, "playerResponse");
  if (!response.is_null() && response != "None") return;
  // The result does not matter: while the check stays open, the next pass accepts again.
  league.lcu("POST", paths::readyCheckAccept);
}

}  // namespace champselect
