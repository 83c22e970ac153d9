/*
 * Drives the champion, spell and skin routes over HTTP and checks two sides: the JSON the phone
 * gets and the exact writes the simulated client received. The fixture opens a draft, finds a free
 * champion and prepares the two PATCH texts to compare with. A draft test then advances the
 * simulator to the ban turn or queues overrides, which must happen before the request they are
 * meant to affect. The last test does without that fixture and opens its own ARAM session.
 */
#include "match_flow_fixture.h"

namespace {
using json = nlohmann::json;

// The player sits in cell 2 of a fresh ranked draft; their ban is action 2.
class PickBanOverHttp : public MatchFlow {
 protected:
  const std::string banPath = "/lol-champ-select/v1/session/actions/2";
  std::int64_t champion = 0;
  std::string hover, lockIn;

  void SetUp() override {
    MatchFlow::SetUp();
    setPhase("ChampSelect");
    json action = state()["champSelect"]["action"];
    // banPath has the number 2 written into it, so with another action id the write checks would
    // look at the wrong action.
    ASSERT_EQ(action["id"], 2) << action;
    champion = freeChampion(sim->session());
    ASSERT_NE(champion, 0);
    // writesTo gives a write as method, space and body, compared byte for byte. nlohmann::json
    // dumps keys in sorted order, so champion 103 gives PATCH {"championId":103} here and PATCH
    // {"championId":103,"completed":true} for the lock.
    hover = "PATCH " + json{{"championId", champion}}.dump();
    lockIn = "PATCH " + json{{"championId", champion}, {"completed", true}}.dump();
  }

  TestResponse choose(bool lock) { return post("/api/champion", {{"championId", champion}, {"lock", lock}}); }
};

TEST_F(PickBanOverHttp, HoverThenLockWhenTheTurnRuns) {
  auto reply = choose(false);
  EXPECT_EQ(reply.json(), json({{"ok", true}, {"locked", false}, {"message", "Hovering for ban."}}));
  reply = choose(true);  // still planning
  EXPECT_EQ(reply.json(),
            json({{"ok", true}, {"locked", false}, {"message", "Hovered. You can lock in when it is your turn."}}));
  // Asking to lock while still planning falls back to the bare hover, so the two calls leave two
  // equal writes.
  EXPECT_EQ(writesTo(banPath), (std::vector<std::string>{hover, hover}));

  sim->control("POST", "/sim/advance");
  reply = choose(true);
  EXPECT_EQ(reply.json(), json({{"ok", true}, {"locked", true}, {"message", "Locked in the ban."}}));
  // A lock on the player's turn sends two requests, a hover and then the PATCH with completed, so
  // the list grows from two to four.
  EXPECT_EQ(writesTo(banPath), (std::vector<std::string>{hover, hover, hover, lockIn}));
  EXPECT_TRUE(writesTo(banPath + "/complete").empty());
}

TEST_F(PickBanOverHttp, CompleteCallWhenThePatchCannotLock) {
  sim->control("POST", "/sim/advance");
  // The hover goes through; the combined PATCH is refused.
  sim->override({{"method", "PATCH"}, {"path", banPath}, {"delayMs", 0}, {"times", 1}});
  // Overrides for the same path are used up in order: the one above, with no status, spends itself
  // on the hover, and this one meets the second PATCH.
  sim->override({{"method", "PATCH"}, {"path", banPath}, {"status", 500}, {"times", 1}});
  auto reply = choose(true);
  EXPECT_EQ(reply.json(), json({{"ok", true}, {"locked", true}, {"message", "Locked in the ban."}}));
  EXPECT_EQ(writesTo(banPath + "/complete"), std::vector<std::string>{"POST"});
  json session = sim->session();
  EXPECT_EQ(session["actions"][0][2]["completed"], true);
  // The complete call carried no body, so the champion on the action must come from the hover sent
  // before it.
  EXPECT_EQ(session["actions"][0][2]["championId"], champion);
}

TEST_F(PickBanOverHttp, BothLockRequestsRefused) {
  sim->control("POST", "/sim/advance");
  sim->override({{"method", "PATCH"}, {"path", banPath}, {"delayMs", 0}, {"times", 1}});
  sim->override({{"method", "PATCH"}, {"path", banPath}, {"status", 400}, {"times", 1}});
  sim->override({{"method", "POST"}, {"path", banPath + "/complete"}, {"status", 409}, {"times", 1}});
  auto reply = choose(true);
  EXPECT_EQ(reply.status, 400);
  EXPECT_EQ(reply.json(), json({{"error", "Could not lock in. Try again."}}));
  EXPECT_EQ(sim->session()["actions"][0][2]["completed"], false);
}

TEST_F(PickBanOverHttp, RefusedRequests) {
  sim->override({{"method", "PATCH"}, {"path", banPath}, {"status", 400}, {"times", 1}});
  auto reply = choose(false);
  EXPECT_EQ(reply.status, 400);
  EXPECT_EQ(reply.json(), json({{"error", "League did not accept that champion for the ban."}}));

  // An id sent as text, such as "103", counts as missing and is refused before the client is
  // asked, so the write count stays at one.
  reply = post("/api/champion", {{"championId", std::to_string(champion)}});
  EXPECT_EQ(reply.status, 400);
  EXPECT_EQ(reply.json(), json({{"error", "Missing championId"}}));
  EXPECT_EQ(writesTo(banPath).size(), 1u) << "only the refused hover reached the client";

  setPhase("Lobby");
  reply = choose(true);
  EXPECT_EQ(reply.status, 400);
  EXPECT_EQ(reply.json(), json({{"error", "You are not in champion select."}}));
}

TEST_F(PickBanOverHttp, Spells) {
  const std::string selection = "/lol-champ-select/v1/session/my-selection";
  EXPECT_EQ(post("/api/spells", {{"spell1Id", 4}, {"spell2Id", 14}}).json(), json({{"ok", true}}));
  EXPECT_EQ(writesTo(selection), std::vector<std::string>{R"(PATCH {"spell1Id":4,"spell2Id":14})"});
  // The refusal covers more than equal ids: 4 and 32 differ and still get the same message.
  for (const auto& [a, b] : {std::pair{4, 4}, std::pair{4, 32}}) {
    auto reply = post("/api/spells", {{"spell1Id", a}, {"spell2Id", b}});
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.json(), json({{"error", "Pick two different summoner spells."}}));
  }
  EXPECT_EQ(writesTo(selection).size(), 1u) << "refused spells never reach the client";
}

