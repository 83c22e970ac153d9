// The cost of the phone's poll during champion select: GET "/api/state"
// through the program's server (four League client calls behind it) beside
// the same four calls made straight to the simulated client with raw libcurl
// handles on warm connections, in the same run: one after the other, and
// with the game-flow session call beside the session and bannable calls, as
// the program makes them. Also checks that the program's link to the client
// keeps its connections over all the polls. Then the same poll with the
// event stream live, answered from memory: its time against the server's
// own round trip, and the client calls each quiet poll costs either way.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "app/pickwire_server.h"
#include "app/test_app.h"
#include "client/league_client.h"
#include "figures.h"
#include "common/sim_process.h"
#include "common/wait.h"
#include "support/base64.h"

using Clock = std::chrono::steady_clock;

namespace {

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// Four GETs on one handle, as apiState makes them in champion select.
class RawLeague {
 public:
  RawLeague(const std::string& base, const std::string& password) : base_(base) {
    handle_ = curl_easy_init();
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(handle_, CURLOPT_PROXY, "");
    curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, discard);
    auth_ = "Authorization: Basic " + base64::encode("riot:" + password);
    headers_ = curl_slist_append(headers_, auth_.c_str());
    headers_ = curl_slist_append(headers_, "Accept: application/json");
    curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
  }
  ~RawLeague() {
    curl_slist_free_all(headers_);
    curl_easy_cleanup(handle_);
  }
  bool get(const char* path) {
    curl_easy_setopt(handle_, CURLOPT_URL, (base_ + path).c_str());
    long status = 0;
    if (curl_easy_perform(handle_) != CURLE_OK) return false;
    curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
    return status == 200;
  }

 private:
  std::string base_;
  std::string auth_;
  CURL* handle_ = nullptr;
  curl_slist* headers_ = nullptr;
};

std::string lockfilePassword(const std::string& folder) {
  std::ifstream in(folder + "/lockfile");
  std::string line;
  std::getline(in, line);
  // name:pid:port:password:protocol
  std::size_t at = 0;
  for (int field = 0; field < 3; ++field) at = line.find(':', at) + 1;
  return line.substr(at, line.find(':', at) - at);
}

constexpr const char* phasePath = "/lol-gameflow/v1/gameflow-phase";
constexpr const char* sessionPath = "/lol-champ-select/v1/session";
constexpr const char* bannablePath = "/lol-champ-select/v1/bannable-champion-ids";
constexpr const char* gameflowPath = "/lol-gameflow/v1/session";

bool serialPoll(RawLeague& raw) {
  return raw.get(phasePath) && raw.get(sessionPath) && raw.get(bannablePath) && raw.get(gameflowPath);
}

