// The event stream's protocol: the upgrade and its refusals, the WAMP
// welcome, subscriptions and the topics the real client registers.
#include <algorithm>

#include "common/http_client.h"
#include "stream_fixture.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

using SimStreamProtocol = SimStream;

// The REST call without credentials comes first because its 401 body is the reference that each
// refused upgrade with status 401 is compared with below.
TEST_F(SimStreamProtocol, TheUpgradeTakesTheRestPasswordOnThePathSlashAndAnswersTheSubprotocolAsked) {
  TestHttp rest;
  TestResponse unauthorized = rest.get(sim.lcuURL() + "/lol-gameflow/v1/gameflow-phase");
  ASSERT_EQ(unauthorized.status, 401);
  struct Case {
    const char* what;
    std::string authorization, subprotocol, target;
    int status;
    std::string answeredSubprotocol;
  };
  // The totals asserted after the loop are counted from these rows, so a row added here changes
  // them. The 404 row carries the right password, which shows that the path alone is enough to be
  // refused.
  const Case cases[] = {
      {"no credentials", "", "wamp", "/", 401, ""},
      {"a wrong password", SimProcess::basicAuthorization("riot", "wrong"), "wamp", "/", 401, ""},
      {"another user", SimProcess::basicAuthorization("admin", sim.password()), "wamp", "/", 401, ""},
      {"another path", sim.authorization(), "wamp", "/lol-gameflow/v1/gameflow-phase", 404, ""},
      {"the client's own", sim.authorization(), "wamp", "/", 101, "wamp"},
      {"no subprotocol asked", sim.authorization(), "", "/", 101, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WampClient::Options options;
    options.authorization = c.authorization;
    options.subprotocol = c.subprotocol;
    options.target = c.target;
    WampClient client(sim.lcuURL(), options);
    EXPECT_EQ(client.status(), c.status) << client.error();
    EXPECT_EQ(client.subprotocol(), c.answeredSubprotocol);
    // Refused as a REST call without credentials is, body and all.
    if (c.status == 401) {
      EXPECT_EQ(json::parse(client.refusalBody()), unauthorized.json());
    }
  }
  json stats = streamStats();
  // Two rows end in 101. The other four, three with 401 and one with 404, count as refused. The
  // totals can be exact because googletest builds a new fixture, and with it a new simulator
  // object, for each test.
  EXPECT_EQ(stats["upgrades"], 2);
  EXPECT_EQ(stats["refused"], 4);
  // Upgrades are not REST calls: only the one above counts.
  EXPECT_EQ(sim.stats()["requests"], 1);
}

TEST_F(SimStreamProtocol, EachStreamOpensWithAWelcomeOfItsOwnSessionAndAnswersPings) {
  auto first = connect(withPassword());
  auto second = connect(withPassword());
  std::vector<std::string> sessions;
  for (WampClient* client : {first.get(), second.get()}) {
    auto welcome = client->firstMessage();
    ASSERT_TRUE(welcome);
    json frame = json::parse(*welcome);
    // A WAMP 1 welcome is an array of four: message type 0, the session id, protocol version 1 and
    // the server's name.
    ASSERT_EQ(frame.size(), 4u) << *welcome;
    EXPECT_EQ(frame[0], 0);
    EXPECT_EQ(frame[2], 1);
    EXPECT_EQ(frame[3], "pickwire-lcu-sim");
    ASSERT_TRUE(frame[1].is_string());
    // A UUID in text form is 32 hex digits and 4 hyphens, 36 characters.
    EXPECT_EQ(frame[1].get<std::string>().size(), 36u) << "a UUID like the client's";
    sessions.push_back(frame[1]);
    EXPECT_TRUE(client->ping());
  }
  EXPECT_NE(sessions[0], sessions[1]);
  // Both clients are still in scope here, so both streams are still open and counted.
  EXPECT_EQ(streamStats()["streams"], 2);
}

TEST_F(SimStreamProtocol, ASubscriberGetsOneFrameForEachOfItsTopicsThatMatchAnEvent) {
  const std::string phase = "/lol-gameflow/v1/gameflow-phase";
  const std::string phaseTopic = "OnJsonApiEvent_lol-gameflow_v1_gameflow-phase";
  auto both = subscribed({allEventsTopic, phaseTopic});
  auto own = subscribed({phaseTopic});
  sim.post("/sim/phase", {{"phase", "Lobby"}});

  auto phaseFrames = [&](WampClient& client) {
    std::vector<std::string> topics;
    for (const auto& event : ofUri(client.events(), phase)) topics.push_back(event.topic);
    return topics;
  };
  // One change reaches this client as two frames, so waiting for a single event could read the
  // list before the second is in.
  ASSERT_TRUE(both->waitForEvents([&](const auto& events) { return ofUri(events, phase).size() >= 2; }));
  ASSERT_TRUE(own->waitForEvent(withUri(phase)));
  // Comparing whole vectors also fixes the order: the all-events frame comes before the frame of
  // the resource's own topic.
  EXPECT_EQ(phaseFrames(*both), (std::vector<std::string>{allEventsTopic, phaseTopic}));
  EXPECT_EQ(phaseFrames(*own), std::vector<std::string>{phaseTopic});
  // A resource of the same change without a subscribed topic of its own reaches only the all-events topic.
  auto session = both->waitForEvent(withUri("/lol-gameflow/v1/session"));
  ASSERT_TRUE(session);
  EXPECT_EQ(session->topic, allEventsTopic);
  // This needs no further wait: the phase is published last of a change and its frame is already
  // here, so a session frame would have arrived before it.
  EXPECT_TRUE(ofUri(own->events(), "/lol-gameflow/v1/session").empty());

  // Unsubscribed from the all-events topic, the next change comes once.
  both->unsubscribe(allEventsTopic);
  // Unsubscribing is not acknowledged either, so the count has to drop before the next change is
  // made, or that change could still go out on both topics. Two topics here and one on the other
  // client make 3; one less leaves 2.
  ASSERT_TRUE(waitForStats([](const json& stats) { return stats["subscriptions"] == 2; }));
  // Taken after the wait, so that the frames of the Lobby change are left out of what is counted
  // below.
  std::size_t mark = both->eventCount();
  sim.post("/sim/phase", {{"phase", "Matchmaking"}});
  ASSERT_TRUE(own->waitForEvent([](const WampEvent& e) { return e.data == "Matchmaking"; }));
  ASSERT_TRUE(both->waitForEvent([](const WampEvent& e) { return e.data == "Matchmaking"; }, mark));
  auto after = both->events(mark);
  ASSERT_EQ(ofUri(after, phase).size(), 1u);
  EXPECT_EQ(ofUri(after, phase)[0].topic, phaseTopic);
  // The phase comes last of a change: the game session's event would have come before it.
  EXPECT_TRUE(ofUri(after, "/lol-gameflow/v1/session").empty());
}

TEST_F(SimStreamProtocol, AnEventFrameListsDataEventTypeAndUriInThatOrder) {
  auto client = subscribed({allEventsTopic});
  sim.post("/sim/phase", {{"phase", "Lobby"}});
  auto event = client->waitForEvent(withUri("/lol-gameflow/v1/gameflow-phase"));
  ASSERT_TRUE(event);
  // Compared as raw text, because parsed JSON objects are equal whatever the order of their keys.
  EXPECT_EQ(event->frame,
            R"([8,"OnJsonApiEvent",{"data":"Lobby","eventType":"Update","uri":"/lol-gameflow/v1/gameflow-phase"}])");
}

TEST_F(SimStreamProtocol, ResourcesHaveATopicOfTheirOwnOnlyWhereTheRealClientRegistersOne) {
  // From the client's own list of event names (its help, 2023-10-23).
  const std::vector<std::pair<std::string, bool>> resources = {
      {"/lol-gameflow/v1/gameflow-phase", true}, {"/lol-gameflow/v1/session", true},
      {"/lol-champ-select/v1/session", true},    {"/lol-matchmaking/v1/ready-check", false},
      {"/lol-perks/v1/pages", true},             {"/lol-perks/v1/currentpage", true},
  };
  // The uri is taken by value and changed in place: "/lol-perks/v1/pages" gives
  // "OnJsonApiEvent_lol-perks_v1_pages".
  auto topicOf = [](std::string uri) {
    std::replace(uri.begin(), uri.end(), '/', '_');
    return allEventsTopic + uri;  // the uri's leading "/" became the "_"
  };
  std::vector<std::string> topics{allEventsTopic};
  // The unregistered topic is subscribed as well, so that getting no frames on it means something.
  for (const auto& [uri, registered] : resources) topics.push_back(topicOf(uri));
  auto client = subscribed(topics);

  // Together these steps must change each listed resource at least once, since the loop below
  // wants an event from every one of them.
  sim.post("/sim/phase", {{"phase", "ReadyCheck"}});
  ASSERT_EQ(sim.lcu("POST", "/lol-matchmaking/v1/ready-check/accept").status, 204);
  sim.post("/sim/phase", {{"phase", "ChampSelect"}});
  json page = sim.lcuJson("/lol-perks/v1/pages")[0];
  json rename = {{"name", "Renamed"}};
  // The wait below relies on this rename changing the current page too, so the first page of the
  // list has to be the current one. dump() gives a numeric id as plain digits for the path; a
  // string id would keep its quotes.
  ASSERT_EQ(sim.lcu("PUT", "/lol-perks/v1/pages/" + page["id"].dump(), &rename).status, 204);
  // Frames go out in order, and the current page's own frame is the last of that change: once it is in, all are.
  ASSERT_TRUE(
      client->waitForEvent([&](const WampEvent& e) { return e.topic == topicOf("/lol-perks/v1/currentpage"); }));

  auto events = client->events();
  for (const auto& [uri, registered] : resources) {
    SCOPED_TRACE(uri);
    std::size_t onAll = 0, onOwn = 0;
    for (const auto& event : ofUri(events, uri)) {
      if (event.topic == allEventsTopic) ++onAll;
      if (event.topic == topicOf(uri)) ++onOwn;
    }
    EXPECT_GT(onAll, 0u);
    // Equal counts mean that no event was missed on either topic. The phase changes twice here, to
    // ReadyCheck and to ChampSelect, so it has two frames on each.
    EXPECT_EQ(onOwn, registered ? onAll : 0u);
  }
  // The champion lists have no topic and no events: the client is not known to send them.
  for (const auto& event : events) {
    EXPECT_EQ(event.uri.find("champion-ids"), std::string::npos) << event.uri;
  }
}

TEST_F(SimStreamProtocol, MessagesOtherThanSubscriptionsAreIgnoredAndTheStreamStaysOpen) {
  auto client = subscribed({});
  // In WAMP 1 a 5 subscribes and a 6 unsubscribes. These are text that is no JSON, a missing
  // topic, a topic that is no string, another message type, an object, a type given as a string,
  // and an empty array.
  for (const char* junk : {"not json", "[5]", "[5, 12]", R"([7, "OnJsonApiEvent"])", R"({"5": "OnJsonApiEvent"})",
                           R"(["5", "OnJsonApiEvent"])", "[]"}) {
    client->send(junk);
  }
  client->subscribe(allEventsTopic);
  ASSERT_TRUE(waitForStats([](const json& stats) { return stats["subscriptions"] == 1; })) << streamStats();
  // Subscribing twice to a topic is one subscription.
  client->subscribe(allEventsTopic);
  // Unsubscribing from a topic that was never subscribed must leave the count alone.
  client->send(R"([6, "OnJsonApiEvent_not-a-topic"])");
  // The ping follows both messages on the same connection, so once it is answered they have been
  // read and the count can be checked without polling.
  EXPECT_TRUE(client->ping());
  EXPECT_EQ(streamStats()["subscriptions"], 1);
  sim.post("/sim/phase", {{"phase", "Lobby"}});
  EXPECT_TRUE(client->waitForEvent(withUri("/lol-gameflow/v1/gameflow-phase")));
  // A second subscription to the same topic would show here as a second frame for the one change.
  EXPECT_EQ(ofUri(client->events(), "/lol-gameflow/v1/gameflow-phase").size(), 1u);
}

class SimStreamPlain : public SimStream {
 protected:
  // The fixture hands its arguments to the simulator, so this flag is the only difference from the
  // other tests' setup.
  SimStreamPlain() : SimStream({"--http"}) {}
};

TEST_F(SimStreamPlain, ThePlainClientPortCarriesTheStreamToo) {
  ASSERT_EQ(sim.lcuURL().rfind("http://", 0), 0u);
  // Default options carry no authorization, so the plain port is shown to ask for the password as
  // well.
  WampClient refused(sim.lcuURL(), {});
  EXPECT_EQ(refused.status(), 401);
  auto client = subscribed({allEventsTopic});
  sim.post("/sim/phase", {{"phase", "Lobby"}});
  EXPECT_TRUE(client->waitForEvent(withUri("/lol-gameflow/v1/gameflow-phase")));
}

}  // namespace
