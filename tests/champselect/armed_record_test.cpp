#include "champselect/armed_record.h"

#include <gtest/gtest.h>

#include "common/fake_league.h"

namespace {
using champselect::ArmedRecord;
using nlohmann::json;
using namespace std::chrono_literals;

class Armed : public testing::Test {
 protected:
  ManualClock clock;
  ArmedRecord armed{clock.function()};
  const json action12 = {{"id", 12}, {"type", "pick"}, {"championId", 0}, {"isInProgress", false}};
  const json action13 = {{"id", 13}, {"type", "pick"}, {"championId", 0}, {"isInProgress", false}};

  void writeNote(const std::string& text) { armed.noteAttempt(armed.copy().generation, text); }
};

TEST_F(Armed, IdleShowsNothing) {
  EXPECT_TRUE(armed.armedView(action12).is_null());
  EXPECT_TRUE(armed.armedView(nullptr).is_null());
}

TEST_F(Armed, ChampionOnlyForTheArmedAction) {
  armed.arm(12, 157);
  EXPECT_EQ(armed.armedView(action12), json({{"championId", 157}}));
  EXPECT_TRUE(armed.armedView(action13).is_null());
  EXPECT_TRUE(armed.armedView(nullptr).is_null());
  armed.arm(12, 238);
  EXPECT_EQ(armed.armedView(action12), json({{"championId", 238}}));
  armed.disarm();
  EXPECT_TRUE(armed.armedView(action12).is_null());
}

// What the turn's alert is told: armed for exactly that action, then what
// its attempt did while its note shows; a note of anything else is no attempt.
TEST_F(Armed, WhatTheArmingDidForOneAction) {
  using For = ArmedRecord::ForAction;
  EXPECT_EQ(armed.forAction(12), For::none);
  armed.arm(12, 157);
  EXPECT_EQ(armed.forAction(12), For::armed);
  EXPECT_EQ(armed.forAction(13), For::none);
  armed.noteAttempt(armed.copy().generation, "Could not lock in automatically. Lock it in by hand.", 12, false);
  EXPECT_EQ(armed.forAction(12), For::refused);
  EXPECT_EQ(armed.forAction(13), For::none);
  clock.now += ArmedRecord::noteShown;
  EXPECT_EQ(armed.forAction(12), For::none) << "an old attempt says nothing of a new game's action 12";

  armed.arm(13, 157);
  armed.noteAttempt(armed.copy().generation, "Locked in for you.", 13, true);
  EXPECT_EQ(armed.forAction(13), For::locked);
  armed.arm(14, 238);
  armed.endIfUnchanged(armed.copy().generation, "Could not keep it armed: that champion was banned. Choose another.");
  EXPECT_EQ(armed.forAction(13), For::none);
  EXPECT_EQ(armed.forAction(14), For::none);
}

TEST_F(Armed, NoteShowsForTwelveSeconds) {
  armed.arm(12, 157);
  writeNote("Locked in for you.");
  const json note = {{"note", {{"seq", 1}, {"text", "Locked in for you."}}}};
  EXPECT_EQ(armed.armedView(action12), note) << "the attempt ends the arming";
  clock.now += 11s;
  EXPECT_EQ(armed.armedView(nullptr), note);
  clock.now += 999ms;
  EXPECT_EQ(armed.armedView(nullptr), note);
  clock.now += 1ms;
  EXPECT_TRUE(armed.armedView(nullptr).is_null());
}

TEST_F(Armed, NoteBesideANewArmingAndSequenceRises) {
  writeNote("Could not lock in automatically. Lock it in by hand.");
  armed.arm(13, 99);
  EXPECT_EQ(armed.armedView(action13),
            json({{"championId", 99}, {"note", {{"seq", 1}, {"text", "Could not lock in automatically. Lock it in by hand."}}}}));
  writeNote("Locked in for you.");
  EXPECT_EQ(armed.armedView(nullptr)["note"]["seq"], 2);
}

// The loop decides from a copy; a request that armed or disarmed after that
// copy is newer and must survive the loop's write.
TEST_F(Armed, LoopClearYieldsToNewerRequests) {
  armed.arm(12, 157);
  auto stale = armed.copy();
  armed.arm(14, 64);  // the player re-armed for their next action meanwhile
  armed.clearIfUnchanged(stale.generation);
  EXPECT_TRUE(armed.copy().active);
  EXPECT_EQ(armed.copy().actionId, 14);

  auto current = armed.copy();
  armed.clearIfUnchanged(current.generation);
  EXPECT_FALSE(armed.copy().active);
}

TEST_F(Armed, AttemptNoteIsWrittenEvenAfterADisarm) {
  armed.arm(12, 157);
  auto stale = armed.copy();
  armed.disarm();
  armed.arm(12, 238);  // a new choice for the same action while the lock-in ran
  armed.noteAttempt(stale.generation, "Locked in for you.");
  EXPECT_TRUE(armed.copy().active) << "the newer arming is kept";
  EXPECT_EQ(armed.armedView(action12)["note"]["text"], "Locked in for you.");
}

}  // namespace

namespace {
// Whoever keeps a view of the record rebuilds it when the version moves: at
// every change, and when the note goes out of sight with nothing else changed.
TEST_F(Armed, ViewVersionMovesWheneverTheViewCould) {
  struct Step {
    const char* what;
    std::function<void()> act;
    bool moves;
  };
  const std::vector<Step> steps = {
      {"arming", [&] { armed.arm(12, 157); }, true},
      {"nothing", [] {}, false},
      {"re-arming", [&] { armed.arm(12, 238); }, true},
      {"the loop's clear", [&] { armed.clearIfUnchanged(armed.copy().generation); }, true},
      {"a note", [&] { writeNote("Locked in for you."); }, true},
      {"the note still shown", [&] { clock.now += 11s; }, false},
      {"the note gone", [&] { clock.now += 1s; }, true},
      {"disarming", [&] { armed.disarm(); }, true},
  };
  for (const auto& step : steps) {
    const auto before = armed.viewVersion();
    step.act();
    EXPECT_EQ(armed.viewVersion() != before, step.moves) << step.what;
  }
}
}  // namespace
