// The Windows HTTP client, run under Wine against the simulator over HTTPS
// through tests/windows/http_probe.cpp.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "client/discovery.h"
#include "client/league_client.h"
#include "common/sim_process.h"
#include "common/wine.h"
#include "hostile_server.h"
#include "platform/platform.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Tests the Windows HTTP client through a probe program: a test writes a JSON plan of named steps,
// runs the probe on it under Wine, and compares the result lines it prints with what the servers
// on the Linux side saw. runProbe is the path they share, from plan to a map keyed by step name.
// Servers start before the plan is built, because the steps' URLs come from them. The number of
// results is settled before single results are read.
const std::string httpProbe = windowsBuildFile("pickwire-http-probe.exe");

// The probe's result lines by step name.
std::map<std::string, json> runProbe(const json& plan, const std::string& folder,
                                     const std::map<std::string, std::string>& env, std::string& output) {
  std::string planPath = folder + "/plan.json";
  platform::writeFile(planPath, plan.dump(), 0644);
  ChildProcess process(wineCommand(), {httpProbe, asWindowsPath(planPath)}, wineEnvironment(env));
  // readUntil does not throw when the 120 s run out; it returns what was printed so far. A stuck
  // probe therefore shows up as missing results in the caller's size check, and the destructor of
  // `process` ends it on return.
  output = process.readUntil("probe done", 120s);
  std::map<std::string, json> results;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    // With exceptions off, a line that is not JSON, such as the closing "probe done" or a
    // half-printed one, becomes a discarded value that is no object and is passed over. Two
    // results of the same name would leave the later one, so step names within a plan must differ.
    json result = json::parse(line, nullptr, false);
    if (result.is_object() && result.contains("name")) results[result["name"].get<std::string>()] = result;
  }
  return results;
}

