/*
 * Checks how the time left in a champ select snapshot is corrected for the snapshot's age. The
 * core rule, rebaseTimer, takes the age from the snapshot's own stamp, subtracts it, moves the
 * stamp to the time of reading and returns whether the stamp was believed. The tests work outward
 * from it: made-up and captured sessions, countDownTimer for time that passes afterwards,
 * ClockedApi for sessions read by request, and LiveModel for pushed events and reseeds. Time comes
 * from constants and variables moved by hand, so the expected values are exact.
 */
#include "league/timer_clock.h"

#include <gtest/gtest.h>

#include "common/fake_league.h"
#include "common/real_capture.h"
#include "common/wait.h"
#include "league/live_model.h"
#include "league/paths.h"

namespace {
using namespace std::chrono_literals;
using nlohmann::json;
namespace paths = league::paths;

// Any day will do; what counts is the distance to each stamp.
constexpr std::int64_t today = 1797600000000;

// gameId is a bystander: the Rebase cases check that it is still 7 after the timer has been
// rewritten.
json sessionWithTimer(json timer) { return {{"gameId", 7}, {"timer", std::move(timer)}}; }

struct RebaseCase {
  const char* name;
  json timer;
  // Milliseconds left after the rebase; when the stamp is not believed, this is the value that
  // went in.
  std::int64_t expectedLeft;
  bool believed;
};

class Rebase : public testing::TestWithParam<RebaseCase> {};

TEST_P(Rebase, AgesTheSnapshotByTheWallClockOrTakesItAsRead) {
  const auto& param = GetParam();
  json session = sessionWithTimer(param.timer);
  EXPECT_EQ(league::rebaseTimer(session, today), param.believed);
  EXPECT_EQ(session["timer"]["adjustedTimeLeftInPhase"], param.expectedLeft);
  // This holds for disbelieved stamps too, and for NoStamp, where the field has to be created.
  EXPECT_EQ(session["timer"]["internalNowInEpochMs"], today) << "the snapshot is now as of the read";
  EXPECT_EQ(session["gameId"], 7);
}

// SixSecondsOld is 6200 ms old, so 30000 - 6200 = 23800. A result below zero is held at 0, as with
// 9000 - 20000. For a 30000 ms phase the oldest believed age is 90000 ms; one millisecond more and
// the 30000 is kept as read. A stamp 800 ms ahead is believed but adds no time, while 1500 ms
// ahead is refused. For the fraction, 11909.7 - 909 = 11000.7 is cut to 11000, not rounded up.
INSTANTIATE_TEST_SUITE_P(
    Timers, Rebase,
    testing::Values(
        RebaseCase{"MadeJustNow", {{"adjustedTimeLeftInPhase", 30000}, {"internalNowInEpochMs", today}, {"totalTimeInPhase", 30000}}, 30000, true},
        RebaseCase{"SixSecondsOld", {{"adjustedTimeLeftInPhase", 30000}, {"internalNowInEpochMs", today - 6200}, {"totalTimeInPhase", 30000}}, 23800, true},
        RebaseCase{"OlderThanItsTimeLeft", {{"adjustedTimeLeftInPhase", 9000}, {"internalNowInEpochMs", today - 20000}, {"totalTimeInPhase", 30000}}, 0, true},
        RebaseCase{"AsOldAsThePhaseCouldLast", {{"adjustedTimeLeftInPhase", 30000}, {"internalNowInEpochMs", today - 90000}, {"totalTimeInPhase", 30000}}, 0, true},
        RebaseCase{"OlderThanThePhaseCouldLast", {{"adjustedTimeLeftInPhase", 30000}, {"internalNowInEpochMs", today - 90001}, {"totalTimeInPhase", 30000}}, 30000, false},
        RebaseCase{"ABitAheadOfThePc", {{"adjustedTimeLeftInPhase", 30000}, {"internalNowInEpochMs", today + 800}, {"totalTimeInPhase", 30000}}, 30000, true},
        RebaseCase{"FarAheadOfThePc", {{"adjustedTimeLeftInPhase", 30000}, {"internalNowInEpochMs", today + 1500}, {"totalTimeInPhase", 30000}}, 30000, false},
        RebaseCase{"NoStamp", {{"adjustedTimeLeftInPhase", 12000}, {"totalTimeInPhase", 30000}}, 12000, false},
        RebaseCase{"StampNotANumber", {{"adjustedTimeLeftInPhase", 12000}, {"internalNowInEpochMs", "1797600000000"}}, 12000, false},
        RebaseCase{"InfiniteCountsNothingDown", {{"adjustedTimeLeftInPhase", 0}, {"internalNowInEpochMs", today - 5000}, {"isInfinite", true}, {"totalTimeInPhase", 0}}, 0, true},
        RebaseCase{"FractionalTimeLeft", {{"adjustedTimeLeftInPhase", 11909.7}, {"internalNowInEpochMs", today - 909}, {"totalTimeInPhase", 24000}}, 11000, true}),
    [](const auto& info) { return info.param.name; });

// True here means there was nothing to disbelieve, not that a timer was rebased. The last value
// has a timer object without a time left, and even that must not gain a stamp.
TEST(RebaseTimer, LeavesAnythingButASessionWithATimerAlone) {
  for (json value : {json(nullptr), json("ChampSelect"), json::array({1}), json{{"gameId", 1}},
                     json{{"timer", "soon"}}, json{{"timer", {{"phase", "PLANNING"}}}}}) {
    json before = value;
    EXPECT_TRUE(league::rebaseTimer(value, today));
    EXPECT_EQ(value, before);
  }
}

// The real client's captures, their stamps moved to a moment of today so
// that the rule, not its fallback, reads them; then left as captured, years
// old, which the rule refuses to believe.
TEST(RebaseTimer, RealCapturesAgeByTheirStampAndOldStampsAreNotBelieved) {
  for (const char* name : {"champselect-session-ranked-draft-planning-1.json",
                           "champselect-session-ranked-draft-pickphase-1.json",
                           "champselect-session-custom-blind-pick.json", "champselect-session-aram-1.json",
                           "champselect-session-spectator-tournament-pickphase-2019.json"}) {
    SCOPED_TRACE(name);
    const json captured = realCapture(name);
    const std::int64_t left = captured["timer"]["adjustedTimeLeftInPhase"].get<std::int64_t>();
    const std::int64_t stamp = captured["timer"]["internalNowInEpochMs"].get<std::int64_t>();
    // The rebase below takes 4000 ms off; a capture with less left would stop at zero and not
    // match the plain subtraction.
    ASSERT_GT(left, 4000);

    json shifted = captured;
    // stamp + offset comes to today - 4000 whatever the capture's own stamp was.
    const std::int64_t offset = today - 4000 - stamp;  // read 4 s after the client made it
    shifted["timer"]["internalNowInEpochMs"] = stamp + offset;
    EXPECT_TRUE(league::rebaseTimer(shifted, today));
    EXPECT_EQ(shifted["timer"]["adjustedTimeLeftInPhase"], left - 4000);

    json asCaptured = captured;
    EXPECT_FALSE(league::rebaseTimer(asCaptured, today));
    EXPECT_EQ(asCaptured["timer"]["adjustedTimeLeftInPhase"], left);
  }
}

// Time left and stamp have to move together: 3000 - 1200 = 1800, stamped today + 1200. A rebase at
// that moment then finds an age of 0. With the old stamp it would take the same 1200 ms off again
// and leave 600.
TEST(CountDownTimer, CountsDownToZeroAndMovesTheStampAlong) {
  json session = sessionWithTimer({{"adjustedTimeLeftInPhase", 3000}, {"internalNowInEpochMs", today}});
  league::countDownTimer(session, 1200ms);
  EXPECT_EQ(session["timer"]["adjustedTimeLeftInPhase"], 1800);
  EXPECT_EQ(session["timer"]["internalNowInEpochMs"], today + 1200);
  // Read again by the rule at the same moment, it stays as it is.
  EXPECT_TRUE(league::rebaseTimer(session, today + 1200));
  EXPECT_EQ(session["timer"]["adjustedTimeLeftInPhase"], 1800);
  league::countDownTimer(session, 5s);
  EXPECT_EQ(session["timer"]["adjustedTimeLeftInPhase"], 0);

  // An infinite timer has no countdown, so its 500 stays however much time passes.
  json infinite = sessionWithTimer({{"adjustedTimeLeftInPhase", 500}, {"isInfinite", true}});
  league::countDownTimer(infinite, 5s);
  EXPECT_EQ(infinite["timer"]["adjustedTimeLeftInPhase"], 500);
}

// Only a successful GET of the session path is rebased. The same timer under another path, another
// method or an error status must come back exactly as the client sent it, stamp included.
TEST(ClockedApi, RebasesTheSessionItReadsAndNothingElse) {
  FakeLeague client;
  std::int64_t wall = today;
  // The lambda holds wall by reference, so moving wall below changes the time the next read is
  // aged by.
  league::ClockedApi api(client, [&] { return wall; });
  const json timer = {{"adjustedTimeLeftInPhase", 30000}, {"internalNowInEpochMs", today - 21000}, {"totalTimeInPhase", 30000}};
  client.reply("GET /lol-champ-select/v1/session", 200, sessionWithTimer(timer));
  client.reply("GET /lol-some/v1/thing", 200, sessionWithTimer(timer));
  client.reply("PATCH /lol-champ-select/v1/session", 200, sessionWithTimer(timer));

  EXPECT_EQ(api.lcu("GET", paths::session).value["timer"]["adjustedTimeLeftInPhase"], 9000);
  // The age grows from 21000 to 23000 ms, so 30000 - 23000 = 7000.
  wall += 2000;
  EXPECT_EQ(api.lcu("GET", paths::session).value["timer"]["adjustedTimeLeftInPhase"], 7000)
      << "the client returns the same snapshot; its age grows";
  EXPECT_EQ(api.lcu("GET", "/lol-some/v1/thing").value["timer"], timer);
  EXPECT_EQ(api.lcu("PATCH", paths::session, json::object()).value["timer"], timer);

  client.reply("GET /lol-champ-select/v1/session", 404, {{"timer", timer}});
  EXPECT_EQ(api.lcu("GET", paths::session).value["timer"], timer) << "an error body is no session";
}

// The live model: an event's snapshot is aged by the wall clock as it
// arrives and counted down on the steady clock from there; a seed after the
// stream dropped is aged the same way, not served as fresh.
TEST(LiveModelTimer, EventsAndReseedsAreAgedByTheirStamp) {
  ManualClock steady;
  std::int64_t wall = today;
  FakeLeague client;
  // The seed is read through rest, which rebases sessions itself. Events go straight to apply
  // without passing it, so the model is given the wall clock as well.
  league::ClockedApi rest(client, [&] { return wall; });
  client.reply("GET /lol-gameflow/v1/gameflow-phase", 200, "ChampSelect");
  client.reply("GET /lol-gameflow/v1/session", 200, json::object());
  client.reply("GET /lol-matchmaking/v1/ready-check", 404, nullptr);
  client.reply("GET /lol-matchmaking/v1/search", 404, nullptr);
  client.reply("GET /lol-champ-select/v1/session", 200,
               sessionWithTimer({{"adjustedTimeLeftInPhase", 30000}, {"internalNowInEpochMs", today - 21000},
                                 {"totalTimeInPhase", 30000}}));
  league::LiveModel model(steady.function(), [&] { return wall; });
  auto timeLeft = [&] { return model.answer(paths::session)->value["timer"]["adjustedTimeLeftInPhase"]; };
  // The model may not be live yet when opened returns, so this waits for it and gives up after 50
  // rounds. timeLeft dereferences the model's answer and is called only after this wait.
  auto awaitModelLive = [&] {
    auto seen = model.version();
    for (int i = 0; i < 50 && !model.live(); ++i) seen = model.awaitChange(seen, 100ms);
    ASSERT_TRUE(model.live());
  };

  model.opened(rest);
  awaitModelLive();
  EXPECT_EQ(timeLeft(), 9000) << "the seed's snapshot was 21 s old";

  model.apply({paths::session, "Update",
               sessionWithTimer({{"adjustedTimeLeftInPhase", 25000}, {"internalNowInEpochMs", today - 300},
                                 {"totalTimeInPhase", 30000}})});
  EXPECT_EQ(timeLeft(), 24700) << "an event is aged by the time it took to arrive";
  // Both clocks move by the same amount, as they would in real time. Counting from the event's
  // arrival gives 24700 - 4000 = 20700.
  steady.now += 4000ms;
  wall += 4000;
  EXPECT_EQ(timeLeft(), 20700);

  // The stream drops and opens again; the client still holds the snapshot of 21 s ago.
  model.closed();
  // The snapshot's stamp is still today - 21000 while wall is now today + 14000, an age of 35000
  // ms against 30000 left. That is below the 90000 ms limit for this phase length, so the stamp is
  // believed and the answer is 0, not 30000.
  wall += 10000;
  steady.now += 10000ms;
  model.opened(rest);
  awaitModelLive();
  EXPECT_EQ(timeLeft(), 0) << "the snapshot is now 35 s old: its time ran out";
}

}  // namespace
