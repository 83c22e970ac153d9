// The alerts loop against the simulated League client, its alerts published
// to the simulator's ntfy endpoint. Each test drives the loop's passes itself.
#include "alerts/notify_loop.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>

#include "common/fake_league.h"
#include "client/league_client.h"
#include "common/sim_process.h"

namespace {
using json = nlohmann::json;
using namespace std::chrono_literals;
using Messages = std::vector<std::string>;

const std::string banTurn = "Your turn to ban.";
const std::string pickTurn = "Your turn to pick.";

class AlertLoop : public testing::Test {
 protected:
  static inline SimProcess* sim = nullptr;
  static inline std::shared_ptr<client::LeagueApi> league;

  static void SetUpTestSuite() {
    sim = new SimProcess();
    sim->requireReady();
    league = client::makeLeagueClient("", [folder = sim->folder()] { return folder; });
  }
  static void TearDownTestSuite() {
    league.reset();
    delete sim;
    sim = nullptr;
  }
  void SetUp() override { sim->control("POST", "/sim/reset"); }

  TempDir temp;
  SettingsStore store{[this] { return temp.path(); }};
  std::atomic<bool> autoAcceptOn{false};
  // After the store: its senders read the settings until they end.
  NotifyLoop loop;

  Ntfy ntfy() { return Ntfy(client::makeWebHttpClient(), sim->webURL(), store); }
  void pass(int times = 1) {
    for (int i = 0; i < times; ++i) loop.notifyPass(*league, ntfy(), autoAcceptOn);
  }
  void setPhase(const std::string& phase) { sim->post("/sim/phase", {{"phase", phase}}); }
  void setSwitch(bool settingsT::*field, bool on) {
    store.updateSettings([&](settingsT& s) { s.*field = on; });
  }

  // Everything published so far, once the senders have ended.
  json published() {
    loop.senders().waitUntilIdle();
    return sim->control("GET", "/sim/ntfy");
  }
  Messages messages() {
    Messages found;
    for (const auto& alert : published()) found.push_back(alert.value("body", ""));
    return found;
  }

