// Where the real League client is awkward, the simulator is awkward the same
// way: its champion-select timer is a snapshot that reads return unchanged
// until the session changes, a resource can go quiet on the event stream, and
// its port can refuse connections for a while after the lockfile appears.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "common/raw_socket.h"
#include "stream_fixture.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

const std::string champSelectSession = "/lol-champ-select/v1/session";

std::int64_t stamp(const json& session) { return session["timer"]["internalNowInEpochMs"].get<std::int64_t>(); }
std::int64_t left(const json& session) { return session["timer"]["adjustedTimeLeftInPhase"].get<std::int64_t>(); }

TEST(SimTimer, ReadsReturnTheSnapshotOfTheLastChangeUntilTheNext) {
  SimProcess sim;
  ASSERT_TRUE(sim.ready()) << sim.readyLine();
  sim.post("/sim/phase", {{"phase", "ChampSelect"}});
  const json first = sim.lcuJson(champSelectSession);
  // Time passes with nothing changing: the client's time is what this test is about.
  std::this_thread::sleep_for(1200ms);
  const json again = sim.lcuJson(champSelectSession);
  EXPECT_EQ(again["timer"], first["timer"]) << "a read does not make a new snapshot";

  const json truth = sim.session();
  EXPECT_GE(stamp(truth) - stamp(first), 1200);
  EXPECT_EQ(left(truth) + stamp(truth), left(first) + stamp(first)) << "the true clock runs to the same end";

  // A change of the session makes a new snapshot, as of its moment.
  std::int64_t champion = sim.lcuJson("/lol-champ-select/v1/bannable-champion-ids")[0];
  json hover = {{"championId", champion}};
  ASSERT_EQ(sim.lcu("PATCH", "/lol-champ-select/v1/session/actions/2", &hover).status, 204);
  const json changed = sim.lcuJson(champSelectSession);
  EXPECT_GE(stamp(changed), stamp(truth));
  EXPECT_EQ(left(changed) + stamp(changed), left(first) + stamp(first));
}

class SimQuietResource : public SimStream {};

TEST_F(SimQuietResource, ASilencedResourceSendsNoEventsWhileItsRestAnswerMovesOn) {
  auto client = subscribed({allEventsTopic});
  sim.post("/sim/silence", {{"uri", phaseUri}, {"silent", true}});
  std::size_t mark = client->eventCount();
  sim.post("/sim/phase", {{"phase", "Lobby"}});
  // The game-flow session's event goes out after the phase's would have.
  ASSERT_TRUE(client->waitForEvent(withUri("/lol-gameflow/v1/session"), mark, 5s));
  sim.post("/sim/pages", {{"limit", 5}});
  ASSERT_TRUE(client->waitForEvent(withUri("/lol-perks/v1/inventory"), mark, 5s));
  EXPECT_TRUE(ofUri(client->events(mark), phaseUri).empty());
  EXPECT_EQ(sim.lcuJson(phaseUri), "Lobby");
  EXPECT_EQ(streamStats()["streams"], 1) << "the stream stays open";

  sim.post("/sim/silence", {{"uri", phaseUri}, {"silent", false}});
  mark = client->eventCount();
  sim.post("/sim/phase", {{"phase", "Matchmaking"}});
  auto phase = client->waitForEvent(withUri(phaseUri), mark, 5s);
  ASSERT_TRUE(phase);
  EXPECT_EQ(phase->data, "Matchmaking");

  EXPECT_EQ(sim.web("POST", "/sim/silence", json{{"uri", phaseUri}}).status, 400);
}

// True when a TCP connection to 127.0.0.1:`port` is refused.
bool connectionRefused(unsigned short port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  const bool wasRefused =
      connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno == ECONNREFUSED;
  close(fd);
  return wasRefused;
}

TEST(SimSlowStart, ThePortRefusesForAWhileAfterTheLockfileThenAnswers) {
  const auto started = std::chrono::steady_clock::now();
  SimProcess sim(std::vector<std::string>{"--slow-start", "1500"});
  ASSERT_TRUE(sim.ready()) << sim.readyLine();
  const auto port = static_cast<unsigned short>(std::stoi(sim.port()));
  EXPECT_TRUE(connectionRefused(port)) << "the lockfile is there, the port is not yet";
  EXPECT_EQ(sim.web("GET", "/sim/phase").status, 200) << "the web port listens at once";

  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (connectionRefused(port) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 1500ms);
  EXPECT_EQ(sim.lcu("GET", phaseUri).status, 200);
}

}  // namespace
