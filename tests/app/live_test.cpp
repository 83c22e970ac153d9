// The program on the League client's event stream, against the simulated
// client: reactions that come from the events, state answered from memory,
// and polling taking over whenever the stream is refused or dies.
#include "common/state_stream_reader.h"
#include "common/wait.h"
#include "league/paths.h"
#include "match_flow_fixture.h"

namespace {
using json = nlohmann::json;
using namespace std::chrono_literals;

class LiveFlow : public testing::Test {
 protected:
  static inline SimProcess* sim = nullptr;
  static inline TestApp* testApp = nullptr;
  static inline App* app = nullptr;
  static inline Loops* loops = nullptr;
  static inline PickwireServer* server = nullptr;

  // `period` for every loop that watches the client: a minute, so that only
  // events can make a loop act within a test; short, so the timers do.
  static void start(std::chrono::milliseconds period) {
    sim = new SimProcess();
    sim->requireReady();
    AppOptions options;
    options.periods.autoAccept = period;
    options.periods.armedLockIn = period;
    options.periods.alerts = period;
    options.periods.modelCheck = period;
    options.periods.updateFirst = 60s;
    testApp = new TestApp(PickwireServer::pin, [](Config& config) {
      config.leagueFolder = [folder = sim->folder()] { return folder; };
      config.championCdnURL = unreachableURL;
      config.versionURL = sim->webURL() + "/version.json";
      config.ntfyURL = sim->webURL();
    }, options);
    app = testApp->app.get();
    loops = new Loops(app->forLoops());
    server = new PickwireServer(*app);
    app->followEvents();
  }
  static void TearDownTestSuite() {
    delete server;
    delete loops;
    delete testApp;
    delete sim;
  }

  void SetUp() override {
    sim->control("POST", "/sim/reset");
    app->forLoops().orders().autoAcceptOn = false;
    app->forLoops().orders().armed.disarm();
    // The stream follows the client that the REST calls found, as a phone's
    // first poll (or the loops) finds it.
    state();
    ASSERT_TRUE(awaitLive(true)) << "the stream did not come up";
  }

