/*
 * Tests the League client link and the static-data fetch against live peers on loopback: a
 * simulator child process and a server that captures raw requests. The LcuAgainstSim fixture gives
 * LeagueClient a Discovery that finds the lockfile only in a temporary folder, so a test steers it
 * by switching that folder, moving a hand-driven clock or restarting the simulator. The count of
 * lockfile reads then tells whether a call kept its known connection details or searched again,
 * and the simulator's connection count tells whether a socket was reused. Deadlines are measured
 * in real time; the hand-driven clock serves discovery alone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include <unistd.h>

#include "capture_server.h"
#include "client/league_client.h"
#include "common/child_process.h"
#include "common/process_stats.h"
#include "common/sim_process.h"
#include "platform/platform.h"
#include "support/errors.h"

namespace {

using namespace std::chrono_literals;
using client::LeagueClient;
using nlohmann::json;

// Discovery that looks only in one temporary folder (as LOL_PATH), with a
// clock that moves only when told and a count of lockfile reads.
struct FolderDiscovery {
  std::string folder;
  // Starts 1000 h above the clock's zero, so a time of last attempt still at zero would lie far
  // outside the 3 s throttle.
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point{} + 1000h;
  // Atomic because the concurrent tests call the client, and so possibly this source, from many
  // threads.
  std::atomic<int> lockfileReads{0};

  // The closures hold `this` and read `folder` and `now` at each call, so a test can change either
  // one after the client is built. The object must stay at its address and outlive the Discovery
  // made from it.
  client::DiscoverySources sources() {
    return client::DiscoverySources{
        .leagueFolder = [this] { return folder; },
        .installFolders = [] { return std::vector<std::string>{}; },
        .readFile =
            [this](const std::string& path) {
              // Counted before the read, so a try at a missing file counts too.
              ++lockfileReads;
              return platform::readFile(path);
            },
        .clientCommandLines = []() -> std::optional<std::string> { return std::nullopt; },
        .now = [this] { return now; },
    };
  }
};

// Points the named proxy variables at a closed loopback port for the scope.
class ProxyEnvironment {
 public:
  explicit ProxyEnvironment(std::vector<std::string> names) : names_(std::move(names)) {
    // The last argument 1 overwrites a value already set. A request that obeys the variable cannot
    // connect, while one that ignores it still gets its answer.
    for (const auto& name : names_) setenv(name.c_str(), "http://127.0.0.1:1", 1);
  }
  ~ProxyEnvironment() {
    for (const auto& name : names_) unsetenv(name.c_str());
  }

 private:
  std::vector<std::string> names_;
};

// The League client link against the simulator over real TLS.
class LcuAgainstSim : public testing::Test {
 protected:
  TempDir dir;
  std::unique_ptr<SimProcess> sim;
  // Declared after `dir`, whose path it takes, and before `league`, which is destroyed first and
  // so never outlives the sources it calls.
  FolderDiscovery finder{dir.path()};
  std::shared_ptr<LeagueClient> league;

  void SetUp() override {
    startSim();
    league = std::make_shared<LeagueClient>(std::make_shared<client::Discovery>("", finder.sources()),
                                            client::makeLeagueHttpClient());
  }

  void startSim(const std::vector<std::string>& args = {}) {
    // The new process is built before the assignment releases an old one, so a test that restarts
    // on the same port has to stop the first simulator beforehand.
    sim = std::make_unique<SimProcess>(dir.path(), args);
    ASSERT_TRUE(sim->ready()) << "the simulator did not start: " << sim->readyLine();
  }

  // Reads the lockfile the running simulator wrote, through the client's own parser. A missing or
  // unreadable lockfile gives an empty password, so the caller's comparison fails instead of the
  // test crashing.
  std::string simPassword() const {
    auto found = client::parseLockfile(platform::readFile(dir.file("lockfile")).value_or(""));
    return found ? found->password : "";
  }

  client::LcuReply phase() { return league->lcu("GET", "/lol-gameflow/v1/gameflow-phase"); }
};

TEST_F(LcuAgainstSim, EveryStatusIsAnAnswerAndOnlyOneWholeJsonDocumentIsAValue) {
  struct Case {
    int status;
    std::string rawBody;
    json expected;
  };
  // A body counts only when the whole of it is one JSON document. The line end after "ChampSelect"
  // is accepted, but the words after [1,2] turn the value to null, as do blank, HTML and cut-off
  // bodies. The status is reported unchanged in each case, and an error's JSON body is decoded
  // like that of a 200.
  const Case cases[] = {
      {204, "", nullptr},
      {404, R"({"errorCode":"RPC_ERROR","httpStatus":404,"message":"No active delegate"})",
       {{"errorCode", "RPC_ERROR"}, {"httpStatus", 404}, {"message", "No active delegate"}}},
      {200, " \n\r\n\t  ", nullptr},
      {200, "\"ChampSelect\"\n", "ChampSelect"},
      {500, "[1,2]", json::array({1, 2})},
      {200, "[1,2] and more", nullptr},
      {200, "<html>busy</html>", nullptr},
      {200, "{\"cut\": [1, 2", nullptr},
  };
  int index = 0;
  for (const auto& c : cases) {
    // A path of its own for each case keeps an earlier override from answering a later one.
    std::string path = "/lol-test/v1/answer-" + std::to_string(index++);
    sim->override({{"method", "GET"}, {"path", path}, {"status", c.status}, {"rawBody", c.rawBody}});
    client::LcuReply reply = league->lcu("GET", path);
    EXPECT_EQ(reply.status, c.status) << "body: " << c.rawBody;
    EXPECT_EQ(reply.value, c.expected) << "body: " << c.rawBody;
  }
}

TEST_F(LcuAgainstSim, WritesSendJsonWithItsContentTypeOnlyWhenThereIsABody) {
  struct Case {
    const char* method;
    const char* path;
    std::optional<json> body;
    json loggedBody;  // null: no body arrived
    const char* contentType;
  };
  // A missing body and a JSON null must look the same on the wire: no body and no content type.
  // The 42 shows that a bare number is still a body.
  const Case cases[] = {
      {"POST", "/lol-matchmaking/v1/ready-check/accept", std::nullopt, nullptr, ""},
      {"POST", "/lol-champ-select/v1/session/actions/3/complete", json(nullptr), nullptr, ""},
      {"PATCH", "/lol-champ-select/v1/session/my-selection", json{{"spell1Id", 4}, {"spell2Id", 14}},
       json{{"spell1Id", 4}, {"spell2Id", 14}}, "application/json"},
      {"PUT", "/lol-perks/v1/currentpage", json(42), json(42), "application/json"},
      {"DELETE", "/lol-perks/v1/pages/7", std::nullopt, nullptr, ""},
  };
  for (const auto& c : cases) league->lcu(c.method, c.path, c.body);

  json log = sim->writes();
  ASSERT_TRUE(log.is_array());
  // Must hold before the loop, which pairs log entry i with case i and relies on the log keeping
  // the order of the calls.
  ASSERT_EQ(log.size(), std::size(cases)) << log.dump();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const json& entry = log[i];
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    EXPECT_EQ(entry["method"], c.method);
    EXPECT_EQ(entry["path"], c.path);
    EXPECT_EQ(entry["body"], c.loggedBody);
    EXPECT_EQ(entry["contentType"], c.contentType);
    // The expected header is built from the lockfile's password, which shows that the credentials
    // came from discovery.
    EXPECT_EQ(entry["authorization"], client::basicAuthorization(simPassword()));
  }
}

TEST_F(LcuAgainstSim, AWrongPasswordAnswers401AndKeepsTheConnection) {
  TempDir other;
  // This lockfile names the port of the running simulator but another password, so the request
  // arrives and is refused there, not in transport.
  ASSERT_TRUE(platform::writeFile(other.file("lockfile"), "LeagueClient:1:" + sim->port() + ":wrong:https", 0644));
  // Has to happen before the first call, since a connection already found with the right password
  // would be kept and answer 200.
  finder.folder = other.path();
  EXPECT_EQ(phase().status, 401);
  int reads = finder.lockfileReads;
  // Moves well past the 3 s throttle. Without this step an unchanged read count could also mean
  // that a search was wanted but held back.
  finder.now += 10s;
  EXPECT_EQ(phase().status, 401);
  EXPECT_EQ(finder.lockfileReads, reads) << "a 401 must not make the client look for the League client again";
}

TEST_F(LcuAgainstSim, AStoppedClientIsNotRunningUntilFoundAgainAfterTheThrottle) {
  ASSERT_EQ(phase().status, 200);
  std::string port = sim->port();
  sim->stop();

  // This call still uses the details found by the first one. Its failure clears them, so the next
  // call has to search, and the clock has not moved since the last attempt.
  EXPECT_THROW(phase(), LeagueNotRunning);
  int reads = finder.lockfileReads;
  EXPECT_THROW(phase(), LeagueNotRunning) << "the cache must be cleared";
  EXPECT_EQ(finder.lockfileReads, reads) << "within 3 s of the last attempt nothing is read";

  startSim({"--port", port});
  // Exactly 3 s is enough: the throttle holds back only attempts closer together than that.
  finder.now += 3s;
  EXPECT_EQ(phase().status, 200);
  EXPECT_GT(finder.lockfileReads, reads);
}

TEST_F(LcuAgainstSim, TransportFailuresAreNotRunningAndForgetTheConnection) {
  struct Case {
    const char* name;
    json override;
  };
  const Case cases[] = {
      {"closed without an answer", {{"close", true}}},
      {"no answer within 4 s", {{"delayMs", 5000}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Sets up a working connection first, so the failure strikes one that is already known. In the
    // second round it relies on the search that ended the first.
    ASSERT_EQ(phase().status, 200);
    // Left in place for the whole call: a GET on a reused connection that
    // dies unanswered is retried once on a fresh one, as HTTP clients do.
    json entry = c.override;
    // Adds the method and path to the case's own fields, so the first entry holds close, method
    // and path.
    entry.update({{"method", "GET"}, {"path", "/lol-gameflow/v1/gameflow-phase"}});
    sim->override(entry);

    auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(phase(), LeagueNotRunning);
    auto took = std::chrono::steady_clock::now() - start;
    // The override would otherwise answer the recovery call below as well.
    sim->control("POST", "/sim/override/clear");
    // The bounds bracket the 4 s deadline. A call that waited for the delayed answer would take at
    // least 5000 ms and fail here, and one that gave up early would fail the 3900 ms check.
    EXPECT_LT(took, 4900ms);
    if (c.override.contains("delayMs")) {
      EXPECT_GE(took, 3900ms);
    }

    int reads = finder.lockfileReads;
    // Lets the throttle pass, so the next call is allowed to search.
    finder.now += 3s;
    EXPECT_EQ(phase().status, 200);
    EXPECT_GT(finder.lockfileReads, reads) << "the connection must have been looked for again";
  }
}

TEST_F(LcuAgainstSim, RequestsThatCannotBeBuiltFailAsTheyAreAndKeepTheConnection) {
  ASSERT_EQ(phase().status, 200);
  int reads = finder.lockfileReads;
  struct Case {
    const char* method;
    const char* path;
  };
  // One space in the path and one in the method are enough to make each request impossible to
  // build.
  for (const Case& c : {Case{"GET", "/lol-gameflow/v1/game flow"}, Case{"BAD METHOD", "/lol-gameflow/v1/session"}}) {
    SCOPED_TRACE(c.method + std::string(" ") + c.path);
    try {
      // Must throw RequestNotBuilt. LeagueNotRunning would be the wrong answer here, since it also
      // means that the connection is forgotten, and any other exception leaves the test body and
      // fails it.
      league->lcu(c.method, c.path);
      ADD_FAILURE() << "no error";
    } catch (const LeagueNotRunning&) {
      ADD_FAILURE() << "a request that cannot be built is not a missing client";
    } catch (const client::RequestNotBuilt& e) {
      EXPECT_NE(std::string(e.what()), "");
    }
  }
  // Past the throttle, so an equal read count can only mean that the connection was kept.
  finder.now += 10s;
  EXPECT_EQ(phase().status, 200);
  EXPECT_EQ(finder.lockfileReads, reads);
}

TEST_F(LcuAgainstSim, SequentialCallsShareOneConnection) {
  // No request has been sent before this point, so the first of the hundred calls opens the single
  // connection counted below.
  long before = sim->connections();
  for (int i = 0; i < 100; ++i) ASSERT_EQ(phase().status, 200) << "call " << i;
  EXPECT_EQ(sim->connections() - before, 1);
}

TEST_F(LcuAgainstSim, AConnectionTheClientClosedWhileIdleIsReplacedQuietly) {
  ASSERT_EQ(phase().status, 200);
  // Taken after the first call, so its connection is already included and the difference of 1 is
  // the replacement alone.
  long before = sim->connections();
  sim->control("POST", "/sim/drop");
  EXPECT_EQ(phase().status, 200);
  EXPECT_EQ(sim->connections() - before, 1);
}

TEST_F(LcuAgainstSim, ConcurrentCallersAllGetTheirOwnAnswers) {
  std::atomic<int> wrong{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 8; ++t) {
    callers.emplace_back([&] {
      for (int i = 0; i < 25; ++i) {
        // An exception that leaves a thread's function ends the whole test program, so it is
        // counted as a wrong answer instead. The 8 threads make 200 calls in total.
        try {
          auto reply = phase();
          if (reply.status != 200 || !reply.value.is_string()) ++wrong;
        } catch (const std::exception&) {
          ++wrong;
        }
      }
    });
  }
  for (auto& t : callers) t.join();
  EXPECT_EQ(wrong, 0);
}

TEST_F(LcuAgainstSim, ABusyMomentLeavesAtMostEightConnectionsOpen) {
  // Sixteen callers at once, each answer held back so that they all overlap.
  sim->override({{"path", "/lol-gameflow/v1/gameflow-phase"}, {"delayMs", 500}, {"times", 16}});
  std::vector<std::thread> callers;
  std::atomic<int> answered{0};
  for (int t = 0; t < 16; ++t) callers.emplace_back([&] { answered += phase().status == 200; });
  for (auto& t : callers) t.join();
  ASSERT_EQ(answered, 16);
  // Asks for 12 and not 16, which leaves room for a thread that starts late and takes over a
  // connection already free again.
  EXPECT_GE(sim->connections(), 12) << "the calls overlapped";

  // Looks at the sockets of this process only, so the simulator's ends are not counted. An entry
  // counts when it is established and its remote port is the simulator's League port.
  auto openToClient = [this] {
    int open = 0;
    for (const auto& [kind, count] : openFileKinds(getpid())) {
      if (kind.starts_with("tcp ESTABLISHED") && kind.ends_with("-> " + sim->port())) open += count;
    }
    return open;
  };
  EXPECT_LE(openToClient(), 8) << "the pool keeps at most eight handles, each with one connection";
  long before = sim->connections();
  // One call at a time needs one connection, so the kept ones must cover all twenty without a new
  // one.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(phase().status, 200);
  EXPECT_EQ(sim->connections(), before) << "a kept connection serves the calls after";
}

TEST_F(LcuAgainstSim, ProxySettingsOfTheEnvironmentAreIgnored) {
  // Set before the first request, so the connection is opened while all five names point to the
  // dead port.
  ProxyEnvironment proxy({"https_proxy", "HTTPS_PROXY", "http_proxy", "ALL_PROXY", "all_proxy"});
  EXPECT_EQ(phase().status, 200);
}

TEST(Lcu, NoClientFoundMeansNotRunningWithoutARequest) {
  TempDir empty;
  // Every source comes back empty: the folder has no lockfile, and there are no install folders
  // and no command lines.
  FolderDiscovery finder{empty.path()};
  auto http = client::makeLeagueHttpClient();
  LeagueClient league(std::make_shared<client::Discovery>("", finder.sources()), http);
  EXPECT_THROW(league.lcu("GET", "/lol-gameflow/v1/gameflow-phase"), LeagueNotRunning);
}

// The exact requests on the wire, through a plain-HTTP mock base URL. They
// run in this order on one reused connection, so a request that inherited
// anything from the one before would show it.
TEST(Lcu, SendsOnlyItsOwnHeadersToAPlainHttpMockClient) {
  CaptureServer server("HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n");
  auto league = client::makeLeagueClient(server.url(), {});
  struct Case {
    const char* method;
    const char* path;
    std::optional<json> body;
    const char* sentBody;  // nullptr: no body and no Content-Type
  };
  // Requests with and without a body alternate, so a Content-Type left over from the PATCH would
  // show in the GET after it. The expected PATCH text has championId first because nlohmann::json
  // writes object keys in sorted order.
  const Case cases[] = {
      {"POST", "/lol-matchmaking/v1/ready-check/accept", std::nullopt, nullptr},
      {"PATCH", "/lol-champ-select/v1/session/actions/5", json{{"completed", true}, {"championId", 84}},
       R"({"championId":84,"completed":true})"},
      {"GET", "/lol-champ-select/v1/session", std::nullopt, nullptr},
      {"PUT", "/lol-perks/v1/currentpage", json(7), "7"},
      {"DELETE", "/lol-perks/v1/pages/7", std::nullopt, nullptr},
      {"POST", "/lol-champ-select/v1/session/actions/5/complete", json(nullptr), nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(league->lcu(c.method, c.path, c.body).status, 204);

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), std::size(cases));
  // The leading and trailing line ends make the search match one whole header line and not part of
  // another.
  std::string authorization = "\r\nAuthorization: " + client::basicAuthorization(client::Discovery::mockPassword) + "\r\n";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const std::string& request = requests[i];
    SCOPED_TRACE(request);
    EXPECT_TRUE(request.starts_with(std::string(c.method) + " " + c.path + " HTTP/1.1\r\n"));
    EXPECT_NE(request.find(authorization), std::string::npos);
    EXPECT_NE(request.find("\r\nAccept: application/json\r\n"), std::string::npos);
    if (c.sentBody) {
      EXPECT_NE(request.find("\r\nContent-Type: application/json\r\n"), std::string::npos);
      // The blank line directly before the body and the end of the request directly after it show
      // that nothing else was sent.
      EXPECT_TRUE(request.ends_with(std::string("\r\n\r\n") + c.sentBody));
    } else {
      EXPECT_EQ(request.find("Content-Type"), std::string::npos);
      EXPECT_TRUE(request.ends_with("\r\n\r\n")) << "no body";
    }
    // These cases carry no body, so a length header would be a leftover. A POST without a body is
    // left out of the check because it may state a length of zero.
    if (std::string_view(c.method) == "GET" || std::string_view(c.method) == "DELETE") {
      EXPECT_EQ(request.find("Content-Length"), std::string::npos);
    }
  }
}

TEST(Lcu, ABodyCutShortByTheDeadlineKeepsTheStatusAndWhatArrived) {
  // Promises 100 bytes, sends 3 and keeps the connection open, so nothing but the 300 ms deadline
  // can end the call.
  CaptureServer server("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n[1,", /*holdOpen=*/true);
  LeagueClient league(std::make_shared<client::Discovery>(server.url(), client::platformSources({})), client::makeLeagueHttpClient());
  client::RawReply reply = league.lcuRaw("GET", "/lol-perks/v1/pages", std::nullopt, 300ms);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "[1,");
}

