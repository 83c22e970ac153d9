#include "league/session.h"

#include <gtest/gtest.h>

namespace {
using nlohmann::json;
using champselect::isRunning;
using champselect::myAction;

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
