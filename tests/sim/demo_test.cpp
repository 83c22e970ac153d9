// `--scenario demo`, run twenty times faster than for people.
#include <gtest/gtest.h>

#include <thread>

#include "common/sim_process.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

json myAction(const json& session) {
  for (const auto& group : session["actions"]) {
    for (const auto& action : group) {
      if (action["actorCellId"] == session["localPlayerCellId"] && action["isInProgress"] == true &&
          action["completed"] == false) {
        return action;
      }
    }
  }
  return nullptr;
}

TEST(SimDemo, PlaysWholeMatchesWaitingForThePlayerOnlyWhenItIsTheirTurn) {
  SimProcess sim({"--scenario", "demo", "--speed", "20"});
  ASSERT_TRUE(sim.ready()) << sim.readyLine();

  std::vector<std::string> phases;
  int readyChecks = 0;
  bool teammateHovered = false, pickLocked = false;
  std::chrono::steady_clock::time_point banTurnStarted{}, banTurnEnded{};
  auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    std::string phase = sim.lcuJson("/lol-gameflow/v1/gameflow-phase");
    if (phases.empty() || phases.back() != phase) {
      phases.push_back(phase);
      if (phase == "ReadyCheck") ++readyChecks;
    }
    // The first ready check is left unanswered, the second accepted.
    if (phase == "ReadyCheck" && readyChecks == 2) sim.lcu("POST", "/lol-matchmaking/v1/ready-check/accept");
    if (phase == "ChampSelect") {
      // The draft may have ended between the two reads; the client then answers 404.
      auto read = sim.lcu("GET", "/lol-champ-select/v1/session");
      if (read.status != 200) continue;
      json session = read.json();
      for (const auto& player : session["myTeam"]) {
        if (player["cellId"] != 2 && player["championPickIntent"].get<int>() > 0) teammateHovered = true;
      }
      json action = myAction(session);
      auto now = std::chrono::steady_clock::now();
      if (session["timer"]["phase"] == "BAN_PICK" && action.is_object() && action["type"] == "ban") {
        if (banTurnStarted == std::chrono::steady_clock::time_point{}) banTurnStarted = now;
        banTurnEnded = now;  // the ban is left to run out
      }
      if (action.is_object() && action["type"] == "pick" && !pickLocked) {
        json champion = sim.lcuJson("/lol-champ-select/v1/pickable-champion-ids")[0];
        json lock = {{"championId", champion}, {"completed", true}};
        pickLocked =
            sim.lcu("PATCH", "/lol-champ-select/v1/session/actions/" + action["id"].dump(), &lock).status == 204;
      }
    }
    if (readyChecks == 2 && phase == "Lobby") break;
    std::this_thread::sleep_for(20ms);
  }
  // The opening lobby lasts 0.15 s, which a loaded machine may let pass before the first look.
  ASSERT_FALSE(phases.empty());
  EXPECT_TRUE(phases.front() == "Lobby" || phases.front() == "Matchmaking") << phases.front();
  if (phases.front() == "Lobby") phases.erase(phases.begin());
  // A missed check takes the player out of the queue into the lobby, as a decline does.
  const std::vector<std::string> expected = {"Matchmaking", "ReadyCheck", "Lobby",     "Matchmaking", "ReadyCheck",
                                             "ChampSelect", "InProgress", "EndOfGame", "Lobby"};
  EXPECT_EQ(phases, expected);
  EXPECT_TRUE(teammateHovered);
  EXPECT_TRUE(pickLocked);
  // The player's turn lasts 30 s / 20 = 1.5 s; other steps 0.25 s.
  EXPECT_GE(banTurnEnded - banTurnStarted, 1200ms);
}

}  // namespace
