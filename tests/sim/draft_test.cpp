// The game behind the League client calls: ready checks and champion select
// in the shapes of the real client.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "common/sim_process.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Plays ready checks and champion select step by step and checks the session after each step.
// /sim/phase starts a fresh check or draft, advance() ends the current step as if its time had run
// out, and patch() hovers or locks as the local player. A ranked draft needs a fixed order of
// advances: one ends planning, one the bans, one the reveal, then one for each of the six pick
// turns. Action ids 0 to 9 are bans and 10 onward are picks, so tests name actions by number.
class SimGame : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sim.ready()) << sim.readyLine(); }

  json session() { return sim.lcuJson("/lol-champ-select/v1/session"); }
  // Answers with the session as it stands after the step, so callers need no second read.
  json advance() { return sim.post("/sim/advance"); }
  long patch(int actionId, const json& body) {
    return sim.lcu("PATCH", "/lol-champ-select/v1/session/actions/" + std::to_string(actionId), &body).status;
  }
  // Returns a reference into the given session, so the result must not outlive it; with a
  // temporary session it may be used only within the same expression. An unknown id throws, which
  // GoogleTest reports as a failure.
  static const json& actionWithId(const json& session, int id) {
    for (const auto& group : session["actions"]) {
      for (const auto& action : group) {
        if (action["id"] == id) return action;
      }
    }
    throw std::runtime_error("no action " + std::to_string(id));
  }
  // Returns a copy, so a temporary session is fine here even if the result is kept. A cell in
  // neither team gives null, which then fails a comparison with the expected value.
  static json member(const json& session, int cell) {
    for (const char* team : {"myTeam", "theirTeam"}) {
      for (const auto& player : session[team]) {
        if (player["cellId"] == cell) return player;
      }
    }
    return nullptr;
  }
  std::set<int> allChampions() {
    std::set<int> ids;
    for (const auto& entry : sim.lcuJson("/lol-game-data/assets/v1/champion-summary.json")) {
      // Leaves out the "None" entry, whose id is -1.
      if (entry["id"].get<int>() > 0) ids.insert(entry["id"].get<int>());
    }
    return ids;
  }

  SimProcess sim;
};

TEST_F(SimGame, OutsideItsPhaseTheClientRefusesLikeTheRealOne) {
  TestResponse response = sim.lcu("GET", "/lol-champ-select/v1/session");
  EXPECT_EQ(response.status, 404);
  EXPECT_EQ(response.json(), json({{"errorCode", "RPC_ERROR"},
                                   {"httpStatus", 404},
                                   {"implementationDetails", json::object()},
                                   {"message", "No active delegate"}}));
  // A body that would be accepted for the player's own ban during a draft, so the 404 can only
  // come from there being no session.
  json hover = {{"championId", 103}};
  EXPECT_EQ(patch(2, hover), 404);
  EXPECT_EQ(sim.lcu("GET", "/lol-matchmaking/v1/ready-check").status, 404);
  TestResponse accept = sim.lcu("POST", "/lol-matchmaking/v1/ready-check/accept");
  EXPECT_EQ(accept.status, 404);
  EXPECT_EQ(accept.json()["errorCode"], "RPC_ERROR");
}

