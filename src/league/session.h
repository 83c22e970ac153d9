#pragma once
// Reading the League client's champion-select session: the player's seat,
// which action is the player's, whether its turn is running, which side an
// action belongs to, and the timer. Every feature reads the session through
// these, so the phone, the handlers and the loops always agree.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace league {

// The player's entry in the session's own team ("myTeam"): the last entry
// whose "cellId" is the session's "localPlayerCellId" (0 when absent);
// nullptr when there is none.
const nlohmann::json* mySeat(const nlohmann::json& session);

// True when the session names the player's cell at all.
bool hasLocalPlayer(const nlohmann::json& session);

// The player's uncompleted "pick" and "ban" actions, in the order of the
// action groups and of the actions inside each group, returned unchanged.
// Empty when the session has no "localPlayerCellId".
std::vector<nlohmann::json> myActions(const nlohmann::json& session);

// The first of myActions. An action still to come counts: use isRunning to
// tell whether its turn has started.
std::optional<nlohmann::json> myAction(const nlohmann::json& session);

// The session's action with this id, in any group; nullptr when it has none.
const nlohmann::json* actionWithId(const nlohmann::json& session, std::int64_t id);

// True when the action's turn is running now: its "isInProgress" is true and
// the session's timer is not in "PLANNING". The real client marks the ten
// bans as in progress during planning, before banning has begun.
bool isRunning(const nlohmann::json& action, const nlohmann::json& session);

// Which side an action belongs to: "isAllyAction" when the action carries
// it, else whether its actor sits in the player's team.
class Sides {
 public:
  explicit Sides(const nlohmann::json& session);
  bool isAlly(const nlohmann::json& action) const;

 private:
  std::set<std::int64_t> allies_;
};

// The session's timer as read. Its time left is as of the moment the session
// was read only once the snapshot was rebased (timer_clock.h), which every
// reader of the client does; an infinite timer counts nothing down.
struct Timer {
  std::string phase;
  std::int64_t msLeft = 0;
  std::int64_t totalMs = 0;
  bool infinite = false;
};
Timer timerOf(const nlohmann::json& session);

}  // namespace league