// fetchJSON against the simulator's static-data port.
class FetchJson : public testing::Test {
 protected:
  TempDir dir;
  // Started with each test. A constructor cannot use ASSERT, so every test checks ready() itself
  // before it uses the addresses.
  SimProcess sim{dir.path()};
  std::shared_ptr<client::WebJson> web = client::makeWebJson();
  static constexpr std::size_t limit = 64 * 1024;
};

TEST_F(FetchJson, ReturnsTheFirstJsonValueOfA200Answer) {
  ASSERT_TRUE(sim.ready()) << sim.readyLine();
  json versions = web->fetchJSON(sim.webURL() + "/api/versions.json", limit);
  ASSERT_TRUE(versions.is_array());
  ASSERT_FALSE(versions.empty());
  EXPECT_TRUE(versions[0].is_string());

  struct Case {
    std::string rawBody;
    json expected;
  };
  // Text after the first value is ignored here, whereas lcu() turns such a body into null. The
  // word null is a valid answer, not a failure.
  const Case cases[] = {
      {R"({"version":"1.2.3"} and then some text)", {{"version", "1.2.3"}}},
      {"  [\"14.1.1\"]\n[\"second\"]", json::array({"14.1.1"})},
      {"null", nullptr},
  };
  for (const auto& c : cases) {
    sim.override({{"method", "GET"}, {"path", "/version.json"}, {"status", 200}, {"rawBody", c.rawBody}, {"times", 1}});
    EXPECT_EQ(web->fetchJSON(sim.webURL() + "/version.json", limit), c.expected) << c.rawBody;
  }
}

