/*
 * Checks how summarizeSession condenses a champion select session into one summary object. The
 * player's open action decides whether the pickable or the bannable list is fetched through the
 * league, and ArmedRecord fills the armed member when its action id matches. The Summary fixture
 * gives each test a new fake client, clock and armed record. Two tables run small sessions through
 * it, one comparing chosen members and the other the acting list; the remaining tests cover the
 * set of keys, the list calls, the armed view and real captured sessions.
 */
#include "champselect/summary.h"

#include <gtest/gtest.h>

#include "league/paths.h"
#include "common/real_capture.h"
#include "common/fake_league.h"

namespace {
using champselect::ArmedRecord;
using champselect::summarizeSession;
using nlohmann::json;

const std::string pickable = std::string("GET ") + league::paths::pickable;
const std::string bannable = std::string("GET ") + league::paths::bannable;

class Summary : public testing::Test {
 protected:
  FakeLeague league;
  ManualClock clock;
  // clock must stay declared above armed: members are built in declaration order, and this
  // initialiser already calls clock.function().
  ArmedRecord armed{clock.function()};

  json summarize(const char* session) { return summarizeSession(json::parse(session), league, armed); }
};

// Each case names only the summary members it is about; they must match exactly.
struct SummaryCase {
  const char* name;
  const char* session;
  const char* expected;
};
// GoogleTest finds this overload when it prints a parameter, so a failure shows the case name
// instead of the raw bytes of the struct.
void PrintTo(const SummaryCase& c, std::ostream* out) { *out << c.name; }

// WithParamInterface adds only the parameter to the Summary fixture. TestWithParam would bring in
// a second testing::Test base beside the one Summary already has.
class SummaryTable : public Summary, public testing::WithParamInterface<SummaryCase> {};

TEST_P(SummaryTable, Condenses) {
  // The two lists differ so that the available member shows which one was asked for: [1,2,3] for a
  // pick, [4,5] for a ban.
  league.reply(pickable, 200, json::array({1, 2, 3}));
  league.reply(bannable, 200, json::array({4, 5}));
  json summary = summarize(GetParam().session);
  json expected = json::parse(GetParam().expected);
  // Indexing a non-const json with a key it lacks inserts null, so an expected null would also
  // match a missing member. HasExactlyTheseKeys is the test that notices a missing key.
  for (const auto& [key, value] : expected.items()) {
    EXPECT_EQ(summary[key], value) << key;
  }
}

// The wait for the player's pick is the 7000 ms left plus one full 30000 ms for the group in
// between, so 37000. Times lose their fraction, 11909.7 becoming 11909, and spell ids beyond 64
// bits stop at the limits of the type. A completed enemy pick replaces the champion from theirTeam
// (40 becomes 41), while a pending one leaves it at 40. When isAllyAction is present, only true
// means ally: null puts cell 2 among the enemies despite its seat in myTeam. Bans drop repeats
// within a side, yet 238 appears twice in bans because both sides banned it.
INSTANTIATE_TEST_SUITE_P(
    Sessions, SummaryTable,
    testing::Values(
        SummaryCase{"NoLocalCellStillMarksCellZero",
                    R"({"myTeam":[{"cellId":0,"championId":22,"assignedPosition":"top"},{"cellId":1}],
                        "actions":[[{"id":1,"actorCellId":0,"type":"pick"}]]})",
                    R"({"action":null,"available":null,
                        "me":{"championId":22,"intent":0,"position":"top","spell1Id":0,"spell2Id":0,"skinId":0},
                        "team":[{"cellId":0,"championId":22,"intent":0,"position":"top","isMe":true},
                                {"cellId":1,"championId":0,"intent":0,"position":"","isMe":false}]})"},
        SummaryCase{"PlayerRecordFromTheirCell",
                    R"({"localPlayerCellId":3,"myTeam":[{"cellId":3,"championId":"x","championPickIntent":64,
                        "assignedPosition":"jungle","spell1Id":4,"spell2Id":11,"selectedSkinId":64001}]})",
                    R"({"me":{"championId":0,"intent":64,"position":"jungle","spell1Id":4,"spell2Id":11,"skinId":64001}})"},
        SummaryCase{"BotSpellIdsSaturate",
                    R"({"localPlayerCellId":0,"myTeam":[{"cellId":0,"spell1Id":18446744073709551615,"spell2Id":-1e300}]})",
                    R"({"me":{"championId":0,"intent":0,"position":"","spell1Id":9223372036854775807,
                        "spell2Id":-9223372036854775808,"skinId":0}})"},
        SummaryCase{"BanNotYetRunning",
                    R"({"localPlayerCellId":2,"timer":{"phase":"BAN_PICK"},
                        "actions":[[{"id":7,"actorCellId":2,"type":"ban","isInProgress":false,"championId":0}]]})",
                    R"({"action":{"id":7,"type":"ban","championId":0,"isInProgress":false},"available":[4,5]})"},
        SummaryCase{"PlanningStageIsNotTheTurn",
                    R"({"localPlayerCellId":2,"timer":{"phase":"PLANNING","adjustedTimeLeftInPhase":11909.7,"totalTimeInPhase":24000},
                        "actions":[[{"id":7,"actorCellId":2,"type":"ban","isInProgress":true}]]})",
                    R"({"action":{"id":7,"type":"ban","championId":0,"isInProgress":false},
                        "timer":{"phase":"PLANNING","msLeft":11909,"totalMs":24000,"isInfinite":false}})"},
        SummaryCase{"WaitsForThePlayersPickAfterTheGroupsBeforeIt",
                    R"({"localPlayerCellId":2,"timer":{"phase":"BAN_PICK","adjustedTimeLeftInPhase":7000,"totalTimeInPhase":30000},
                        "actions":[[{"id":1,"actorCellId":0,"type":"pick","isInProgress":true}],
                                   [{"id":2,"actorCellId":6,"type":"pick"}],
                                   [{"id":3,"actorCellId":2,"type":"pick"}]]})",
                    R"({"myTurnWithinMs":37000})"},
        SummaryCase{"NoWaitOnceTheTurnRuns",
                    R"({"localPlayerCellId":2,"timer":{"phase":"BAN_PICK","adjustedTimeLeftInPhase":7000,"totalTimeInPhase":30000},
                        "actions":[[{"id":3,"actorCellId":2,"type":"pick","isInProgress":true}]]})",
                    R"({"myTurnWithinMs":null})"},
        SummaryCase{"InfiniteTimerSaysSo",
                    R"({"localPlayerCellId":2,"timer":{"phase":"FINALIZATION","adjustedTimeLeftInPhase":0,"isInfinite":true}})",
                    R"({"timer":{"phase":"FINALIZATION","msLeft":0,"totalMs":0,"isInfinite":true}})"},
        SummaryCase{"RunningPickHasThePickableList",
                    R"({"localPlayerCellId":2,"timer":{"phase":"BAN_PICK"},
                        "actions":[[{"id":9,"actorCellId":2,"type":"pick","isInProgress":true,"championId":157}]]})",
                    R"({"action":{"id":9,"type":"pick","championId":157,"isInProgress":true},"available":[1,2,3]})"},
        SummaryCase{"HiddenEnemyTeamShowsCompletedPicks",
                    R"({"localPlayerCellId":0,"myTeam":[{"cellId":0}],"theirTeam":[],
                        "actions":[[{"id":1,"actorCellId":6,"type":"pick","completed":true,"championId":64},
                                    {"id":2,"actorCellId":8,"type":"pick","completed":false,"championId":99}]]})",
                    R"({"enemy":[{"cellId":6,"championId":64},{"cellId":8,"championId":0}]})"},
        SummaryCase{"PendingEnemyPickKeepsTheirTeamChampion",
                    R"({"localPlayerCellId":0,"myTeam":[{"cellId":0}],"theirTeam":[{"cellId":5,"championId":40},{"cellId":6}],
                        "actions":[[{"id":1,"actorCellId":5,"type":"pick","completed":false,"championId":12},
                                    {"id":2,"actorCellId":6,"type":"pick","completed":true,"championId":0}]]})",
                    R"({"enemy":[{"cellId":5,"championId":40},{"cellId":6,"championId":0}]})"},
        SummaryCase{"CompletedEnemyPickReplacesTheirTeam",
                    R"({"localPlayerCellId":0,"myTeam":[{"cellId":0}],"theirTeam":[{"cellId":5,"championId":40}],
                        "actions":[[{"id":1,"actorCellId":5,"type":"pick","completed":true,"championId":41}]]})",
                    R"({"enemy":[{"cellId":5,"championId":41}]})"},
        SummaryCase{"EnemyCellsAscend",
                    R"({"localPlayerCellId":0,"myTeam":[{"cellId":0}],
                        "theirTeam":[{"cellId":7,"championId":1},{"cellId":5,"championId":2},{"cellId":9,"championId":3}]})",
                    R"({"enemy":[{"cellId":5,"championId":2},{"cellId":7,"championId":1},{"cellId":9,"championId":3}]})"},
        SummaryCase{"IsAllyActionDecidesOverTheSeat",
                    R"({"localPlayerCellId":0,"myTeam":[{"cellId":0},{"cellId":1},{"cellId":2}],
                        "actions":[[{"id":1,"actorCellId":1,"type":"pick","completed":true,"championId":10,"isAllyAction":false},
                                    {"id":2,"actorCellId":2,"type":"pick","completed":true,"championId":20,"isAllyAction":null},
                                    {"id":3,"actorCellId":7,"type":"pick","completed":true,"championId":30,"isAllyAction":true},
                                    {"id":4,"actorCellId":1,"type":"ban","completed":true,"championId":50,"isAllyAction":false},
                                    {"id":5,"actorCellId":8,"type":"ban","completed":true,"championId":60,"isAllyAction":true}]]})",
                    R"({"enemy":[{"cellId":1,"championId":10},{"cellId":2,"championId":20}],"myBans":[60],"theirBans":[50]})"},
        SummaryCase{"BansSkipZeroNegativeRepeatsAndPending",
                    R"({"localPlayerCellId":0,"myTeam":[{"cellId":0},{"cellId":1}],
                        "actions":[[{"id":1,"actorCellId":0,"type":"ban","completed":true,"championId":0},
                                    {"id":2,"actorCellId":1,"type":"ban","completed":true,"championId":-1},
                                    {"id":3,"actorCellId":1,"type":"ban","completed":true,"championId":238},
                                    {"id":4,"actorCellId":6,"type":"ban","completed":true,"championId":238},
                                    {"id":5,"actorCellId":6,"type":"ban","completed":false,"championId":99},
                                    {"id":6,"actorCellId":7,"type":"ban","completed":true,"championId":55}]],
                        "bans":{"myTeamBans":[238,0,12,12],"theirTeamBans":[-5,55,"7",77]}})",
                    R"({"myBans":[238,12],"theirBans":[238,55,77],"bans":[238,12,238,55,77]})"},
        SummaryCase{"EmptySession", R"({})",
                    R"({"me":{},"team":[],"action":null,"available":null,"enemy":[],"myBans":[],"theirBans":[],
                        "bans":[],"armed":null,"timer":{"phase":"","msLeft":0,"totalMs":0,"isInfinite":false}})"},
        SummaryCase{"WrongKindsReadAsEmpty",
                    R"({"localPlayerCellId":0,"myTeam":{"cellId":0},"theirTeam":"x","actions":{},"bans":[1],"timer":[]})",
                    R"({"me":{},"team":[],"enemy":[],"bans":[],"action":null,"timer":{"phase":"","msLeft":0,"totalMs":0,"isInfinite":false}})"}),
    [](const auto& info) { return info.param.name; });

