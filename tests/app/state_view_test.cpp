/*
 * Tests apiState, which builds the state JSON from calls to the League client, against a
 * FakeLeague scripted in the same process. A test gives the fake its replies by method and path,
 * calls apiState and looks at the JSON; the table also compares the calls the fake recorded. It
 * shows how the phase decides which further calls are made, and how a refused call differs from an
 * unreachable client. StateMode then looks at the `mode` member, whose call may fail without harm
 * to the rest of the summary.
 */
#include "app/state.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "champselect/catalogue.h"
#include "league/paths.h"
#include "common/fake_league.h"
#include "support/version.h"

namespace paths = league::paths;

namespace {
using namespace champselect;
using nlohmann::json;

// "GET " plus the path is the key the fake takes replies under and records calls by, so the same
// constants serve for arranging and for comparing.
const std::string phaseCall = std::string("GET ") + paths::gameflowPhase;
const std::string checkCall = std::string("GET ") + paths::readyCheck;
const std::string sessionCall = std::string("GET ") + paths::session;
const std::string gameflowCall = std::string("GET ") + paths::gameflowSession;
const std::string pickableCall = std::string("GET ") + paths::pickable;

// The player sits in cell 0, and that cell's pick 3 is in progress, which gives the summary an
// action to show.
const json pickTurn = json::parse(R"({"localPlayerCellId":0,"myTeam":[{"cellId":0}],"timer":{"phase":"BAN_PICK"},
    "actions":[[{"id":3,"actorCellId":0,"type":"pick","isInProgress":true}]]})");

struct StateCase {
  const char* name;
  std::function<void(FakeLeague&)> arrange;
  json expected;                    // members that must match exactly
  std::vector<std::string> absent;  // members that must be missing
  std::vector<std::string> calls;
};
void PrintTo(const StateCase& c, std::ostream* out) { *out << c.name; }

class StateTable : public testing::TestWithParam<StateCase> {};

