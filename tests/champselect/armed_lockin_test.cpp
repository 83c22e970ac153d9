/*
 * Tests the arming of a champion ahead of the player's turn, from the request to the lock made for
 * the player. apiArm reads the session once, hovers the champion and stores it with its action in
 * an ArmedRecord, or locks at once if the turn is running. armPass, called by hand here, reads the
 * session again while something is armed, then waits, locks in or drops the arming. The Arming
 * tests cover the requests and the ArmPass tests the passes, judged by the calls the fake client
 * recorded and by what the record shows afterwards.
 */
#include "champselect/armed_lockin.h"

#include <gtest/gtest.h>

#include "league/paths.h"
#include "champselect/action_calls.h"
#include "common/fake_league.h"

namespace paths = league::paths;

namespace {
using namespace champselect;
using nlohmann::json;

using namespace action_calls;

// The player (cell 1) has ban 7 and then pick 8.
json session(bool banRunning, const char* timerPhase = "BAN_PICK", bool banDone = false) {
  // `actions` is a list of groups, each a list of actions: ban 7 stands alone in the first and
  // pick 8 in the second, hence `actions[1][0]` for the pick further down. With `banDone` the ban
  // is completed and pick 8 is the player's next action.
  return {{"localPlayerCellId", 1},
          {"timer", {{"phase", timerPhase}}},
          {"actions",
           {{{{"id", 7}, {"actorCellId", 1}, {"type", "ban"}, {"completed", banDone}, {"isInProgress", banRunning}}},
            {{{"id", 8}, {"actorCellId", 1}, {"type", "pick"}, {"completed", false}, {"isInProgress", false}}}}}};
}

// Joins method, path and the compact JSON body. nlohmann::json keeps object keys sorted, so
// `championId` comes before `completed` whatever order they were set in; a call with no body gives
// just its key.
std::vector<std::string> writeKeys(const FakeLeague& league) {
  std::vector<std::string> keys;
  for (const auto& call : league.writes()) keys.push_back(call.key() + (call.body ? " " + call.body->dump() : ""));
  return keys;
}

class Arming : public testing::Test {
 protected:
  FakeLeague league;
  ManualClock clock;
  ArmedRecord armed{clock.function()};
  const json action7 = {{"id", 7}};
  const json action8 = {{"id", 8}};

  void SetUp() override {
    league.reply(patch7, 204);
    league.reply(complete7, 204);
  }
};

TEST_F(Arming, BeforeTheTurnHoversAndArms) {
  for (const char* timerPhase : {"BAN_PICK", "PLANNING"}) {
    league.forgetCalls();
    // In PLANNING the ban is sent as already in progress, and it must still count as not yet the
    // player's turn. The std::string makes == compare text and not pointers.
    league.reply(sessionCall, 200, session(std::string(timerPhase) == "PLANNING", timerPhase));
    EXPECT_EQ(nlohmann::json(apiArm(league, armed, 99)),
              json({{"ok", true}, {"armed", true}, {"message", "Will ban when your turn starts."}}))
        << timerPhase;
    EXPECT_EQ(writeKeys(league), std::vector<std::string>{patch7 + R"( {"championId":99})"}) << timerPhase;
    EXPECT_EQ(armed.armedView(action7), json({{"championId", 99}})) << timerPhase;
  }
}

TEST_F(Arming, APickComingUpSaysLockIn) {
  league.reply(sessionCall, 200, session(false, "BAN_PICK", true));  // ban 7 done, pick 8 to come
  league.reply("PATCH " + paths::action(8), 204);
  EXPECT_EQ(nlohmann::json(apiArm(league, armed, 55)),
            json({{"ok", true}, {"armed", true}, {"message", "Will lock in when your turn starts."}}));
  EXPECT_EQ(armed.armedView(action8), json({{"championId", 55}}));
}

TEST_F(Arming, DuringTheTurnLocksAtOnce) {
  league.reply(sessionCall, 200, session(true));
  EXPECT_EQ(nlohmann::json(apiArm(league, armed, 99)), json({{"ok", true}, {"locked", true}, {"message", "Locked in the ban."}}));
  // Two writes: the plain hover, then the same champion with `completed`, which locks it.
  EXPECT_EQ(writeKeys(league), (std::vector<std::string>{patch7 + R"( {"championId":99})",
                                                         patch7 + R"( {"championId":99,"completed":true})"}));
  EXPECT_FALSE(armed.copy().active);
}

TEST_F(Arming, RefusalsArmNothing) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* refusal;
  };
  for (const auto& c : std::vector<Case>{
           {"NotInChampSelect", [&] { league.reply(sessionCall, 404); }, "400 You are not in champion select."},
           {"NothingPending", [&] { league.reply(sessionCall, 200, json{{"localPlayerCellId", 4}}); },
            "400 There is no pick or ban for you right now."},
           {"HoverRefused",
            [&] {
              league.reply(sessionCall, 200, session(false));
              league.reply(patch7, 400);
            },
            "400 League did not accept that champion for the ban."},
       }) {
    c.arrange();
    EXPECT_EQ(refusal([&] { apiArm(league, armed, 99); }), c.refusal) << c.name;
    EXPECT_FALSE(armed.copy().active) << c.name;
  }
}

