// Latency of one League client GET on a warm connection: through Pickwire's
// lcu (discovery cache, shared handle pool, JSON decoding) beside the same
// request on one raw libcurl easy handle, in the same run against the
// simulated client over TLS. The two alternate call by call so that the
// machine's changing load hits both alike.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/discovery.h"
#include "client/league_client.h"
#include "figures.h"
#include "common/sim_process.h"

using Clock = std::chrono::steady_clock;

namespace {

const std::string path = "/lol-gameflow/v1/gameflow-phase";

// libcurl may deliver one response in several pieces, so each is appended. Returning anything
// other than the full byte count would make libcurl abort the transfer.
size_t keepBody(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

// The request as a plain libcurl program would make it.
class RawCurl {
 public:
  // The options are set once and stay on the handle, so get() pays for the transfer alone and can
  // reuse the open connection. libcurl copies the URL but not the header list, which therefore has
  // to live as long as the handle uses it.
  RawCurl(const std::string& url, const std::string& authorization) : handle_(curl_easy_init()) {
    headers_ = curl_slist_append(headers_, ("Authorization: " + authorization).c_str());
    headers_ = curl_slist_append(headers_, "Accept: application/json");
    curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(handle_, CURLOPT_PROXY, "");
    curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle_, CURLOPT_TIMEOUT_MS, 4000L);
    curl_easy_setopt(handle_, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, keepBody);
    // The handle keeps this address, so the object must stay where it was constructed.
    curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &body_);
  }
  ~RawCurl() {
    curl_slist_free_all(headers_);
    curl_easy_cleanup(handle_);
  }
  // Gives 0 when the transfer itself fails, timeout included, so a caller comparing with 200
  // catches both kinds of failure.
  long get() {
    body_.clear();
    long status = 0;
    if (curl_easy_perform(handle_) == CURLE_OK) curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
    return status;
  }

 private:
  CURL* handle_;
  curl_slist* headers_ = nullptr;
  std::string body_;
};

// Rounds to the nearest rank: for 5000 values, p90 is index 0.9 * 4999 + 0.5 = 4499.6, cut to
// 4499. The values must not be empty, as size() - 1 would wrap around. Sorting works on a copy, so
// the caller's order stays.
double percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5)];
}

double mean(const std::vector<double>& values) {
  double sum = 0;
  for (double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

}  // namespace

int main() {
  SimProcess sim;
  sim.requireReady();
  auto league = client::makeLeagueClient("", [folder = sim.folder()] { return folder; });

  // lcu does its own discovery, but the raw handle has to be given the password, so it is read
  // here from the simulated client's lockfile.
  auto lockfile = client::fromLockfile(client::platformSources([folder = sim.folder()] { return folder; }));
  if (!lockfile) {
    std::fprintf(stderr, "no lockfile in %s\n", sim.folder().c_str());
    return 1;
  }
  RawCurl raw(sim.lcuURL() + path, client::basicAuthorization(lockfile->password));

  // The first 300 rounds go to `discard`, which keeps connection setup and the TLS handshake out
  // of the figures.
  const int calls = 5000, warmUp = 300;
  std::vector<double> viaLcu, viaRaw, discard;
  // The duration is computed before push_back runs, so growth of the vector is not part of the
  // measured time.
  auto timeCall = [](std::vector<double>& into, auto&& call) {
    auto start = Clock::now();
    bool ok = call();
    into.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    return ok;
  };
  auto lcuCall = [&] { return league->lcu("GET", path).status == 200; };
  auto rawCall = [&] { return raw.get() == 200; };
  for (int i = 0; i < warmUp + calls; ++i) {
    bool counted = i >= warmUp;
    // Swap the order every call so neither always follows the other.
    bool lcuFirst = i % 2 == 0;
    bool ok = true;
    for (int pass = 0; pass < 2; ++pass) {
      // With i even, pass 0 gives true == true, so lcu goes first and raw second; with i odd, pass
      // 0 gives true == false, so raw goes first.
      bool useLcu = (pass == 0) == lcuFirst;
      auto& into = !counted ? discard : useLcu ? viaLcu : viaRaw;
      // The timed call stands left of &&, so the second request is still made when the first one
      // failed.
      ok = (useLcu ? timeCall(into, lcuCall) : timeCall(into, rawCall)) && ok;
    }
    if (!ok) {
      std::fprintf(stderr, "request %d failed\n", i);
      return 1;
    }
  }

  std::printf("lcu GET %s on a warm TLS connection, %zu calls each\n", path.c_str(), viaLcu.size());
  std::printf("  %-22s p50 %7.1f us  p90 %7.1f us  mean %7.1f us\n", "Pickwire lcu", percentile(viaLcu, 0.5),
              percentile(viaLcu, 0.9), mean(viaLcu));
  std::printf("  %-22s p50 %7.1f us  p90 %7.1f us  mean %7.1f us\n", "raw libcurl handle", percentile(viaRaw, 0.5),
              percentile(viaRaw, 0.9), mean(viaRaw));
  std::printf("  ratio lcu/raw: p50 %.3f  mean %.3f  (target <= 1.1)\n",
              percentile(viaLcu, 0.5) / percentile(viaRaw, 0.5), mean(viaLcu) / mean(viaRaw));
  // The verdict uses the unrounded ratio: 1.104 prints as 1.10 and still counts as not met. The
  // exit code stays 0 either way.
  double ratio = percentile(viaLcu, 0.5) / percentile(viaRaw, 0.5);
  figure("one lcu GET / raw libcurl GET, p50", format(ratio, 2), "<= 1.10", verdict(ratio <= 1.1));
  return 0;
}
