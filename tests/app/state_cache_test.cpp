/*
 * Checks how StateCache reuses one built answer while its inputs stay the same and it is young
 * enough, lowering the draft's times by the answer's age. Time is passed in as an offset from a
 * fixed start, so nothing here sleeps. Where reuse is due, the builder is handed a value unlike
 * the expected one, so the result itself tells a kept answer from a built one.
 */
#include "app/state_cache.h"

#include <gtest/gtest.h>

namespace {
using namespace std::chrono_literals;
using Clock = StateCache::Clock;

Answer draftAnswer(std::int64_t msLeft) {
  return Answer{{"phase", "ChampSelect"}, {"champSelect", {{"timer", {{"phase", "BAN_PICK"}, {"msLeft", msLeft}}}}}};
}

class Cache : public testing::Test {
 protected:
  StateCache cache;
  const Clock::time_point start = Clock::now();
  int builds = 0;
  StateCache::Inputs inputs{7, 2, false, Answer{{"available", false}}};

  // Counts only the builds the cache asks for: when it reuses an answer, the lambda does not run
  // and `fresh` is dropped.
  Answer ask(const StateCache::Inputs& with, Clock::duration after, Answer fresh) {
    return cache.answer(with, start + after, [&] {
      ++builds;
      return fresh;
    });
  }
};

TEST_F(Cache, KeptAnswerCountsTheDraftDown) {
  EXPECT_EQ(ask(inputs, 0ms, draftAnswer(30000)), draftAnswer(30000));
  EXPECT_EQ(ask(inputs, 250ms, draftAnswer(1)), draftAnswer(29750));
  // The age runs from the build, not from the previous question: 30000 - 900 = 29100, where
  // subtracting again from 29750 would give 28850.
  EXPECT_EQ(ask(inputs, 900ms, draftAnswer(1)), draftAnswer(29100));
  EXPECT_EQ(builds, 1);
}

TEST_F(Cache, KeptAnswerCountsTheWaitForTheTurnDownWithTheDraft) {
  Answer waiting = draftAnswer(10000);
  waiting["champSelect"]["myTurnWithinMs"] = 40000;
  Answer later = draftAnswer(9400);
  later["champSelect"]["myTurnWithinMs"] = 39400;
  ask(inputs, 0ms, waiting);
  EXPECT_EQ(ask(inputs, 600ms, draftAnswer(1)), later);
}

TEST_F(Cache, CountsDownToZeroAndNoFurther) {
  ask(inputs, 0ms, draftAnswer(300));
  EXPECT_EQ(ask(inputs, 500ms, draftAnswer(1)), draftAnswer(0));
}

// Any input that differs, or age, makes a new answer; the new one is kept.
TEST_F(Cache, BuildsAgainWhenAnInputChangesOrTheAnswerIsOld) {
  auto changed = [&](auto change) {
    StateCache::Inputs other = inputs;
    change(other);
    return other;
  };
  const std::vector<std::pair<const char*, StateCache::Inputs>> cases = {
      {"the model or a POST", changed([](auto& i) { ++i.changes; })},
      {"the armed record", changed([](auto& i) { ++i.armedView; })},
      {"auto-accept", changed([](auto& i) { i.autoAccept = true; })},
      {"the update notice", changed([](auto& i) { i.update["available"] = true; })},
  };
  for (const auto& [what, other] : cases) {
    // Puts an answer for the unchanged inputs back: after the first round the cache holds the
    // answer for the previous case's `other`, so this builds anew.
    cache.answer(inputs, start, [] { return draftAnswer(30000); });
    EXPECT_EQ(cache.answer(other, start + 100ms, [] { return draftAnswer(5000); }), draftAnswer(5000)) << what;
    // 4900 is 5000 less the 100 ms since the build at 100 ms, so the new answer is aged from its
    // own build.
    EXPECT_EQ(cache.answer(other, start + 200ms, [] { return draftAnswer(1); }), draftAnswer(4900)) << what;
  }
  ask(inputs, 0ms, draftAnswer(30000));
  // An age of exactly maxAge is already too old.
  EXPECT_EQ(ask(inputs, StateCache::maxAge, draftAnswer(8000)), draftAnswer(8000)) << "too old";
}

// A ready check's timer and the time in queue count up from the client's
// event; those answers are built each time.
TEST_F(Cache, ReadyChecksAndQueuesAreNeverKept) {
  const std::vector<Answer> counting = {
      {{"phase", "ReadyCheck"}, {"readyCheck", {{"timer", 3}}}},
      {{"phase", "Matchmaking"}, {"queue", {{"seconds", 3}, {"estimate", 120}}}},
  };
  StateCache::Inputs each = inputs;
  for (const auto& answer : counting) {
    ++each.changes;  // the draft kept from the case before is not this case's
    builds = 0;
    ask(each, 0ms, answer);
    ask(each, 10ms, answer);
    EXPECT_EQ(builds, 2) << answer["phase"];
    ask(each, 20ms, draftAnswer(1000));
    EXPECT_EQ(ask(each, 30ms, draftAnswer(1)), draftAnswer(990)) << "the draft after it is kept again";
  }
}

}  // namespace
