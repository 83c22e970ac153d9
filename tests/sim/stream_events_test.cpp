// What the event stream publishes: an event right after each change of a
// resource's REST answer, carrying that answer.
#include <set>

#include "stream_fixture.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

const std::string flowUri = "/lol-gameflow/v1/session";
const std::string readyUri = "/lol-matchmaking/v1/ready-check";
const std::string searchUri = "/lol-matchmaking/v1/search";
const std::string sessionUri = "/lol-champ-select/v1/session";
const std::string pagesUri = "/lol-perks/v1/pages";
const std::string currentUri = "/lol-perks/v1/currentpage";
const std::string inventoryUri = "/lol-perks/v1/inventory";

bool isGameResource(const std::string& uri) {
  static const std::set<std::string> uris = {phaseUri, flowUri,    readyUri,    searchUri,
                                             sessionUri, pagesUri, currentUri, inventoryUri};
  return uris.count(uri) > 0;
}

std::int64_t wallClockMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// A member of the event's data; null when there is none (a Delete has no data).
json field(const WampEvent& event, const char* name) {
  return event.data.is_object() && event.data.contains(name) ? event.data[name] : json();
}

using Expected = std::vector<std::pair<std::string, std::string>>;  // uri, eventType

class SimStreamEvents : public SimStream {
 protected:
  void SetUp() override {
    SimStream::SetUp();
    client = subscribed({allEventsTopic});
  }

  std::vector<WampEvent> gameEvents(std::size_t from) {
    std::vector<WampEvent> found;
    for (auto& event : client->events(from)) {
      if (isGameResource(event.uri)) found.push_back(std::move(event));
    }
    return found;
  }

  // Runs `change` and expects exactly these events of the game's resources,
  // in order, each carrying what a REST read right after it answers.
  void expectEvents(const std::function<void()>& change, const Expected& expected) {
    std::size_t mark = client->eventCount();
    std::int64_t before = wallClockMs();
    change();
    ASSERT_TRUE(client->waitForEvents([&](const std::vector<WampEvent>& events) {
      std::size_t count = 0;
      for (std::size_t index = mark; index < events.size(); ++index) count += isGameResource(events[index].uri);
      return count >= expected.size();
    })) << "events so far: " << describe(gameEvents(mark));
    auto events = gameEvents(mark);
    Expected seen;
    for (const auto& event : events) seen.emplace_back(event.uri, event.eventType);
    EXPECT_EQ(seen, expected) << describe(events);
    std::set<std::string> checked;
    for (auto event = events.rbegin(); event != events.rend(); ++event) {
      if (checked.insert(event->uri).second) expectRestAnswers(*event, before);
    }
  }

  // The event's data is what GET answers now; null when it answers 404. A
  // session's timer is as of the event's moment, which came after `changedAfter`.
  void expectRestAnswers(const WampEvent& event, std::int64_t changedAfter = 0) {
    SCOPED_TRACE(event.uri);
    TestResponse rest = sim.lcu("GET", event.uri);
    if (event.eventType == "Delete") {
      EXPECT_TRUE(event.data.is_null());
      EXPECT_EQ(rest.status, 404);
      return;
    }
    ASSERT_EQ(rest.status, 200);
    json now = rest.json();
    json published = event.data;
    if (event.uri == sessionUri) {
      // The timer is the snapshot made at the change: the event and later
      // reads carry it unchanged, stamped with the change's moment.
      EXPECT_GE(published["timer"]["internalNowInEpochMs"].get<std::int64_t>(), changedAfter);
    }
    if (event.uri == readyUri) {
      // Its timer counts seconds and may have moved on by one since.
      EXPECT_LE(now["timer"].get<double>() - published["timer"].get<double>(), 1.0);
      published.erase("timer");
      now.erase("timer");
    }
    if (event.uri == searchUri) {
      EXPECT_LE(now["timeInQueue"].get<double>() - published["timeInQueue"].get<double>(), 1.0);
      published.erase("timeInQueue");
      now.erase("timeInQueue");
    }
    EXPECT_EQ(published, now);
  }

  static std::string describe(const std::vector<WampEvent>& events) {
    std::string text;
    for (const auto& event : events) text += event.eventType + " " + event.uri + "; ";
    return text;
  }

  std::unique_ptr<WampClient> client;
};

TEST_F(SimStreamEvents, APhaseChangePublishesEveryResourceItChangedThePhaseLast) {
  auto phase = [&](const char* name) { return [this, name] { sim.post("/sim/phase", {{"phase", name}}); }; };
  expectEvents(phase("Lobby"), {{flowUri, "Update"}, {phaseUri, "Update"}});
  expectEvents(phase("Matchmaking"),
               {{readyUri, "Create"}, {searchUri, "Create"}, {flowUri, "Update"}, {phaseUri, "Update"}});
  EXPECT_EQ(client->events().back().data, "Matchmaking");
  expectEvents(phase("Lobby"), {{readyUri, "Delete"}, {searchUri, "Delete"}, {flowUri, "Update"}, {phaseUri, "Update"}});
  // Setting the phase it already has changes nothing: the next event is the next change's.
  expectEvents(
      [&] {
        phase("Lobby")();
        sim.post("/sim/pages", {{"limit", 5}});
      },
      {{inventoryUri, "Update"}});
}