TEST_P(StateTable, AnswersForThePhase) {
  const auto& c = GetParam();
  FakeLeague league;
  c.arrange(league);
  std::atomic<bool> autoAccept{true};
  ArmedRecord armed;
  UpdateChecker update;
  json state = apiState(league, autoAccept, armed, update);
  // The whole value is compared, so an extra member inside `readyCheck` fails as well.
  for (const auto& [key, value] : c.expected.items()) EXPECT_EQ(state[key], value) << key;
  for (const auto& key : c.absent) EXPECT_FALSE(state.contains(key)) << key;
  EXPECT_EQ(state["autoAccept"], true);
  EXPECT_EQ(state["version"], appVersion);
  EXPECT_EQ(state["spells"], spellTable());
  EXPECT_EQ(state["update"]["available"], false);
  // The mode's call runs beside the session's, so the order is not fixed.
  auto calls = league.callKeys(), expected = c.calls;
  // Sorting keeps duplicates, so an extra or repeated call still fails.
  std::sort(calls.begin(), calls.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(calls, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, StateTable,
    testing::Values(
        StateCase{"ClientNotRunning", [](FakeLeague& l) { l.setDown(true); },
                  {{"connected", false}, {"phase", "Offline"}}, {"readyCheck", "champSelect"}, {phaseCall}},
        StateCase{"PhaseAnswerNotAString",
                  [](FakeLeague& l) { l.reply(phaseCall, 404, {{"message", "No active delegate"}}); },
                  {{"connected", true}, {"phase", "None"}}, {"readyCheck", "champSelect"}, {phaseCall}},
        StateCase{"OtherPhasesNeedOneCall", [](FakeLeague& l) { l.reply(phaseCall, 200, "Lobby"); },
                  {{"connected", true}, {"phase", "Lobby"}}, {"readyCheck", "champSelect"}, {phaseCall}},
        StateCase{"ReadyCheck",
                  [](FakeLeague& l) {
                    l.reply(phaseCall, 200, "ReadyCheck");
                    l.reply(checkCall, 200, {{"state", "InProgress"}, {"playerResponse", "None"}, {"timer", 4.0}});
                  },
                  {{"connected", true},
                   {"phase", "ReadyCheck"},
                   {"readyCheck", {{"state", "InProgress"}, {"response", "None"}, {"timer", 4.0}}}},
                  {"champSelect"}, {phaseCall, checkCall}},
        StateCase{"ReadyCheckWithoutTimer",
                  [](FakeLeague& l) {
                    l.reply(phaseCall, 200, "ReadyCheck");
                    // The two fields the client left out are expected as null members, so the
                    // shape of `readyCheck` stays the same.
                    l.reply(checkCall, 200, {{"state", "InProgress"}});
                  },
                  {{"readyCheck", {{"state", "InProgress"}, {"response", nullptr}, {"timer", nullptr}}}}, {},
                  {phaseCall, checkCall}},
        StateCase{"ReadyCheckNotAnObject",
                  [](FakeLeague& l) {
                    l.reply(phaseCall, 200, "ReadyCheck");
                    // A successful answer of the wrong type is treated like an object with no
                    // fields: `readyCheck` is still there, with its members null.
                    l.reply(checkCall, 200, json::array());
                  },
                  {{"readyCheck", {{"state", nullptr}, {"response", nullptr}, {"timer", nullptr}}}}, {},
                  {phaseCall, checkCall}},
        StateCase{"ReadyCheckUnread", [](FakeLeague& l) { l.reply(phaseCall, 200, "ReadyCheck"); },
                  {{"connected", true}, {"phase", "ReadyCheck"}}, {"readyCheck"}, {phaseCall, checkCall}},
        StateCase{"ReadyCheckClientGone",
                  [](FakeLeague& l) {
                    l.reply(phaseCall, 200, "ReadyCheck");
                    // Losing the client on the second call turns `connected` false, yet the phase
                    // already read is kept rather than replaced by Offline.
                    l.unreachable(checkCall);
                  },
                  {{"connected", false}, {"phase", "ReadyCheck"}}, {"readyCheck"}, {phaseCall, checkCall}},
        StateCase{"ChampSelectWithMode",
                  [](FakeLeague& l) {
                    l.reply(phaseCall, 200, "ChampSelect");
                    l.reply(sessionCall, 200, pickTurn);
                    l.reply(pickableCall, 200, json::array({1, 2}));
                    l.reply(gameflowCall, 200,
                            {{"gameData", {{"queue", {{"description", "Ranked Solo/Duo"}, {"gameMode", "CLASSIC"}}}}}});
                  },
                  {{"connected", true}, {"phase", "ChampSelect"}}, {"readyCheck"},
                  {phaseCall, sessionCall, pickableCall, gameflowCall}},
        StateCase{"ChampSelectSessionGone",
                  [](FakeLeague& l) {
                    l.reply(phaseCall, 200, "ChampSelect");
                    // A refusal is still an answer, so `connected` stays true. Without a session
                    // the pickable champions are not asked for, but the mode's call is made beside
                    // the session's.
                    l.reply(sessionCall, 404, {{"message", "No active delegate"}});
                  },
                  {{"connected", true}, {"phase", "ChampSelect"}}, {"champSelect"}, {phaseCall, sessionCall, gameflowCall}},
        StateCase{"ChampSelectClientGone",
                  [](FakeLeague& l) {
                    l.reply(phaseCall, 200, "ChampSelect");
                    // The calls are the same as with the refusal above; it is the unreachable
                    // client that makes `connected` false.
                    l.unreachable(sessionCall);
                  },
                  {{"connected", false}, {"phase", "ChampSelect"}}, {"champSelect"}, {phaseCall, sessionCall, gameflowCall}}),
    [](const auto& info) { return info.param.name; });

class StateMode : public testing::Test {
 protected:
  FakeLeague league;
  std::atomic<bool> autoAccept{false};
  ArmedRecord armed;
  UpdateChecker update;

  // Leaves the gameflow reply to the test and gives none for the pickable champions; the summary
  // comes out as an object all the same.
  json champSelect() {
    league.reply(phaseCall, 200, "ChampSelect");
    league.reply(sessionCall, 200, pickTurn);
    return apiState(league, autoAccept, armed, update)["champSelect"];
  }
};

TEST_F(StateMode, FromTheQueue) {
  struct Case {
    const char* name;
    int status;
    json gameflow;
    json mode;  // null: no "mode" member
  };
  // The first case has two different texts, which shows the description winning over the game
  // mode. The last has a usable body under a 404, which shows that the body of a refused answer is
  // not used.
  for (const auto& c : std::vector<Case>{
           {"Description", 200, {{"gameData", {{"queue", {{"description", "ARAM"}, {"gameMode", "ARAM_MODE"}}}}}}, "ARAM"},
           {"EmptyDescriptionGivesGameMode", 200, {{"gameData", {{"queue", {{"description", ""}, {"gameMode", "CLASSIC"}}}}}},
            "CLASSIC"},
           {"NotAnObjectGivesEmpty", 200, "x", ""},
           {"RefusedLeavesItOut", 404, {{"gameData", {{"queue", {{"description", "ARAM"}}}}}}, nullptr},
       }) {
    league.reply(gameflowCall, c.status, c.gameflow);
    json summary = champSelect();
    ASSERT_TRUE(summary.is_object()) << c.name;
    if (c.mode.is_null()) {
      EXPECT_FALSE(summary.contains("mode")) << c.name;
    } else {
      EXPECT_EQ(summary["mode"], c.mode) << c.name;
    }
    // The action comes from the session, so it must be the same in each case whatever became of
    // the mode.
    EXPECT_EQ(summary["action"]["id"], 3) << c.name;
  }
}

TEST_F(StateMode, GameflowSessionUnreachableLeavesItOut) {
  // Unlike an unreachable session, which drops the whole `champSelect` in the table above, this
  // failure costs only `mode`.
  league.unreachable(gameflowCall);
  json summary = champSelect();
  ASSERT_TRUE(summary.is_object());
  EXPECT_FALSE(summary.contains("mode"));
}

}  // namespace