  static bool awaitLive(bool wanted) {
    return waitUntil([&] { return app->forLoops().model().live() == wanted; }, 10s);
  }
  json state() { return server->get("/api/state").json(); }
  TestResponse post(const std::string& path, const json& body) { return server->post(path, body.dump()); }
  void setPhase(const std::string& phase) { sim->control("POST", "/sim/phase", {{"phase", phase}}); }
  // The phase set on the client and, once its event has arrived, shown by
  // the program: what a phone sees before the player taps.
  void enter(const std::string& phase) {
    setPhase(phase);
    ASSERT_TRUE(waitUntil([&] {
      json shown = state();
      return shown["phase"] == phase && (phase != "ChampSelect" || shown.contains("champSelect"));
    }, 5s)) << phase;
  }
  bool wrote(const std::string& path, const std::function<bool(const json& body)>& matches = {}) {
    for (const auto& write : sim->writes()) {
      if (write.value("path", "") == path && (!matches || matches(write["body"]))) return true;
    }
    return false;
  }
  static bool completes(const json& body) { return body.is_object() && body.value("completed", false); }
};

// ---- With the loops' timers at a minute ----

class LiveReactions : public LiveFlow {
 protected:
  static void SetUpTestSuite() { start(60s); }
};

TEST_F(LiveReactions, AutoAcceptAnswersTheReadyCheckAsItOpens) {
  app->forLoops().orders().autoAcceptOn = true;
  setPhase("ReadyCheck");
  EXPECT_TRUE(waitUntil([&] { return wrote("/lol-matchmaking/v1/ready-check/accept"); }, 5s));
}

TEST_F(LiveReactions, TheArmedLockInGoesOutAsTheTurnStarts) {
  enter("ChampSelect");
  ASSERT_EQ(post("/api/champion/arm", {{"championId", 157}}).json().value("armed", false), true);
  sim->control("POST", "/sim/advance");  // planning ends: the ban turn starts
  EXPECT_TRUE(waitUntil([&] { return wrote(league::paths::action(2), completes); }, 5s));
  // The loop leaves its note once the client has answered the lock, a moment
  // after the client saw it.
  json shown;
  EXPECT_TRUE(waitUntil([&] {
    shown = state()["champSelect"]["armed"];
    return shown["note"]["text"] == "Banned for you.";
  }, 5s)) << shown.dump();
}

TEST_F(LiveReactions, TheStateComesFromMemoryWithoutCallingTheClient) {
  enter("ChampSelect");
  state();  // the champion lists are read once per change of the draft
  const long before = sim->requests();
  for (int poll = 0; poll < 5; ++poll) {
    json answer = state();
    EXPECT_EQ(answer["live"], true);
    EXPECT_EQ(answer["champSelect"]["action"]["type"], "ban");
    EXPECT_TRUE(answer["champSelect"]["available"].is_array());
  }
  EXPECT_EQ(sim->requests(), before);

  // A change on the client shows at once, the draft's clock counted down meanwhile.
  sim->control("POST", "/sim/advance");
  EXPECT_TRUE(waitUntil([&] { return state()["champSelect"]["timer"]["phase"] == "BAN_PICK"; }, 2s));
}

TEST_F(LiveReactions, TheTimeInQueueComesFromMemoryAndCountsUp) {
  enter("Matchmaking");
  ASSERT_TRUE(waitUntil([&] { return state().contains("queue"); }, 5s));
  const long before = sim->requests();
  json first = state()["queue"];
  EXPECT_EQ(first["estimate"], 120);
  EXPECT_TRUE(waitUntil([&] { return state()["queue"]["seconds"] > first["seconds"]; }, 3s));
  EXPECT_EQ(sim->requests(), before);
}

TEST_F(LiveReactions, TheStateStreamPushesEachChange) {
  StateStreamReader reader(server->url("/api/stream"), PickwireServer::pin);
  ASSERT_TRUE(reader.awaitState([](const json& state) { return state["live"] == true; }, 5s));
  setPhase("Lobby");
  EXPECT_TRUE(reader.awaitState([](const json& state) { return state["phase"] == "Lobby"; }, 5s));
  setPhase("Matchmaking");
  EXPECT_TRUE(reader.awaitState([](const json& state) { return state["phase"] == "Matchmaking"; }, 5s));
}

// A broken or hostile client floods the phase, flickering thousands of times
// a second while one ready check stays open: still one alert for that ready
// check, and the phone gets the states merged, the latest one last.
TEST_F(LiveReactions, AFloodOfPhaseEventsMakesOneMatchAlertAndMergedPushes) {
  StateStreamReader phone(server->url("/api/stream"), PickwireServer::pin);
  enter("ReadyCheck");
  ASSERT_TRUE(waitUntil([&] { return sim->control("GET", "/sim/ntfy").size() == 1; }, 5s));
  ASSERT_TRUE(phone.awaitState([](const json& pushed) { return pushed.value("phase", "") == "ReadyCheck"; }, 5s));

  const long sentBefore = sim->control("GET", "/sim/stream").value("sent", 0L);
  const std::size_t statesBefore = phone.states();
  const auto started = std::chrono::steady_clock::now();
  sim->control("POST", "/sim/stream",
               {{"trickle", 8000}, {"flood", {{"uri", league::paths::gameflowPhase}, {"data", {"Matchmaking", "ReadyCheck"}}}}});
  const bool flooded = waitUntil(
      [&] { return sim->control("GET", "/sim/stream").value("sent", 0L) >= sentBefore + 20000; }, 30s);
  sim->control("POST", "/sim/stream", {{"trickle", 4}, {"flood", nullptr}});
  ASSERT_TRUE(flooded) << "the flood did not get through";
  setPhase("Lobby");
  // The flood's events still queued for the program come first; under a
  // sanitizer on a busy machine reading them takes seconds of real work.
  EXPECT_TRUE(phone.awaitState([](const json& pushed) { return pushed.value("phase", "") == "Lobby"; }, 30s))
      << "the latest state arrives";
  const auto lasted = std::chrono::steady_clock::now() - started;
  const std::size_t pushed = phone.states() - statesBefore;

  json alerts = sim->control("GET", "/sim/ntfy");
  ASSERT_EQ(alerts.size(), 1u) << alerts.dump();
  EXPECT_EQ(alerts[0]["body"], "Match found. Open Pickwire to accept.");
  // One state per 50 ms at the most, and the one after the flood.
  EXPECT_LE(pushed, static_cast<std::size_t>(lasted / 50ms) + 2) << "over " << lasted / 1ms << " ms";
  EXPECT_GE(pushed, 2u) << "the flickering phase was shown, merged";
}

// ---- With the loops' usual timers: the safety net ----

class StreamTrouble : public LiveFlow {
 protected:
  static void SetUpTestSuite() { start(200ms); }
  void TearDown() override {
    sim->control("POST", "/sim/stream", {{"refuse", false}});
  }
  void loseTheStream() {
    sim->control("POST", "/sim/stream", {{"refuse", true}});
    sim->control("POST", "/sim/stream/drop");
    ASSERT_TRUE(awaitLive(false));
  }
};

TEST_F(StreamTrouble, ARefusedStreamMeansPollingAsBefore) {
  loseTheStream();
  app->forLoops().orders().autoAcceptOn = true;
  setPhase("ReadyCheck");
  EXPECT_TRUE(waitUntil([&] { return wrote("/lol-matchmaking/v1/ready-check/accept"); }, 5s));
  json answer = state();
  EXPECT_EQ(answer["live"], false);
  EXPECT_EQ(answer["phase"], "ReadyCheck");
}

TEST_F(StreamTrouble, AStreamThatDiesMidDraftMissesNoLockInAndComesBack) {
  enter("ChampSelect");
  ASSERT_EQ(post("/api/champion/arm", {{"championId", 157}}).json().value("armed", false), true);
  loseTheStream();
  sim->control("POST", "/sim/advance");  // the turn starts while the stream is down
  EXPECT_TRUE(waitUntil([&] { return wrote(league::paths::action(2), completes); }, 5s));

  sim->control("POST", "/sim/stream", {{"refuse", false}});
  ASSERT_TRUE(awaitLive(true));
  // The seed of the new stream holds what changed while it was down.
  json answer = state();
  EXPECT_EQ(answer["live"], true);
  EXPECT_EQ(sim->session()["actions"][0][2]["completed"], true);
  EXPECT_EQ(answer["champSelect"]["timer"]["phase"], "BAN_PICK");
}

// A resource that goes quiet on the stream while the socket stays up, as the
// game-flow phase did on the real client after an update: the program's
// check over REST, at its own period, corrects the model and the phone.
class QuietResource : public LiveFlow {
 protected:
  static void SetUpTestSuite() { start(300ms); }
};

TEST_F(QuietResource, ThePhoneIsShownTheClientsTruthByTheNextChecks) {
  sim->control("POST", "/sim/silence", {{"uri", league::paths::gameflowPhase}, {"silent", true}});
  StateStreamReader phone(server->url("/api/stream"), PickwireServer::pin);
  setPhase("Matchmaking");
  // Two whole passes of the check after the change: the second began after it.
  ASSERT_TRUE(loops->awaitPasses(Loops::modelCheck, 2, 10s));
  EXPECT_EQ(state()["phase"], "Matchmaking");
  EXPECT_TRUE(app->forLoops().model().live()) << "the stream stays up, and the model with it";
  EXPECT_TRUE(phone.awaitState([](const json& pushed) { return pushed.value("phase", "") == "Matchmaking"; }, 5s))
      << "the correction is pushed";
}

// A real client takes seconds after its lockfile appears before its port
// accepts (4 s has been seen). Until then the phone hears what it hears of
// a client that is not open, never an error; then the program follows it,
// its event stream included.
TEST(SlowClientStart, ThePhoneIsToldLeagueIsNotOpenUntilThePortAcceptsThenItFollows) {
  SimProcess sim(std::vector<std::string>{"--slow-start", "4000"});
  sim.requireReady();
  TestApp made(PickwireServer::pin, [&](Config& config) {
    config.leagueFolder = [folder = sim.folder()] { return folder; };
    config.championCdnURL = unreachableURL;
    config.versionURL = sim.webURL() + "/version.json";
    config.ntfyURL = sim.webURL();
  });
  Loops loops(made.app->forLoops());
  PickwireServer server(*made.app);
  made.app->followEvents();

  std::vector<std::string> answers;
  auto poll = [&] {
    auto reply = server.get("/api/state");
    json state = reply.status == 200 ? reply.json() : json();
    answers.push_back(std::to_string(reply.status) + " " + state.value("phase", "?"));
    return state;
  };
  EXPECT_EQ(poll().value("connected", true), false) << "the port still refuses";
  ASSERT_TRUE(waitUntil([&] { return poll().value("connected", false); }, 15s));
  for (const auto& answer : answers) {
    EXPECT_TRUE(answer == "200 Offline" || answer == "200 None") << answer;
  }
  ASSERT_TRUE(waitUntil([&] { return made.app->forLoops().model().live(); }, 10s)) << "the event stream follows";
  sim.post("/sim/phase", {{"phase", "ChampSelect"}});
  EXPECT_TRUE(waitUntil([&] { return poll().value("phase", "") == "ChampSelect"; }, 5s));
}

}  // namespace