TEST_F(SimStreamEvents, ALastingOverrideOfAResourceIsWhatItsEventsCarry) {
  expectEvents([&] { sim.override({{"path", phaseUri}, {"body", "CheckedIntoTournament"}}); }, {{phaseUri, "Update"}});
  EXPECT_EQ(client->events().back().data, "CheckedIntoTournament");
  // An error status: the resource is gone, as a GET finds it.
  expectEvents([&] { sim.override({{"path", flowUri}, {"status", 404}, {"body", {{"message", "gone"}}}}); },
               {{flowUri, "Delete"}});
  expectEvents([&] { sim.post("/sim/override/clear"); }, {{flowUri, "Create"}, {phaseUri, "Update"}});
  EXPECT_EQ(client->events().back().data, "None");
  // One that runs out, or cuts the connection, is no lasting answer: no event.
  expectEvents(
      [&] {
        sim.override({{"path", phaseUri}, {"body", "Lobby"}, {"times", 1}});
        sim.override({{"path", flowUri}, {"close", true}});
        sim.post("/sim/pages", {{"limit", 5}});
      },
      {{inventoryUri, "Update"}});
}

TEST_F(SimStreamEvents, TheReadyCheckOpensCountsItsSecondsIsAcceptedByAllAndCloses) {
  expectEvents([&] { sim.post("/sim/phase", {{"phase", "ReadyCheck"}}); },
               {{readyUri, "Create"}, {flowUri, "Update"}, {phaseUri, "Update"}});
  EXPECT_EQ(ofUri(client->events(), readyUri).back().data["state"], "InProgress");

  // Nothing but time moves its timer, once a second.
  auto second = client->waitForEvent([](const WampEvent& e) { return e.uri == readyUri && field(e, "timer") == 1.0; },
                                     0, 3s);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->eventType, "Update");
  expectRestAnswers(*second);
  // A timer set by hand stops counting (set just after a second began, far from the next), so
  // what follows is the player's and the others' doing alone.
  expectEvents([&] { sim.post("/sim/ready-check", {{"timer", 8.0}}); }, {{readyUri, "Update"}});

  std::size_t mark = client->eventCount();
  ASSERT_EQ(sim.lcu("POST", "/lol-matchmaking/v1/ready-check/accept").status, 204);
  auto accepted = client->waitForEvent(
      [](const WampEvent& e) { return e.uri == readyUri && field(e, "playerResponse") == "Accepted"; }, mark);
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->data["state"], "InProgress");
  expectRestAnswers(*accepted);
  // The others accept a second later, by themselves.
  auto everyone = client->waitForEvent(
      [](const WampEvent& e) { return e.uri == readyUri && field(e, "state") == "EveryoneReady"; }, mark, 3s);
  ASSERT_TRUE(everyone);
  expectRestAnswers(*everyone);

  expectEvents([&] { sim.post("/sim/phase", {{"phase", "ChampSelect"}}); },
               {{readyUri, "Delete"}, {sessionUri, "Create"}, {flowUri, "Update"}, {phaseUri, "Update"}});
}

TEST_F(SimStreamEvents, TheQueueSearchCountsItsSecondsWhileMatchmakingAndEndsWithIt) {
  EXPECT_EQ(sim.lcu("GET", searchUri).status, 404) << "not queued";
  expectEvents([&] { sim.post("/sim/phase", {{"phase", "Matchmaking"}}); },
               {{readyUri, "Create"}, {searchUri, "Create"}, {flowUri, "Update"}, {phaseUri, "Update"}});
  WampEvent created = ofUri(client->events(), searchUri).back();
  EXPECT_EQ(created.data["searchState"], "Searching");
  EXPECT_EQ(created.data["timeInQueue"], 0.0);
  EXPECT_GT(created.data["estimatedQueueTime"].get<double>(), 0.0);

  // Nothing but time moves it, once a second, and a REST read agrees.
  auto second = client->waitForEvent(
      [](const WampEvent& e) { return e.uri == searchUri && field(e, "timeInQueue") == 1.0; }, 0, 3s);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->eventType, "Update");
  expectRestAnswers(*second);

  expectEvents([&] { sim.post("/sim/phase", {{"phase", "ReadyCheck"}}); },
               {{readyUri, "Update"}, {searchUri, "Delete"}, {flowUri, "Update"}, {phaseUri, "Update"}});
}

