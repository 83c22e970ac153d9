#include "champselect/ready_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "league/paths.h"
#include "common/fake_league.h"

namespace paths = league::paths;

namespace {
using namespace champselect;
using nlohmann::json;

const std::string getCheck = std::string("GET ") + paths::readyCheck;
const std::string postAccept = std::string("POST ") + paths::readyCheckAccept;
const std::string postDecline = std::string("POST ") + paths::readyCheckDecline;

struct PassCase {
  const char* name;
  int status;
  const char* readyCheck;
  bool accepts;
};
void PrintTo(const PassCase& c, std::ostream* out) { *out << c.name; }

class AutoAcceptPass : public testing::TestWithParam<PassCase> {};

TEST_P(AutoAcceptPass, AcceptsOnlyAnUnansweredCheck) {
  const auto& c = GetParam();
  FakeLeague league;
  league.reply(getCheck, c.status, json::parse(c.readyCheck));
  std::atomic<bool> on{true};
  ReadyCheckAnswers answers;
  autoAcceptPass(league, on, answers);
  std::vector<std::string> expected{getCheck};
  if (c.accepts) expected.push_back(postAccept);
  EXPECT_EQ(league.callKeys(), expected);
  if (c.accepts) {
    EXPECT_FALSE(league.calls().back().body.has_value());
  }
}

INSTANTIATE_TEST_SUITE_P(
    ReadyChecks, AutoAcceptPass,
    testing::Values(PassCase{"ResponseNone", 200, R"({"state":"InProgress","playerResponse":"None","timer":0.0})", true},
                    PassCase{"ResponseMissing", 200, R"({"state":"InProgress"})", true},
                    PassCase{"ResponseNull", 200, R"({"state":"InProgress","playerResponse":null})", true},
                    PassCase{"AlreadyAccepted", 200, R"({"state":"InProgress","playerResponse":"Accepted"})", false},
                    PassCase{"AlreadyDeclined", 200, R"({"state":"InProgress","playerResponse":"Declined"})", false},
                    PassCase{"ResponseNotAString", 200, R"({"state":"InProgress","playerResponse":0})", false},
                    PassCase{"EveryoneReady", 200, R"({"state":"EveryoneReady","playerResponse":"None"})", false},
                    PassCase{"NotAnObject", 200, R"(["InProgress"])", false},
                    PassCase{"NoCheckOpen", 404, R"({"state":"InProgress","playerResponse":"None"})", false}),
    [](const auto& info) { return info.param.name; });

TEST(AutoAccept, SwitchedOffMakesNoCall) {
  FakeLeague league;
  std::atomic<bool> off{false};
  ReadyCheckAnswers answers;
  autoAcceptPass(league, off, answers);
  EXPECT_TRUE(league.calls().empty());
}

TEST(AutoAccept, SwitchReadsBackOnlyTrue) {
  std::atomic<bool> on{false};
  ReadyCheckAnswers answers;
  EXPECT_EQ(nlohmann::json(apiAuto(on, answers, true)), json({{"ok", true}, {"autoAccept", true}}));
  EXPECT_TRUE(on.load());
  EXPECT_EQ(nlohmann::json(apiAuto(on, answers, false)), json({{"ok", true}, {"autoAccept", false}}));
  EXPECT_FALSE(on.load());
}

TEST(Accept, AnswersByTheClientsStatus) {
  FakeLeague league;
  league.replyOnce(postAccept, 204);
  EXPECT_EQ(nlohmann::json(apiAccept(league)), json({{"ok", true}}));
  league.replyOnce(postAccept, 404, json{{"message", "Not in a ready check"}});
  EXPECT_EQ(refusal([&] { apiAccept(league); }), "400 There is no match waiting to be accepted.");
  league.setDown(true);
  EXPECT_THROW(apiAccept(league), LeagueNotRunning);
}

TEST(Decline, AnswersByTheClientsStatus) {
  FakeLeague league;
  ReadyCheckAnswers answers;
  league.replyOnce(postDecline, 204);
  EXPECT_EQ(nlohmann::json(apiDecline(league, answers)), json({{"ok", true}}));
  EXPECT_EQ(league.callKeys(), std::vector<std::string>{postDecline});
  EXPECT_FALSE(league.calls().back().body.has_value());
  league.replyOnce(postDecline, 404, json{{"message", "Not attached to a matchmaking queue."}});
  EXPECT_EQ(refusal([&] { apiDecline(league, answers); }), "400 There is no match waiting to be declined.");
  league.setDown(true);
  EXPECT_THROW(apiDecline(league, answers), LeagueNotRunning);
}

// The loop reads a check the decline has not reached yet (a model behind the
// client, or a read just before the tap): it does not accept over the
// decline, until a reading shows that check over or its time is long past.
TEST(DeclineBeatsAutoAccept, AStaleUnansweredCheckIsNotAcceptedAfterADecline) {
  FakeLeague league;
  ManualClock clock;
  ReadyCheckAnswers answers(clock.function());
  std::atomic<bool> on{true};
  league.reply(getCheck, 200, {{"state", "InProgress"}, {"playerResponse", "None"}});
  league.reply(postDecline, 204);
  apiDecline(league, answers);
  autoAcceptPass(league, on, answers);
  clock.now += std::chrono::seconds(10);
  autoAcceptPass(league, on, answers);
  EXPECT_EQ(league.callKeys(), (std::vector<std::string>{postDecline, getCheck, getCheck}));

  // That check ended; the next one is accepted as ever.
  league.reply(getCheck, 404, nullptr);
  autoAcceptPass(league, on, answers);
  league.reply(getCheck, 200, {{"state", "InProgress"}, {"playerResponse", "None"}});
  autoAcceptPass(league, on, answers);
  EXPECT_EQ(league.callKeys().back(), postAccept);

  // A check that is never seen to end is the loop's again after a ready check's longest life.
  apiDecline(league, answers);
  clock.now += ReadyCheckAnswers::declineHolds;
  autoAcceptPass(league, on, answers);
  EXPECT_EQ(league.callKeys().back(), postAccept);
}

// A decline while the switch was off: the loop read nothing of that check,
// so nothing showed it over. Switching auto-accept on hands the next check
// to the loop.
TEST(DeclineBeatsAutoAccept, SwitchingOnAfterADeclineLetsTheNextCheckBeAccepted) {
  FakeLeague league;
  ReadyCheckAnswers answers;
  std::atomic<bool> on{false};
  league.reply(postDecline, 204);
  apiDecline(league, answers);
  apiAuto(on, answers, true);
  league.reply(getCheck, 200, {{"state", "InProgress"}, {"playerResponse", "None"}});
  autoAcceptPass(league, on, answers);
  EXPECT_EQ(league.callKeys().back(), postAccept);
}

// The loop and the tap at once, many times over: whatever the order, no
// accept goes out after the decline.
TEST(DeclineBeatsAutoAccept, NoAcceptFollowsADeclineWhenTheyRace) {
  for (int round = 0; round < 200; ++round) {
    FakeLeague league;
    ReadyCheckAnswers answers;
    std::atomic<bool> on{true};
    // The client as a model behind it would show it: never answered.
    league.reply(getCheck, 200, {{"state", "InProgress"}, {"playerResponse", "None"}});
    league.reply(postDecline, 204);
    league.reply(postAccept, 204);
    std::atomic<bool> go{false};
    std::thread loop([&] {
      while (!go) std::this_thread::yield();
      for (int pass = 0; pass < 3; ++pass) autoAcceptPass(league, on, answers);
    });
    go = true;
    apiDecline(league, answers);
    loop.join();
    auto keys = league.callKeys();
    auto decline = std::find(keys.begin(), keys.end(), postDecline);
    ASSERT_NE(decline, keys.end());
    EXPECT_EQ(std::find(decline, keys.end(), postAccept), keys.end()) << "round " << round;
  }
}

}  // namespace
