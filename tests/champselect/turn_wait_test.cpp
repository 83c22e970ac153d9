#include "champselect/turn_wait.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {
using champselect::msUntilMyTurn;
using nlohmann::json;

// A ranked draft seen from cell 3: the ten bans (cell 3's is action 3),
// their reveal, then the picks in groups {0}, {5,6}, {1,2}, {7,8}, {3,4}, {9}.
// `done` groups are completed, the next one is in progress (from the bans
// on; during planning the bans are marked in progress, as the client does).
// Without bans the draft is the pick groups alone.
json draft(int done, const char* phase, std::int64_t msLeft, std::int64_t totalMs, bool bans = true) {
  std::vector<std::vector<int>> order = {{0}, {5, 6}, {1, 2}, {7, 8}, {3, 4}, {9}};
  if (bans) order.insert(order.begin(), {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {-1}});
  json groups = json::array();
  int id = 0;
  for (std::size_t g = 0; g < order.size(); ++g) {
    json group = json::array();
    for (int cell : order[g]) {
      const char* type = !bans || g > 1 ? "pick" : g == 0 ? "ban" : "ten_bans_reveal";
      group.push_back({{"id", id++}, {"actorCellId", cell}, {"type", type},
                       {"completed", static_cast<int>(g) < done}, {"isInProgress", static_cast<int>(g) == done}});
    }
    groups.push_back(group);
  }
  return {{"localPlayerCellId", 3}, {"actions", groups},
          {"timer", {{"phase", phase}, {"adjustedTimeLeftInPhase", msLeft}, {"totalTimeInPhase", totalMs}}}};
}

struct WaitCase {
  const char* name;
  json session;
  std::optional<std::int64_t> expected;
};
void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }

class TurnWait : public testing::TestWithParam<WaitCase> {};

TEST_P(TurnWait, IsTheTimeLeftPlusAWholeStepPerGroupBefore) {
  EXPECT_EQ(msUntilMyTurn(GetParam().session), GetParam().expected);
}

json with(json session, const char* pointer, json value) {
  session[json::json_pointer(pointer)] = std::move(value);
  return session;
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, TurnWait,
    testing::Values(
        // The player's ban starts as planning ends.
        WaitCase{"PlanningBeforeTheBan", draft(0, "PLANNING", 9000, 24000), 9000},
        // Planning runs no group yet: four pick groups come first, of a length not yet shown.
        WaitCase{"PlanningBeforeThePick", draft(0, "PLANNING", 12000, 24000, false),
                 12000 + 4 * champselect::usualStepMs},
        // The player banned, the others still ban: their time left, then the reveal and four pick groups.
        WaitCase{"OthersStillBanning", with(draft(0, "BAN_PICK", 20000, 27000), "/actions/0/3/completed", true),
                 20000 + 5 * 27000},
        // Groups already done count for nothing; the running one for its time left.
        WaitCase{"ThirdPickGroupRunning", draft(4, "BAN_PICK", 3000, 30000), 3000 + 30000},
        WaitCase{"NextGroupIsMine", draft(5, "BAN_PICK", 8000, 30000), 8000},
        WaitCase{"NoStepLengthTakesTheUsual", draft(3, "BAN_PICK", 1000, 0), 1000 + 2 * champselect::usualStepMs},
        WaitCase{"ASnapshotPastItsEndCountsFromZero", draft(5, "BAN_PICK", -400, 30000), 0},
        // Numbers no client sends still give a sum, not an overflow.
        WaitCase{"HugeNumbersAreCappedAtAnHour", draft(3, "BAN_PICK", INT64_MAX, INT64_MAX), 3 * 3600000LL},
        WaitCase{"MyTurnRuns", draft(6, "BAN_PICK", 25000, 30000), std::nullopt},
        WaitCase{"AllDone", draft(8, "FINALIZATION", 25000, 30000), std::nullopt},
        WaitCase{"InfiniteTimer", with(draft(2, "BAN_PICK", 0, 0), "/timer/isInfinite", true), std::nullopt},
        WaitCase{"NoSeatOfMine", with(draft(2, "BAN_PICK", 5000, 30000), "/localPlayerCellId", 42), std::nullopt},
        WaitCase{"NoTimer", json{{"localPlayerCellId", 3}, {"actions", draft(2, "BAN_PICK", 0, 0)["actions"]}},
                 std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
