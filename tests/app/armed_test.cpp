/*
 * Checks a ban armed over HTTP: when the program completes it, what the phone is then shown, and
 * what ends the order early. SetUp enters champion select before the ban turn and finds an unused
 * champion; arm() places the order and /sim/advance starts the turn. The tests then compare the
 * writes the client received, the armed part of the state answer, and the order held inside the
 * program.
 */
#include "match_flow_fixture.h"

namespace {
using json = nlohmann::json;
using namespace std::chrono_literals;

class ArmedOverHttp : public MatchFlow {
 protected:
  // Action 2 is also element [0][2] of the session's actions, which the tests read and edit
  // directly.
  const std::string banPath = "/lol-champ-select/v1/session/actions/2";
  std::int64_t champion = 0;

  void SetUp() override {
    MatchFlow::SetUp();
    setPhase("ChampSelect");
    champion = freeChampion(sim->session());
    ASSERT_NE(champion, 0);
  }
  TestResponse arm() { return post("/api/champion/arm", {{"championId", champion}}); }
  json armedView() { return state()["champSelect"]["armed"]; }
  bool locked() {
    for (const auto& write : writesTo(banPath)) {
      // Relies on dump() writing compact JSON; a PATCH that carries only the championId does not
      // count as a lock.
      if (write.find("\"completed\":true") != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(ArmedOverHttp, LocksInWhenTheTurnStartsAndLeavesANote) {
  EXPECT_EQ(arm().json(), json({{"ok", true}, {"armed", true}, {"message", "Will ban when your turn starts."}}));
  EXPECT_EQ(writesTo(banPath), (std::vector<std::string>{"PATCH " + json{{"championId", champion}}.dump()}));
  EXPECT_EQ(armedView(), json({{"championId", champion}}));

  // The client shows the ban in progress during planning already; that is not the turn.
  ASSERT_TRUE(loops->awaitPasses(Loops::armedLockIn, 2, 3s));  // a whole pass since
  EXPECT_FALSE(locked());

  sim->control("POST", "/sim/advance");
  ASSERT_TRUE(waitFor([&] { return locked(); }, 3s));
  json view = armedView();
  EXPECT_FALSE(view.contains("championId")) << view;
  EXPECT_EQ(view["note"]["text"], "Banned for you.");
  EXPECT_TRUE(view["note"]["seq"].is_number_integer());
  EXPECT_EQ(sim->session()["actions"][0][2]["championId"], champion);

  // The shift is added to the clock the program reads: at 11 s the note is still up, at 12.5 s in
  // total it is gone, without real waiting.
  clockShift = clockShift.load() + 11s;
  EXPECT_EQ(armedView()["note"]["text"], "Banned for you.");
  clockShift = clockShift.load() + 1500ms;
  EXPECT_TRUE(armedView().is_null());
}

TEST_F(ArmedOverHttp, DuringTheTurnLocksAtOnce) {
  sim->control("POST", "/sim/advance");
  EXPECT_EQ(arm().json(), json({{"ok", true}, {"locked", true}, {"message", "Locked in the ban."}}));
  EXPECT_TRUE(locked());
  EXPECT_FALSE(app->forLoops().orders().armed.copy().active);
}

TEST_F(ArmedOverHttp, LockedByHandEndsTheArmingWithoutANote) {
  ASSERT_EQ(arm().status, 200);
  json before = armedView();
  ASSERT_EQ(before["championId"], champion);

  // The player bans on the PC: the client's session moves on without us.
  json session = sim->session();
  session["actions"][0][2]["completed"] = true;
  session["actions"][0][2]["championId"] = champion;
  sim->control("POST", "/sim/session", session);

  ASSERT_TRUE(waitFor([&] { return !app->forLoops().orders().armed.copy().active; }, 3s));
  json after = armedView();
  // A missing note reads as null on both sides, so an armed view that never had one passes too.
  EXPECT_TRUE(after.is_null() || after["note"] == before["note"]) << after;
  // locked() looks at the program's writes, not at the session, so the completion posted above
  // does not count.
  EXPECT_FALSE(locked());
}

TEST_F(ArmedOverHttp, DisarmCancels) {
  ASSERT_EQ(arm().status, 200);
  EXPECT_EQ(post("/api/champion/disarm", json::object()).json(),
            json({{"ok", true}, {"armed", false}, {"message", "Cancelled."}}));
  sim->control("POST", "/sim/advance");
  ASSERT_TRUE(loops->awaitPasses(Loops::armedLockIn, 2, 3s));  // a whole pass since
  EXPECT_FALSE(locked());
}

}  // namespace