TEST_F(FetchJson, FailsOnAnyOtherStatusOnBodiesThatAreNotJsonAndOnTransportErrors) {
  ASSERT_TRUE(sim.ready()) << sim.readyLine();
  struct Case {
    int status;
    std::string rawBody;
    std::string error;  // empty: any text
  };
  // The status is judged before the body: the 500 fails although its body is valid JSON. A 204
  // fails too, while lcu() accepts it with a null value.
  const Case cases[] = {
      {500, R"({"fine":"json"})", "status 500"},
      {404, "", "status 404"},
      {204, "", "status 204"},
      {200, "<html>", ""},
      {200, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.rawBody);
    sim.override({{"method", "GET"}, {"path", "/version.json"}, {"status", c.status}, {"rawBody", c.rawBody}, {"times", 1}});
    try {
      web->fetchJSON(sim.webURL() + "/version.json", limit);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      if (!c.error.empty()) {
        EXPECT_EQ(std::string(e.what()), c.error);
      }
    }
  }
  EXPECT_THROW(web->fetchJSON("http://127.0.0.1:1/version.json", limit), client::ExchangeFailed);
}

TEST_F(FetchJson, ChecksCertificatesAndUsesTheEnvironmentsProxy) {
  ASSERT_TRUE(sim.ready()) << sim.readyLine();
  // The League client port has a self-signed certificate: the web transport refuses it.
  EXPECT_THROW(web->fetchJSON(sim.lcuURL() + "/sim/stats", limit), client::ExchangeFailed);

  {
    // `web` was built before the variable was set. The fetch after this block succeeds with the
    // same address, which shows that the failure came from the proxy.
    ProxyEnvironment proxy({"http_proxy"});
    EXPECT_THROW(web->fetchJSON(sim.webURL() + "/api/versions.json", limit), client::ExchangeFailed);
  }
  EXPECT_NO_THROW(web->fetchJSON(sim.webURL() + "/api/versions.json", limit));
}

}  // namespace