TEST_F(SimStreamEvents, DraftStepsPublishTheSessionWithTheTimerSnapshotOfThatMoment) {
  expectEvents([&] { sim.post("/sim/phase", {{"phase", "ChampSelect"}}); },
               {{sessionUri, "Create"}, {flowUri, "Update"}, {phaseUri, "Update"}});
  expectEvents([&] { sim.post("/sim/advance"); }, {{sessionUri, "Update"}});
  json session = ofUri(client->events(), sessionUri).back().data;
  EXPECT_EQ(session["timer"]["phase"], "BAN_PICK");
  std::int64_t champion = sim.lcuJson("/lol-champ-select/v1/bannable-champion-ids")[0];

  // The local player's ban (action 2 of cell 2): a hover, reads, a lock.
  json hover = {{"championId", champion}};
  expectEvents([&] { ASSERT_EQ(sim.lcu("PATCH", "/lol-champ-select/v1/session/actions/2", &hover).status, 204); },
               {{sessionUri, "Update"}});
  EXPECT_EQ(ofUri(client->events(), sessionUri).back().data["actions"][0][2]["championId"], champion);
  // Reads make no new snapshot of the timer, so no change: nothing comes before the next change's own event.
  expectEvents(
      [&] {
        for (int read = 0; read < 3; ++read) sim.lcu("GET", sessionUri);
        sim.lcu("GET", "/lol-champ-select/v1/pickable-champion-ids");
        sim.post("/sim/pages", {{"limit", 5}});
      },
      {{inventoryUri, "Update"}});
  json lock = {{"championId", champion}, {"completed", true}};
  expectEvents([&] { ASSERT_EQ(sim.lcu("PATCH", "/lol-champ-select/v1/session/actions/2", &lock).status, 204); },
               {{sessionUri, "Update"}});
  EXPECT_EQ(ofUri(client->events(), sessionUri).back().data["actions"][0][2]["completed"], true);
  // A refused request changes nothing.
  expectEvents(
      [&] {
        EXPECT_EQ(sim.lcu("PATCH", "/lol-champ-select/v1/session/actions/2", &lock).status, 400);
        sim.post("/sim/pages", {{"limit", 6}});
      },
      {{inventoryUri, "Update"}});

  expectEvents([&] { sim.post("/sim/phase", {{"phase", "InProgress"}}); },
               {{sessionUri, "Delete"}, {flowUri, "Update"}, {phaseUri, "Update"}});
}

TEST_F(SimStreamEvents, RunePageWritesPublishThePagesAndTheCurrentPage) {
  json page = {{"name", "Live"},
               {"primaryStyleId", 8100},
               {"subStyleId", 8000},
               {"selectedPerkIds", {8112, 8126, 8138, 8135, 9111, 9104, 5008, 5008, 5002}},
               {"current", true}};
  expectEvents([&] { ASSERT_EQ(sim.lcu("POST", pagesUri, &page).status, 200); },
               {{pagesUri, "Update"}, {currentUri, "Update"}});
  EXPECT_EQ(ofUri(client->events(), currentUri).back().data["name"], "Live");
  expectEvents([&] { sim.post("/sim/pages", {{"pages", json::array()}}); },
               {{pagesUri, "Update"}, {currentUri, "Delete"}});
  expectEvents([&] { ASSERT_EQ(sim.lcu("POST", pagesUri, &page).status, 200); },
               {{pagesUri, "Update"}, {currentUri, "Create"}});
}

TEST(SimStreamDemo, TheDemoPublishesItsStepsSoAPlayerCanAnswerOnTheEvent) {
  SimProcess sim({"--scenario", "demo", "--speed", "20"});
  ASSERT_TRUE(sim.ready()) << sim.readyLine();
  WampClient::Options options;
  options.authorization = sim.authorization();
  WampClient client(sim.lcuURL(), options);
  ASSERT_TRUE(client.open());
  client.subscribe(allEventsTopic);

  // At twenty times the speed the ready check waits 0.6 s: accepted on its event alone.
  auto opened = client.waitForEvent(
      [](const WampEvent& e) { return e.uri == readyUri && field(e, "state") == "InProgress"; }, 0, 10s);
  ASSERT_TRUE(opened);
  EXPECT_EQ(sim.lcu("POST", "/lol-matchmaking/v1/ready-check/accept").status, 204);
  auto session = client.waitForEvent(
      [](const WampEvent& e) { return e.uri == sessionUri && e.eventType == "Create"; }, 0, 5s);
  ASSERT_TRUE(session);
  // Then the draft moves by its clock alone: planning, then the bans.
  EXPECT_TRUE(client.waitForEvent(
      [](const WampEvent& e) {
        json timer = field(e, "timer");
        return e.uri == sessionUri && timer.is_object() && timer["phase"] == "BAN_PICK";
      }, 0, 5s));

  std::vector<std::string> phases;
  for (const auto& event : client.events()) {
    if (event.uri == phaseUri) phases.push_back(event.data);
  }
  std::vector<std::string> tail(phases.end() - std::min<std::ptrdiff_t>(3, phases.size()), phases.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"Matchmaking", "ReadyCheck", "ChampSelect"}));
}

}  // namespace
