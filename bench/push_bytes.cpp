// The bytes the phone receives in champion select, on the wire: the pushed
// state (GET /api/stream, one response that stays open) beside a poll of
// GET /api/state every 1.5 s on a keep-alive connection, both following the
// same draft at the same time, with a step of the draft every 5 s as in the
// simulator's demo.
#include <curl/curl.h>

#include <cstdio>
#include <future>
#include <string>

#include "common/raw_socket.h"
#include "figures.h"
#include "live_rig.h"

using namespace std::chrono_literals;
using bench::Clock;

namespace {

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// GET /api/state as the phone's poll makes it; the bytes of each answer, head and body.
class StatePoller {
 public:
  explicit StatePoller(const std::string& url) {
    handle_ = curl_easy_init();
    headers_ = curl_slist_append(headers_, (std::string("X-Pin: ") + PickwireServer::pin).c_str());
    curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(handle_, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, discard);
  }
  ~StatePoller() {
    curl_slist_free_all(headers_);
    curl_easy_cleanup(handle_);
  }
  // -1 when the poll failed. The answer has a length, so head and body are all its bytes.
  long poll() {
    long status = 0, head = 0;
    curl_off_t body = 0;
    if (curl_easy_perform(handle_) != CURLE_OK) return -1;
    curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(handle_, CURLINFO_HEADER_SIZE, &head);
    curl_easy_getinfo(handle_, CURLINFO_SIZE_DOWNLOAD_T, &body);
    return status == 200 ? head + static_cast<long>(body) : -1;
  }

 private:
  CURL* handle_ = nullptr;
  curl_slist* headers_ = nullptr;
};

}  // namespace

int main() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  bench::LiveRig rig;
  if (!rig.setLive(true)) {
    std::fprintf(stderr, "the event stream did not come up\n");
    return 1;
  }
  rig.sim->control("POST", "/sim/phase", {{"phase", "ChampSelect"}});
  std::string url = rig.server->url("/");
  auto port = static_cast<unsigned short>(std::stoi(url.substr(url.rfind(':') + 1)));

  const auto window = 30s;
  RawSocket stream("127.0.0.1", port);
  if (!stream.connected() || !stream.send("GET /api/stream HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                          "\r\nX-Pin: " + PickwireServer::pin + "\r\n\r\n")) {
    std::fprintf(stderr, "could not open the push stream\n");
    return 1;
  }
  auto pushed = std::async(std::launch::async, [&stream, window] { return stream.readAll(window); });

  StatePoller poller(rig.server->url("/api/state"));
  long polledBytes = 0;
  int polls = 0, steps = 0;
  const auto start = Clock::now();
  auto nextStep = start + 5s;
  for (auto next = start; next < start + window; next += 1500ms) {
    while (nextStep <= next) {
      std::this_thread::sleep_until(nextStep);
      if (rig.sim->web("POST", "/sim/advance").status == 200) ++steps;
      nextStep += 5s;
    }
    std::this_thread::sleep_until(next);
    long bytes = poller.poll();
    if (bytes < 0) {
      std::fprintf(stderr, "poll %d failed\n", polls);
      return 1;
    }
    polledBytes += bytes;
    ++polls;
  }
  std::string streamBytes = pushed.get();
  const double minutes = std::chrono::duration<double>(window).count() / 60;
  std::size_t states = 0;
  for (auto at = streamBytes.find("data: "); at != std::string::npos; at = streamBytes.find("data: ", at + 1)) ++states;
  if (states == 0) {
    std::fprintf(stderr, "the push stream sent no state: %s\n", streamBytes.substr(0, 300).c_str());
    return 1;
  }

  double pushPerMinute = static_cast<double>(streamBytes.size()) / minutes;
  double pollPerMinute = static_cast<double>(polledBytes) / minutes;
  std::printf("%.0f s of champion select, %d draft steps: pushed %zu bytes in %zu states; "
              "%d polls every 1.5 s: %ld bytes\n",
              std::chrono::duration<double>(window).count(), steps, streamBytes.size(), states, polls, polledBytes);
  figure("bytes per minute to the phone in champion select, polled every 1.5 s",
         format(pollPerMinute / 1024, 1, "KiB"));
  figure("bytes per minute to the phone in champion select, pushed", format(pushPerMinute / 1024, 1, "KiB"));
  curl_global_cleanup();
  return 0;
}
