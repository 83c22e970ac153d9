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

TEST_F(AlertLoop, AFailedReadingInAReadyCheckAlertsAgain) {
  setPhase("ReadyCheck");
  pass();
  sim->override({{"method", "GET"}, {"path", "/lol-gameflow/v1/gameflow-phase"}, {"status", 500}, {"times", 1}});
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

}  // namespace