TEST_F(SimGame, AReadyCheckCountsUpAndTheOthersAcceptAfterThePlayer) {
  sim.post("/sim/phase", {{"phase", "ReadyCheck"}});
  EXPECT_EQ(sim.lcuJson("/lol-gameflow/v1/gameflow-phase"), "ReadyCheck");
  json check = sim.lcuJson("/lol-matchmaking/v1/ready-check");
  EXPECT_EQ(check, json({{"declinerIds", json::array()},
                         {"dodgeWarning", "None"},
                         {"playerResponse", "None"},
                         {"state", "InProgress"},
                         {"suppressUx", false},
                         {"timer", 0.0}}));
  // JSON comparison treats 0 and 0.0 as equal, so the check above would also pass for an integer.
  EXPECT_TRUE(check["timer"].is_number_float());

  TestResponse accept = sim.lcu("POST", "/lol-matchmaking/v1/ready-check/accept");
  EXPECT_EQ(accept.status, 204);
  EXPECT_EQ(accept.body, "");
  EXPECT_EQ(sim.lcuJson("/lol-matchmaking/v1/ready-check")["playerResponse"], "Accepted");
  // The others accept some time after the player, so the state is polled. The loop ends at the
  // deadline too, and the check after it decides the result.
  auto deadline = std::chrono::steady_clock::now() + 3s;
  while (sim.lcuJson("/lol-matchmaking/v1/ready-check")["state"] != "EveryoneReady" &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  check = sim.lcuJson("/lol-matchmaking/v1/ready-check");
  EXPECT_EQ(check["state"], "EveryoneReady");
  EXPECT_GE(check["timer"].get<double>(), 1.0);
  EXPECT_EQ(sim.lcuJson("/lol-gameflow/v1/gameflow-phase"), "ReadyCheck") << "only a scenario moves the phase";

  // Changes just the named members, which lets a test wind a finished check back to an unanswered
  // one.
  sim.post("/sim/ready-check", {{"playerResponse", "None"}, {"state", "InProgress"}, {"timer", nullptr}});
  check = sim.lcuJson("/lol-matchmaking/v1/ready-check");
  EXPECT_EQ(check["playerResponse"], "None");
  EXPECT_FALSE(check.contains("timer")) << "a member set to null is removed";

  sim.post("/sim/phase", {{"phase", "ReadyCheck"}});
  check = sim.lcuJson("/lol-matchmaking/v1/ready-check");
  EXPECT_EQ(check["playerResponse"], "None") << "a fresh check";
  EXPECT_EQ(check["timer"], 0.0);
}

TEST_F(SimGame, ARankedDraftGoesThroughPlanningTenBansTheRevealAndSixPickTurns) {
  sim.post("/sim/phase", {{"phase", "ChampSelect"}});
  json s = session();
  EXPECT_EQ(s["localPlayerCellId"], 2);
  std::vector<int> mine, theirs, groupSizes;
  for (const auto& player : s["myTeam"]) mine.push_back(player["cellId"]);
  for (const auto& player : s["theirTeam"]) theirs.push_back(player["cellId"]);
  for (const auto& group : s["actions"]) groupSizes.push_back(static_cast<int>(group.size()));
  EXPECT_EQ(mine, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(theirs, (std::vector<int>{5, 6, 7, 8, 9}));
  // Ten bans at once, the reveal, then ten picks in turns of 1, 2, 2, 2, 2 and 1.
  EXPECT_EQ(groupSizes, (std::vector<int>{10, 1, 1, 2, 2, 2, 2, 1}));
  EXPECT_EQ(s["timer"]["phase"], "PLANNING");
  for (const auto& ban : s["actions"][0]) {
    EXPECT_EQ(ban["type"], "ban");
    EXPECT_TRUE(ban["isInProgress"]) << "bans are in progress already while planning";
    EXPECT_FALSE(ban["completed"]);
    EXPECT_EQ(ban["isAllyAction"], ban["actorCellId"].get<int>() < 5);
    for (const char* key :
         {"id", "actorCellId", "championId", "completed", "isAllyAction", "isInProgress", "pickTurn", "type"}) {
      EXPECT_TRUE(ban.contains(key)) << key;
    }
  }
  EXPECT_EQ(s["actions"][1][0]["type"], "ten_bans_reveal");
  // The reveal belongs to no player, so code that looks up an action's cell must expect -1.
  EXPECT_EQ(s["actions"][1][0]["actorCellId"], -1);
  for (const char* key : {"cellId", "championId", "championPickIntent", "assignedPosition", "spell1Id", "spell2Id",
                          "selectedSkinId", "summonerId", "puuid"}) {
    EXPECT_TRUE(s["myTeam"][2].contains(key)) << key;
  }
  EXPECT_EQ(s["myTeam"][2]["assignedPosition"], "middle");

  s = advance();
  EXPECT_EQ(s["timer"]["phase"], "BAN_PICK");
  EXPECT_TRUE(s["actions"][0][9]["isInProgress"]);
  EXPECT_FALSE(s["actions"][0][9]["completed"]) << "leaving PLANNING bans nothing";

  // Ends the ban turn: each of the other nine players gets a champion banned, while the local
  // player, who hovered nothing, gets 0.
  s = advance();
  std::set<int> banned;
  for (const auto& ban : s["actions"][0]) {
    EXPECT_TRUE(ban["completed"]);
    if (ban["actorCellId"] == 2) {
      EXPECT_EQ(ban["championId"], 0) << "the player hovered nothing: no ban";
    } else {
      banned.insert(ban["championId"].get<int>());
    }
  }
  // The set drops duplicates, so a size of nine means that no two bans hit the same champion.
  EXPECT_EQ(banned.size(), 9u) << "nine different champions";
  EXPECT_FALSE(banned.count(0));
  EXPECT_TRUE(s["actions"][1][0]["isInProgress"]) << "the reveal";
  // These lists stay empty although the bans are complete; the banned champions can be read only
  // from the actions.
  EXPECT_EQ(s["bans"]["myTeamBans"], json::array());
  EXPECT_EQ(s["bans"]["theirTeamBans"], json::array());
  std::set<int> free;
  for (int id : allChampions()) {
    if (!banned.count(id)) free.insert(id);
  }
  // Both lists must be every champion less the nine banned ones. Sets are compared, so the order
  // of the answer does not matter.
  EXPECT_EQ(sim.lcuJson("/lol-champ-select/v1/pickable-champion-ids").get<std::set<int>>(), free);
  EXPECT_EQ(sim.lcuJson("/lol-champ-select/v1/bannable-champion-ids").get<std::set<int>>(), free);

  s = advance();
  EXPECT_TRUE(s["actions"][1][0]["completed"]);
  std::set<int> picked;
  // Group 0 holds the bans and group 1 the reveal. Each round checks its group while it is
  // running, advances, and checks the same group again in the new session.
  for (std::size_t group = 2; group < s["actions"].size(); ++group) {
    SCOPED_TRACE("pick group " + std::to_string(group));
    for (const auto& pick : s["actions"][group]) {
      EXPECT_TRUE(pick["isInProgress"]);
      int cell = pick["actorCellId"];
      if (cell >= 5) {
        EXPECT_EQ(member(s, cell)["championId"], 0) << "an enemy pick shows once completed";
      }
    }
    s = advance();
    for (const auto& pick : s["actions"][group]) {
      int champion = pick["championId"];
      EXPECT_TRUE(pick["completed"]);
      EXPECT_FALSE(banned.count(champion));
      // The set lives through all the turns, so this catches a champion picked again in a later
      // turn as well as within one group.
      EXPECT_TRUE(picked.insert(champion).second) << champion << " picked twice";
      EXPECT_EQ(member(s, pick["actorCellId"])["championId"], champion);
    }
  }
  EXPECT_EQ(picked.size(), 10u);
  EXPECT_EQ(s["timer"]["phase"], "FINALIZATION");
}

TEST_F(SimGame, ThePlayerHoversAndLocksOnlyTheirOwnActionDuringTheirTurn) {
  sim.post("/sim/phase", {{"phase", "ChampSelect"}});
  struct Request {
    const char* what;
    int actionId;
    json body;
    long status;
  };
  // Runs the requests in order on one session, so each starts from what the earlier ones left.
  auto run = [&](const std::vector<Request>& requests) {
    for (const auto& r : requests) EXPECT_EQ(patch(r.actionId, r.body), r.status) << r.what;
  };
  // An action that exists but may not be changed this way answers 400, and an unknown one 404. The
  // lock is refused even though bans are marked as in progress while planning. The refusals must
  // leave the first hover in place, which the check after the list confirms.
  run({{"hover the ban while planning", 2, {{"championId", 103}}, 204},
       {"lock while planning", 2, {{"championId", 103}, {"completed", true}}, 400},
       {"another player's ban", 3, {{"championId", 103}}, 400},
       {"an action that does not exist", 999, {{"championId", 103}}, 404},
       {"no champion", 2, json::object(), 400}});
  EXPECT_EQ(actionWithId(session(), 2)["championId"], 103);

  advance();
  run({{"lock the ban", 2, {{"championId", 103}, {"completed", true}}, 204},
       {"a completed action", 2, {{"championId", 99}}, 400}});
  json s = session();
  EXPECT_TRUE(actionWithId(s, 2)["completed"]);
  EXPECT_TRUE(actionWithId(s, 3)["isInProgress"]) << "the others still ban";
  EXPECT_FALSE(sim.lcuJson("/lol-champ-select/v1/bannable-champion-ids").get<std::set<int>>().count(103));

  advance();              // bans done
  advance();              // reveal done, first pick running
  // The bans took ids 0 to 9. Pick 10 is cell 0's, 11 and 12 are the enemy's first two, and 13 and
  // 14 belong to cells 1 and 2.
  const int myPick = 14;  // cells 1 and 2 pick together
  const int champion = sim.lcuJson("/lol-champ-select/v1/pickable-champion-ids").back();
  run({{"a banned champion", myPick, {{"championId", 103}}, 400},
       {"hover the pick before the turn", myPick, {{"championId", champion}}, 204}});
  // A hover before the turn shows as an intent; the member's champion is set once the pick is
  // locked, as checked further down.
  EXPECT_EQ(member(session(), 2)["championPickIntent"], champion);
  EXPECT_EQ(sim.lcu("POST", "/lol-champ-select/v1/session/actions/14/complete").status, 400) << "not yet";

  // The first advance ends pick 10 and the second ends 11 and 12, which brings the player's group
  // to its turn.
  advance();
  advance();
  ASSERT_TRUE(actionWithId(session(), myPick)["isInProgress"]);
  // Locks the champion already hovered, so the call needs no body.
  EXPECT_EQ(sim.lcu("POST", "/lol-champ-select/v1/session/actions/14/complete").status, 204);
  s = session();
  EXPECT_EQ(member(s, 2)["championId"], champion);
  EXPECT_EQ(member(s, 2)["selectedSkinId"], champion * 1000);
  EXPECT_TRUE(actionWithId(s, 13)["isInProgress"]) << "the group waits for cell 1";

  json spells = {{"spell1Id", 14}, {"spell2Id", 4}};
  json ownedSkin = {{"selectedSkinId", champion * 1000 + 1}};
  // A skin's id is its champion's id times 1000 plus a number, so 103001 belongs to champion 103.
  // That one was banned above and cannot be the player's, so the skin is refused.
  json otherSkin = {{"selectedSkinId", 103001}};
  EXPECT_EQ(sim.lcu("PATCH", "/lol-champ-select/v1/session/my-selection", &spells).status, 204);
  EXPECT_EQ(sim.lcu("PATCH", "/lol-champ-select/v1/session/my-selection", &ownedSkin).status, 204);
  EXPECT_EQ(sim.lcu("PATCH", "/lol-champ-select/v1/session/my-selection", &otherSkin).status, 400);
  s = session();
  EXPECT_EQ(member(s, 2)["spell1Id"], 14);
  EXPECT_EQ(member(s, 2)["selectedSkinId"], champion * 1000 + 1);

  json skins = sim.lcuJson("/lol-champ-select/v1/skin-carousel-skins");
  ASSERT_TRUE(skins.is_array() && !skins.empty());
  EXPECT_EQ(skins[0]["id"], champion * 1000);
  // Each flag stands for an awkward entry that must appear at least once: a skin that is owned but
  // not unlocked, one whose unlocked state is null, and one with no name.
  bool lockedButOwned = false, unlockedNull = false, nameless = false;
  for (const auto& skin : skins) {
    EXPECT_EQ(skin["id"].get<int>() / 1000, champion);
    if (skin["unlocked"] == false && skin["ownership"]["owned"] == true) lockedButOwned = true;
    if (skin["unlocked"].is_null() && skin["ownership"]["owned"] == true) unlockedNull = true;
    if (!skin.contains("name")) nameless = true;
  }
  EXPECT_TRUE(lockedButOwned && unlockedNull && nameless) << skins.dump();
}

TEST_F(SimGame, ALockThatEndsItsGroupStartsTheNextTurnAndAdvanceCompletesAHover) {
  // As cell 0 the player has pick 10, which is a group of its own, so one lock ends the whole
  // turn.
  sim.post("/sim/phase", {{"phase", "ChampSelect"}, {"localCell", 0}});
  for (int i = 0; i < 3; ++i) advance();  // planning, bans, reveal
  ASSERT_TRUE(actionWithId(session(), 10)["isInProgress"]) << "cell 0 picks first, alone";
  const int champion = sim.lcuJson("/lol-champ-select/v1/pickable-champion-ids").front();
  EXPECT_EQ(patch(10, {{"championId", champion}, {"completed", true}}), 204);
  json s = session();
  // No advance was made since the lock: completing the last open pick of a group is enough to
  // start the next.
  EXPECT_TRUE(actionWithId(s, 11)["isInProgress"]);
  EXPECT_TRUE(actionWithId(s, 12)["isInProgress"]);

  // Starting the phase again gives a new draft, so the champion locked in the first one can be
  // hovered again.
  sim.post("/sim/phase", {{"phase", "ChampSelect"}, {"localCell", 0}});
  for (int i = 0; i < 3; ++i) advance();
  EXPECT_EQ(patch(10, {{"championId", champion}}), 204);
  s = advance();
  EXPECT_EQ(actionWithId(s, 10)["championId"], champion) << "the time ran out on a hover: it is locked";
  EXPECT_TRUE(actionWithId(s, 10)["completed"]);
}

TEST_F(SimGame, AramAndCustomGamesHaveTheShapesOfTheRealClient) {
  sim.post("/sim/phase", {{"phase", "ChampSelect"}, {"queue", "aram"}});
  json s = session();
  // ARAM has nothing to ban or pick, so the action list is empty and stays so after an advance.
  // Code must not expect a first group to exist.
  EXPECT_EQ(s["actions"], json::array());
  EXPECT_EQ(s["timer"]["phase"], "FINALIZATION");
  EXPECT_GT(member(s, 2)["championId"].get<int>(), 0) << "a random champion from the start";
  EXPECT_EQ(member(s, 7)["championId"], 0);
  EXPECT_EQ(sim.lcuJson("/lol-gameflow/v1/session")["gameData"]["queue"]["gameMode"], "ARAM");
  EXPECT_EQ(advance()["actions"], json::array());

  sim.post("/sim/phase", {{"phase", "ChampSelect"}, {"queue", "custom"}});
  s = session();
  ASSERT_EQ(s["actions"].size(), 1u);
  // Every pick but the local player's is complete from the start, and the enemy's completed ones
  // still show 0 as their champion.
  int done = 0;
  for (const auto& pick : s["actions"][0]) {
    if (pick["completed"] == true) ++done;
    if (pick["actorCellId"] >= 5) {
      EXPECT_EQ(pick["championId"], 0) << "blind picks stay hidden";
    }
    if (pick["actorCellId"] == 2) {
      EXPECT_TRUE(pick["isInProgress"]);
    }
  }
  EXPECT_EQ(done, 9);
  json bot = member(s, 1);
  // The value is the largest unsigned 64-bit number. The type is checked first because a signed or
  // floating-point number could not carry it exactly.
  EXPECT_TRUE(bot["spell1Id"].is_number_unsigned());
  EXPECT_EQ(bot["spell1Id"].get<std::uint64_t>(), 18446744073709551615ull);
  json queue = sim.lcuJson("/lol-gameflow/v1/session")["gameData"]["queue"];
  EXPECT_EQ(queue["description"], "");
  EXPECT_EQ(queue["gameMode"], "CLASSIC");

  // Naming no queue gives the ranked one, even right after a custom game; the earlier choice does
  // not carry over.
  sim.post("/sim/phase", {{"phase", "ChampSelect"}});
  EXPECT_EQ(sim.lcuJson("/lol-gameflow/v1/session")["gameData"]["queue"]["description"], "Ranked Solo/Duo");
}

}  // namespace
