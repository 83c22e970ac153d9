#include "league/live_model.h"

#include <gtest/gtest.h>

#include <thread>

#include "common/fake_league.h"
#include "common/wait.h"
#include "league/live_api.h"
#include "league/paths.h"

namespace {
using namespace std::chrono_literals;
using nlohmann::json;
namespace paths = league::paths;

client::wamp::Event event(const std::string& uri, json data, const std::string& type = "Update") {
  return client::wamp::Event{uri, type, std::move(data)};
}

// A client as the model's seed reads it: in champion select.
struct SeededClient {
  FakeLeague rest;
  SeededClient() {
    rest.reply("GET /lol-gameflow/v1/gameflow-phase", 200, "ChampSelect");
    rest.reply("GET /lol-gameflow/v1/session", 200, {{"gameData", {{"queue", {{"description", "Ranked Solo/Duo"}}}}}});
    rest.reply("GET /lol-matchmaking/v1/ready-check", 404, {{"errorCode", "RPC_ERROR"}});
    rest.reply("GET /lol-champ-select/v1/session", 200, {{"gameId", 1}, {"seed", true}});
  }
};

void awaitLive(league::LiveModel& model) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  auto seen = model.version();
  while (!model.live() && std::chrono::steady_clock::now() < deadline) seen = model.awaitChange(seen, 100ms);
  ASSERT_TRUE(model.live());
}

TEST(LiveModel, AnswersNothingUntilItsSeedIsRead) {
  SeededClient client;
  league::LiveModel model;
  EXPECT_FALSE(model.live());
  EXPECT_FALSE(model.answer(paths::session));
  model.apply(event(paths::session, {{"early", true}}));
  EXPECT_FALSE(model.answer(paths::session)) << "events alone do not make the model live";

  model.opened(client.rest);
  awaitLive(model);
  EXPECT_EQ(model.answer(paths::gameflowPhase)->value, "ChampSelect");
  EXPECT_EQ(model.answer(paths::session)->value, (json{{"gameId", 1}, {"seed", true}}));
  auto readyCheck = model.answer(paths::readyCheck);
  ASSERT_TRUE(readyCheck);
  EXPECT_EQ(readyCheck->status, 404);
  EXPECT_FALSE(model.answer(paths::pickable)) << "not a kept resource";
  EXPECT_EQ(client.rest.calls().size(), league::LiveModel::keptPaths().size());
}

TEST(LiveModel, EventsCreateUpdateAndDeleteResources) {
  SeededClient client;
  league::LiveModel model;
  model.opened(client.rest);
  awaitLive(model);

  model.apply(event(paths::readyCheck, {{"state", "InProgress"}}, "Create"));
  EXPECT_EQ(model.answer(paths::readyCheck)->status, 200);
  EXPECT_EQ(model.answer(paths::readyCheck)->value["state"], "InProgress");

  model.apply(event(paths::readyCheck, {{"state", "EveryoneReady"}}));
  EXPECT_EQ(model.answer(paths::readyCheck)->value["state"], "EveryoneReady");

  model.apply(event(paths::readyCheck, nullptr, "Delete"));
  EXPECT_EQ(model.answer(paths::readyCheck)->status, 404);

  const auto before = model.version();
  model.apply(event("/lol-chat/v1/me", {{"x", 1}}));
  EXPECT_EQ(model.version(), before) << "other resources change nothing";
}

TEST(LiveModel, AnEventThatArrivesDuringTheSeedsReadIsKept) {
  SeededClient client;
  league::LiveModel model;
  // The session changes while the seed's read of it is on its way: the event
  // is at least as new as that answer.
  client.rest.onCall = [&model](const FakeCall& call) {
    if (call.path == paths::session) model.apply(event(paths::session, {{"fromEvent", true}}));
  };
  model.opened(client.rest);
  awaitLive(model);
  EXPECT_EQ(model.answer(paths::session)->value, (json{{"fromEvent", true}}));
}

