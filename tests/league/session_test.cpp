#include "league/session.h"

#include <gtest/gtest.h>

namespace {
using nlohmann::json;
using league::isRunning;
using league::myAction;

struct MyActionCase {
  const char* name;
  const char* session;
  std::int64_t expectedId;  // -1: no action
};
void PrintTo(const MyActionCase& c, std::ostream* out) { *out << c.name; }

class MyActionTable : public testing::TestWithParam<MyActionCase> {};

TEST_P(MyActionTable, FindsThePlayersPendingPickOrBan) {
  const auto& c = GetParam();
  auto action = myAction(json::parse(c.session));
  if (c.expectedId < 0) {
    EXPECT_FALSE(action.has_value()) << action->dump();
  } else {
    ASSERT_TRUE(action.has_value());
    EXPECT_EQ((*action)["id"], c.expectedId);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, MyActionTable,
    testing::Values(
        MyActionCase{"NoLocalCellKey", R"({"actions":[[{"id":1,"actorCellId":0,"type":"pick","completed":false}]]})",
                     -1},
        MyActionCase{"LocalCellNotANumberIsCellZero",
                     R"({"localPlayerCellId":"3","actions":[[{"id":1,"actorCellId":0,"type":"pick"}]]})", 1},
        MyActionCase{"SecondPickAfterACompletedOne", R"({"localPlayerCellId":2,"actions":[
            [{"id":1,"actorCellId":2,"type":"pick","completed":true}],
            [{"id":2,"actorCellId":4,"type":"pick","completed":false}],
            [{"id":3,"actorCellId":2,"type":"pick","completed":false}]]})",
                     3},
        MyActionCase{"BanStillToComeCounts", R"({"localPlayerCellId":2,"actions":[
            [{"id":7,"actorCellId":2,"type":"ban","completed":false,"isInProgress":false}]]})",
                     7},
        MyActionCase{"OtherTypesAreNeverTheirs", R"({"localPlayerCellId":2,"actions":[
            [{"id":8,"actorCellId":2,"type":"ten_bans_reveal","completed":false},
             {"id":9,"actorCellId":2,"type":"Pick","completed":false},
             {"id":10,"actorCellId":2,"type":"pick","completed":false}]]})",
                     10},
        MyActionCase{"OnlyCompletedActionsLeft", R"({"localPlayerCellId":2,"actions":[
            [{"id":1,"actorCellId":2,"type":"ban","completed":true}],[{"id":2,"actorCellId":2,"type":"pick","completed":true}]]})",
                     -1},
        MyActionCase{"SpectatorHasNoCell", R"({"localPlayerCellId":-1,"actions":[
            [{"id":100,"actorCellId":-1,"type":"ten_bans_reveal","completed":false},
             {"id":1,"actorCellId":0,"type":"pick","completed":false}]]})",
                     -1},
        MyActionCase{"MalformedGroupsReadAsEmpty",
                     R"({"localPlayerCellId":0,"actions":[{"id":1},"x",[null,{"id":4,"actorCellId":0,"type":"ban"}]]})",
                     4},
        MyActionCase{"SessionNotAnObject", R"([1,2])", -1}),
    [](const auto& info) { return info.param.name; });

struct RunningCase {
  const char* name;
  json action;
  json session;
  bool running;
};
void PrintTo(const RunningCase& c, std::ostream* out) { *out << c.name; }

class RunningTable : public testing::TestWithParam<RunningCase> {};

TEST_P(RunningTable, ReadsTheTurn) {
  const auto& c = GetParam();
  EXPECT_EQ(isRunning(c.action, c.session), c.running);
}

INSTANTIATE_TEST_SUITE_P(
    Turns, RunningTable,
    testing::Values(
        RunningCase{"InProgressDuringBanPick", {{"isInProgress", true}}, {{"timer", {{"phase", "BAN_PICK"}}}}, true},
        RunningCase{"InProgressDuringPlanningIsNotYet",
                    {{"isInProgress", true}},
                    {{"timer", {{"phase", "PLANNING"}}}},
                    false},
        RunningCase{"InProgressWithoutTimer", {{"isInProgress", true}}, json::object(), true},
        RunningCase{"NotInProgress", {{"isInProgress", false}}, {{"timer", {{"phase", "BAN_PICK"}}}}, false},
        RunningCase{"InProgressNotABoolean", {{"isInProgress", "true"}}, {{"timer", {{"phase", "BAN_PICK"}}}}, false}),
    [](const auto& info) { return info.param.name; });

}  // namespace

namespace {

// The player's seat: the last entry of the own team with the local cell, the
// one rule for every feature that reads it (a client that lists a seat twice
// has updated it since).
TEST(MySeat, TheLastEntryWithTheLocalCellWins) {
  struct Case {
    const char* name;
    const char* session;
    std::int64_t expectedChampion;  // -1: no seat
  };
  const Case cases[] = {
      {"one seat", R"({"localPlayerCellId":2,"myTeam":[{"cellId":1,"championId":7},{"cellId":2,"championId":9}]})", 9},
      {"listed twice", R"({"localPlayerCellId":2,"myTeam":[{"cellId":2,"championId":9},{"cellId":2,"championId":11}]})",
       11},
      {"not in the team", R"({"localPlayerCellId":4,"myTeam":[{"cellId":2,"championId":9}]})", -1},
      {"no local cell reads as cell 0", R"({"myTeam":[{"cellId":0,"championId":5}]})", 5},
      {"team not a list", R"({"localPlayerCellId":0,"myTeam":{"cellId":0}})", -1},
  };
  for (const auto& c : cases) {
    const json session = json::parse(c.session);
    const json* seat = league::mySeat(session);
    if (c.expectedChampion < 0) {
      EXPECT_EQ(seat, nullptr) << c.name;
    } else {
      ASSERT_NE(seat, nullptr) << c.name;
      EXPECT_EQ((*seat)["championId"], c.expectedChampion) << c.name;
    }
  }
}

TEST(MyActions, EveryPendingPickAndBanInOrder) {
  const json session = json::parse(R"({"localPlayerCellId":1,"actions":[
      [{"id":1,"actorCellId":1,"type":"ban","completed":true},{"id":2,"actorCellId":1,"type":"ban"}],
      [{"id":3,"actorCellId":0,"type":"pick"},{"id":4,"actorCellId":1,"type":"ten_bans_reveal"}],
      [{"id":5,"actorCellId":1,"type":"pick"}]]})");
  std::vector<std::int64_t> ids;
  for (const auto& action : league::myActions(session)) ids.push_back(action["id"].get<std::int64_t>());
  EXPECT_EQ(ids, (std::vector<std::int64_t>{2, 5}));
  EXPECT_TRUE(league::myActions(json::parse(R"({"actions":[[{"id":1,"actorCellId":0,"type":"pick"}]]})")).empty())
      << "no local cell, no actions of the player's";
}

TEST(Sides, TheActionsOwnFlagDecidesOverTheSeat) {
  const league::Sides sides(json::parse(R"({"myTeam":[{"cellId":0},{"cellId":1}]})"));
  EXPECT_TRUE(sides.isAlly(json::parse(R"({"actorCellId":1})")));
  EXPECT_FALSE(sides.isAlly(json::parse(R"({"actorCellId":6})")));
  EXPECT_FALSE(sides.isAlly(json::parse(R"({"actorCellId":1,"isAllyAction":false})")));
  EXPECT_TRUE(sides.isAlly(json::parse(R"({"actorCellId":6,"isAllyAction":true})")));
}

}  // namespace
