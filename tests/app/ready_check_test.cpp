/*
 * Covers the ready check from three sides: the loop that accepts by itself, accepting by hand and
 * declining by hand. The tests set the simulator's phase and compare the app's replies with the
 * writes the client received. The automatic cases need time, so they poll or wait for whole passes
 * of the loop, while calls by hand are checked as soon as they return.
 */
#include "match_flow_fixture.h"

namespace {
using json = nlohmann::json;
using namespace std::chrono_literals;

const std::string acceptPath = "/lol-matchmaking/v1/ready-check/accept";

TEST_F(MatchFlow, AutoAcceptTakesAnUnansweredCheck) {
  EXPECT_EQ(post("/api/auto", {{"enabled", true}}).json(), json({{"ok", true}, {"autoAccept", true}}));
  EXPECT_EQ(state()["autoAccept"], true);
  setPhase("ReadyCheck");
  auto opened = std::chrono::steady_clock::now();
  ASSERT_TRUE(waitFor([&] { return !writesTo(acceptPath).empty(); }, 3s));
  EXPECT_LT(std::chrono::steady_clock::now() - opened, 2500ms);
  EXPECT_EQ(state()["readyCheck"]["response"], "Accepted");

  // A body without enabled switches it off.
  EXPECT_EQ(post("/api/auto", json::object()).json(), json({{"ok", true}, {"autoAccept", false}}));
}

TEST_F(MatchFlow, AutoAcceptLeavesAnAnsweredCheckAlone) {
  setPhase("ReadyCheck");
  sim->control("POST", "/sim/ready-check", {{"playerResponse", "Declined"}});
  post("/api/auto", {{"enabled", true}});
  ASSERT_TRUE(loops->awaitPasses(Loops::autoAccept, 2, 3s));  // a whole pass after the answer
  EXPECT_TRUE(writesTo(acceptPath).empty());
}

TEST_F(MatchFlow, AcceptByHand) {
  auto reply = post("/api/accept", json::object());
  EXPECT_EQ(reply.status, 400);
  EXPECT_EQ(reply.json(), json({{"error", "There is no match waiting to be accepted."}}));
  setPhase("ReadyCheck");
  EXPECT_EQ(post("/api/accept", json::object()).json(), json({{"ok", true}}));
  // Two writes, because the refused first call went to the client too; the app does not hold it
  // back outside a ready check.
  EXPECT_EQ(writesTo(acceptPath), (std::vector<std::string>{"POST", "POST"}));
}

TEST_F(MatchFlow, DeclineByHandLeavesTheQueue) {
  auto reply = post("/api/decline", json::object());
  EXPECT_EQ(reply.status, 400);
  EXPECT_EQ(reply.json(), json({{"error", "There is no match waiting to be declined."}}));
  setPhase("ReadyCheck");
  EXPECT_EQ(post("/api/decline", json::object()).json(), json({{"ok", true}}));
  EXPECT_EQ(writesTo("/lol-matchmaking/v1/ready-check/decline"), (std::vector<std::string>{"POST", "POST"}));
  EXPECT_TRUE(writesTo(acceptPath).empty());
  auto after = state();
  // After a decline the client is back in the lobby, and the state then leaves readyCheck out
  // altogether.
  EXPECT_EQ(after["phase"], "Lobby");
  EXPECT_FALSE(after.contains("readyCheck"));
}

}  // namespace