TEST(LiveModel, AnEventBeforeTheSeedIsReplacedByTheSeedsNewerRead) {
  SeededClient client;
  league::LiveModel model;
  model.apply(event(paths::session, {{"old", true}}));
  model.opened(client.rest);
  awaitLive(model);
  EXPECT_EQ(model.answer(paths::session)->value, (json{{"gameId", 1}, {"seed", true}}));
}

TEST(LiveModel, ClosingForgetsEverythingAndTheNextOpeningSeedsAgain) {
  SeededClient client;
  league::LiveModel model;
  model.opened(client.rest);
  awaitLive(model);
  model.closed();
  EXPECT_FALSE(model.live());
  EXPECT_FALSE(model.answer(paths::gameflowPhase));

  client.rest.reply("GET /lol-gameflow/v1/gameflow-phase", 200, "InProgress");
  model.opened(client.rest);
  awaitLive(model);
  EXPECT_EQ(model.answer(paths::gameflowPhase)->value, "InProgress") << "changes made while the stream was down";
}

TEST(LiveModel, AClientThatCannotBeReadLeavesTheModelNotLive) {
  SeededClient client;
  client.rest.unreachable("GET /lol-matchmaking/v1/ready-check");
  league::LiveModel model;
  model.opened(client.rest);
  // The seed ends with the failed read; nothing makes the model live.
  for (int i = 0; i < 50 && client.rest.calls().size() < 3; ++i) std::this_thread::sleep_for(10ms);
  model.closed();  // waits for nothing; the destructor joins the seed
  EXPECT_FALSE(model.live());
}

TEST(LiveModel, AMissedEventSendsThatResourceBackToTheClient) {
  SeededClient client;
  league::LiveModel model;
  model.opened(client.rest);
  awaitLive(model);
  model.missed(paths::session);
  EXPECT_FALSE(model.answer(paths::session));
  EXPECT_TRUE(model.answer(paths::gameflowPhase));
  model.apply(event(paths::session, {{"next", true}}));
  EXPECT_EQ(model.answer(paths::session)->value, (json{{"next", true}}));
}

TEST(LiveModel, ListenersHearEachChangeUntilRemoved) {
  SeededClient client;
  league::LiveModel model;
  std::mutex mu;
  std::vector<std::string> heard;
  int number = model.onChange([&](const std::string& path) {
    std::lock_guard lock(mu);
    heard.push_back(path);
  });
  model.opened(client.rest);
  awaitLive(model);
  // The seed's own thread tells of going live, just after the model is.
  ASSERT_TRUE(waitUntil([&] {
    std::lock_guard lock(mu);
    return !heard.empty();
  }, 5s));
  model.apply(event(paths::session, {{"a", 1}}));
  model.removeListener(number);
  model.apply(event(paths::session, {{"a", 2}}));
  std::lock_guard lock(mu);
  EXPECT_EQ(heard, (std::vector<std::string>{"", paths::session}));
}

TEST(LiveModel, TimeAgesTheDraftClockTheReadyCheckTimerAndTheTimeInQueue) {
  ManualClock clock;
  SeededClient client;
  league::LiveModel model(clock.function());
  model.opened(client.rest);
  awaitLive(model);
  model.apply(event(paths::session, {{"timer", {{"phase", "BAN_PICK"}, {"adjustedTimeLeftInPhase", 30000}}}}));
  model.apply(event(paths::readyCheck, {{"state", "InProgress"}, {"timer", 3.0}}));
  model.apply(event(paths::matchmakingSearch,
                    {{"searchState", "Searching"}, {"timeInQueue", 64.0}, {"estimatedQueueTime", 120.0}}, "Create"));
  clock.now += 2500ms;
  EXPECT_EQ(model.answer(paths::session)->value["timer"]["adjustedTimeLeftInPhase"], 27500);
  EXPECT_EQ(model.answer(paths::readyCheck)->value["timer"], 5.0) << "whole seconds, as the client counts";
  auto search = model.answer(paths::matchmakingSearch)->value;
  EXPECT_EQ(search["timeInQueue"], 66.0);
  EXPECT_EQ(search["estimatedQueueTime"], 120.0) << "the estimate is the client's, not a clock";
  clock.now += 60s;
  EXPECT_EQ(model.answer(paths::session)->value["timer"]["adjustedTimeLeftInPhase"], 0);

  model.apply(event(paths::readyCheck, {{"state", "EveryoneReady"}, {"timer", 7.0}}));
  clock.now += 5s;
  EXPECT_EQ(model.answer(paths::readyCheck)->value["timer"], 7.0) << "a check that is over stands still";

  model.apply(event(paths::matchmakingSearch, {{"searchState", "Found"}, {"timeInQueue", 90.0}}));
  clock.now += 5s;
  EXPECT_EQ(model.answer(paths::matchmakingSearch)->value["timeInQueue"], 90.0) << "a search that ended stands still";
}