bool concurrentPoll(RawLeague& main, RawLeague& side) {
  if (!main.get(phasePath)) return false;
  auto mode = std::async(std::launch::async, [&side] { return side.get(gameflowPath); });
  bool ok = main.get(sessionPath) && main.get(bannablePath);
  return mode.get() && ok;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  SimProcess sim;
  sim.requireReady();
  sim.control("POST", "/sim/phase", {{"phase", "ChampSelect"}});

  TestApp made(PickwireServer::pin,
               [&sim](Config& config) { config.leagueFolder = [folder = sim.folder()] { return folder; }; });
  PickwireServer server(*made.app);
  RawLeague raw(sim.lcuURL(), lockfilePassword(sim.folder()));
  RawLeague side(sim.lcuURL(), lockfilePassword(sim.folder()));

  auto statePoll = [&] {
    auto reply = server.get("/api/state");
    return reply.status == 200 && reply.body.find("\"champSelect\"") != std::string::npos;
  };
  // Warm both paths: connections, discovery, caches.
  for (int i = 0; i < 50; ++i) {
    if (!statePoll() || !serialPoll(raw) || !concurrentPoll(raw, side)) {
      std::fprintf(stderr, "warm-up failed\n");
      return 1;
    }
  }

  // One poll of each, in turn, so load from elsewhere on the machine hits both alike.
  const int polls = 1000;
  long connectionsBefore = sim.connections();
  std::vector<double> stateTimes, rawTimes, concurrentTimes, hopTimes;
  auto timed = [](auto&& call) {
    auto start = Clock::now();
    bool ok = call();
    return ok ? std::chrono::duration<double, std::micro>(Clock::now() - start).count() : -1.0;
  };
  for (int i = 0; i < polls; ++i) {
    stateTimes.push_back(timed(statePoll));
    rawTimes.push_back(timed([&] { return serialPoll(raw); }));
    concurrentTimes.push_back(timed([&] { return concurrentPoll(raw, side); }));
    // For reading the figures: one round trip through the program's server
    // alone (PIN check and a 404 answer, no client call).
    hopTimes.push_back(timed([&] { return server.get("/api/no-such-route").status == 404; }));
    if (stateTimes.back() < 0 || rawTimes.back() < 0 || concurrentTimes.back() < 0 || hopTimes.back() < 0) {
      std::fprintf(stderr, "poll %d failed\n", i);
      return 1;
    }
  }
  long connectionsAfter = sim.connections();

  double state = median(stateTimes), serial = median(rawTimes), concurrent = median(concurrentTimes);
  double hop = median(hopTimes);
  double ratio = state / (concurrent + hop);
  // The raw handles' own connections were opened during warm-up; neither side may open more.
  std::printf("GET /api/state in champion select: %.0f us per poll (median of %d)\n", state, polls);
  std::printf("four direct client calls, raw libcurl, one after the other: %.0f us\n", serial);
  std::printf("the same with the game-flow session call beside the others: %.0f us\n", concurrent);
  std::printf("the server's own round trip without client calls: %.0f us\n", hop);
  std::printf("ratio to the concurrent calls plus one hop: %.2f (target at most 1.10) %s\n", ratio,
              ratio <= 1.1 ? "MET" : "NOT MET");
  std::printf("client connections at the simulator over %d polls: %ld -> %ld %s\n", polls, connectionsBefore,
              connectionsAfter, connectionsAfter == connectionsBefore ? "(unchanged)" : "(CHANGED)");
  figure("state poll / (concurrent raw client calls + one hop)", format(ratio, 2) + " (" + format(state, 0, "us") +
             " vs " + format(concurrent, 0, "us") + " + " + format(hop, 0, "us") + "; serial " + format(serial, 0, "us") + ")",
         "<= 1.10", verdict(ratio <= 1.1));
  double perThousand = (connectionsAfter - connectionsBefore) * 1000.0 / polls;
  figure("client connections per 1,000 state polls", format(perThousand, 0), "<= 1", verdict(perThousand <= 1));

  // Client calls of quiet polls (champion select, nothing changing), the
  // state polls alone this time.
  const int quietPolls = 200;
  auto callsPerQuietPoll = [&] {
    long before = sim.requests();
    for (int i = 0; i < quietPolls; ++i) {
      if (!statePoll()) return -1.0;
    }
    return static_cast<double>(sim.requests() - before) / quietPolls;
  };
  double polledCalls = callsPerQuietPoll();

  // On the event stream: the same polls and hops, each pair in turn, on the
  // server's one keep-alive connection.
  made.app->followEvents();
  if (!waitUntil([&] { return made.app->forLoops().model().live(); }, std::chrono::seconds(10))) {
    std::fprintf(stderr, "the event stream did not come up\n");
    return 1;
  }
  auto livePoll = [&] {
    auto reply = server.get("/api/state");
    // Checked without decoding, which would count in the time.
    return reply.status == 200 && reply.body.find("\"live\":true") != std::string::npos &&
           reply.body.find("\"champSelect\"") != std::string::npos;
  };
  // Warm-up; the champion lists are read once for this draft.
  for (int i = 0; i < 50; ++i) {
    if (!livePoll()) {
      std::fprintf(stderr, "live warm-up failed\n");
      return 1;
    }
  }
  const int livePolls = 2000;
  long liveRequestsBefore = sim.requests();
  std::vector<double> liveTimes, liveHopTimes;
  for (int i = 0; i < livePolls; ++i) {
    liveTimes.push_back(timed(livePoll));
    liveHopTimes.push_back(timed([&] { return server.get("/api/no-such-route").status == 404; }));
    if (liveTimes.back() < 0 || liveHopTimes.back() < 0) {
      std::fprintf(stderr, "live poll %d failed\n", i);
      return 1;
    }
  }
  long liveCalls = sim.requests() - liveRequestsBefore;
  double liveCallsPerPoll = callsPerQuietPoll();
  if (polledCalls < 0 || liveCallsPerPoll < 0) {
    std::fprintf(stderr, "a quiet poll failed\n");
    return 1;
  }

  double live = median(liveTimes), liveHop = median(liveHopTimes);
  double liveRatio = live / liveHop, polledRatio = state / hop;
  std::printf("GET /api/state live, from memory: %.0f us per poll vs %.0f us for the plain hop (medians of %d), "
              "%ld client calls meanwhile\n", live, liveHop, livePolls, liveCalls);
  std::printf("polled, the same ratio: %.0f us vs %.0f us\n", state, hop);
  std::printf("client calls per quiet poll: polled %.2f, live %.2f (over %d polls each)\n", polledCalls,
              liveCallsPerPoll, quietPolls);
  figure("state poll / plain hop, polled", format(polledRatio, 2) + " (" + format(state, 0, "us") + " vs " +
             format(hop, 0, "us") + ")");
  figure("state poll / plain hop, live (client calls meanwhile)", format(liveRatio, 2) + " (" + format(live, 0, "us") +
             " vs " + format(liveHop, 0, "us") + "; " + std::to_string(liveCalls) + " calls)",
         "<= 1.20, 0 calls", verdict(liveRatio <= 1.2 && liveCalls == 0));
  figure("client calls per quiet state poll, polled", format(polledCalls, 2));
  figure("client calls per quiet state poll, live", format(liveCallsPerPoll, 2), "0", verdict(liveCallsPerPoll == 0));
  curl_global_cleanup();
  return 0;
}