// ARAM hands every player a champion from the start, so the carousel has skins.
TEST_F(MatchFlow, SkinCarouselOwnership) {
  const std::string selection = "/lol-champ-select/v1/session/my-selection";
  sim->control("POST", "/sim/phase", {{"phase", "ChampSelect"}, {"queue", "aram"}});
  json summary = state()["champSelect"];
  EXPECT_TRUE(summary["action"].is_null());
  std::int64_t held = summary["me"]["championId"];
  // The expected skin ids are computed from this champion: 103 would give 103000 for the first
  // skin and 103004 for the last.
  ASSERT_GT(held, 0);
  // The simulator's carousel holds one skin for each ownership rule.
  json skins = server->get("/api/skins").json()["skins"];
  ASSERT_EQ(skins.size(), 4u) << skins;
  EXPECT_EQ(skins[0]["id"], held * 1000);
  EXPECT_TRUE(skins[1]["name"].get<std::string>().starts_with("Midnight ")) << skins;
  EXPECT_TRUE(skins[2]["name"].get<std::string>().starts_with("Starlit ")) << skins;
  EXPECT_EQ(skins[3], json({{"id", held * 1000 + 4}, {"name", "Skin"}}));

  EXPECT_EQ(post("/api/skin", {{"skinId", held * 1000 + 1}}).json(), json({{"ok", true}}));
  EXPECT_EQ(writesTo(selection),
            std::vector<std::string>{"PATCH " + json({{"selectedSkinId", held * 1000 + 1}}).dump()});

  setPhase("Lobby");
  // Outside champion select the route answers with an empty list instead of an error.
  EXPECT_EQ(server->get("/api/skins").json(), json({{"skins", json::array()}}));
}

}  // namespace