// ---- The reader's side: LiveApi ----

json draft(bool banDone) {
  return {{"gameId", 7},
          {"actions", json::array({json::array({{{"id", 1}, {"completed", banDone}, {"championId", 103}}}),
                                   json::array({{{"id", 2}, {"completed", false}, {"championId", 0}}})})}};
}

TEST(LiveApi, WhileNotLiveEveryCallGoesToTheClient) {
  SeededClient client;
  league::LiveModel model;
  league::LiveApi api(client.rest, model);
  api.lcu("GET", paths::gameflowPhase);
  api.lcu("GET", paths::pickable);
  api.lcu("PATCH", paths::action(2), json{{"championId", 1}});
  EXPECT_EQ(client.rest.callKeys(),
            (std::vector<std::string>{"GET /lol-gameflow/v1/gameflow-phase",
                                      "GET /lol-champ-select/v1/pickable-champion-ids",
                                      "PATCH /lol-champ-select/v1/session/actions/2"}));
}

TEST(LiveApi, WhileLiveKeptResourcesComeFromMemoryAndChampionListsOncePerDraftChange) {
  SeededClient client;
  client.rest.reply("GET /lol-champ-select/v1/pickable-champion-ids", 200, json::array({1, 2, 3}));
  league::LiveModel model;
  league::LiveApi api(client.rest, model);
  model.opened(client.rest);
  awaitLive(model);
  model.apply(event(paths::session, draft(false)));
  client.rest.forgetCalls();

  EXPECT_EQ(api.lcu("GET", paths::gameflowPhase).value, "ChampSelect");
  EXPECT_EQ(api.lcu("GET", paths::session).value, draft(false));
  EXPECT_EQ(api.lcu("GET", paths::readyCheck).status, 404);
  EXPECT_EQ(api.lcu("GET", paths::pickable).value, json::array({1, 2, 3}));
  api.lcu("GET", paths::pickable);
  // A hover changes nothing that is free; a completed ban does.
  auto hovered = draft(false);
  hovered["actions"][1][0]["championId"] = 55;
  model.apply(event(paths::session, hovered));
  api.lcu("GET", paths::pickable);
  model.apply(event(paths::session, draft(true)));
  api.lcu("GET", paths::pickable);
  api.lcu("GET", paths::runePages);
  EXPECT_EQ(client.rest.callKeys(), (std::vector<std::string>{"GET /lol-champ-select/v1/pickable-champion-ids",
                                                              "GET /lol-champ-select/v1/pickable-champion-ids",
                                                              "GET /lol-perks/v1/pages"}));
}

TEST(LiveApi, AFailedChampionListIsNotKept) {
  SeededClient client;
  client.rest.replyOnce("GET /lol-champ-select/v1/bannable-champion-ids", 500);
  client.rest.reply("GET /lol-champ-select/v1/bannable-champion-ids", 200, json::array({4}));
  league::LiveModel model;
  league::LiveApi api(client.rest, model);
  model.opened(client.rest);
  awaitLive(model);
  EXPECT_EQ(api.lcu("GET", paths::bannable).status, 500);
  EXPECT_EQ(api.lcu("GET", paths::bannable).value, json::array({4}));
  EXPECT_EQ(api.lcu("GET", paths::bannable).value, json::array({4}));
  int reads = 0;
  for (const auto& key : client.rest.callKeys()) reads += key == "GET /lol-champ-select/v1/bannable-champion-ids";
  EXPECT_EQ(reads, 2);
}

}  // namespace

