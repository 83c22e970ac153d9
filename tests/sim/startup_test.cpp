// What every other test and `make run` rely on to find the simulator: the
// ready line, the lockfile, the credentials, and a clean exit.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "common/sim_process.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// A file that can't be opened gives an empty string, so the caller sees a failed comparison and no
// exception.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SimStartup, TheReadyLineAndLockfileNameTheLeagueClientPortAndPassword) {
  struct Case {
    std::vector<std::string> args;
    std::string scheme;
    std::string password;  // empty: a random one is expected
  };
  const Case cases[] = {
      {{}, "https", ""},
      {{"--http", "--password", "s3cret_Pass-1"}, "http", "s3cret_Pass-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scheme);
    SimProcess sim(c.args);
    std::smatch line;
    // Stricter than the pattern in SimProcess: both URLs must be on the loopback address with a
    // numeric port. The scheme and the client port caught here are then looked for in the
    // lockfile.
    static const std::regex ready(
        R"(pickwire-lcu-sim ready lcu=(https?)://127\.0\.0\.1:(\d+) web=http://127\.0\.0\.1:(\d+)\n)");
    ASSERT_TRUE(std::regex_match(sim.readyLine(), line, ready)) << sim.readyLine();
    EXPECT_EQ(line[1].str(), c.scheme);

    std::string lockfile = readFile(sim.folder() + "/lockfile");
    // A random password was itself read from the lockfile by SimProcess, so in that case the
    // comparison below checks the parts around it, and the pattern after it checks the password's
    // form.
    std::string password = c.password.empty() ? sim.password() : c.password;
    EXPECT_EQ(lockfile, "LeagueClient:" + std::to_string(sim.process().pid()) + ":" + line[2].str() + ":" + password +
                            ":" + c.scheme);
    if (c.password.empty()) {
      EXPECT_TRUE(std::regex_match(password, std::regex("[A-Za-z0-9_-]{22}"))) << password;
    }

    TestResponse phase = sim.lcu("GET", "/lol-gameflow/v1/gameflow-phase");
    EXPECT_EQ(phase.status, 200) << phase.error;
    EXPECT_EQ(phase.body, "\"None\"");

    kill(sim.process().pid(), SIGTERM);
    // The exit has to be awaited before the checks below: until then the lockfile may still be
    // there and more output may still come.
    EXPECT_EQ(sim.process().wait(5s), 0);
    EXPECT_FALSE(std::filesystem::exists(sim.folder() + "/lockfile"));
    EXPECT_EQ(sim.process().output(), sim.readyLine()) << "nothing but the ready line";
  }
}

TEST(SimStartup, CreatesAMissingFolderForItsLockfile) {
  TempDir temp;
  std::string folder = temp.file("Riot Games/League of Legends");
  // Started directly, because SimProcess always passes the path of its own TempDir. The folder
  // here is two levels deep and has spaces in its names.
  ChildProcess sim(simulatorProgram(), {"--dir", folder, "--http"});
  // Waiting for the ready line comes first, as the lockfile can be relied on only from then on.
  ASSERT_NE(sim.readUntil("\n", 15s).find(" ready "), std::string::npos) << sim.output();
  EXPECT_TRUE(readFile(folder + "/lockfile").starts_with("LeagueClient:"));
}

TEST(SimStartup, LeagueClientPathsNeedRiotAndTheLockfilePasswordControlPathsNothing) {
  SimProcess sim;
  ASSERT_TRUE(sim.ready()) << sim.readyLine();
  struct Case {
    const char* name;
    std::vector<std::string> headers;
    std::string path;
    long status;
  };
  const Case cases[] = {
      {"no credentials", {}, "/lol-gameflow/v1/gameflow-phase", 401},
      {"wrong password",
       {"Authorization: " + SimProcess::basicAuthorization("riot", "wrong")},
       "/lol-gameflow/v1/gameflow-phase",
       401},
      {"wrong user", {"Authorization: " + SimProcess::basicAuthorization("admin", sim.password())}, "/lol-perks/v1/pages", 401},
      {"right", {"Authorization: " + sim.authorization()}, "/lol-gameflow/v1/gameflow-phase", 200},
      {"control path", {}, "/sim/stats", 200},
  };
  TestHttp http;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The headers are given by hand, since sim.lcu would add the right credentials. The control
    // path goes to the client port as well, and has to answer there without any.
    TestResponse response = http.get(sim.lcuURL() + c.path, c.headers);
    EXPECT_EQ(response.status, c.status) << response.error;
    // A refusal must also carry a JSON error body, with the status repeated in it as a number.
    if (c.status == 401) {
      json body = response.json();
      EXPECT_EQ(body["errorCode"], "RPC_ERROR");
      EXPECT_EQ(body["httpStatus"], 401);
      EXPECT_TRUE(body["message"].is_string());
    }
  }
}

}  // namespace
