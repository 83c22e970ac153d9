// The Windows build, run under Wine, answering over the network like the Linux one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "common/child_process.h"
#include "common/http_client.h"
#include "common/sim_process.h"
#include "common/wine.h"
#include "common/free_port.h"
#include "platform/platform.h"

namespace {

using namespace std::chrono_literals;

TEST(WindowsBuild, ServesTheBannerAddressGuardsTheApiAndSavesItsFilesUnderWine) {
  if (!canRunUnderWine("pickwire.exe")) GTEST_SKIP() << "no Wine or no Windows build";
  TempDir temp;
  std::string port = std::to_string(freeLoopbackPort());
  ChildProcess pickwire(wineCommand(), {windowsBuildFile("pickwire.exe")},
                        wineEnvironment({{"PKW_PORT", port},
                                         {"PKW_DATA", asWindowsPath(temp.file("data"))},
                                         {"PKW_NO_BROWSER", "1"},
                                         {"LOL_PATH", asWindowsPath(temp.file("none"))}}));
  // The long limit allows for Wine's own start; readUntil returns as soon as the text appears.
  std::string out = pickwire.readUntil("Inc.", 150s);
  std::smatch pin;
  // The captured six digits are the PIN that the later requests send.
  ASSERT_TRUE(std::regex_search(out, pin, std::regex("Your PIN:  (\\d{6})"))) << out;
  // The line break after the port makes sure that the whole number was printed, not just a longer
  // one starting with it.
  EXPECT_NE(out.find(":" + port + "\n"), std::string::npos) << out;

  TestHttp http;
  auto notFound = http.get("http://127.0.0.1:" + port + "/nope");
  EXPECT_EQ(notFound.status, 404);
  EXPECT_EQ(notFound.body, R"({"error":"Not found"})");
  auto refused = http.get("http://127.0.0.1:" + port + "/api/state");
  EXPECT_EQ(refused.status, 401);
  EXPECT_EQ(refused.body, R"({"error":"Wrong PIN"})");
  // Read from the Linux side of the same folder. The file must hold the bare digits, without a
  // line break.
  EXPECT_EQ(platform::readFile(temp.file("data/pin.txt")).value_or(""), pin[1].str());

  // The first alerts request loads the settings and saves the fresh topic in the data folder.
  auto view = http.get("http://127.0.0.1:" + port + "/api/notify", {"X-Pin: " + pin[1].str()});
  // Stops here on failure, because the topic and the settings file below depend on this answer.
  ASSERT_EQ(view.status, 200) << view.body;
  std::string topic = view.json().value("topic", "");
  // The topic is made fresh for each data folder, so only its form can be checked: the prefix and
  // 16 lowercase hex digits.
  EXPECT_TRUE(std::regex_match(topic, std::regex("pickwire-[0-9a-f]{16}"))) << topic;
  auto settings = platform::readFile(temp.file("data/settings.json")).value_or("");
  // Parsing without exceptions turns a missing or broken file into a discarded value, which equals
  // no object, so the check fails and prints the text.
  EXPECT_EQ(nlohmann::json::parse(settings, nullptr, false),
            nlohmann::json({{"ntfyTopic", topic}, {"notifyMatch", true}, {"notifyBan", true}, {"notifyPick", true}}))
      << settings;
}

TEST(WindowsBuild, FindsTheSimulatedClientThroughItsLockfileUnderWine) {
  if (!canRunUnderWine("pickwire.exe")) GTEST_SKIP() << "no Wine or no Windows build";
  TempDir temp;
  std::string simPort = std::to_string(freeLoopbackPort());
  // On a fixed port, so a restarted simulator is the same client to Pickwire.
  auto sim = std::make_unique<SimProcess>(temp.file("league"), std::vector<std::string>{"--port", simPort});
  ASSERT_TRUE(sim->ready()) << sim->readyLine();
  // Set before Pickwire starts, so the first phase it reads from the client is already Lobby.
  sim->control("POST", "/sim/phase", {{"phase", "Lobby"}});

  std::string port = std::to_string(freeLoopbackPort());
  ChildProcess pickwire(wineCommand(), {windowsBuildFile("pickwire.exe")},
                        wineEnvironment({{"PKW_PORT", port},
                                         {"PKW_DATA", asWindowsPath(temp.file("data"))},
                                         {"PKW_NO_BROWSER", "1"},
                                         {"LOL_PATH", asWindowsPath(temp.file("league"))},
                                         {"PKW_VERSION_URL", "http://127.0.0.1:9/version.json"},
                                         {"PKW_NTFY_URL", "http://127.0.0.1:9"}}));
  std::smatch pinMatch;
  std::string out = pickwire.readUntil("Inc.", 150s);
  ASSERT_TRUE(std::regex_search(out, pinMatch, std::regex("Your PIN:  (\\d{6})"))) << out;
  std::vector<std::string> pin = {"X-Pin: " + pinMatch[1].str()};
  std::string state = "http://127.0.0.1:" + port + "/api/state";

  // Polls the state until `phase` shows or the time is up (discovery is throttled to one try per 3 s).
  auto waitForPhase = [&](const std::string& phase, bool connected) {
    TestHttp http;
    nlohmann::json last;
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      last = http.get(state, pin).json();
      // A reply without "connected" falls back to the opposite of what is wanted, so it never
      // counts as a match.
      if (last.value("phase", "") == phase && last.value("connected", !connected) == connected) return last;
      std::this_thread::sleep_for(250ms);
    }
    // When time is up the last answer is returned anyway, so the caller's check fails and shows
    // it.
    return last;
  };

  auto lobby = waitForPhase("Lobby", true);
  EXPECT_EQ(lobby["phase"], "Lobby") << lobby.dump();
  EXPECT_EQ(lobby["connected"], true);

  // Ends the simulator. It must be gone before the next one starts, as both use the same port and
  // folder.
  sim.reset();
  // Pickwire has to notice the loss by itself and report it as a phase, not keep showing the
  // lobby.
  auto offline = waitForPhase("Offline", false);
  EXPECT_EQ(offline["phase"], "Offline") << offline.dump();

  sim = std::make_unique<SimProcess>(temp.file("league"), std::vector<std::string>{"--port", simPort});
  ASSERT_TRUE(sim->ready()) << sim->readyLine();
  // A different phase from the first one, so an answer remembered from before the restart cannot
  // pass.
  sim->control("POST", "/sim/phase", {{"phase", "Matchmaking"}});
  // The 20 seconds leave room for several discovery tries at one per 3 seconds.
  auto again = waitForPhase("Matchmaking", true);
  EXPECT_EQ(again["phase"], "Matchmaking") << again.dump();
}

}  // namespace