TEST(WinHttpUnderWine, TalksToTheSimulatedClientOverHttps) {
  if (!canRunUnderWine("pickwire-http-probe.exe")) GTEST_SKIP() << "no Wine or no Windows build";
  if (!std::filesystem::exists(httpProbe)) GTEST_SKIP() << httpProbe << " is not built (cmake --preset windows)";

  TempDir dir;
  SimProcess sim(dir.path());
  ASSERT_TRUE(sim.ready()) << sim.readyLine();
  auto credentials = client::parseLockfile(platform::readFile(dir.file("lockfile")).value_or(""));
  ASSERT_TRUE(credentials);
  // The same text goes into the steps' headers and is compared with the simulator's log of writes
  // at the end.
  std::string authorization = client::basicAuthorization(credentials->password);
  // The delay has to stay well above the 1000 ms deadline of the "deadline" step, or an answer
  // could arrive before the deadline does.
  sim.override({{"method", "GET"}, {"path", "/lol-test/v1/slow"}, {"delayMs", 3000}});

  json leagueHeaders{{"Authorization", authorization}, {"Accept", "application/json"}};
  std::string phaseURL = sim.lcuURL() + "/lol-gameflow/v1/gameflow-phase";
  // The order counts: the requests between "stats-before" and "stats-after" are the ones whose
  // connections are compared below, so a step added or moved there changes what that check means.
  json steps = json::array({
      // First, before any League client connection exists that Wine might share.
      {{"name", "web-refuses-self-signed"}, {"client", "web"}, {"url", sim.lcuURL() + "/sim/stats"}},
      {{"name", "stats-before"}, {"client", "web"}, {"url", sim.webURL() + "/sim/stats"}},
      {{"name", "get"}, {"url", phaseURL}, {"headers", leagueHeaders}},
      {{"name", "unauthorized"}, {"url", phaseURL}, {"headers", {{"Authorization", "Basic d3Jvbmc="}}}},
      {{"name", "post-empty"},
       {"method", "POST"},
       {"url", sim.lcuURL() + "/lol-matchmaking/v1/ready-check/accept"},
       {"headers", leagueHeaders}},
      {{"name", "patch"},
       {"method", "PATCH"},
       {"url", sim.lcuURL() + "/lol-champ-select/v1/session/my-selection"},
       {"headers", {{"Authorization", authorization}, {"Content-Type", "application/json"}}},
       {"body", R"({"spell1Id":4,"spell2Id":14})"}},
      {{"name", "many"}, {"url", phaseURL}, {"headers", leagueHeaders}, {"repeat", 50}},
      {{"name", "stats-after"}, {"client", "web"}, {"url", sim.webURL() + "/sim/stats"}},
      {{"name", "deadline"}, {"url", sim.lcuURL() + "/lol-test/v1/slow"}, {"headers", leagueHeaders}, {"deadlineMs", 1000}},
      {{"name", "bad-url"}, {"url", "not a url"}},
      {{"name", "refused"}, {"url", "https://127.0.0.1:1/"}},
      // The whole link: the lockfile through LOL_PATH, then lcu.
      {{"name", "lcu"}, {"client", "lcu"}, {"method", "GET"}, {"path", "/lol-gameflow/v1/gameflow-phase"}},
  });
  std::string output;
  // The "lcu" step names no URL. It finds the simulator through LOL_PATH, which points to the
  // folder holding the simulator's lockfile.
  auto results = runProbe({{"steps", steps}}, dir.path(), {{"LOL_PATH", asWindowsPath(dir.path())}}, output);
  // Indexing the map with a missing name would quietly insert a null, so a shortfall has to stop
  // the test here.
  ASSERT_EQ(results.size(), steps.size()) << output;

  // The "get" step succeeds against the same HTTPS server, so this error is not a matter of the
  // server being down.
  EXPECT_EQ(results["web-refuses-self-signed"]["error"], "ExchangeFailed") << output;

  EXPECT_EQ(results["get"]["status"], 200);
  // The phase is a bare JSON string, quotes included. An empty body parses to a discarded value
  // and fails here.
  EXPECT_TRUE(json::parse(results["get"].value("body", ""), nullptr, false).is_string()) << results["get"];
  EXPECT_EQ(results["unauthorized"]["status"], 401);
  EXPECT_EQ(results["many"]["answers"], 50);
  EXPECT_EQ(results["many"]["status"], 200);

  json before = json::parse(results["stats-before"].value("body", ""), nullptr, false);
  json after = json::parse(results["stats-after"].value("body", ""), nullptr, false);
  // The 54 requests are "get", "unauthorized", "post-empty" and "patch", one each, plus the 50 of
  // "many". The self-signed attempt comes before the first count and the deadline step after the
  // second, so neither adds to the difference.
  EXPECT_EQ(after.value("connections", 0) - before.value("connections", 0), 1)
      << "one kept-alive connection for 54 requests: " << before << " " << after;

  EXPECT_EQ(results["deadline"]["error"], "ExchangeFailed");
  // The deadline is 1000 ms; the 100 ms below it leave room for coarse timers.
  EXPECT_GE(results["deadline"]["elapsedMs"].get<int>(), 900);
  // The server answers after 3 s: the deadline, not the answer, ended the wait.
  EXPECT_THAT(results["deadline"]["message"].get<std::string>(), testing::HasSubstr("no answer before the deadline"));
  EXPECT_EQ(results["bad-url"]["error"], "RequestNotBuilt");
  EXPECT_EQ(results["refused"]["error"], "ExchangeFailed");

  EXPECT_EQ(results["lcu"]["error"], "") << results["lcu"];
  EXPECT_EQ(results["lcu"]["status"], 200);
  EXPECT_TRUE(results["lcu"]["value"].is_string());

  // What the simulator received from the writes.
  json log = sim.writes();
  // POST and PATCH are the plan's two writes, logged in step order. A non-const json array grows
  // with nulls when indexed past its end, so the size comes first.
  ASSERT_EQ(log.size(), 2u) << log;
  EXPECT_EQ(log[0]["method"], "POST");
  // A POST without a body must arrive with neither content nor a Content-Type made up by the
  // client.
  EXPECT_EQ(log[0]["body"], nullptr);
  EXPECT_EQ(log[0]["contentType"], "");
  EXPECT_EQ(log[0]["authorization"], authorization);
  EXPECT_EQ(log[1]["method"], "PATCH");
  // Compared as parsed JSON, so spacing and key order do not matter. The outer parentheses keep
  // the macro from splitting the initializer at its commas.
  EXPECT_EQ(log[1]["body"], (json{{"spell1Id", 4}, {"spell2Id", 14}}));
  EXPECT_EQ(log[1]["contentType"], "application/json");
  EXPECT_EQ(log[1]["authorization"], authorization);
}