  // The local player's action of `type` with its turn running, or null.
  static json myRunning(const json& session, const std::string& type) {
    for (const auto& group : session["actions"]) {
      for (const auto& action : group) {
        if (action["actorCellId"] == session["localPlayerCellId"] && action["type"] == type &&
            action["isInProgress"] == true && action["completed"] == false) {
          return action;
        }
      }
    }
    return nullptr;
  }
  // Advances the draft until the player's pick turn runs, passing the loop
  // after every step (so also once the pick has started).
  json advanceToMyPick() {
    for (int step = 0; step < 12; ++step) {
      json session = sim->session();
      if (auto pick = myRunning(session, "pick"); !pick.is_null()) return pick;
      sim->post("/sim/advance");
      pass();
    }
    ADD_FAILURE() << "the player's pick never started";
    return nullptr;
  }
};

TEST_F(AlertLoop, OneMatchAlertPerReadyCheckWithTheAutoAcceptWording) {
  for (bool autoAccept : {true, false}) {
    sim->control("POST", "/sim/reset");
    autoAcceptOn = autoAccept;
    setPhase("Matchmaking");
    pass();
    setPhase("ReadyCheck");
    pass(3);
    std::string expected = autoAccept ? "Match found. Auto-accept is on." : "Match found. Open Pickwire to accept.";
    json alerts = published();
    ASSERT_EQ(alerts.size(), 1u) << alerts.dump();
    EXPECT_EQ(alerts[0]["body"], expected);
    EXPECT_EQ(alerts[0]["topic"], store.getSettings().NtfyTopic);
    EXPECT_EQ(alerts[0]["headers"]["title"], "Pickwire");
    EXPECT_EQ(alerts[0]["headers"]["priority"], "high");
    EXPECT_EQ(alerts[0]["headers"]["tags"], "video_game");
    EXPECT_FALSE(alerts[0]["headers"].contains("content-type")) << alerts[0].dump();

    // The next ready check is a new match.
    setPhase("Matchmaking");
    pass();
    setPhase("ReadyCheck");
    pass();
    EXPECT_EQ(messages(), Messages(2, expected));
  }
}

TEST_F(AlertLoop, NoMatchAlertWithTheSwitchOffNorLaterInThatReadyCheck) {
  setSwitch(&settingsT::NotifyMatch, false);
  setPhase("ReadyCheck");
  pass();
  setSwitch(&settingsT::NotifyMatch, true);
  pass(2);
  EXPECT_EQ(messages(), Messages{});
}

// A ready check is one alert from its opening to its end, whatever the
// readings in between say; only the ready check itself reads over.
TEST_F(AlertLoop, OneMatchAlertPerReadyCheckWhateverTheReadingsSay) {
  const std::string phasePath = "/lol-gameflow/v1/gameflow-phase";
  const std::string checkPath = "/lol-matchmaking/v1/ready-check";
  setPhase("ReadyCheck");
  pass();
  // Failed readings of either resource.
  sim->override({{"method", "GET"}, {"path", phasePath}, {"status", 500}, {"times", 1}});
  sim->override({{"method", "GET"}, {"path", checkPath}, {"status", 500}, {"times", 1}});
  pass(3);
  // A phase that flickers while the ready check is still in progress.
  for (const char* phase : {"Matchmaking", "None", "ReadyCheck", "Lobby", "ReadyCheck"}) {
    sim->override({{"method", "GET"}, {"path", phasePath}, {"body", phase}, {"times", 1}});
    pass();
  }
  pass();
  EXPECT_EQ(messages(), Messages{"Match found. Open Pickwire to accept."});

  // The ready check reads over, then a new one opens: that is a new match.
  sim->post("/sim/ready-check", {{"state", "StrangerNotReady"}});
  pass();
  sim->post("/sim/ready-check", {{"state", "InProgress"}});
  pass(2);
  EXPECT_EQ(messages(), Messages(2, "Match found. Open Pickwire to accept."));
}

TEST_F(AlertLoop, OneBanAlertThenOnePickAlertNoneDuringPlanningOrOthersTurns) {
  setPhase("ChampSelect");
  pass(2);
  EXPECT_EQ(messages(), Messages{}) << "the bans are marked in progress while planning, but nobody may ban yet";
  sim->post("/sim/advance");  // planning ends, the bans run
  ASSERT_FALSE(myRunning(sim->session(), "ban").is_null());
  pass(3);
  EXPECT_EQ(messages(), Messages{banTurn});
  advanceToMyPick();  // a pass at every step: the other players' picks, then the player's
  pass(3);
  EXPECT_EQ(messages(), (Messages{banTurn, pickTurn}));
}

TEST_F(AlertLoop, ASwitchTurnedOnDuringTheTurnBringsNoAlertForIt) {
  setSwitch(&settingsT::NotifyPick, false);
  setPhase("ChampSelect");
  sim->post("/sim/advance");
  advanceToMyPick();
  pass();
  setSwitch(&settingsT::NotifyPick, true);
  pass(2);
  EXPECT_EQ(messages(), Messages{});
}

// Action ids repeat from one game to the next (the simulator's, like the real
// client's, start at the same numbers each time), so the next game's pick
// must alert again however the last champion select ended.
struct NextGameCase {
  const char* name;
  bool failedReadingBetween;
};
void PrintTo(const NextGameCase& c, std::ostream* out) { *out << c.name; }

class AlertLoopNextGame : public AlertLoop, public testing::WithParamInterface<NextGameCase> {};

TEST_P(AlertLoopNextGame, PickAlertsAgain) {
  setSwitch(&settingsT::NotifyBan, false);
  setPhase("ChampSelect");
  sim->post("/sim/advance");
  json firstPick = advanceToMyPick();
  pass();
  ASSERT_EQ(messages(), Messages{pickTurn});

  if (GetParam().failedReadingBetween) {
    sim->override({{"method", "GET"}, {"path", "/lol-gameflow/v1/gameflow-phase"}, {"status", 500}, {"times", 1}});
    pass();
    setPhase("Lobby");
  } else {
    setPhase("InProgress");
  }
  pass();
  setPhase("ChampSelect");
  sim->post("/sim/advance");
  json secondPick = advanceToMyPick();
  ASSERT_EQ(secondPick["id"], firstPick["id"]);
  pass(2);
  EXPECT_EQ(messages(), (Messages{pickTurn, pickTurn}));
}

INSTANTIATE_TEST_SUITE_P(Cases, AlertLoopNextGame,
                         testing::Values(NextGameCase{"AfterChampSelect", false},
                                         NextGameCase{"AfterAFailedReadingAndTheLobby", true}));

TEST_F(AlertLoop, AFailedReadingInsideChampSelectKeepsItsTurnsHandled) {
  setSwitch(&settingsT::NotifyBan, false);
  setPhase("ChampSelect");
  sim->post("/sim/advance");
  advanceToMyPick();
  pass();
  sim->override({{"method", "GET"}, {"path", "/lol-gameflow/v1/gameflow-phase"}, {"status", 500}, {"times", 1}});
  pass(3);
  EXPECT_EQ(messages(), Messages{pickTurn});
}

// Sessions set verbatim: which actions are the player's running turn.
struct SessionCase {
  const char* name;
  const char* timerPhase;
  const char* actions;
  Messages alerts;
};
void PrintTo(const SessionCase& c, std::ostream* out) { *out << c.name; }

class AlertLoopSession : public AlertLoop, public testing::WithParamInterface<SessionCase> {};

TEST_P(AlertLoopSession, TurnAlerts) {
  const SessionCase& c = GetParam();
  json session = {{"localPlayerCellId", 2},
                  {"timer", {{"phase", c.timerPhase}}},
                  {"actions", json::parse(c.actions)},
                  {"myTeam", json::array()},
                  {"theirTeam", json::array()}};
  sim->post("/sim/session", session);
  pass(2);
  // Alerts of one pass go out side by side, so they arrive in any order.
  Messages sent = messages(), expected = c.alerts;
  std::sort(sent.begin(), sent.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sent, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, AlertLoopSession,
    testing::Values(
        SessionCase{"MyBan", "BAN_PICK", R"([[{"id":2,"actorCellId":2,"type":"ban","completed":false,"isInProgress":true}]])",
                    {banTurn}},
        SessionCase{"AnotherPlayersTurn", "BAN_PICK",
                    R"([[{"id":3,"actorCellId":3,"type":"ban","completed":false,"isInProgress":true}]])", {}},
        SessionCase{"Completed", "BAN_PICK",
                    R"([[{"id":2,"actorCellId":2,"type":"pick","completed":true,"isInProgress":true}]])", {}},
        SessionCase{"NotInProgress", "BAN_PICK",
                    R"([[{"id":2,"actorCellId":2,"type":"pick","completed":false,"isInProgress":false}]])", {}},
        SessionCase{"Planning", "PLANNING",
                    R"([[{"id":2,"actorCellId":2,"type":"ban","completed":false,"isInProgress":true}]])", {}},
        SessionCase{"OtherType", "BAN_PICK",
                    R"([[{"id":9,"actorCellId":2,"type":"ten_bans_reveal","completed":false,"isInProgress":true}]])",
                    {}},
        SessionCase{"BanAndPickRunningTogether", "BAN_PICK",
                    R"([[{"id":2,"actorCellId":2,"type":"ban","completed":false,"isInProgress":true}],
                        [{"id":14,"actorCellId":2,"type":"pick","completed":false,"isInProgress":true}]])",
                    {pickTurn, banTurn}},
        SessionCase{"OddEntriesSkipped", "BAN_PICK",
                    R"([{"not":"a group"}, ["x", 5, {"id":14.7,"actorCellId":2.2,"type":"pick","isInProgress":true}]])",
                    {pickTurn}}));

