// The plan carried out against a scripted client whose timer is a snapshot,
// as the real client's: the time left is read through the one timer rule
// with a wall clock the tests move by hand.
#include "champselect/plan_pass.h"

#include <gtest/gtest.h>

#include <map>

#include "champselect/plan_reasons.h"
#include "common/fake_league.h"
#include "league/paths.h"
#include "league/timer_clock.h"

namespace paths = league::paths;

namespace plan_pass_cases {
using namespace champselect;
using nlohmann::json;
using std::chrono::milliseconds;

constexpr std::int64_t lux = 99, ahri = 103, zed = 238, annie = 1;
constexpr std::int64_t stamp = 1'800'000'000'000;  // when the client made its timer snapshot
constexpr std::int64_t gameId = 7;

const std::string sessionCall = std::string("GET ") + paths::session;
const std::string patch14 = "PATCH " + paths::action(14);
const std::string complete14 = "POST " + paths::action(14) + "/complete";
const std::string patch4 = "PATCH " + paths::action(4);

// Each test sets a plan, puts the clock at some time left, runs one pass at a time and compares
// the requests written and the reasons noted. Nothing runs by itself between passes: the test has
// to play the client's part by editing the session and serving it again, for example to show a
// hover the plan has just made.
class PlanPass : public testing::Test {
 protected:
  FakeLeague client;
  std::int64_t wallMs = stamp;
  // The lambda reads wallMs at each call, so at() takes effect without building a new ClockedApi.
  league::ClockedApi league{client, [this] { return wallMs; }};
  PlanRecord plan;
  NameOf names = [](std::int64_t id) {
    static const std::map<std::int64_t, std::string> known{{lux, "Lux"}, {ahri, "Ahri"}, {zed, "Zed"}, {annie, "Annie"}};
    // Throws for an id that is not in the map, so a test that brings in another champion has to
    // add its name here first.
    return known.at(id);
  };

  // The player (cell 2) has ban 4, done, and pick 14, running with 30 s
  // left as of the snapshot's stamp.
  json session = {
      {"gameId", gameId},
      {"localPlayerCellId", 2},
      {"myTeam",
       {{{"cellId", 1}, {"championId", 0}, {"championPickIntent", 0}},
        {{"cellId", 2}, {"championId", 0}, {"championPickIntent", 0}}}},
      {"theirTeam", {{{"cellId", 5}, {"championId", 0}}}},
      {"timer",
       {{"phase", "BAN_PICK"},
        {"adjustedTimeLeftInPhase", 30000},
        {"internalNowInEpochMs", stamp},
        {"totalTimeInPhase", 30000},
        {"isInfinite", false}}},
      {"actions",
       {{{{"id", 4}, {"actorCellId", 2}, {"type", "ban"}, {"completed", true}, {"isInProgress", false}, {"championId", 0}},
         {{"id", 5}, {"actorCellId", 5}, {"type", "ban"}, {"completed", true}, {"isInProgress", false}, {"championId", 0}}},
        {{{"id", 11}, {"actorCellId", 5}, {"type", "pick"}, {"completed", false}, {"isInProgress", true}, {"championId", 0}},
         {{"id", 14}, {"actorCellId", 2}, {"type", "pick"}, {"completed", false}, {"isInProgress", true}, {"championId", 0}}}}}};
  // A reference into session, so it must be declared after it. It stays good while values are
  // edited in place, but replacing session or adding to its action arrays could leave it dangling.
  json& pick14 = session["actions"][1][1];

  // These are the standing replies, under which every write succeeds and both lists allow all four
  // champions. Tests that want a refusal queue a one-time reply in front of them.
  void SetUp() override {
    client.reply(patch14, 204);
    client.reply(complete14, 204);
    client.reply(patch4, 204);
    client.reply("GET " + std::string(paths::pickable), 200, json{lux, ahri, zed, annie});
    client.reply("GET " + std::string(paths::bannable), 200, json{lux, ahri, zed, annie});
    serve();
  }
  void serve() { client.reply(sessionCall, 200, session); }
  // Always plans for action 14 in the fixture's game; `seconds` is how much time should be left
  // when the lock is made, with 0 meaning at once.
  void planPick(std::vector<std::int64_t> ids, int seconds) { plan.set(PlanKind::pick, ids, seconds, 14, gameId); }
  // One pass. The result is how long to wait before the next one is due, or no value when the pass
  // sets no time, which does not by itself mean that the plan has ended.
  std::optional<milliseconds> pass() { return planPass(league, plan, names); }
  // The time left is `msLeft` now, by the PC's clock.
  void at(std::int64_t msLeft) { wallMs = stamp + 30000 - msLeft; }