// Answers over the limit and redirects, from a plain-HTTP loopback server
// that sends far more than the limit (or says it will).
TEST(WinHttpUnderWine, LimitsAnswersAndFollowsNoRedirectForTheLeagueClient) {
  if (!canRunUnderWine("pickwire-http-probe.exe")) GTEST_SKIP() << "no Wine or no Windows build";
  if (!std::filesystem::exists(httpProbe)) GTEST_SKIP() << httpProbe << " is not built (cmake --preset windows)";

  const std::uint64_t cap = client::LeagueClient::answerLimit;
  // 256 << 20 is 268,435,456 bytes.
  const std::uint64_t endless = 256ull << 20;  // far more than the socket buffers hold
  HostileServer server;
  // This and the next answer pin the limit from both sides: exactly `cap` bytes must pass, a
  // stated length of `cap + 1` must not.
  server.answer("/at-cap", {headWithLength(cap), filler(cap), false});
  // No body follows this head, so the stated length alone has to end the exchange.
  server.answer("/stated-one-over", {headWithLength(cap + 1), {}, true});
  server.answer("/chunked-endless", {chunkedHead(), chunkedFiller(endless), false});
  server.answer("/until-close-endless", {untilCloseHead(), filler(endless), false});
  server.answer("/web-over", {untilCloseHead(), filler(endless), false});
  // Both redirects lead to the same /target, so counting the requests for it shows whether one
  // client or both followed.
  for (const char* moved : {"/moved-league", "/moved-web"}) {
    server.answer(moved, {"HTTP/1.1 302 Found\r\nLocation: " + server.url() +
                              "/target\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                          {}, false});
  }
  server.answer("/target", {headWithLength(2), fixedBody("{}"), false});

  auto step = [&](const std::string& name, const std::string& kind, const std::string& path) {
    return json{{"name", name}, {"client", kind}, {"url", server.url() + path}, {"deadlineMs", 10000}};
  };
  json steps = json::array({
      step("at-cap", "league", "/at-cap"),
      step("stated-one-over", "league", "/stated-one-over"),
      step("chunked-endless", "league", "/chunked-endless"),
      step("until-close-endless", "league", "/until-close-endless"),
      step("moved-league", "league", "/moved-league"),
      step("moved-web", "web", "/moved-web"),
  });
  json webOver = step("web-over", "web", "/web-over");
  // The web client's limit is set for this step, at 64 KiB; the league steps name none and are
  // held to `answerLimit`.
  webOver["bodyLimit"] = 65536;
  steps.push_back(webOver);

  TempDir dir;
  std::string output;
  auto results = runProbe({{"steps", steps}}, dir.path(), {}, output);
  ASSERT_EQ(results.size(), steps.size()) << output;

  EXPECT_EQ(results["at-cap"]["status"], 200) << results["at-cap"];
  EXPECT_EQ(results["at-cap"]["bodyBytes"], cap);
  for (const char* over : {"stated-one-over", "chunked-endless", "until-close-endless", "web-over"}) {
    SCOPED_TRACE(over);
    EXPECT_EQ(results[over]["error"], "ExchangeFailed") << results[over];
    // The deadline is 10 s away: the limit ends the exchange.
    EXPECT_THAT(results[over]["message"].get<std::string>(), testing::HasSubstr("the answer is larger than"));
    HostileServer::Served served = server.servedFor(std::string("/") + over, 10s);
    EXPECT_TRUE(served.peerLeft) << "the client hung up";
    // The stated-length answer has no body, so its byte count would prove nothing. For the others,
    // half of `endless` is 128 MiB, which leaves ample room for bytes that were already in socket
    // buffers when the client left.
    if (std::string_view(over) != "stated-one-over") {
      EXPECT_LT(served.bodySent, endless / 2) << "sent before the client hung up";
    }
  }

  // The League client's redirect is its answer; the web's is followed.
  EXPECT_EQ(results["moved-league"]["status"], 302) << results["moved-league"];
  EXPECT_EQ(results["moved-web"]["status"], 200) << results["moved-web"];
  EXPECT_EQ(results["moved-web"]["body"], "{}");
  std::size_t targetAsked = 0;
  // Seven steps and one followed redirect make 8 requests to wait for. The comparison adds 1 for a
  // request to /target and 0 otherwise.
  for (const auto& served : server.served(steps.size() + 1, 10s)) targetAsked += served.path == "/target";
  EXPECT_EQ(targetAsked, 1u) << "asked once, by the web transport";
}

// A read that fails after some bytes (here from a pipe whose other end
// closes) is no content, not the bytes read so far.
TEST(WindowsPlatformUnderWine, AFailedReadIsReported) {
  if (!canRunUnderWine("pickwire-http-probe.exe")) GTEST_SKIP() << "no Wine or no Windows build";
  TempDir dir;
  platform::writeFile(dir.file("lockfile"), "LeagueClient:1:2:3:https", 0644);
  // One reader, three outcomes: a whole file, no file, and a read that breaks off partway. The
  // process id in the pipe's name keeps test runs side by side from meeting on one pipe.
  json steps = json::array({
      {{"name", "whole"}, {"client", "file"}, {"path", asWindowsPath(dir.file("lockfile"))}},
      {{"name", "missing"}, {"client", "file"}, {"path", asWindowsPath(dir.file("none"))}},
      {{"name", "failed"},
       {"client", "file"},
       {"path", "\\\\.\\pipe\\pickwire-probe-" + std::to_string(getpid())},
       {"pipeSends", "LeagueClient:1:2:"}},
  });
  std::string output;
  auto results = runProbe({{"steps", steps}}, dir.path(), {}, output);
  ASSERT_EQ(results.size(), steps.size()) << output;
  EXPECT_EQ(results["whole"]["found"], true) << output;
  EXPECT_EQ(results["whole"]["body"], "LeagueClient:1:2:3:https");
  EXPECT_EQ(results["missing"]["found"], false) << output;
  EXPECT_EQ(results["failed"]["found"], false) << output;
}

}  // namespace
