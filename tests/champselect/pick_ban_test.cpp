/*
 * Runs apiChampion against a scripted client and checks both its answer and the exact requests it
 * writes. The path is: read the session, find the player's open action, PATCH the hover and, if a
 * lock is wanted and the turn is on, PATCH again with completed set, with a POST to the complete
 * path as the last resort. A table covers the combinations of turn and reply status. Separate
 * tests cover a player with nothing to do and a client that cannot be reached.
 */
#include "champselect/pick_ban.h"

#include <gtest/gtest.h>

#include "league/paths.h"
#include "champselect/action_calls.h"
#include "common/fake_league.h"

namespace paths = league::paths;

namespace {
using namespace champselect;
using nlohmann::json;

using namespace action_calls;

// The player in cell 1 has two actions: 5 is already completed and 7 is open, so every write has
// to go to 7. Whether a lock is possible depends on both inProgress and the timer's phase.
json session(const char* type, bool inProgress, const char* timerPhase = "BAN_PICK") {
  return {{"localPlayerCellId", 1},
          {"timer", {{"phase", timerPhase}}},
          {"actions",
           {{{{"id", 5}, {"actorCellId", 1}, {"type", type}, {"completed", true}}},
            {{{"id", 7}, {"actorCellId", 1}, {"type", type}, {"completed", false}, {"isInProgress", inProgress}}}}}};
}

struct ChampionCase {
  const char* name;
  json session;
  bool lock;
  // The three statuses are the replies to the hover PATCH, the lock PATCH and the complete POST,
  // in that order. A case uses 0 for a request it expects not to be sent, and the writes list
  // checks that it was not.
  int hoverStatus;
  int lockStatus;
  int completeStatus;
  json answer;                            // null when a refusal is expected
  const char* refusal;                    // "<status> <message>"
  std::vector<std::string> writes;        // "METHOD path body"
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// contents when a test fails.
void PrintTo(const ChampionCase& c, std::ostream* out) { *out << c.name; }

class ApiChampion : public testing::TestWithParam<ChampionCase> {};

TEST_P(ApiChampion, HoversAndLocks) {
  const auto& c = GetParam();
  FakeLeague league;
  league.reply(sessionCall, 200, c.session);
  // Hover and lock are PATCHes to the same path, so their replies are queued in the order they are
  // sent; swapping these two lines would give the hover the lock's status.
  league.replyOnce(patch7, c.hoverStatus);
  league.replyOnce(patch7, c.lockStatus);
  league.reply(complete7, c.completeStatus);
  if (c.answer.is_null()) {
    EXPECT_EQ(refusal([&] { apiChampion(league, 99, c.lock); }), c.refusal);
  } else {
    EXPECT_EQ(nlohmann::json(apiChampion(league, 99, c.lock)), c.answer);
  }
  std::vector<std::string> writes;
  for (const auto& call : league.writes()) writes.push_back(call.key() + (call.body ? " " + call.body->dump() : ""));
  EXPECT_EQ(writes, c.writes);
}

const std::string hover = patch7 + R"( {"championId":99})";
const std::string lockPatch = patch7 + R"( {"championId":99,"completed":true})";

// LockDuringPlanning has its action in progress, yet the PLANNING phase alone keeps it at a hover.
// When both lock requests fail, with 409 and then 400, the refusal says 400.
INSTANTIATE_TEST_SUITE_P(
    Turns, ApiChampion,
    testing::Values(
        ChampionCase{"HoverBan", session("ban", true), false, 204, 0, 0,
                     {{"ok", true}, {"locked", false}, {"message", "Hovering for ban."}}, "", {hover}},
        ChampionCase{"LockBeforeTheTurn", session("pick", false), true, 204, 0, 0,
                     {{"ok", true}, {"locked", false}, {"message", "Hovered. You can lock in when it is your turn."}},
                     "", {hover}},
        ChampionCase{"LockDuringPlanning", session("ban", true, "PLANNING"), true, 204, 0, 0,
                     {{"ok", true}, {"locked", false}, {"message", "Hovered. You can lock in when it is your turn."}},
                     "", {hover}},
        ChampionCase{"LockDuringTheTurn", session("pick", true), true, 204, 204, 0,
                     {{"ok", true}, {"locked", true}, {"message", "Locked in the pick."}}, "", {hover, lockPatch}},
        ChampionCase{"CompleteFallback", session("ban", true), true, 204, 500, 204,
                     {{"ok", true}, {"locked", true}, {"message", "Locked in the ban."}}, "",
                     {hover, lockPatch, complete7}},
        ChampionCase{"BothLockRequestsRefused", session("pick", true), true, 204, 409, 400, nullptr,
                     "400 Could not lock in. Try again.", {hover, lockPatch, complete7}},
        ChampionCase{"HoverRefused", session("ban", true), true, 400, 0, 0, nullptr,
                     "400 League did not accept that champion for the ban.", {hover}}),
    [](const auto& info) { return info.param.name; });

// Three ways to have no action: no session scripted, a session that is an array instead of an
// object, and one whose two actions are both completed.
TEST(ApiChampionRefusals, WithoutAnActionNothingIsWritten) {
  FakeLeague league;
  EXPECT_EQ(refusal([&] { apiChampion(league, 99, true); }), "400 You are not in champion select.");
  league.reply(sessionCall, 200, json::array());
  EXPECT_EQ(refusal([&] { apiChampion(league, 99, true); }), "400 You are not in champion select.");
  json done = session("pick", true);
  done["actions"][1][0]["completed"] = true;
  league.reply(sessionCall, 200, done);
  EXPECT_EQ(refusal([&] { apiChampion(league, 99, true); }), "400 There is no pick or ban for you right now.");
  EXPECT_TRUE(league.writes().empty());
}

// A lost connection must leave apiChampion as LeagueNotRunning and not become a refusal, whether
// it is lost at the hover, after the session was read, or before anything could be read.
TEST(ApiChampionRefusals, ClientGonePassesThrough) {
  FakeLeague league;
  league.reply(sessionCall, 200, session("pick", true));
  league.unreachable(patch7);
  EXPECT_THROW(apiChampion(league, 99, true), LeagueNotRunning);
  league.setDown(true);
  EXPECT_THROW(apiChampion(league, 99, false), LeagueNotRunning);
}

}  // namespace
