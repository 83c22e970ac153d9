// The champion-select summary and the player's action, from any session the
// client could send. The first byte picks how the client answers the
// allowed-champions read and whether a lock-in is armed; the rest is the
// session's body as it comes from the client.
#include <algorithm>
#include <set>

#include "league/paths.h"
#include "league/session.h"
#include "champselect/summary.h"
#include "check.h"
#include "support/errors.h"
#include "support/json_read.h"

namespace {
using nlohmann::json;
using namespace json_read;

enum : std::uint8_t { allowedAnswered = 1, clientGone = 2, armForMyAction = 4 };

class AllowedChampions : public client::LeagueApi {
 public:
  explicit AllowedChampions(std::uint8_t mode) : mode_(mode) {}
  client::LcuReply lcu(const std::string& method, const std::string& path,
                       const std::optional<json>&) override {
    FUZZ_CHECK(method == "GET" && (path == league::paths::pickable || path == league::paths::bannable));
    if (mode_ & clientGone) throw LeagueNotRunning();
    if (mode_ & allowedAnswered) return {200, json::array({1, 2, 3})};
    return {404, json{{"httpStatus", 404}}};
  }

 private:
  std::uint8_t mode_;
};

bool distinctPositive(const json& list) {
  std::set<std::int64_t> seen;
  for (const auto& id : list) {
    if (!id.is_number_integer() || id.get<std::int64_t>() <= 0 || !seen.insert(id.get<std::int64_t>()).second) {
      return false;
    }
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const json session = decodeWhole(fuzz::bytes(data + 1, size - 1));

  auto action = league::myAction(session);
  if (action) {
    FUZZ_CHECK(session.is_object() && session.contains("localPlayerCellId"));
    FUZZ_CHECK(toInt(*action, "actorCellId") == toInt(session, "localPlayerCellId"));
    FUZZ_CHECK(!flag(*action, "completed"));
    FUZZ_CHECK(text(*action, "type") == "pick" || text(*action, "type") == "ban");
  }

  champselect::ArmedRecord armed;
  if (action && (mode & armForMyAction)) armed.arm(toInt(*action, "id"), 157);
  AllowedChampions league(mode);
  const json summary = champselect::summarizeSession(session, league, armed);

  for (const char* key :
       {"me", "team", "armed", "action", "available", "enemy", "myBans", "theirBans", "bans", "timer", "myTurnWithinMs"}) {
    FUZZ_CHECK(summary.contains(key));
  }
  FUZZ_CHECK(summary["team"].size() == listAt(session, "myTeam").size());
  FUZZ_CHECK(summary["action"].is_null() == !action);
  if (action) {
    FUZZ_CHECK(flag(member(summary, "action"), "isInProgress") == league::isRunning(*action, session));
    bool listed = (mode & allowedAnswered) && !(mode & clientGone);
    FUZZ_CHECK(summary["available"].is_array() == listed);
    FUZZ_CHECK(!(mode & armForMyAction) || toInt(member(summary, "armed"), "championId") == 157);
  } else {
    FUZZ_CHECK(summary["available"].is_null() && summary["armed"].is_null());
  }
  // A wait only for a turn still to come, and never a negative one.
  const auto& wait = summary["myTurnWithinMs"];
  FUZZ_CHECK(wait.is_null() || (action && !league::isRunning(*action, session) && wait.is_number_integer() && wait >= 0));
  FUZZ_CHECK(distinctPositive(summary["myBans"]) && distinctPositive(summary["theirBans"]));
  json both = summary["myBans"];
  both.insert(both.end(), summary["theirBans"].begin(), summary["theirBans"].end());
  FUZZ_CHECK(summary["bans"] == both);
  const auto& enemy = summary["enemy"];
  FUZZ_CHECK(std::is_sorted(enemy.begin(), enemy.end(),
                            [](const json& a, const json& b) { return a["cellId"] < b["cellId"]; }));
  // The phone gets it as JSON whatever text the client sent.
  FUZZ_CHECK(!encode(summary).empty());
  return 0;
}