  // Forgets the calls once they are listed, so each use returns only what was written since the
  // last one. Some tests call it just to discard the writes of an earlier step.
  std::vector<std::string> writes() {
    std::vector<std::string> keys;
    for (const auto& call : client.writes()) keys.push_back(call.key() + (call.body ? " " + call.body->dump() : ""));
    client.forgetCalls();
    return keys;
  }
  std::vector<std::string> reasons(PlanKind kind = PlanKind::pick) { return plan.copy(kind).reasons; }
};

const std::string hoverLux = patch14 + R"( {"championId":99})";
const std::string lockLux = patch14 + R"( {"championId":99,"completed":true})";
const std::string lockAhri = patch14 + R"( {"championId":103,"completed":true})";

// Three passes over one plan with a lock at 5 s. At 20000 ms left it hovers and asks to wait 20000
// - 5000 = 15000 ms, at 6000 it writes nothing and asks for 1000 more, and at 5000 it locks and
// the plan is no longer active.
TEST_F(PlanPass, LateLockHoversAtOnceAndLocksWhenTheChosenSecondsAreLeft) {
  planPick({lux, ahri}, 5);
  at(20000);
  EXPECT_EQ(pass(), milliseconds(15000)) << "wakes when 5 s are left";
  EXPECT_EQ(writes(), std::vector<std::string>{hoverLux});
  pick14["championId"] = lux;  // the client shows the hover; its timer snapshot stays as it was
  serve();

  at(6000);
  EXPECT_EQ(pass(), milliseconds(1000));
  EXPECT_EQ(writes(), std::vector<std::string>{}) << "neither a second hover nor an early lock";

  at(5000);
  EXPECT_EQ(pass(), std::nullopt);
  EXPECT_EQ(writes(), std::vector<std::string>{lockLux});
  EXPECT_EQ(reasons(), (std::vector<std::string>{"Locking Lux with 5 s left", "Locked Lux"}));
  EXPECT_FALSE(plan.copy(PlanKind::pick).active);
  EXPECT_EQ(plan.forAction(14), PlanRecord::ForAction::locked);
}

// With 0 seconds chosen, the first pass locks although 29 s are left. The lock request names the
// champion itself, so no hover has to come before it.
TEST_F(PlanPass, AtOnceLocksTheFirstChoiceWithoutAHover) {
  planPick({lux}, 0);
  at(29000);
  EXPECT_EQ(pass(), std::nullopt);
  EXPECT_EQ(writes(), std::vector<std::string>{lockLux});
  EXPECT_EQ(reasons(), std::vector<std::string>{"Locked Lux"});
}

struct DoubtedTimer {
  const char* name;
  void (*edit)(json& timer);
};

// Adds only the parameter interface, because PlanPass is already a testing::Test; deriving from
// TestWithParam as well would bring in a second Test base.
class PlanPassDoubtedTimer : public PlanPass, public testing::WithParamInterface<DoubtedTimer> {};

TEST_P(PlanPassDoubtedTimer, LocksAtOnce) {
  GetParam().edit(session["timer"]);
  serve();
  // With a timer that could be believed, a lock at 20 s would have to wait 9 s from here. A lock
  // in this pass therefore shows that the time left was not relied on: when in doubt the plan
  // locks early instead of missing the turn.
  planPick({lux}, 20);
  at(29000);
  pass();
  EXPECT_EQ(writes(), std::vector<std::string>{lockLux});
}

// The second stamp is an hour (3,600,000 ms) later than the fixture's, far ahead of the wall clock
// the test sets, so no sensible time left can be worked out from it.
INSTANTIATE_TEST_SUITE_P(
    Timers, PlanPassDoubtedTimer,
    testing::Values(DoubtedTimer{"NoStamp", [](json& timer) { timer.erase("internalNowInEpochMs"); }},
                    DoubtedTimer{"StampOfAnotherClock",
                                 [](json& timer) { timer["internalNowInEpochMs"] = stamp + 3'600'000; }},
                    DoubtedTimer{"Infinite", [](json& timer) { timer["isInfinite"] = true; }}),
    [](const auto& info) { return std::string(info.param.name); });

// The lock of the first choice is refused with 5 s left; the next pass comes
// with `msLeft` left.
struct RefusedLock {
  const char* name;
  std::int64_t msLeft;
  // What the second pass sends; empty when it must not try another champion.
  std::vector<std::string> lockWrites;
  std::vector<std::string> reasons;
  PlanRecord::ForAction outcome;
};

class PlanPassRefusedLock : public PlanPass, public testing::WithParamInterface<RefusedLock> {};

TEST_P(PlanPassRefusedLock, TriesTheNextOnlyWithTwoSecondsLeft) {
  planPick({lux, ahri}, 5);
  pick14["championId"] = lux;  // hovered earlier
  // Leaves the side as an earlier pass would have after hovering Lux, so the pass under test goes
  // straight to the lock. The generation is read just before the update, so the change applies to
  // the plan set above.
  plan.update(PlanKind::pick, plan.copy(PlanKind::pick).generation, [](PlanRecord::Side& side) {
    side.started = true;
    side.hovered.insert(lux);
  });
  serve();
  // Both requests have to fail, because a refused PATCH is followed by the complete POST. Each
  // refusal is used up once, so a later PATCH for Ahri gets the standing 204.
  client.replyOnce(patch14, 400);
  client.replyOnce(complete14, 400);
  at(5000);
  EXPECT_EQ(pass(), milliseconds(0)) << "the next pass comes at once";
  EXPECT_EQ(writes(), (std::vector<std::string>{lockLux, complete14}));

  at(GetParam().msLeft);
  EXPECT_EQ(pass(), std::nullopt);
  EXPECT_EQ(writes(), GetParam().lockWrites);
  EXPECT_EQ(reasons(), GetParam().reasons);
  EXPECT_EQ(plan.forAction(14), GetParam().outcome);
}

// The limit is inclusive: with exactly 2000 ms left Ahri is still tried and locked, while with
// 1900 nothing is sent and the plan fails with the too-late reason as its only note.
INSTANTIATE_TEST_SUITE_P(
    TimeLeft, PlanPassRefusedLock,
    testing::Values(RefusedLock{"TwoSeconds", 2000, {lockAhri},
                                {"Lux refused by League: Ahri next", "Locked Ahri"},
                                PlanRecord::ForAction::locked},
                    RefusedLock{"LessThanTwoSeconds", 1900, {}, {pickTooLate}, PlanRecord::ForAction::failed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlanPass, AChoiceTakenWhileWaitingMovesTheHoverToTheNext) {
  planPick({lux, ahri}, 5);
  at(20000);
  pass();
  pick14["championId"] = lux;
  session["actions"][1][0]["championId"] = lux;  // the enemy beside the player locks Lux first
  session["actions"][1][0]["completed"] = true;
  serve();
  // Throws away the first hover of Lux, so that the next check sees only what the pass after the
  // enemy's pick writes.
  writes();

  at(15000);
  // The wait is worked out afresh after the change of champion: 15000 - 5000 = 10000 ms.
  EXPECT_EQ(pass(), milliseconds(10000));
  EXPECT_EQ(writes(), std::vector<std::string>{patch14 + R"( {"championId":103})"});
  pick14["championId"] = ahri;
  serve();
  at(5000);
  pass();
  EXPECT_EQ(writes(), std::vector<std::string>{lockAhri});
  EXPECT_EQ(reasons(), (std::vector<std::string>{"Locking Lux with 5 s left", "Lux taken by the enemy: Ahri next",
                                                 "Locking Ahri with 5 s left", "Locked Ahri"}));
}

TEST_F(PlanPass, NoPickLeftLocksNothingAndFails) {
  // Action 5 is already a completed ban in the fixture, with champion 0; giving it a champion is
  // all it takes to make that champion banned.
  session["actions"][0][1]["championId"] = lux;  // banned
  serve();
  planPick({lux}, 0);
  pass();
  EXPECT_EQ(writes(), std::vector<std::string>{});
  EXPECT_EQ(reasons(), (std::vector<std::string>{"Lux banned: no choice left", noPickLeft}));
  EXPECT_FALSE(plan.copy(PlanKind::pick).active);
  EXPECT_EQ(plan.forAction(14), PlanRecord::ForAction::failed);
}

// Unlike a pick, a ban with no choice left is still completed, with champion 0, so the turn ends
// without banning what the teammate wants. The plan counts that as locked, not failed.
TEST_F(PlanPass, NoBanLeftBansNoChampion) {
  // The player's ban 4 runs; their teammate hovers Zed.
  session["actions"][0][0]["completed"] = false;
  session["actions"][0][0]["isInProgress"] = true;
  session["myTeam"][0]["championId"] = zed;
  serve();
  plan.set(PlanKind::ban, {zed}, 0, 4, gameId);
  pass();
  EXPECT_EQ(writes(), std::vector<std::string>{patch4 + R"( {"championId":0,"completed":true})"});
  EXPECT_EQ(reasons(PlanKind::ban), (std::vector<std::string>{"Teammate hovering Zed: not banned", noBanLeft}));
  EXPECT_EQ(plan.forAction(4), PlanRecord::ForAction::locked);
}

// The plan's own hover was Lux, so Zed on the action can only come from the player. The check is
// made at the very moment the lock would be due, and the plan gives way.
TEST_F(PlanPass, AHoverByHandEndsThePlan) {
  planPick({lux}, 5);
  at(20000);
  pass();
  writes();
  pick14["championId"] = zed;  // the player hovers Zed on the PC
  serve();
  at(5000);
  EXPECT_EQ(pass(), std::nullopt);
  EXPECT_EQ(writes(), std::vector<std::string>{}) << "Lux is not locked over the player's choice";
  EXPECT_FALSE(plan.copy(PlanKind::pick).active);
  EXPECT_EQ(reasons().back(), stoppedByHand);
}

// The counterpart of the test above: Zed was already there at the plan's first pass, so it is
// replaced by the plan's hover and does not stop it. Only a change after the plan has begun counts
// as the player's hand.
TEST_F(PlanPass, AHoverFromBeforeTheTurnIsNotTakenForTheHand) {
  pick14["championId"] = zed;  // hovered during planning, before the plan was set
  serve();
  planPick({lux}, 5);
  at(20000);
  pass();
  EXPECT_EQ(writes(), std::vector<std::string>{hoverLux});
  pick14["championId"] = lux;
  serve();
  at(5000);
  pass();
  EXPECT_EQ(writes(), std::vector<std::string>{lockLux});
}

// Even a plan with 0 seconds writes nothing until its action is in progress. Lux is noted as lost
// because a ban is final, but Ahri is still named next, since a teammate's hover does not block a
// pick. The plan stays in place for the turn.
TEST_F(PlanPass, BeforeTheTurnItOnlyNotesWhatBecameOfTheChoices) {
  pick14["isInProgress"] = false;
  session["actions"][0][1]["championId"] = lux;  // banned
  session["myTeam"][0]["championId"] = ahri;     // a teammate's hover: it may still change
  serve();
  planPick({lux, ahri}, 0);
  EXPECT_EQ(pass(), std::nullopt);
  EXPECT_EQ(writes(), std::vector<std::string>{});
  EXPECT_EQ(reasons(), std::vector<std::string>{"Lux banned: Ahri next"});
  EXPECT_EQ(plan.forAction(14), PlanRecord::ForAction::planned);
}

// A different game id and a missing session (404) each clear the plan, so its side of the view
// becomes null. A finished plan is cleared no sooner: it outlives another pass in the same game
// and goes only when the session does.
TEST_F(PlanPass, EndsWithChampionSelect) {
  planPick({lux}, 5);
  session["gameId"] = gameId + 1;  // a new champion select
  serve();
  pass();
  EXPECT_EQ(plan.view()["pick"], nullptr);

  planPick({lux}, 5);
  client.reply(sessionCall, 404);
  pass();
  EXPECT_EQ(plan.view()["pick"], nullptr);
  EXPECT_EQ(writes(), std::vector<std::string>{});

  // A plan that locked stays shown with its reasons until champion select ends.
  session["gameId"] = gameId;
  serve();
  planPick({lux}, 0);
  pass();
  EXPECT_EQ(plan.view()["pick"]["reasons"], nlohmann::json{"Locked Lux"});
  pass();
  EXPECT_NE(plan.view()["pick"], nullptr);
  client.reply(sessionCall, 404);
  pass();
  EXPECT_EQ(plan.view()["pick"], nullptr);
}

// A client that cannot be reached says nothing about champion select, unlike a 404, so the pass
// returns without throwing and leaves the plan active for a later one.
TEST_F(PlanPass, AnUnreachableClientKeepsThePlan) {
  planPick({lux}, 0);
  client.setDown(true);
  EXPECT_EQ(pass(), std::nullopt);
  EXPECT_TRUE(plan.copy(PlanKind::pick).active);
}

}  // namespace plan_pass_cases
