// The alerts endpoints through the program's server, with the simulator as
// the ntfy server, and the alerts loop running in its place among the loops.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <thread>

#include "app/loops.h"
#include "client/league_client.h"
#include "common/sim_process.h"
#include "pickwire_server.h"
#include "test_app.h"
#include "platform/platform.h"

namespace {
using json = nlohmann::json;
using namespace std::chrono_literals;

// The one sentence expected both when the server refuses the alert and when it cannot be reached.
const char* unreachable = "Could not reach the notification server. Check the PC's internet connection.";

class Notify : public testing::Test {
 protected:
  static inline SimProcess* sim = nullptr;
  static inline TestApp* testApp = nullptr;
  // Points into testApp, so it is valid only until TearDownTestSuite deletes that.
  static inline const TempDir* data = nullptr;
  static inline App* app = nullptr;
  static inline PickwireServer* server = nullptr;

  static void SetUpTestSuite() {
    sim = new SimProcess();
    sim->requireReady();
    AppOptions options;
    // Takes effect only once a Loops object exists; the suite setup makes none, so no background
    // alert disturbs the counts in the other tests.
    options.periods.alerts = 50ms;
    testApp = new TestApp(PickwireServer::pin, [](Config& config) {
      // Configured as the player would: the base URL with a trailing slash.
      config.ntfyURL = loadConfig([](const char* name) -> std::string {
                         // Stands in for the environment: every other name reads as empty, and
                         // only ntfyURL is kept from the resulting config.
                         return std::string(name) == "PKW_NTFY_URL" ? sim->webURL() + "/" : "";
                       }).ntfyURL;
      config.versionURL = sim->webURL() + "/version.json";
      config.leagueFolder = [folder = sim->folder()] { return folder; };
    }, options);
    app = testApp->app.get();
    data = &testApp->data;
    server = new PickwireServer(*app);
  }
  static void TearDownTestSuite() {
    // Reverse order of creation: the server was built on the app, and the app's config points at
    // the simulator.
    delete server;
    delete testApp;
    delete sim;
  }
  void SetUp() override {
    sim->control("POST", "/sim/reset");
    // Turns all three switches on but leaves the topic alone, so a topic changed by one test
    // carries into the next; tests therefore read it through topic().
    app->forLoops().ntfy().settings().updateSettings([](settingsT& s) { s.NotifyMatch = s.NotifyBan = s.NotifyPick = true; });
  }

