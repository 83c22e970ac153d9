// The plan over HTTP against the simulator: the draft changes under it
// before and during the player's turn, and the phone's fields are checked.
#include "champselect/plan_api.h"
#include "champselect/plan_reasons.h"
#include "draft_edits.h"
#include "league/timer_clock.h"
#include "match_flow_fixture.h"

namespace plan_http_cases {
using json = nlohmann::json;
using namespace std::chrono_literals;
using namespace draft_edits;

constexpr std::int64_t ahri = 103, lux = 99, zed = 238;
const std::string action14 = "/lol-champ-select/v1/session/actions/14";

// Holds a draft whose bans are done and whose next turn for the player is action 14. The app's
// loops act on plans in the background, so tests change the simulator's session and then poll with
// waitFor for the effect instead of expecting it at once.
class PlanOverHttp : public MatchFlow {
 protected:
  void SetUp() override {
    MatchFlow::SetUp();
    // Some tests expect both kinds to be null in the plan reply, so each test starts with neither
    // set.
    app->forLoops().orders().plan.clear(champselect::PlanKind::pick);
    app->forLoops().orders().plan.clear(champselect::PlanKind::ban);
    setPhase("ChampSelect");
    // The bans done, the first pick running: the player's pick (cell 2, action 14) is still to come.
    sim->control("POST", "/sim/session", bansDone(sim->session()));
  }

