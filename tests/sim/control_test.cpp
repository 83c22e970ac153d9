// The /sim/ control endpoints that other tests drive the simulator with.
#include <gtest/gtest.h>

#include <thread>

#include "common/raw_socket.h"
#include "common/sim_process.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Checks the /sim/ controls by their effect on ordinary traffic. A test sets something up with
// sim.post, plays the League client's caller with sim.lcu or uses the web port with sim.web, then
// compares the answers, the counters or the write log. GoogleTest builds a new fixture for each
// test, so each one has its own simulator and starts from clean counters. A failed assertion in
// SetUp keeps the test body from running against a simulator that did not start.
class SimControl : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sim.ready()) << sim.readyLine(); }
  SimProcess sim;
};

TEST_F(SimControl, OneTlsHandshakeServesManyKeepAliveRequests) {
  for (int i = 0; i < 50; ++i) ASSERT_EQ(sim.lcu("GET", "/lol-gameflow/v1/gameflow-phase").status, 200) << i;
  // The match is exact: fifty requests share one connection and one handshake, and neither
  // starting the simulator nor asking for the counters adds to them.
  EXPECT_EQ(sim.stats(), json({{"connections", 1}, {"tlsHandshakes", 1}, {"requests", 50}}));
}

TEST_F(SimControl, DropClosesLeagueConnectionsEvenInTheMiddleOfARequest) {
  sim.post("/sim/override", {{"method", "GET"}, {"path", "/lol-gameflow/v1/session"}, {"delayMs", 3000}});
  TestResponse dropped;
  auto start = std::chrono::steady_clock::now();
  std::thread caller([&] { dropped = sim.lcu("GET", "/lol-gameflow/v1/session"); });
  // Gives the thread time to get its request to the simulator. A drop sent before that would find
  // no connection to close, and the request would get its answer after the 3000 ms delay.
  std::this_thread::sleep_for(300ms);
  sim.post("/sim/drop");
  // The thread writes `dropped`, so it may be read only after the join.
  caller.join();
  EXPECT_EQ(dropped.status, 0) << "the request must die with its connection";
  // The limit lies between the drop at about 300 ms and the delay's end at 3000 ms, so passing it
  // shows that the drop ended the request and not the delay.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);

  EXPECT_EQ(sim.lcu("GET", "/lol-gameflow/v1/gameflow-phase").status, 200);
  json stats = sim.stats();
  // One connection was dropped, and the request after it had to open a second with its own
  // handshake.
  EXPECT_EQ(stats["connections"], 2);
  EXPECT_EQ(stats["tlsHandshakes"], 2);
}

TEST_F(SimControl, OverridesAnswerInPlaceOfTheClientInOrderAndForTheirCount) {
  const std::string phase = "/lol-gameflow/v1/gameflow-phase";
  // Each answer takes one request. A last answer of "None" after the overridden ones shows that an
  // override with `times` 1 is used up and the simulator's own answer is back.
  struct Step {
    const char* what;
    std::vector<json> overrides;  // added before the requests
    std::string query;
    std::vector<std::pair<long, std::string>> answers;  // status and body, in order
  };
  const Step steps[] = {
      {"status and JSON body, once",
       {{{"method", "GET"}, {"path", phase}, {"status", 500}, {"body", {{"x", 1}}}, {"times", 1}}},
       "",
       {{500, R"({"x":1})"}, {200, "\"None\""}}},
      {"raw text, the oldest override first",
       {{{"path", phase}, {"status", 200}, {"rawBody", "not json"}, {"times", 1}},
        {{"path", phase}, {"status", 404}, {"rawBody", ""}, {"times", 1}}},
       "",
       {{200, "not json"}, {404, ""}, {200, "\"None\""}}},
      {"another method does not match",
       {{{"method", "POST"}, {"path", phase}, {"status", 500}, {"times", 1}}},
       "",
       {{200, "\"None\""}}},
      {"a path is matched without its query",
       {{{"method", "GET"}, {"path", phase}, {"status", 418}, {"times", 1}}},
       "?x=1",
       {{418, ""}, {200, "\"None\""}}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    // Needed between steps: the POST override of the third step matches none of the GETs, so it is
    // never used up and would still be there for the next step.
    sim.post("/sim/override/clear");
    for (const auto& entry : step.overrides) sim.post("/sim/override", entry);
    for (const auto& [status, body] : step.answers) {
      TestResponse response = sim.lcu("GET", phase + step.query);
      EXPECT_EQ(response.status, status);
      EXPECT_EQ(response.body, body);
    }
  }

  sim.post("/sim/override/clear");
  sim.post("/sim/override", {{"path", phase}, {"delayMs", 400}, {"times", 1}});
  auto start = std::chrono::steady_clock::now();
  TestResponse delayed = sim.lcu("GET", phase);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 400ms);
  EXPECT_EQ(delayed.body, "\"None\"") << "a delay alone keeps the normal answer";

  // Left in place: a GET that dies unanswered on a reused connection is retried once by the client.
  sim.post("/sim/override", {{"path", phase}, {"close", true}});
  EXPECT_EQ(sim.lcu("GET", phase).status, 0) << "closed without an answer";
  sim.post("/sim/override/clear");

  sim.post("/sim/override", {{"path", "/version.json"}, {"rawBody", "0123456789"}, {"cutBody", true}, {"times", 1}});
  // The port is what follows the last colon of the URL; searching from the front would find the
  // colon of the scheme. The raw socket shows the bytes as sent, with no HTTP client judging the
  // short body.
  RawSocket raw("127.0.0.1", static_cast<unsigned short>(std::stoi(sim.webURL().substr(sim.webURL().rfind(':') + 1))));
  raw.send("GET /version.json HTTP/1.1\r\nHost: sim\r\n\r\n");
  std::string cut = raw.readAll(5s);
  // The header still announces all 10 bytes while only 5 follow, which is how a reader can tell
  // that the body was cut.
  EXPECT_NE(cut.find("Content-Length: 10\r\n"), std::string::npos) << cut;
  EXPECT_TRUE(cut.ends_with("\r\n\r\n01234")) << "half the body, then the connection closes: " << cut;

  sim.post("/sim/override", {{"method", "GET"}, {"path", "/api/versions.json"}, {"status", 503}, {"times", 1}});
  EXPECT_EQ(sim.web("GET", "/api/versions.json").status, 503) << "the web port takes overrides too";
  EXPECT_EQ(sim.web("GET", "/api/versions.json").status, 200);

  EXPECT_EQ(sim.web("POST", "/sim/override", {{"path", "no-slash"}}).status, 400);
}