TEST_F(AlertLoop, NoSessionOrNoPlayerCellMeansNoTurn) {
  sim->post("/sim/session", {{"timer", {{"phase", "BAN_PICK"}}},
                             {"actions", {{{{"id", 1}, {"actorCellId", 0}, {"type", "ban"}, {"isInProgress", true}}}}}});
  pass();
  sim->override({{"method", "GET"}, {"path", "/lol-champ-select/v1/session"}, {"status", 404}});
  pass();
  EXPECT_EQ(messages(), Messages{});
}

TEST(Ntfy, SendFailuresAreErrors) {
  TempDir temp;
  SettingsStore store([&temp] { return temp.path(); });
  auto http = client::makeWebHttpClient();
  EXPECT_THROW(Ntfy(http, "", store).sendNtfy("Pickwire", "x", "high"), client::RequestNotBuilt);
  EXPECT_THROW(Ntfy(http, "http://127.0.0.1:1", store).sendNtfy("Pickwire", "x", "high"), client::ExchangeFailed);
}

TEST(Ntfy, ViewNamesTheServerWithoutItsScheme) {
  TempDir temp;
  SettingsStore store([&temp] { return temp.path(); });
  std::string topic = store.getSettings().NtfyTopic;
  for (auto [base, server] : {std::pair{"https://ntfy.sh", "ntfy.sh"}, {"http://10.0.0.2:81/ntfy", "10.0.0.2:81/ntfy"},
                              {"https://http://odd", "odd"}, {"ftp://x", "ftp://x"}}) {
    json view = Ntfy(nullptr, base, store).notifyView();
    EXPECT_EQ(view, json({{"topic", topic},
                          {"server", server},
                          {"link", std::string("ntfy://") + server + "/" + topic},
                          {"match", true},
                          {"ban", true},
                          {"pick", true}}))
        << base;
  }
}

