#include "champselect/ready_check.h"

#include <gtest/gtest.h>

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
  autoAcceptPass(league, on);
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
  autoAcceptPass(league, off);
  EXPECT_TRUE(league.calls().empty());
}

TEST(AutoAccept, SwitchReadsBackOnlyTrue) {
  std::atomic<bool> on{false};
  EXPECT_EQ(nlohmann::json(apiAuto(on, true)), json({{"ok", true}, {"autoAccept", true}}));
  EXPECT_TRUE(on.load());
  EXPECT_EQ(nlohmann::json(apiAuto(on, false)), json({{"ok", true}, {"autoAccept", false}}));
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
  league.replyOnce(postDecline, 204);
  EXPECT_EQ(nlohmann::json(apiDecline(league)), json({{"ok", true}}));
  EXPECT_EQ(league.callKeys(), std::vector<std::string>{postDecline});
  EXPECT_FALSE(league.calls().back().body.has_value());
  league.replyOnce(postDecline, 404, json{{"message", "Not attached to a matchmaking queue."}});
  EXPECT_EQ(refusal([&] { apiDecline(league); }), "400 There is no match waiting to be declined.");
  league.setDown(true);
  EXPECT_THROW(apiDecline(league), LeagueNotRunning);
}

}  // namespace
