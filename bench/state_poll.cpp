// The cost of the phone's poll during champion select: GET "/api/state"
// through the program's server (four League client calls behind it) beside
// the same four calls made straight to the simulated client with one raw
// libcurl handle on a warm connection, in the same run. Also checks that the
// program's link to the client keeps its connection over all the polls.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/pickwire_server.h"
#include "client/league_client.h"
#include "common/sim_process.h"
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
  bool poll() {
    for (const char* path : {"/lol-gameflow/v1/gameflow-phase", "/lol-champ-select/v1/session",
                             "/lol-champ-select/v1/bannable-champion-ids", "/lol-gameflow/v1/session"}) {
      curl_easy_setopt(handle_, CURLOPT_URL, (base_ + path).c_str());
      long status = 0;
      if (curl_easy_perform(handle_) != CURLE_OK) return false;
      curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
      if (status != 200) return false;
    }
    return true;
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

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  SimProcess sim;
  sim.requireReady();
  setenv("LOL_PATH", sim.folder().c_str(), 1);
  sim.control("POST", "/sim/phase", {{"phase", "ChampSelect"}});

  App app;
  app.pins = std::make_unique<PinGuard>(PickwireServer::pin);
  app.league = client::makeLeagueClient("");
  app.web = client::makeWebJson();
  PickwireServer server(app);
  RawLeague raw(sim.lcuURL(), lockfilePassword(sim.folder()));

  auto statePoll = [&] {
    auto reply = server.get("/api/state");
    return reply.status == 200 && reply.body.find("\"champSelect\"") != std::string::npos;
  };
  // Warm both paths: connections, discovery, caches.
  for (int i = 0; i < 50; ++i) {
    if (!statePoll() || !raw.poll()) {
      std::fprintf(stderr, "warm-up failed\n");
      return 1;
    }
  }

  // One poll of each, in turn, so load from elsewhere on the machine hits both alike.
  const int polls = 1000;
  long connectionsBefore = sim.connections();
  std::vector<double> stateTimes, rawTimes, hopTimes;
  auto timed = [](auto&& call) {
    auto start = Clock::now();
    bool ok = call();
    return ok ? std::chrono::duration<double, std::micro>(Clock::now() - start).count() : -1.0;
  };
  for (int i = 0; i < polls; ++i) {
    stateTimes.push_back(timed(statePoll));
    rawTimes.push_back(timed([&] { return raw.poll(); }));
    // For reading the figures: one round trip through the program's server
    // alone (PIN check and a 404 answer, no client call).
    hopTimes.push_back(timed([&] { return server.get("/api/no-such-route").status == 404; }));
    if (stateTimes.back() < 0 || rawTimes.back() < 0 || hopTimes.back() < 0) {
      std::fprintf(stderr, "poll %d failed\n", i);
      return 1;
    }
  }
  long connectionsAfter = sim.connections();

  double state = median(stateTimes), direct = median(rawTimes);
  double ratio = state / direct;
  // The raw handle's own connection was opened during warm-up; neither side may open more.
  std::printf("GET /api/state in champion select: %.0f us per poll (median of %d)\n", state, polls);
  std::printf("four direct client calls, raw libcurl: %.0f us\n", direct);
  std::printf("the server's own round trip without client calls: %.0f us\n", median(hopTimes));
  std::printf("ratio: %.2f (target at most 1.20) %s\n", ratio, ratio <= 1.2 ? "MET" : "NOT MET");
  std::printf("client connections at the simulator over %d polls: %ld -> %ld %s\n", polls, connectionsBefore,
              connectionsAfter, connectionsAfter == connectionsBefore ? "(unchanged)" : "(CHANGED)");
  curl_global_cleanup();
  return 0;
}
