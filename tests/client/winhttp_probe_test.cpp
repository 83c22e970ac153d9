// The Windows HTTP client, run under Wine against the simulator over HTTPS
// through tests/windows/http_probe.cpp.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "client/discovery.h"
#include "common/sim_process.h"
#include "common/wine.h"
#include "platform/platform.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

const std::string probe = windowsBuildFile("pickwire-http-probe.exe");

// The probe's result lines by step name.
std::map<std::string, json> runProbe(const json& plan, const std::string& folder,
                                     const std::map<std::string, std::string>& env, std::string& output) {
  std::string planPath = folder + "/plan.json";
  platform::writeFile(planPath, plan.dump(), 0644);
  ChildProcess process(wineCommand(), {probe, asWindowsPath(planPath)}, wineEnvironment(env));
  output = process.readUntil("probe done", 120s);
  std::map<std::string, json> results;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    json result = json::parse(line, nullptr, false);
    if (result.is_object() && result.contains("name")) results[result["name"].get<std::string>()] = result;
  }
  return results;
}

TEST(WinHttpUnderWine, TalksToTheSimulatedClientOverHttps) {
  if (!canRunUnderWine("pickwire-http-probe.exe")) GTEST_SKIP() << "no Wine or no Windows build";
  if (!std::filesystem::exists(probe)) GTEST_SKIP() << probe << " is not built (cmake --preset windows)";

  TempDir dir;
  SimProcess sim(dir.path());
  ASSERT_TRUE(sim.ready()) << sim.readyLine();
  auto credentials = client::parseLockfile(platform::readFile(dir.file("lockfile")).value_or(""));
  ASSERT_TRUE(credentials);
  std::string authorization = client::basicAuthorization(credentials->password);
  sim.override({{"method", "GET"}, {"path", "/lol-test/v1/slow"}, {"delayMs", 3000}});

  json leagueHeaders{{"Authorization", authorization}, {"Accept", "application/json"}};
  std::string phaseURL = sim.lcuURL() + "/lol-gameflow/v1/gameflow-phase";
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
  auto results = runProbe({{"steps", steps}}, dir.path(), {{"LOL_PATH", asWindowsPath(dir.path())}}, output);
  ASSERT_EQ(results.size(), steps.size()) << output;

  EXPECT_EQ(results["web-refuses-self-signed"]["error"], "ExchangeFailed") << output;

  EXPECT_EQ(results["get"]["status"], 200);
  EXPECT_TRUE(json::parse(results["get"].value("body", ""), nullptr, false).is_string()) << results["get"];
  EXPECT_EQ(results["unauthorized"]["status"], 401);
  EXPECT_EQ(results["many"]["answers"], 50);
  EXPECT_EQ(results["many"]["status"], 200);

  json before = json::parse(results["stats-before"].value("body", ""), nullptr, false);
  json after = json::parse(results["stats-after"].value("body", ""), nullptr, false);
  EXPECT_EQ(after.value("connections", 0) - before.value("connections", 0), 1)
      << "one kept-alive connection for 54 requests: " << before << " " << after;

  EXPECT_EQ(results["deadline"]["error"], "ExchangeFailed");
  EXPECT_GE(results["deadline"]["elapsedMs"].get<int>(), 900);
  EXPECT_LT(results["deadline"]["elapsedMs"].get<int>(), 2500) << "the deadline must end the wait, not the server";
  EXPECT_EQ(results["bad-url"]["error"], "RequestNotBuilt");
  EXPECT_EQ(results["refused"]["error"], "ExchangeFailed");

  EXPECT_EQ(results["lcu"]["error"], "") << results["lcu"];
  EXPECT_EQ(results["lcu"]["status"], 200);
  EXPECT_TRUE(results["lcu"]["value"].is_string());

  // What the simulator received from the writes.
  json log = sim.writes();
  ASSERT_EQ(log.size(), 2u) << log;
  EXPECT_EQ(log[0]["method"], "POST");
  EXPECT_EQ(log[0]["body"], nullptr);
  EXPECT_EQ(log[0]["contentType"], "");
  EXPECT_EQ(log[0]["authorization"], authorization);
  EXPECT_EQ(log[1]["method"], "PATCH");
  EXPECT_EQ(log[1]["body"], (json{{"spell1Id", 4}, {"spell2Id", 14}}));
  EXPECT_EQ(log[1]["contentType"], "application/json");
  EXPECT_EQ(log[1]["authorization"], authorization);
}

// A read that fails after some bytes (here from a pipe whose other end
// closes) is no content, not the bytes read so far.
TEST(WindowsPlatformUnderWine, AFailedReadIsReported) {
  if (!canRunUnderWine("pickwire-http-probe.exe")) GTEST_SKIP() << "no Wine or no Windows build";
  TempDir dir;
  platform::writeFile(dir.file("lockfile"), "LeagueClient:1:2:3:https", 0644);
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