// nlohmann::json keeps object keys sorted, so the expected list is alphabetical and does not
// follow the order in which the summary is filled. The empty session shows that every key is
// present even when there is nothing to report; a key added to the summary has to be added here
// too.
TEST_F(Summary, HasExactlyTheseKeys) {
  json summary = summarize(R"({})");
  std::vector<std::string> keys;
  for (const auto& [key, value] : summary.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"acting", "action", "armed", "available", "bans", "enemy", "me", "myBans",
                                            "myTurnWithinMs", "team", "theirBans", "timer"}));
}

struct ActingCase {
  const char* name;
  const char* session;
  // The whole expected acting list as JSON text; the comparison includes the order of the seats.
  const char* acting;
};
void PrintTo(const ActingCase& c, std::ostream* out) { *out << c.name; }

class ActingTable : public Summary, public testing::WithParamInterface<ActingCase> {};

TEST_P(ActingTable, MarksTheSeatsWhoseTurnRuns) {
  // Only acting is compared, so these sessions can leave out ids and teams that the other members
  // would need.
  EXPECT_EQ(summarize(GetParam().session)["acting"], json::parse(GetParam().acting));
}

// A seat counts when its action is a pick or ban, is in progress and is not completed. In the
// first case cells 5 and 6 share one group and both appear, while cell 0 has finished and cell 1
// has not begun. In the second, cell 2 is left out because completed wins over isInProgress, and
// the reveal entry because of its type. During PLANNING the list is empty even though the ban of
// cell 3 is marked as in progress.
INSTANTIATE_TEST_SUITE_P(
    Sessions, ActingTable,
    testing::Values(
        ActingCase{"TwoEnemyPicksAtOnce",
                   R"({"localPlayerCellId":0,"myTeam":[{"cellId":0}],"timer":{"phase":"BAN_PICK"},
                       "actions":[[{"actorCellId":0,"type":"pick","completed":true,"isInProgress":false}],
                                  [{"actorCellId":5,"type":"pick","isInProgress":true},
                                   {"actorCellId":6,"type":"pick","isInProgress":true}],
                                  [{"actorCellId":1,"type":"pick","isInProgress":false}]]})",
                   R"([{"cellId":5,"type":"pick"},{"cellId":6,"type":"pick"}])"},
        ActingCase{"CompletedAndOtherTypesLeftOut",
                   R"({"timer":{"phase":"BAN_PICK"},
                       "actions":[[{"actorCellId":2,"type":"ban","completed":true,"isInProgress":true},
                                   {"actorCellId":-1,"type":"ten_bans_reveal","isInProgress":true},
                                   {"actorCellId":3,"type":"ban","isInProgress":true}]]})",
                   R"([{"cellId":3,"type":"ban"}])"},
        ActingCase{"NobodyDuringPlanning",
                   R"({"timer":{"phase":"PLANNING"},"actions":[[{"actorCellId":3,"type":"ban","isInProgress":true}]]})",
                   "[]"},
        ActingCase{"NoActions", R"({"timer":{"phase":"FINALIZATION"},"actions":[]})", "[]"}),
    [](const auto& info) { return info.param.name; });