namespace {

// The check over REST while the stream is live: a resource that went quiet
// on the stream is corrected, reported once per opening of the stream; what
// differs only by the client's clocks is no difference; an event that came
// during the read wins over it.
TEST(LiveModelCheck, CorrectsAQuietResourceButNeverOverAnEventThatCameDuringTheRead) {
  SeededClient client;
  client.rest.reply("GET /lol-matchmaking/v1/search", 404, nullptr);
  league::LiveModel model;
  model.opened(client.rest);
  awaitLive(model);
  EXPECT_EQ(model.check(client.rest), std::vector<std::string>{}) << "nothing differs yet";

  // The phase moved on without an event.
  client.rest.reply("GET /lol-gameflow/v1/gameflow-phase", 200, "InProgress");
  auto before = model.version();
  EXPECT_EQ(model.check(client.rest, 0ms), std::vector<std::string>{paths::gameflowPhase});
  EXPECT_EQ(model.answer(paths::gameflowPhase)->value, "InProgress");
  EXPECT_GT(model.version(), before) << "a correction is a change";
  client.rest.reply("GET /lol-gameflow/v1/gameflow-phase", 200, "EndOfGame");
  EXPECT_EQ(model.check(client.rest, 0ms), std::vector<std::string>{}) << "reported once";
  EXPECT_EQ(model.answer(paths::gameflowPhase)->value, "EndOfGame");

  // Only the clocks differ: the session's snapshot, the ready check's seconds.
  model.apply(event(paths::session, {{"gameId", 1}, {"timer", {{"phase", "BAN_PICK"}, {"adjustedTimeLeftInPhase", 30000}}}}));
  client.rest.reply("GET /lol-champ-select/v1/session", 200,
                    {{"gameId", 1},
                     {"timer", {{"phase", "BAN_PICK"}, {"adjustedTimeLeftInPhase", 27000}, {"internalNowInEpochMs", 5}}}});
  model.apply(event(paths::readyCheck, {{"state", "InProgress"}, {"timer", 3.0}}));
  client.rest.reply("GET /lol-matchmaking/v1/ready-check", 200, {{"state", "InProgress"}, {"timer", 5.0}});
  before = model.version();
  EXPECT_EQ(model.check(client.rest), std::vector<std::string>{});
  EXPECT_EQ(model.version(), before);

  // An event arrives while the session is being read: the read is older.
  client.rest.reply("GET /lol-champ-select/v1/session", 200, {{"gameId", 1}, {"stale", true}});
  client.rest.onCall = [&](const FakeCall& call) {
    if (call.path == paths::session) model.apply(event(paths::session, {{"gameId", 1}, {"fresh", true}}));
  };
  model.check(client.rest, 0ms);
  client.rest.onCall = nullptr;
  EXPECT_EQ(model.answer(paths::session)->value, (json{{"gameId", 1}, {"fresh", true}}));

  // The read caught a change whose event comes a moment later: the event is taken, not the read.
  client.rest.reply("GET /lol-champ-select/v1/session", 200, {{"gameId", 1}, {"fresh", true}});
  client.rest.reply("GET /lol-gameflow/v1/gameflow-phase", 200, "Lobby");
  std::thread late([&] {
    std::this_thread::sleep_for(50ms);
    model.apply(event(paths::gameflowPhase, "Lobby"));
  });
  EXPECT_EQ(model.check(client.rest, 1s), std::vector<std::string>{});
  late.join();
  EXPECT_EQ(model.answer(paths::gameflowPhase)->value, "Lobby");

  // Not live: nothing is read.
  model.closed();
  const auto calls = client.rest.calls().size();
  EXPECT_EQ(model.check(client.rest), std::vector<std::string>{});
  EXPECT_EQ(client.rest.calls().size(), calls);
}

}  // namespace