// Records the URL of every request and answers 200.
class RecordingHttp : public client::HttpClient {
 public:
  std::vector<std::string> urls;
  client::HttpReply send(const std::string&, const std::string& url, const client::HttpHeaders&,
                         const std::optional<std::string>&, std::chrono::milliseconds, std::size_t) override {
    urls.push_back(url);
    return {200, "{}"};
  }
};

// A topic edited by hand in the settings file stays one path segment in the
// post and in the subscribe link, whatever characters it holds.
TEST(Ntfy, TheTopicIsOnePathSegmentWhateverItHolds) {
  struct Case {
    std::string topic;
    std::string segment;
  };
  const Case cases[] = {
      {"pickwire-0123456789abcdef", "pickwire-0123456789abcdef"},
      {"alerts/other", "alerts%2Fother"},
      {"alerts?x=1", "alerts%3Fx%3D1"},
      {"alerts#x", "alerts%23x"},
      {"my alerts", "my%20alerts"},
      {"100%", "100%25"},
      {"caf\xc3\xa9", "caf%C3%A9"},
  };
  TempDir temp;
  SettingsStore store([&temp] { return temp.path(); });
  auto http = std::make_shared<RecordingHttp>();
  Ntfy ntfy(http, "https://ntfy.example/base", store);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.topic);
    store.updateSettings([&](settingsT& s) { s.NtfyTopic = c.topic; });
    http->urls.clear();
    ntfy.sendNtfy("Pickwire", "x", "high");
    EXPECT_EQ(http->urls, std::vector<std::string>{"https://ntfy.example/base/" + c.segment});
    json view = ntfy.notifyView();
    EXPECT_EQ(view["link"], "ntfy://ntfy.example/base/" + c.segment);
    EXPECT_EQ(view["topic"], c.topic) << "shown as it is";
  }
}

// Through the real transport: a query or fragment in the topic never
// publishes to the topic in front of it.
TEST_F(AlertLoop, AHandEditedTopicNeverPublishesToAnother) {
  for (const char* topic : {"alerts?x=1", "alerts#x", "alerts/x"}) {
    SCOPED_TRACE(topic);
    store.updateSettings([&](settingsT& s) { s.NtfyTopic = topic; });
    EXPECT_THROW(ntfy().sendNtfy("Pickwire", "x", "high"), std::runtime_error) << "no such topic on the server";
  }
  EXPECT_EQ(published(), json::array());
}

// A loopback port that takes connections and never answers them; closing it
// resets them all.
class SilentServer {
 public:
  SilentServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd_, 64);
    socklen_t size = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { close(fd_); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  unsigned short port_ = 0;
};