TEST_F(Summary, AsksForTheAllowedListOnlyWithAnAction) {
  // The player's only pick is completed, so there is no open action and no list to fetch.
  summarize(R"({"localPlayerCellId":2,"actions":[[{"id":1,"actorCellId":2,"type":"pick","completed":true}]]})");
  EXPECT_TRUE(league.calls().empty());
  // An open ban is enough to fetch the bannable list, even though it is not marked as in progress.
  // The pickable list is not asked for.
  summarize(R"({"localPlayerCellId":2,"actions":[[{"id":1,"actorCellId":2,"type":"ban"}]]})");
  EXPECT_EQ(league.callKeys(), std::vector<std::string>{bannable});
}

TEST_F(Summary, AllowedListThatCannotBeReadIsNull) {
  // The running pick makes summarizeSession ask for the pickable list, which is the call that each
  // failure below spoils.
  const char* session = R"({"localPlayerCellId":2,"myTeam":[{"cellId":2,"championId":5}],
                            "actions":[[{"id":1,"actorCellId":2,"type":"pick","isInProgress":true}]]})";
  struct Failure {
    const char* name;
    // Sets up how the fake client answers the pickable call. It runs just before its own summary
    // is built, because the three failures share one fixture and one league.
    std::function<void()> arrange;
  };
  // Three ways to get no list: an error status, a success whose body is an object instead of an
  // array, and a client that cannot be reached. The last must not escape as an exception, or the
  // whole summary would be lost.
  std::vector<Failure> failures{
      {"404", [&] { league.reply(pickable, 404, json{{"message", "No active delegate"}}); }},
      {"NotAList", [&] { league.reply(pickable, 200, json{{"ids", json::array()}}); }},
      {"ClientGone", [&] { league.unreachable(pickable); }},
  };
  for (const auto& failure : failures) {
    failure.arrange();
    json summary = summarize(session);
    // Only available turns null. The action and the player's champion come from the session itself
    // and must survive the failed call.
    EXPECT_TRUE(summary["available"].is_null()) << failure.name;
    EXPECT_EQ(summary["action"]["id"], 1) << failure.name;
    EXPECT_EQ(summary["me"]["championId"], 5) << failure.name;
  }
}