TEST_F(SimControl, TheLogKeepsEveryWriteInOrderWithItsBodyAndHeaders) {
  json page = 42;
  json selection = {{"spell1Id", 4}, {"spell2Id", 14}};
  sim.lcu("POST", "/lol-matchmaking/v1/ready-check/accept");
  // A read among the writes: six requests are made here and the log must hold five.
  sim.lcu("GET", "/lol-gameflow/v1/gameflow-phase");
  sim.lcu("PATCH", "/lol-champ-select/v1/session/my-selection", &selection);
  sim.lcu("PUT", "/lol-perks/v1/currentpage", &page);
  // A separate client that is given no authorization. Its write is logged all the same, with an
  // empty authorization, the query cut from the path, and null for a body that is not JSON.
  TestHttp other;
  std::string text = "hello";
  other.request("POST", sim.lcuURL() + "/lol-perks/v1/pages?x=1", {"Content-Type: text/plain"}, &text);
  sim.lcu("DELETE", "/lol-perks/v1/pages/7");

  json log = sim.web("GET", "/sim/log").json();
  // Must stop the test on a mismatch, because the loop below runs to the log's size and indexes
  // `expected` with it.
  ASSERT_EQ(log.size(), 5u) << log.dump();
  struct Expected {
    const char* method;
    const char* path;
    json body;
    const char* contentType;
    bool authorized;
  };
  const Expected expected[] = {
      {"POST", "/lol-matchmaking/v1/ready-check/accept", nullptr, "", true},
      {"PATCH", "/lol-champ-select/v1/session/my-selection", selection, "application/json", true},
      {"PUT", "/lol-perks/v1/currentpage", 42, "application/json", true},
      {"POST", "/lol-perks/v1/pages", nullptr, "text/plain", false},
      {"DELETE", "/lol-perks/v1/pages/7", nullptr, "", true},
  };
  for (std::size_t i = 0; i < log.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(log[i]["method"], expected[i].method);
    EXPECT_EQ(log[i]["path"], expected[i].path);
    EXPECT_EQ(log[i]["body"], expected[i].body);
    EXPECT_EQ(log[i]["contentType"], expected[i].contentType);
    EXPECT_EQ(log[i]["authorization"], expected[i].authorized ? sim.authorization() : "");
  }
}

TEST_F(SimControl, ASessionIsReplacedVerbatimAndResetForgetsEverything) {
  // Holds values that a rebuilt session would lose: an action type of "vote", and the largest
  // unsigned 64-bit number, which neither a signed integer nor a double can hold exactly.
  json session = {{"localPlayerCellId", 7},
                  {"myTeam", json::array()},
                  {"actions", json::array({json::array({{{"id", 1}, {"type", "vote"}}})})},
                  {"bigSpell", 18446744073709551615ull},
                  {"timer", {{"phase", "BAN_PICK"}, {"adjustedTimeLeftInPhase", 1234}}}};
  sim.post("/sim/session", session);
  EXPECT_EQ(sim.lcuJson("/lol-gameflow/v1/gameflow-phase"), "ChampSelect");
  EXPECT_EQ(sim.lcuJson("/lol-champ-select/v1/session"), session);

  // This and the next three calls each leave a trace in a different place: overrides, manifest,
  // write log and recorded publishes. The override has no `times`, so only a clear or a reset
  // removes it.
  sim.post("/sim/override", {{"path", "/lol-perks/v1/pages"}, {"status", 500}});
  sim.post("/sim/manifest", {{"version", "9.9.9"}});
  sim.lcu("POST", "/lol-matchmaking/v1/ready-check/accept");
  sim.web("POST", "/topic", "x");

  sim.post("/sim/reset");
  // Has to come before the sim.lcu reads below, which would count as requests again. The sim.web
  // reads do not count.
  EXPECT_EQ(sim.stats(), json({{"connections", 0}, {"tlsHandshakes", 0}, {"requests", 0}}));
  EXPECT_EQ(sim.web("GET", "/sim/log").json(), json::array());
  EXPECT_EQ(sim.web("GET", "/sim/ntfy").json(), json::array());
  EXPECT_EQ(sim.web("GET", "/version.json").json(), json({{"version", "1.1.1"}}));
  EXPECT_EQ(sim.lcuJson("/lol-gameflow/v1/gameflow-phase"), "None");
  EXPECT_EQ(sim.lcu("GET", "/lol-champ-select/v1/session").status, 404);
  EXPECT_EQ(sim.lcu("GET", "/lol-perks/v1/pages").status, 200) << "the override is gone";
}

}  // namespace