// The session changes between reads (ban 7 done by hand): the arming acts on
// the one read it took, so the champion hovered is on the action armed.
TEST_F(Arming, HoversTheActionItArmsFromOneRead) {
  // The first read shows ban 7 coming, a later one shows it done with pick 8 next. A second read
  // during arming would thus lead to pick 8.
  league.replyOnce(sessionCall, 200, session(false));
  league.reply(sessionCall, 200, session(false, "BAN_PICK", true));
  apiArm(league, armed, 99);
  EXPECT_EQ(league.callKeys(), (std::vector<std::string>{sessionCall, patch7}));
  EXPECT_EQ(armed.armedView(action7), json({{"championId", 99}}));
}

TEST_F(Arming, SecondChampionReplacesTheFirst) {
  league.reply(sessionCall, 200, session(false));
  apiArm(league, armed, 99);
  apiArm(league, armed, 55);
  EXPECT_EQ(armed.armedView(action7), json({{"championId", 55}}));
}

TEST_F(Arming, DisarmNeedsNoClient) {
  // Disarming touches only the record, so it works with the client down, and it answers the same
  // whether or not something was armed.
  league.setDown(true);
  const json cancelled = {{"ok", true}, {"armed", false}, {"message", "Cancelled."}};
  EXPECT_EQ(nlohmann::json(apiDisarm(armed)), cancelled);
  armed.arm(7, 99);
  EXPECT_EQ(nlohmann::json(apiDisarm(armed)), cancelled);
  EXPECT_FALSE(armed.copy().active);
  EXPECT_TRUE(league.calls().empty());
}

class ArmPass : public Arming {
 protected:
  void SetUp() override {
    // The base SetUp is called for its replies to ban 7's writes; each test then starts with
    // champion 99 armed on that ban.
    Arming::SetUp();
    armed.arm(7, 99);
  }
  json note() const { return armed.armedView(nullptr)["note"]; }
};

TEST_F(ArmPass, IdleMakesNoCall) {
  armed.disarm();
  armPass(league, armed);
  EXPECT_TRUE(league.calls().empty());
}

TEST_F(ArmPass, WaitsWhileTheTurnIsComing) {
  // Two ways of waiting: the ban is not in progress, or it is marked so while the draft is still
  // planning.
  for (const auto& waiting : {session(false), session(true, "PLANNING")}) {
    league.reply(sessionCall, 200, waiting);
    armPass(league, armed);
    EXPECT_TRUE(armed.copy().active);
    EXPECT_TRUE(league.writes().empty());
  }
}

TEST_F(ArmPass, KeepsTheArmingWhileTheClientIsGone) {
  league.setDown(true);
  armPass(league, armed);
  // Failing to read the session says nothing about the turn, so the arming stays for the next
  // pass.
  EXPECT_TRUE(armed.copy().active);
}

TEST_F(ArmPass, ArmedActionGoneEndsWithoutANote) {
  for (const auto& gone : {json(nullptr), session(false, "BAN_PICK", true)}) {
    armed.arm(7, 99);
    if (gone.is_null()) {
      league.reply(sessionCall, 404);
    } else {
      league.reply(sessionCall, 200, gone);  // ban 7 locked by hand; pick 8 is current
    }
    armPass(league, armed);
    EXPECT_FALSE(armed.copy().active);
    // null means neither a champion nor a note: nothing was locked for the player, so there is
    // nothing to tell.
    EXPECT_TRUE(armed.armedView(action8).is_null());
    EXPECT_TRUE(league.writes().empty());
  }
}

