// The /sim/stream controls: refusing upgrades, holding events back, dropping
// streams, the trickle of unrelated events, and a peer that stops reading.
#include <set>

#include "stream_fixture.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

const std::string phaseTopic = "OnJsonApiEvent_lol-gameflow_v1_gameflow-phase";

// What Pickwire reads of the client: never among the trickle's resources.
bool readByPickwire(const std::string& uri) {
  for (const char* prefix : {"/lol-gameflow/", "/lol-matchmaking/", "/lol-champ-select/", "/lol-perks/"}) {
    if (uri.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

class SimStreamControl : public SimStream {
 protected:
  // Stops the trickle; once a later change's event has come, every event of
  // the trickle sent before has come too.
  void stopTrickle(WampClient& client) {
    setStream({{"trickle", 0}});
    std::size_t mark = client.eventCount();
    sim.post("/sim/phase", {{"phase", phases_++ % 2 ? "None" : "Lobby"}});
    ASSERT_TRUE(client.waitForEvent(withUri(phaseUri), mark));
  }

 private:
  int phases_ = 0;
};

TEST_F(SimStreamControl, RefusedUpgradesAnswer404LikeAClientWithoutTheStreamWhileOpenStreamsStay) {
  auto open = subscribed({phaseTopic});
  json stats = setStream({{"refuse", true}});
  EXPECT_EQ(stats["refuse"], true);

  auto refused = connect(withPassword());
  EXPECT_EQ(refused->status(), 404);
  EXPECT_EQ(json::parse(refused->refusalBody())["errorCode"], "RESOURCE_NOT_FOUND");
  // REST goes on as before, and so does the stream already open.
  EXPECT_EQ(sim.lcu("GET", phaseUri).status, 200);
  sim.post("/sim/phase", {{"phase", "Lobby"}});
  EXPECT_TRUE(open->waitForEvent(withUri(phaseUri)));

  setStream({{"refuse", false}});
  EXPECT_TRUE(connect(withPassword())->open());
  stats = streamStats();
  EXPECT_EQ(stats["upgrades"], 2);
  EXPECT_EQ(stats["refused"], 1);
}

TEST_F(SimStreamControl, HeldEventsAreSentInOrderOnRelease) {
  auto client = subscribed({phaseTopic});
  long sentBefore = streamStats()["sent"];
  setStream({{"hold", true}});
  for (const char* phase : {"Lobby", "Matchmaking", "ReadyCheck"}) sim.post("/sim/phase", {{"phase", phase}});

  json stats = streamStats();
  EXPECT_EQ(stats["hold"], true);
  EXPECT_GE(stats["held"].get<long>(), 3);  // the phases, beside the other resources they changed
  EXPECT_EQ(stats["sent"], sentBefore);
  EXPECT_TRUE(client->events().empty());

  setStream({{"hold", false}});
  ASSERT_TRUE(client->waitForEvents([](const auto& events) { return events.size() >= 3; }));
  std::vector<json> phases;
  for (const auto& event : client->events()) phases.push_back(event.data);
  EXPECT_EQ(phases, (std::vector<json>{"Lobby", "Matchmaking", "ReadyCheck"}));
  EXPECT_EQ(streamStats()["held"], 0);
}

TEST_F(SimStreamControl, DroppingStreamsClosesThemWithoutACloseFrameAndLeavesRestConnections) {
  auto first = subscribed({allEventsTopic});
  auto second = subscribed({});
  ASSERT_EQ(sim.lcu("GET", phaseUri).status, 200);
  long connections = sim.stats()["connections"];
  EXPECT_EQ(connections, 3);

  sim.post("/sim/stream/drop");
  for (WampClient* client : {first.get(), second.get()}) {
    ASSERT_TRUE(client->waitClosed());
    EXPECT_FALSE(client->closedWithCloseFrame());
  }
  EXPECT_TRUE(waitForStats([](const json& stats) { return stats["streams"] == 0 && stats["subscriptions"] == 0; }));
  // The REST connection is still the one it was.
  EXPECT_EQ(sim.lcu("GET", phaseUri).status, 200);
  EXPECT_EQ(sim.stats()["connections"], connections);

  // A new stream comes up as before.
  auto again = subscribed({phaseTopic});
  sim.post("/sim/phase", {{"phase", "Lobby"}});
  EXPECT_TRUE(again->waitForEvent(withUri(phaseUri)));
}

TEST_F(SimStreamControl, DroppingEveryClientConnectionDropsStreamsToo) {
  auto client = subscribed({allEventsTopic});
  sim.post("/sim/drop");
  ASSERT_TRUE(client->waitClosed());
  EXPECT_FALSE(client->closedWithCloseFrame());
  EXPECT_TRUE(waitForStats([](const json& stats) { return stats["streams"] == 0; }));
}

TEST_F(SimStreamControl, TheStatsCountStreamsUpgradesFramesAndSubscriptions) {
  setStream({{"trickle", 0}});  // so that the frames counted are the game's
  auto first = subscribed({allEventsTopic, phaseTopic});
  auto second = subscribed({phaseTopic});
  json stats = streamStats();
  EXPECT_EQ(stats["streams"], 2);
  EXPECT_EQ(stats["upgrades"], 2);
  EXPECT_EQ(stats["subscriptions"], 3);
  long sent = stats["sent"];
  EXPECT_GE(sent, 2) << "the welcomes";

  sim.post("/sim/phase", {{"phase", "Lobby"}});
  // The phase once to the second, twice to the first; the game session to the first.
  EXPECT_TRUE(waitForStats([&](const json& now) { return now["sent"] == sent + 4; })) << streamStats();

  first->unsubscribe(phaseTopic);
  EXPECT_TRUE(waitForStats([](const json& now) { return now["subscriptions"] == 2; }));
  first.reset();
  EXPECT_TRUE(waitForStats([](const json& now) { return now["streams"] == 1 && now["subscriptions"] == 1; }));
}

TEST_F(SimStreamControl, ResetPutsTheSettingsAndCountersBackAndKeepsOpenStreams) {
  auto client = subscribed({phaseTopic});
  setStream({{"refuse", true}, {"hold", true}, {"trickle", 50}, {"trickleBytes", 4000}});
  sim.post("/sim/phase", {{"phase", "Lobby"}});
  sim.post("/sim/reset");
  json stats = streamStats();
  EXPECT_EQ(stats["refuse"], false);
  EXPECT_EQ(stats["hold"], false);
  EXPECT_EQ(stats["held"], 0);
  EXPECT_EQ(stats["trickle"], 4);
  EXPECT_EQ(stats["trickleBytes"], 0);
  EXPECT_EQ(stats["upgrades"], 0);
  EXPECT_EQ(stats["streams"], 1);
  // The reset's own change (the phase back to None) went out; the held Lobby did not.
  ASSERT_TRUE(client->waitForEvent(withUri(phaseUri)));
  EXPECT_EQ(client->events().front().data, "None");
}

TEST_F(SimStreamControl, BadSettingsAreRefused) {
  for (const json& body : {json{{"refuse", 1}}, json{{"hold", "yes"}}, json{{"trickle", -1}},
                           json{{"trickle", 20000}}, json{{"trickle", "fast"}}, json{{"trickleBytes", -5}},
                           json{{"flood", "/lol-gameflow/v1/gameflow-phase"}},
                           json{{"flood", {{"uri", "/lol-gameflow/v1/gameflow-phase"}, {"data", json::array()}}}},
                           json{{"flood", {{"uri", "lol-gameflow"}, {"data", {"None"}}}}}, json::array()}) {
    SCOPED_TRACE(body.dump());
    EXPECT_EQ(sim.web("POST", "/sim/stream", body).status, 400);
  }
  EXPECT_EQ(streamStats()["trickle"], 4);
}

TEST_F(SimStreamControl, TheTrickleSendsUnrelatedResourcesSmallAndNowAndThenLarge) {
  const std::string lootTopic = "OnJsonApiEvent_lol-loot_v1_player-loot-map";
  auto client = subscribed({allEventsTopic, lootTopic});
  // By default, a few a second.
  ASSERT_TRUE(client->waitForEvents([](const auto& events) { return events.size() >= 2; }, 3s));

  // The usual mix, faster: mostly small events, every 24th a loot map of some 200 KB.
  setStream({{"trickle", 200}});
  ASSERT_TRUE(client->waitForEvents([](const auto& events) { return events.size() >= 120; }, 5s));
  stopTrickle(*client);
  std::set<std::string> kinds;
  std::size_t large = 0, small = 0, lootOnOwnTopic = 0;
  for (const auto& event : client->events()) {
    if (readByPickwire(event.uri)) continue;  // stopTrickle's own change
    EXPECT_TRUE(event.eventType == "Update" || event.eventType == "Create") << event.eventType;
    if (event.topic == lootTopic) {
      ++lootOnOwnTopic;
      continue;
    }
    EXPECT_EQ(event.topic, allEventsTopic);
    kinds.insert(event.uri.substr(0, event.uri.find('/', event.uri.find("/v1/") + 4)));
    std::size_t size = event.data.dump().size();
    if (size >= 100 * 1024 && size <= 300 * 1024) ++large;
    if (size < 4 * 1024) ++small;
  }
  EXPECT_GE(kinds.size(), 5u);
  EXPECT_GE(large, 4u);
  EXPECT_GE(small, 100u);
  EXPECT_EQ(lootOnOwnTopic, large) << "the loot map has a topic of its own in the client's list";

  // A burst of a chosen size; then none at all.
  setStream({{"trickle", 500}, {"trickleBytes", 2000}});
  std::size_t mark = client->eventCount();
  ASSERT_TRUE(client->waitForEvents([&](const auto& events) { return events.size() >= mark + 250; }, 5s));
  stopTrickle(*client);
  for (const auto& event : client->events(mark)) {
    if (readByPickwire(event.uri)) continue;
    std::size_t size = event.data.dump().size();
    EXPECT_GE(size, 1800u) << event.uri;
    EXPECT_LE(size, 2600u) << event.uri;
  }
  mark = client->eventCount();
  stopTrickle(*client);
  for (const auto& event : client->events(mark)) EXPECT_TRUE(readByPickwire(event.uri)) << event.uri;
}

// A flooding client: the trickle becomes events of one resource the program
// reads, with the values given in turn, while its REST answer stays true.
TEST_F(SimStreamControl, AFloodSendsTheGivenValuesOfOneResourceInTurn) {
  auto client = subscribed({allEventsTopic});
  sim.post("/sim/phase", {{"phase", "ReadyCheck"}});
  setStream({{"trickle", 1000}, {"flood", {{"uri", phaseUri}, {"data", {"Matchmaking", "ReadyCheck"}}}}});
  EXPECT_EQ(streamStats()["flood"], phaseUri);
  std::size_t mark = client->eventCount();
  ASSERT_TRUE(client->waitForEvents([&](const auto& events) { return events.size() >= mark + 200; }, 5s));
  EXPECT_EQ(sim.lcu("GET", phaseUri).json(), "ReadyCheck") << "the REST answer stays true";
  setStream({{"trickle", 0}, {"flood", nullptr}});
  EXPECT_EQ(streamStats()["flood"], nullptr);
  std::size_t matchmaking = 0, readyCheck = 0;
  for (const auto& event : client->events(mark)) {
    if (event.uri != phaseUri) continue;  // the ready check's clock goes on
    EXPECT_EQ(event.eventType, "Update");
    matchmaking += event.data == "Matchmaking";
    readyCheck += event.data == "ReadyCheck";
  }
  EXPECT_GE(matchmaking, 90u);
  EXPECT_GE(readyCheck, 90u);
}

TEST_F(SimStreamControl, APeerThatStopsReadingIsDroppedWithoutHoldingUpTheOthers) {
  WampClient::Options stalled = withPassword();
  stalled.read = false;
  auto stuck = connect(stalled);
  ASSERT_TRUE(stuck->open());
  stuck->subscribe(allEventsTopic);
  ASSERT_TRUE(waitForStats([](const json& stats) { return stats["subscriptions"] == 1; }));
  auto reader = subscribed({phaseTopic});
  setStream({{"trickle", 100}, {"trickleBytes", 300000}});

  // While the stuck stream's queue grows, the others get their events at once and REST answers.
  for (const char* phase : {"Lobby", "Matchmaking"}) {
    std::size_t mark = reader->eventCount();
    sim.post("/sim/phase", {{"phase", phase}});
    EXPECT_TRUE(reader->waitForEvent(withUri(phaseUri), mark, 2s)) << phase;
    EXPECT_EQ(sim.lcu("GET", phaseUri).json(), phase);
  }
  EXPECT_TRUE(waitForStats([](const json& stats) { return stats["streams"] == 1; }, 15s)) << streamStats();
  setStream({{"trickle", 0}});
  std::size_t mark = reader->eventCount();
  sim.post("/sim/phase", {{"phase", "Lobby"}});
  EXPECT_TRUE(reader->waitForEvent(withUri(phaseUri), mark));
}

}  // namespace