TEST(AlertSendersBound, AHangingNtfyServerNeverStallsTheLoop) {
  TempDir temp;
  SettingsStore store([&temp] { return temp.path(); });
  FakeLeague league;
  std::atomic<bool> autoAcceptOn{false};
  NotifyLoop loop;
  auto silent = std::make_unique<SilentServer>();
  Ntfy ntfy(client::makeWebHttpClient(), silent->url(), store);

  // Six ready checks in a row, each one alert the server never answers.
  for (int match = 0; match < 6; ++match) {
    for (const char* phase : {"Matchmaking", "ReadyCheck"}) {
      league.reply("GET /lol-gameflow/v1/gameflow-phase", 200, phase);
      league.reply("GET /lol-matchmaking/v1/ready-check", 200,
                   {{"state", std::string(phase) == "ReadyCheck" ? "InProgress" : "Invalid"}});
      auto started = std::chrono::steady_clock::now();
      loop.notifyPass(league, ntfy, autoAcceptOn);
      EXPECT_LT(std::chrono::steady_clock::now() - started, 1s) << "a pass waited for the ntfy server";
    }
  }
  EXPECT_EQ(loop.senders().running(), AlertSenders::mostAtOnce) << "the alerts beyond four are dropped";

  silent.reset();  // the hanging exchanges fail at once
  auto waited = std::chrono::steady_clock::now();
  loop.senders().waitUntilIdle();
  EXPECT_LT(std::chrono::steady_clock::now() - waited, 5s);
  EXPECT_TRUE(loop.senders().start([] {})) << "room again once they ended";
}

// Takes every alert at once and keeps its message; senders post from threads of their own.
class RecordingNtfy : public client::HttpClient {
 public:
  client::HttpReply send(const std::string&, const std::string&, const client::HttpHeaders&,
                         const std::optional<std::string>& body, std::chrono::milliseconds, std::size_t) override {
    std::lock_guard lock(mu_);
    bodies_.push_back(body.value_or(""));
    return {200, "{}"};
  }
  Messages bodies() {
    std::lock_guard lock(mu_);
    return bodies_;
  }

 private:
  std::mutex mu_;
  Messages bodies_;
};

// The loop against a scripted client, a recording ntfy server and a clock
// the test moves.
class ScriptedAlerts : public testing::Test {
 protected:
  TempDir temp;
  SettingsStore store{[this] { return temp.path(); }};
  std::shared_ptr<RecordingNtfy> http = std::make_shared<RecordingNtfy>();
  Ntfy ntfy{http, "http://ntfy.test", store};
  FakeLeague league;
  std::atomic<bool> autoAcceptOn{false};
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
  NotifyLoop loop{[this] { return now; }};
  std::map<std::int64_t, TurnArming> armings;

  void pass() {
    loop.notifyPass(league, ntfy, autoAcceptOn, [this](std::int64_t id) {
      auto found = armings.find(id);
      return found == armings.end() ? TurnArming::none : found->second;
    });
    loop.senders().waitUntilIdle();
  }
  void readyCheck(bool open) {
    league.reply("GET /lol-gameflow/v1/gameflow-phase", 200, open ? "ReadyCheck" : "Matchmaking");
    league.reply("GET /lol-matchmaking/v1/ready-check", 200, {{"state", open ? "InProgress" : "Invalid"}});
  }
  // The player's pick with id 7 running.
  void myPickRuns() {
    league.reply("GET /lol-gameflow/v1/gameflow-phase", 200, "ChampSelect");
    league.reply("GET /lol-champ-select/v1/session", 200,
                 json::parse(R"({"localPlayerCellId":1,"timer":{"phase":"BAN_PICK"},"actions":[[
                   {"id":7,"actorCellId":1,"type":"pick","completed":false,"isInProgress":true}]]})"));
  }
};