TEST_F(ArmPass, LocksInWhenTheTurnStartsWithOneReadAndNoHover) {
  league.reply(sessionCall, 200, session(true));
  armPass(league, armed);
  EXPECT_EQ(league.callKeys(), (std::vector<std::string>{sessionCall, patch7}));
  // One PATCH both sets the champion and completes the ban; the separate hover belongs to apiArm.
  EXPECT_EQ(writeKeys(league), std::vector<std::string>{patch7 + R"( {"championId":99,"completed":true})"});
  EXPECT_FALSE(armed.copy().active);
  EXPECT_EQ(note(), json({{"seq", 1}, {"text", "Banned for you."}}));
}

TEST_F(ArmPass, APickSaysLockedIn) {
  // Ban 7 done; pick 8 of the player starts.
  json pickTurn = session(false, "BAN_PICK", true);
  pickTurn["actions"][1][0]["isInProgress"] = true;
  league.reply(sessionCall, 200, pickTurn);
  league.reply("PATCH " + paths::action(8), 204);
  armed.arm(8, 55);
  armPass(league, armed);
  EXPECT_EQ(armed.armedView(action8), json({{"note", {{"seq", 1}, {"text", "Locked in for you."}}}}));

  league.reply("PATCH " + paths::action(8), 400);
  league.reply("POST " + paths::action(8) + "/complete", 400);
  armed.arm(8, 55);
  armPass(league, armed);
  EXPECT_EQ(armed.armedView(action8)["note"]["text"], "Could not lock in automatically. Lock it in by hand.");
}

TEST_F(ArmPass, RefusedLockInLeavesTheHandNote) {
  league.reply(sessionCall, 200, session(true));
  // A refused PATCH is followed by the POST to /complete; when that is refused too, the player
  // gets the note to act by hand.
  league.replyOnce(patch7, 500);
  league.reply(complete7, 400);
  armPass(league, armed);
  EXPECT_EQ(writeKeys(league), (std::vector<std::string>{patch7 + R"( {"championId":99,"completed":true})", complete7}));
  EXPECT_FALSE(armed.copy().active);
  EXPECT_EQ(note(), json({{"seq", 1}, {"text", "Could not ban automatically. Ban it by hand."}}));

  armed.arm(7, 99);
  league.unreachable(patch7);  // the client went away between the read and the lock
  armPass(league, armed);
  // The text is the same as before; `seq` went from 1 to 2, which tells the new note from the old
  // one.
  EXPECT_EQ(note(), json({{"seq", 2}, {"text", "Could not ban automatically. Ban it by hand."}}));
}

// The player locks ban 7 by hand just as its turn starts: the lock of ban 7
// is refused, and nothing may land on pick 8, which the session shows next.
TEST_F(ArmPass, LocksOnlyTheArmedActionAndSaysSoWhenRefused) {
  league.replyOnce(sessionCall, 200, session(true));
  league.reply(sessionCall, 200, session(false, "BAN_PICK", true));
  league.reply(patch7, 409);
  league.reply(complete7, 409);
  armPass(league, armed);
  // rfind with position 0 tests for a prefix, so this admits both the action's own path and its
  // /complete.
  for (const auto& write : league.writes()) EXPECT_EQ(write.path.rfind(paths::action(7), 0), 0u) << write.key();
  EXPECT_EQ(league.callKeys(), (std::vector<std::string>{sessionCall, patch7, complete7}));
  EXPECT_FALSE(armed.copy().active);
  EXPECT_EQ(note(), json({{"seq", 1}, {"text", "Could not ban automatically. Ban it by hand."}}));
}

TEST_F(ArmPass, ArmingMadeDuringThePassSurvivesItsClear) {
  // The pass reads that ban 7 is done and so clears the arming it started with. By then the record
  // holds pick 8 with champion 55, which that clear must leave alone.
  league.reply(sessionCall, 200, session(false, "BAN_PICK", true));
  bool once = true;
  league.onCall = [&](const FakeCall& call) {
    if (call.key() == sessionCall && once) {
      once = false;
      armed.arm(8, 55);  // the phone arms the pick while the loop reads
    }
  };
  armPass(league, armed);
  EXPECT_EQ(armed.armedView(action8), json({{"championId", 55}}));
}

TEST_F(ArmPass, DisarmDuringTheLockInStillGetsTheNote) {
  league.reply(sessionCall, 200, session(true));
  league.onCall = [&](const FakeCall& call) {
    // The disarm comes too late: the PATCH is already under way and the ban goes through, so the
    // player is still told of it.
    if (call.method == "PATCH") armed.disarm();
  };
  armPass(league, armed);
  EXPECT_FALSE(armed.copy().active);
  EXPECT_EQ(note()["text"], "Banned for you.");
}

}  // namespace
