// The Windows build under Wine on the simulated client's event stream:
// WinHTTP's WebSocket keeps its live model, so the state is answered from
// memory and the armed lock-in follows the turn's event.
#include <gtest/gtest.h>

#include <regex>

#include "common/child_process.h"
#include "common/free_port.h"
#include "common/http_client.h"
#include "common/sim_process.h"
#include "common/wait.h"
#include "common/wine.h"

namespace {
using namespace std::chrono_literals;
using nlohmann::json;

TEST(WindowsBuild, FollowsTheClientsEventStreamUnderWine) {
  if (!canRunUnderWine("pickwire.exe")) GTEST_SKIP() << "no Wine or no Windows build";
  TempDir temp;
  SimProcess sim(temp.file("league"));
  ASSERT_TRUE(sim.ready()) << sim.readyLine();

  std::string port = std::to_string(freeLoopbackPort());
  ChildProcess pickwire(wineCommand(), {windowsBuildFile("pickwire.exe")},
                        wineEnvironment({{"PKW_PORT", port},
                                         {"PKW_DATA", asWindowsPath(temp.file("data"))},
                                         {"PKW_NO_BROWSER", "1"},
                                         {"LOL_PATH", asWindowsPath(temp.file("league"))}}));
  std::string out = pickwire.readUntil("Inc.", 150s);
  std::smatch pin;
  ASSERT_TRUE(std::regex_search(out, pin, std::regex("Your PIN:  (\\d{6})"))) << out;

  TestHttp http;
  const std::string base = "http://127.0.0.1:" + port;
  const std::vector<std::string> signedIn{"X-Pin: " + pin[1].str()};
  auto state = [&] { return http.get(base + "/api/state", signedIn).json(); };
  ASSERT_TRUE(waitUntil([&] { return state().value("live", false); }, 60s)) << state().dump();

  sim.control("POST", "/sim/phase", {{"phase", "ChampSelect"}});
  ASSERT_TRUE(waitUntil([&] { return state().contains("champSelect"); }, 20s)) << state().dump();
  state();  // the champion lists, read once for this draft
  // A state read from the client costs a call or more per poll. While live,
  // the client is read only by the model's check: its five resources every
  // 2 s, whenever that falls, so the calls it may make meanwhile are
  // allowed for from the time the polls took.
  constexpr int polls = 20;
  constexpr long readsPerCheck = 5;
  const long before = sim.requests();
  const auto started = std::chrono::steady_clock::now();
  for (int poll = 0; poll < polls; ++poll) EXPECT_EQ(state()["live"], true);
  const long calls = sim.requests() - before;
  const long checks = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                          .count() / 2000 + 1;
  ASSERT_LT(checks * readsPerCheck, polls) << "the polls took too long to tell memory from the client";
  EXPECT_LE(calls, checks * readsPerCheck) << "the state came from memory: " << calls << " calls in " << polls
                                           << " polls";

  // Armed in planning; the ban goes in when the turn's event arrives.
  auto armed = http.post(base + "/api/champion/arm", R"({"championId":157})",
                         {signedIn[0], "Content-Type: application/json"});
  ASSERT_EQ(armed.json().value("armed", false), true) << armed.body;
  sim.control("POST", "/sim/advance");
  EXPECT_TRUE(waitUntil([&] {
    for (const auto& write : sim.writes()) {
      if (write.value("path", "") == "/lol-champ-select/v1/session/actions/2" && write["body"].value("completed", false)) {
        return true;
      }
    }
    return false;
  }, 20s));
}

}  // namespace