TEST_F(Summary, ArmedViewFollowsTheCurrentAction) {
  const char* session = R"({"localPlayerCellId":2,"actions":[[{"id":12,"actorCellId":2,"type":"pick"}]]})";
  // The open action has id 12, so arming 12 shows up in the summary. Arming 13 with the same
  // champion does not, which shows that the action id decides and not the champion.
  armed.arm(12, 157);
  EXPECT_EQ(summarize(session)["armed"], json({{"championId", 157}}));
  armed.arm(13, 157);
  EXPECT_TRUE(summarize(session)["armed"].is_null());
}

TEST_F(Summary, RealRankedPlanningShowsTheBanAsComing) {
  json session = realCapture("champselect-session-ranked-draft-planning-1.json");
  json summary = summarizeSession(session, league, armed);
  // The coming ban is reported with its id and type while isInProgress is false, so a reader can
  // announce it without treating it as the player's turn.
  EXPECT_EQ(summary["action"], json({{"id", 6}, {"type", "ban"}, {"championId", 0}, {"isInProgress", false}}));
  EXPECT_EQ(summary["team"].size(), 5u);
  EXPECT_EQ(summary["enemy"].size(), 5u);
}

TEST_F(Summary, RealRankedPickPhaseShowsThePickRunning) {
  json session = realCapture("champselect-session-ranked-draft-pickphase-1.json");
  json summary = summarizeSession(session, league, armed);
  EXPECT_EQ(summary["action"]["id"], 12);
  EXPECT_EQ(summary["action"]["isInProgress"], true);
  // Both lists are compared in order, so a change in how bans are collected or sorted fails here
  // even when the same champions come out.
  EXPECT_EQ(summary["myBans"], json({122, 268, 106, 53, 238}));
  EXPECT_EQ(summary["theirBans"], json({35, 887, 121, 555, 777}));
  // Two seats pick at the same time here. The player's own action 12 is running, so acting covers
  // the player's seat as well as the others.
  EXPECT_EQ(summary["acting"], json::parse(R"([{"cellId":5,"type":"pick"},{"cellId":6,"type":"pick"}])"));
}

TEST_F(Summary, RealSpectatorAndAramSummarise) {
  // These sessions come from other kinds of games, so only the kind of each value is checked: a
  // reader can rely on two arrays and a text phase whatever the mode.
  for (const char* name : {"champselect-session-spectator-tournament-pickphase-2019.json",
                           "champselect-session-aram-1.json", "champselect-session-custom-blind-pick.json"}) {
    json session = realCapture(name);
    json summary = summarizeSession(session, league, armed);
    EXPECT_TRUE(summary["team"].is_array()) << name;
    EXPECT_TRUE(summary["enemy"].is_array()) << name;
    EXPECT_TRUE(summary["timer"]["phase"].is_string()) << name;
  }
  json spectator = summarizeSession(realCapture("champselect-session-spectator-tournament-pickphase-2019.json"),
                                    league, armed);
  // With no seat of their own, a spectator gets a null action but an empty object for me, the same
  // as the EmptySession case. Code that reads me can therefore expect an object here too.
  EXPECT_TRUE(spectator["action"].is_null());
  EXPECT_EQ(spectator["me"], json::object());
}

}  // namespace
