// The draft changing under an arming before its turn: the phone is told at
// once what became of it, and nothing is locked that the player did not arm.
#include "champselect/armed_lockin.h"
#include "draft_edits.h"
#include "match_flow_fixture.h"

namespace {
using json = nlohmann::json;
using namespace std::chrono_literals;
using namespace draft_edits;

class ArmedDraftChanges : public MatchFlow {
 protected:
  std::int64_t champion = 0;

  void SetUp() override {
    MatchFlow::SetUp();
    setPhase("ChampSelect");
    // The bans done, the first pick running: the player's pick (cell 2, action 14) is still to come.
    sim->control("POST", "/sim/session", bansDone(sim->session()));
    champion = freeChampion(sim->session());
    ASSERT_NE(champion, 0);
    ASSERT_EQ(post("/api/champion/arm", {{"championId", champion}}).json().value("armed", false), true);
    ASSERT_EQ(app->forLoops().orders().armed.copy().actionId, 14);
  }

  // Moves the session on as the client would, with `change` made to it.
  void changeDraft(const std::function<void(json&)>& change) {
    json session = sim->session();
    change(session);
    sim->control("POST", "/sim/session", session);
  }
  json note() { return state()["champSelect"]["armed"]["note"]["text"]; }
  bool lockedAnything() {
    for (const auto& write : sim->writes()) {
      if (write.value("method", "") == "PATCH" && write["body"].value("completed", false)) return true;
    }
    return false;
  }
};

// The champion gone before the turn: the arming ends with a note saying why,
// and the turn locks nothing.
struct LostChampion {
  const char* name;
  void (*change)(json& session, std::int64_t champion);
  const char* note;
};

class ArmedChampionLost : public ArmedDraftChanges, public testing::WithParamInterface<LostChampion> {};

TEST_P(ArmedChampionLost, EndsTheArmingAndSaysWhy) {
  changeDraft([&](json& session) { GetParam().change(session, champion); });
  ASSERT_TRUE(waitFor([&] { return !app->forLoops().orders().armed.copy().active; }, 3s));
  EXPECT_EQ(note(), GetParam().note);
  changeDraft([&](json& session) { startPick(session, 14); });
  ASSERT_TRUE(loops->awaitPasses(Loops::armedLockIn, 2, 3s));
  EXPECT_FALSE(lockedAnything());
}

INSTANTIATE_TEST_SUITE_P(
    Drafts, ArmedChampionLost,
    testing::Values(
        // Bans are over in this draft; a ban list naming the champion is what the client shows of a late ban.
        LostChampion{"Banned",
                     [](json& session, std::int64_t champion) {
                       session["bans"]["theirTeamBans"] = json::array({champion});
                     },
                     champselect::armingDroppedBanned},
        LostChampion{"TakenByAnEnemy",
                     [](json& session, std::int64_t champion) { completePick(session, 11, champion); },
                     champselect::armingDroppedTaken}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArmedDraftChanges, ATeammateHoveringTheChampionKeepsTheArming) {
  changeDraft([&](json& session) {
    for (auto& seat : session["myTeam"]) {
      if (seat["cellId"] == 1) seat["championPickIntent"] = champion;
    }
    actionById(session, 13)["championId"] = champion;  // cell 1's pick, hovered
  });
  ASSERT_TRUE(loops->awaitPasses(Loops::armedLockIn, 2, 3s));
  EXPECT_TRUE(app->forLoops().orders().armed.copy().active);
}

TEST_F(ArmedDraftChanges, APickOrderSwapMovesTheArmingToThePlayersNewPick) {
  // Cells 1 and 2 swap picks: the player's pick is now action 13.
  changeDraft([&](json& session) { swapPicks(session, 13, 14); });
  ASSERT_TRUE(waitFor([&] { return app->forLoops().orders().armed.copy().actionId == 13; }, 3s));
  EXPECT_TRUE(app->forLoops().orders().armed.copy().active);
  EXPECT_EQ(note(), champselect::armingMoved);
  EXPECT_EQ(state()["champSelect"]["armed"]["championId"], champion) << "shown armed on the new action";

  changeDraft([&](json& session) { startPick(session, 13); });
  ASSERT_TRUE(waitFor([&] { return lockedAnything(); }, 3s));
  std::vector<std::string> locks;
  for (const auto& write : sim->writes()) {
    if (write["body"].value("completed", false)) locks.push_back(write.value("path", "") + " " + write["body"].dump());
  }
  const std::string expected =
      "/lol-champ-select/v1/session/actions/13 " + json{{"championId", champion}, {"completed", true}}.dump();
  EXPECT_EQ(locks, std::vector<std::string>{expected});
}


// The client restarts mid-draft on a new port with a new password: the
// arming waits through it, and the lock goes to the new client, on the
// player's own action with the armed champion.
TEST(ArmedThroughARestart, TheLockGoesToTheRestartedClient) {
  TempDir folder;
  auto first = std::make_unique<SimProcess>(folder.path(), std::vector<std::string>{});
  first->requireReady();
  AppOptions options;
  options.periods.armedLockIn = 100ms;
  TestApp made(PickwireServer::pin, [&](Config& config) {
    config.leagueFolder = [path = folder.path()] { return path; };
    config.championCdnURL = unreachableURL;
    config.versionURL = first->webURL() + "/version.json";
    config.ntfyURL = first->webURL();
  }, options);
  Loops loops(made.app->forLoops());
  PickwireServer server(*made.app);

  first->post("/sim/phase", {{"phase", "ChampSelect"}});
  first->control("POST", "/sim/session", bansDone(first->session()));
  const std::int64_t champion = freeChampionIn(first->session());
  auto armed = server.post("/api/champion/arm", json{{"championId", champion}}.dump());
  ASSERT_EQ(armed.json().value("armed", false), true) << armed.body;
  json session = first->session();
  const std::string firstPort = first->port();

  first.reset();  // the client goes away, its lockfile with it
  SimProcess second(folder.path(), std::vector<std::string>{});
  second.requireReady();
  ASSERT_NE(second.port(), firstPort);
  second.control("POST", "/sim/session", session);
  ASSERT_TRUE(waitUntil([&] { return server.get("/api/state").json().value("phase", "") == "ChampSelect"; }, 10s));
  EXPECT_TRUE(made.app->forLoops().orders().armed.copy().active);
  EXPECT_EQ(server.get("/api/state").json()["champSelect"]["armed"]["championId"], champion);

  startPick(session, 14);
  second.control("POST", "/sim/session", session);
  ASSERT_TRUE(waitUntil([&] { return second.session()["actions"][4][1]["completed"] == true; }, 5s));
  std::vector<std::string> locks;
  for (const auto& write : second.writes()) {
    if (write["body"].value("completed", false)) locks.push_back(write.value("path", "") + " " + write["body"].dump());
  }
  const std::string expected =
      "/lol-champ-select/v1/session/actions/14 " + json{{"championId", champion}, {"completed", true}}.dump();
  EXPECT_EQ(locks, std::vector<std::string>{expected});
}

}  // namespace