  // A missing file yields a marker that cannot equal encoded settings, so a comparison fails with
  // a readable message.
  std::string settingsFile() { return platform::readFile(data->file("settings.json")).value_or("<missing>"); }
  std::string topic() { return app->forLoops().ntfy().settings().getSettings().NtfyTopic; }
  static std::string serverName() { return sim->webURL().substr(std::string("http://").size()); }
};

// The program configured with another ntfy base URL, with a server of its own.
struct OtherNtfyBase {
  // Must stay declared before the server, which is constructed from *made.app and has to be
  // destroyed first.
  TestApp made;
  PickwireServer server;
  explicit OtherNtfyBase(const std::string& base)
      : made(PickwireServer::pin,
             [&base](Config& config) {
               config.ntfyURL = loadConfig([&base](const char* name) -> std::string {
                                  return std::string(name) == "PKW_NTFY_URL" ? base : "";
                                }).ntfyURL;
             }),
        server(*made.app) {}
  std::string topic() { return made.app->forRoutes().ntfy().settings().getSettings().NtfyTopic; }
};

TEST_F(Notify, ViewOfATrailingSlashBase) {
  auto reply = server->get("/api/notify");
  ASSERT_EQ(reply.status, 200) << reply.body;
  // Compares the whole object, so an added or missing field fails too. The server and link are
  // expected without the slash that the configured base ends with.
  EXPECT_EQ(reply.json(), json({{"topic", topic()},
                                {"server", serverName()},
                                {"link", "ntfy://" + serverName() + "/" + topic()},
                                {"match", true},
                                {"ban", true},
                                {"pick", true}}));
  EXPECT_EQ(reply.headers["cache-control"], "no-store");
}

// One request body and the switches expected after it, starting from the all-on state that SetUp
// leaves.
struct SetCase {
  const char* name;
  const char* body;
  bool match, ban, pick;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const SetCase& c, std::ostream* out) { *out << c.name; }

// Inherits the static suite hooks, so this suite starts a simulator, app and server of its own,
// held in the same static pointers as those of Notify.
class NotifySet : public Notify, public testing::WithParamInterface<SetCase> {};

TEST_P(NotifySet, SwitchesAndSaves) {
  const SetCase& c = GetParam();
  std::string before = topic();
  // With the old file gone, the last check can only pass if this request wrote the settings, even
  // when the body changes no switch.
  std::remove(data->file("settings.json").c_str());
  auto reply = server->post("/api/notify", c.body);
  ASSERT_EQ(reply.status, 200) << reply.body;
  json view = reply.json();
  EXPECT_EQ(view["match"], c.match);
  EXPECT_EQ(view["ban"], c.ban);
  EXPECT_EQ(view["pick"], c.pick);
  EXPECT_EQ(view["topic"], before);
  EXPECT_EQ(settingsFile(), encodeSettings({before, c.match, c.ban, c.pick})) << "saved even when nothing changed";
}

// A switch whose key is present stays on only for a JSON true; a string, null or number turns it
// off, and an absent key leaves it alone. So {"match": null, "pick": 1} gives off, on, off. Keys
// are case-sensitive: "Pick" does nothing.
INSTANTIATE_TEST_SUITE_P(Bodies, NotifySet,
                         testing::Values(SetCase{"BanOff", R"({"ban": false})", true, false, true},
                                         SetCase{"StringTurnsOff", R"({"ban": "true"})", true, false, true},
                                         SetCase{"NullAndNumberTurnOff", R"({"match": null, "pick": 1})", false,
                                                 true, false},
                                         SetCase{"OtherKeysIgnored", R"({"ban": true, "topic": "x", "Pick": false})",
                                                 true, true, true},
                                         SetCase{"ArrayBodyChangesNothing", R"([{"ban": false}])", true, true, true},
                                         SetCase{"EmptyBodyChangesNothing", "", true, true, true}));

TEST_F(Notify, ResetMakesANewTopicAndKeepsTheSwitches) {
  // One switch is turned off first, so that keeping the switches can be told apart from putting
  // them all back on.
  server->post("/api/notify", R"({"pick": false})");
  std::string before = topic();
  auto reply = server->post("/api/notify/reset", R"({"topic": "ignored"})");
  ASSERT_EQ(reply.status, 200) << reply.body;
  json view = reply.json();
  std::string fresh = view["topic"];
  EXPECT_NE(fresh, before);
  // The length also shows that the topic sent in the body, seven characters long, was not used.
  EXPECT_EQ(fresh.size(), 25u);
  EXPECT_TRUE(view["link"].get<std::string>().ends_with("/" + fresh));
  EXPECT_EQ(view["pick"], false);
  EXPECT_EQ(view["match"], true);
  EXPECT_EQ(settingsFile(), encodeSettings({fresh, true, true, false}));
}

TEST_F(Notify, TestAlertReachesTheTopic) {
  // This instance has its own settings and topic but shares the simulator, so the alert is read
  // back from sim and compared with slashes.topic(), not with the fixture's topic.
  OtherNtfyBase slashes(sim->webURL() + "///");
  auto reply = slashes.server.post("/api/notify/test", "");
  EXPECT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(reply.json(), json({{"ok", true}}));
  json alerts = sim->control("GET", "/sim/ntfy");
  ASSERT_EQ(alerts.size(), 1u) << alerts.dump();
  EXPECT_EQ(alerts[0]["topic"], slashes.topic()) << "one slash between the base and the topic";
  EXPECT_EQ(alerts[0]["body"], "Test alert. Notifications are working.");
  EXPECT_EQ(alerts[0]["headers"]["title"], "Pickwire");
  EXPECT_EQ(alerts[0]["headers"]["priority"], "default");
  EXPECT_EQ(alerts[0]["headers"]["tags"], "video_game");
}

TEST_F(Notify, TestAlertFailureIsOneSentenceWhateverTheCause) {
  // The first cause is a server that answers but refuses: the override matches the path of the
  // current topic.
  sim->override({{"method", "POST"}, {"path", "/" + topic()}, {"status", 404}, {"body", "no"}});
  auto refused = server->post("/api/notify/test", "");
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.json(), json({{"error", unreachable}}));

  // The second cause is a port where nothing listens, so no HTTP answer comes back at all.
  OtherNtfyBase nobody("http://127.0.0.1:1");
  auto unreached = nobody.server.post("/api/notify/test", "");
  EXPECT_EQ(unreached.status, 400);
  EXPECT_EQ(unreached.json(), json({{"error", unreachable}}));
}

TEST_F(Notify, OtherMethodsGetTheRoutersAnswers) {
  EXPECT_EQ(server->get("/api/notify/test").status, 404);
  TestHttp http;
  // Sent through TestHttp rather than the server helper, so the pin header is given by hand. A
  // known path with a wrong method gives 405 here, while the GET above gives 404.
  EXPECT_EQ(http.request("PUT", server->url("/api/notify"), {"X-Pin: 123456"}).status, 405);
}

TEST_F(Notify, TheAlertsLoopRunsAmongTheLoops) {
  auto loops = std::make_unique<Loops>(app->forLoops());
  // The loops are already running when the phase changes, and SetUp has left the match switch on.
  sim->post("/sim/phase", {{"phase", "ReadyCheck"}});
  auto deadline = std::chrono::steady_clock::now() + 3s;
  json alerts;
  while (std::chrono::steady_clock::now() < deadline) {
    alerts = sim->control("GET", "/sim/ntfy");
    // Stops at the first non-empty list, so the count checked below is the one at that moment. If
    // nothing arrives within 3 s, the list stays empty and the size check fails.
    if (!alerts.empty()) break;
    std::this_thread::sleep_for(20ms);
  }
  loops.reset();
  ASSERT_EQ(alerts.size(), 1u) << alerts.dump();
  EXPECT_EQ(alerts[0]["body"], "Match found. Open Pickwire to accept.");
  EXPECT_EQ(alerts[0]["topic"], topic());
}

}  // namespace