  // Edits a copy of the whole session and posts it back, so whatever the callback leaves alone
  // keeps its value.
  void changeDraft(const std::function<void(json&)>& change) {
    json session = sim->session();
    change(session);
    sim->control("POST", "/sim/session", session);
  }
  // The player's pick starts, with a minute on a freshly stamped timer.
  void startMyPick() {
    changeDraft([](json& session) {
      startPick(session, 14);
      // The stamp has to be current: the time left counts from it, and an old one would leave less
      // than the minute.
      session["timer"] = {{"phase", "BAN_PICK"},
                          {"adjustedTimeLeftInPhase", 60000},
                          {"internalNowInEpochMs", league::systemWallMs()},
                          {"totalTimeInPhase", 60000},
                          {"isInfinite", false}};
    });
  }
  json plan() {
    auto reply = server->get("/api/plan");
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.json();
  }
  // Every lock that reached the client, as "path body".
  std::vector<std::string> locks() {
    std::vector<std::string> found;
    for (const auto& write : sim->writes()) {
      // A hover has no completed field, reads as false here and is skipped.
      if (write["body"].value("completed", false)) found.push_back(write.value("path", "") + " " + write["body"].dump());
    }
    return found;
  }
};

TEST_F(PlanOverHttp, AFirstChoiceBannedBeforeTheTurnFallsBackToTheSecond) {
  // With no lockWithSecondsLeft in the body the plan gets 0 and locks as soon as the turn runs.
  auto saved = post("/api/plan", {{"type", "pick"}, {"championIds", {ahri, lux}}});
  ASSERT_EQ(saved.status, 200) << saved.body;
  EXPECT_EQ(saved.json()["message"], champselect::planSaved);
  changeDraft([](json& session) { session["bans"]["theirTeamBans"] = {ahri}; });
  // Waiting for the reason before the turn starts shows that the ban alone settled the fallback.
  // The braces make json{...} a one-element array, the shape reasons has.
  ASSERT_TRUE(waitFor([&] { return plan()["pick"]["reasons"] == json{"Ahri banned: Lux next"}; }, 3s)) << plan();

  startMyPick();
  ASSERT_TRUE(waitFor([&] { return !locks().empty(); }, 3s));
  const std::string lockLux = action14 + " " + json{{"championId", lux}, {"completed", true}}.dump();
  EXPECT_EQ(locks(), std::vector<std::string>{lockLux});
  // The banned Ahri stays in championIds; it is reasons that tells which choice was used.
  const json expected = {{"active", false},
                         {"championIds", {ahri, lux}},
                         {"lockWithSecondsLeft", 0},
                         {"reasons", {"Ahri banned: Lux next", "Locked Lux"}}};
  ASSERT_TRUE(waitFor([&] { return plan()["pick"] == expected; }, 3s)) << plan();
  EXPECT_EQ(state()["plan"], plan()) << "the state carries the same plan";
}

TEST_F(PlanOverHttp, AHoverByHandEndsThePlanAndNothingIsLocked) {
  // Locking is due with 20 of the 60 seconds left, about 40 s away and far beyond the 3 s waits,
  // so the plan is still holding when the player steps in.
  ASSERT_EQ(post("/api/plan", {{"type", "pick"}, {"championIds", {lux}}, {"lockWithSecondsLeft", 20}}).status, 200);
  startMyPick();
  const std::string hoverLux = "PATCH " + json{{"championId", lux}}.dump();
  // The hover must have arrived first, or the edit below would not replace a champion the plan had
  // put there.
  ASSERT_TRUE(waitFor([&] { return writesTo(action14) == std::vector<std::string>{hoverLux}; }, 3s));
  EXPECT_EQ(plan()["pick"]["reasons"], json{"Locking Lux with 20 s left"});

  changeDraft([](json& session) { actionById(session, 14)["championId"] = zed; });  // the player, on the PC
  ASSERT_TRUE(waitFor([&] { return plan()["pick"]["active"] == false; }, 3s)) << plan();
  EXPECT_EQ(plan()["pick"]["reasons"].back(), champselect::stoppedByHand);
  // Seeing no lock proves little until the loop has run again. The first pass may have begun
  // before the stop; the second is a whole pass after it.
  ASSERT_TRUE(loops->awaitPasses(Loops::armedLockIn, 2, 3s));
  EXPECT_EQ(locks(), std::vector<std::string>{});
}

TEST_F(PlanOverHttp, AChampionChosenOnThePhoneEndsThePlan) {
  ASSERT_EQ(post("/api/plan", {{"type", "pick"}, {"championIds", {lux}}, {"lockWithSecondsLeft", 20}}).status, 200);
  ASSERT_EQ(post("/api/champion", {{"championId", zed}}).status, 200);
  // Here the plan is gone altogether, while a change made on the PC leaves it in place as
  // inactive, with a reason.
  EXPECT_EQ(plan()["pick"], nullptr);
}

TEST_F(PlanOverHttp, AnArmingShowsAsAOneChampionPlanAndTakesItsPlace) {
  ASSERT_EQ(post("/api/plan", {{"type", "pick"}, {"championIds", {ahri, lux}}}).status, 200);
  ASSERT_EQ(post("/api/champion/arm", {{"championId", zed}}).json().value("armed", false), true);
  const json armedPlan = {
      {"active", true}, {"championIds", {zed}}, {"lockWithSecondsLeft", 0}, {"reasons", json::array()}};
  EXPECT_EQ(plan(), json({{"pick", armedPlan}, {"ban", nullptr}}));

  // A plan set after it replaces the arming.
  ASSERT_EQ(post("/api/plan", {{"type", "pick"}, {"championIds", {lux}}}).status, 200);
  // The reply shows armings and plans alike, so the armed order is read from the app itself.
  EXPECT_FALSE(app->forLoops().orders().armed.copy().active);
  EXPECT_EQ(plan()["pick"]["championIds"], json{lux});
  // Disarming ends the plan of the current action.
  ASSERT_EQ(post("/api/champion/disarm", json::object()).status, 200);
  EXPECT_EQ(plan()["pick"], nullptr);
}

TEST_F(PlanOverHttp, NoPickLeftLocksNothingAndAlertsTheFailure) {
  app->forLoops().ntfy().settings().updateSettings([](settingsT& s) { s.NotifyPick = true; });
  ASSERT_EQ(post("/api/plan", {{"type", "pick"}, {"championIds", {ahri}}}).status, 200);
  changeDraft([](json& session) { session["bans"]["theirTeamBans"] = {ahri}; });
  startMyPick();
  const json reasons = {"Ahri banned: no choice left", champselect::noPickLeft};
  ASSERT_TRUE(waitFor([&] { return plan()["pick"]["reasons"] == reasons; }, 3s)) << plan();
  const std::string failed = "Could not lock in for you: your turn to pick.";
  // The alert travels apart from the plan's state, so it gets its own wait; returning false only
  // means asking again.
  EXPECT_TRUE(waitFor([&] {
    for (const auto& alert : sim->control("GET", "/sim/ntfy")) {
      if (alert.value("body", "") == failed) return true;
    }
    return false;
  }, 5s)) << sim->control("GET", "/sim/ntfy").dump();
  EXPECT_EQ(locks(), std::vector<std::string>{});
}

TEST_F(PlanOverHttp, NoBanLeftBansNoChampion) {
  setPhase("ChampSelect");  // a fresh draft in planning: the player's ban (action 2) is to come
  ASSERT_EQ(post("/api/plan", {{"type", "ban"}, {"championIds", {zed}}}).status, 200);
  // Cell 1 is a teammate of the player in cell 2, and a declared pick intent is enough to keep the
  // plan from banning Zed.
  changeDraft([](json& session) {
    for (auto& seat : session["myTeam"]) {
      if (seat["cellId"] == 1) seat["championPickIntent"] = zed;
    }
  });
  sim->control("POST", "/sim/advance");  // banning starts
  ASSERT_TRUE(waitFor([&] { return !locks().empty(); }, 3s));
  // Unlike a pick with no choice left, which locks nothing, the ban is completed with champion 0,
  // so the turn ends without banning anyone.
  const std::string banNone = "/lol-champ-select/v1/session/actions/2 " + json{{"championId", 0}, {"completed", true}}.dump();
  EXPECT_EQ(locks(), std::vector<std::string>{banNone});
  ASSERT_TRUE(waitFor([&] { return plan()["ban"]["active"] == false; }, 3s)) << plan();
  EXPECT_EQ(plan()["ban"]["reasons"], json({"Teammate hovering Zed: not banned", champselect::noBanLeft}));
  json session = sim->session();
  EXPECT_EQ(actionById(session, 2)["completed"], true) << "the client took the ban";
}

struct FieldCase {
  const char* name;
  json body;
  const char* error;
};

// Building on PlanOverHttp puts each body in a live draft with a pick to come, so the refusal
// comes from the fields and not from the phase.
class PlanFields : public PlanOverHttp, public testing::WithParamInterface<FieldCase> {};

TEST_P(PlanFields, AreRefusedWithAClearMessage) {
  auto reply = post("/api/plan", GetParam().body);
  EXPECT_EQ(reply.status, 400) << reply.body;
  EXPECT_EQ(reply.json(), json({{"error", GetParam().error}}));
  // A refused body must leave no plan behind.
  EXPECT_EQ(plan(), json({{"pick", nullptr}, {"ban", nullptr}}));
}

const char* secondsError = "lockWithSecondsLeft must be 0 (at once) or from 5 to 20 seconds.";
const char* idsError = "championIds must be a list of champion ids.";

// Limits are tried just outside: six ids against five, 4 and 21 seconds against 5 to 20. Twice
// sends 99, 103, 99 and the message names the repeated 99; Unknown starts with a valid id, so the
// error has to pick out the bad one. The name fields become test names, which must be unique.
INSTANTIATE_TEST_SUITE_P(
    Bodies, PlanFields,
    testing::Values(
        FieldCase{"NoType", {{"championIds", {lux}}}, R"(type must be "pick" or "ban".)"},
        FieldCase{"OtherType", {{"type", "hover"}, {"championIds", {lux}}}, R"(type must be "pick" or "ban".)"},
        FieldCase{"IdsNotAList", {{"type", "pick"}, {"championIds", lux}}, idsError},
        FieldCase{"IdAsText", {{"type", "pick"}, {"championIds", {"99"}}}, idsError},
        FieldCase{"IdNotWhole", {{"type", "pick"}, {"championIds", {99.5}}}, idsError},
        FieldCase{"SixIds", {{"type", "pick"}, {"championIds", {1, 11, 20, 21, 22, 99}}},
                  "A plan holds at most 5 champions."},
        FieldCase{"Twice", {{"type", "ban"}, {"championIds", {lux, ahri, lux}}}, "Champion 99 is on the list twice."},
        FieldCase{"Unknown", {{"type", "pick"}, {"championIds", {lux, 99999}}}, "Unknown champion 99999."},
        FieldCase{"FourSeconds", {{"type", "pick"}, {"championIds", {lux}}, {"lockWithSecondsLeft", 4}}, secondsError},
        FieldCase{"TwentyOneSeconds", {{"type", "pick"}, {"championIds", {lux}}, {"lockWithSecondsLeft", 21}},
                  secondsError},
        FieldCase{"SecondsNotWhole", {{"type", "pick"}, {"championIds", {lux}}, {"lockWithSecondsLeft", 5.5}},
                  secondsError},
        FieldCase{"SecondsAsText", {{"type", "pick"}, {"championIds", {lux}}, {"lockWithSecondsLeft", "5"}},
                  secondsError}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlanOverHttp, OutsideChampionSelectOnlyClearing) {
  setPhase("Lobby");
  auto refused = post("/api/plan", {{"type", "pick"}, {"championIds", {lux}}});
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.json(), json({{"error", "You are not in champion select."}}));
  // An empty list clears the plan, which needs no draft, so it succeeds where the same request
  // with a champion was refused.
  auto cleared = post("/api/plan", {{"type", "pick"}, {"championIds", json::array()}});
  EXPECT_EQ(cleared.status, 200) << cleared.body;
  EXPECT_EQ(cleared.json()["message"], champselect::planCleared);
}

// The list itself is valid; it is refused for want of a turn, since SetUp starts after the
// player's ban.
TEST_F(PlanOverHttp, ABanPlanNeedsABanToCome) {
  auto refused = post("/api/plan", {{"type", "ban"}, {"championIds", {lux}}});  // the bans are done
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.json(), json({{"error", "There is no ban for you in this champion select."}}));
}

}  // namespace plan_http_cases