TEST_F(ScriptedAlerts, AtMostTenAlertsInABurstThenOneEverySixSeconds) {
  for (int check = 0; check < 30; ++check) {
    readyCheck(true);
    pass();
    readyCheck(false);
    pass();
  }
  EXPECT_EQ(http->bodies().size(), 10u);
  now += 5s;
  readyCheck(true);
  pass();
  EXPECT_EQ(http->bodies().size(), 10u) << "not yet six seconds";
  readyCheck(false);
  pass();
  now += 1s;
  readyCheck(true);
  pass();
  EXPECT_EQ(http->bodies().size(), 11u);
  now += 10min;
  for (int check = 0; check < 30; ++check) {
    readyCheck(false);
    pass();
    readyCheck(true);
    pass();
  }
  EXPECT_EQ(http->bodies().size(), 21u) << "a full burst again after a quiet while, never more";
}

// What the turn's alerts say when an action was armed for the player.
struct ArmedCase {
  const char* name;
  TurnArming atStart;  // when the turn's first pass reads it
  TurnArming later;    // at the passes after
  Messages alerts;
};
void PrintTo(const ArmedCase& c, std::ostream* out) { *out << c.name; }

class ArmedTurnAlerts : public ScriptedAlerts, public testing::WithParamInterface<ArmedCase> {};

TEST_P(ArmedTurnAlerts, SayWhatPickwireDoesAndOnlyAFailureComesSecond) {
  const ArmedCase& c = GetParam();
  myPickRuns();
  armings[7] = c.atStart;
  pass();
  armings[7] = c.later;
  pass();
  pass();
  EXPECT_EQ(http->bodies(), c.alerts);
}

const std::string pickArmed = "Your turn to pick. Pickwire is locking in for you.";
const std::string pickFailed = "Could not lock in for you: your turn to pick.";

INSTANTIATE_TEST_SUITE_P(
    Armings, ArmedTurnAlerts,
    testing::Values(ArmedCase{"NotArmed", TurnArming::none, TurnArming::none, {pickTurn}},
                    ArmedCase{"ArmedAndLocked", TurnArming::armed, TurnArming::lockedIn, {pickArmed}},
                    ArmedCase{"LockedBeforeTheAlert", TurnArming::lockedIn, TurnArming::lockedIn, {pickArmed}},
                    ArmedCase{"ArmedThenRefused", TurnArming::armed, TurnArming::failed, {pickArmed, pickFailed}},
                    ArmedCase{"RefusedBeforeTheAlert", TurnArming::failed, TurnArming::failed, {pickFailed}}));

TEST_F(ScriptedAlerts, ABanArmedSaysBanAndItsFailureToo) {
  league.reply("GET /lol-gameflow/v1/gameflow-phase", 200, "ChampSelect");
  league.reply("GET /lol-champ-select/v1/session", 200,
               json::parse(R"({"localPlayerCellId":1,"timer":{"phase":"BAN_PICK"},"actions":[[
                 {"id":3,"actorCellId":1,"type":"ban","completed":false,"isInProgress":true}]]})"));
  armings[3] = TurnArming::armed;
  pass();
  armings[3] = TurnArming::failed;
  pass();
  EXPECT_EQ(http->bodies(),
            (Messages{"Your turn to ban. Pickwire is banning for you.", "Could not ban for you: your turn to ban."}));
}

// A flickering phase never brings a turn back: the turns are forgotten only
// when the session is gone.
TEST_F(ScriptedAlerts, ATurnIsForgottenOnlyWithItsSession) {
  myPickRuns();
  pass();
  for (const char* phase : {"None", "ChampSelect", "Lobby", "ChampSelect"}) {
    league.reply("GET /lol-gameflow/v1/gameflow-phase", 200, phase);
    pass();
  }
  league.reply("GET /lol-gameflow/v1/gameflow-phase", 200, "None");
  league.replyOnce("GET /lol-champ-select/v1/session", 500);
  pass();
  myPickRuns();
  pass();
  EXPECT_EQ(http->bodies(), Messages{pickTurn}) << "neither a flickering phase nor a failed reading ends the turn";

  // The session gone, the next game's pick of the same id is a new turn.
  league.reply("GET /lol-gameflow/v1/gameflow-phase", 200, "None");
  league.replyOnce("GET /lol-champ-select/v1/session", 404);
  pass();
  myPickRuns();
  pass();
  EXPECT_EQ(http->bodies(), (Messages{pickTurn, pickTurn}));
}

}  // namespace
