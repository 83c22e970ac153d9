/*
 * Puts a server under load from idle connections and from ones that send a request a byte at a
 * time, while a phone thread keeps asking it for its state. runAbuse drives all the abusers from
 * one poll loop, the phone polls on its own clock, and a Watcher samples the server's memory and
 * threads. After the load, it closes the connections, joins the phone and waits for the server's
 * threads to fall before taking the final figures.
 */
#include "common/connection_abuse.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "common/loopback_http.h"
#include "common/process_stats.h"
#include "common/raw_socket.h"

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// Long enough that a byte a second never completes it within the server's limits.
const std::string trickledRequest =
    "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: a-very-slow-client/1.0 (trickling its headers)\r\n"
    "X-Pin: 000000\r\nAccept: application/json\r\n\r\n";

// One place in the crowd, which outlives its sockets: when the server closes one, `fd` goes back
// to -1 and the place reconnects from `reopenAt` on.
struct Abuser {
  std::string from;
  bool trickles = false;
  int fd = -1;
  bool connecting = false;
  Clock::time_point connectedAt{}, reopenAt{};
  std::size_t sent = 0;
};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }


// Samples about five times a second, so a shorter spike can be missed. The peaks stay at -1 until
// a sample exceeds that.
class Watcher {
 public:
  Watcher(pid_t pid) : pid_(pid), thread_([this] { run(); }) {}
  ~Watcher() { stopNow(); }
  void stopNow() {
    stop_ = true;
    // The joinable check lets the destructor call this again after an explicit stop.
    if (thread_.joinable()) thread_.join();
  }
  long memoryPeak() const { return memory_; }
  long threadsPeak() const { return threads_; }

 private:
  void run() {
    while (!stop_) {
      memory_ = std::max(memory_.load(), anonymousKiB(pid_));
      threads_ = std::max(threads_.load(), threadCount(pid_));
      std::this_thread::sleep_for(200ms);
    }
  }
  pid_t pid_;
  std::atomic<bool> stop_{false};
  std::atomic<long> memory_{-1}, threads_{-1};
  // Last on purpose: members are initialized in order of declaration, and the thread uses the ones
  // above as soon as it starts.
  std::thread thread_;
};

}  // namespace

// Nearest rank on a sorted copy: for four values and a share of 0.5 the index is 0.5 * 3 + 0.5 =
// 2, the third value. No values give 0.
double percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

AbuseReport runAbuse(const AbuseOptions& options) {
  AbuseReport report;
  report.memoryBeforeKiB = anonymousKiB(options.program);
  report.threadsBefore = threadCount(options.program);
  Watcher watcher(options.program);

  std::vector<Abuser> abusers;
  // The integer quotient below steps up once per trickler: with 3 idle and 1 trickling, (i + 1) *
  // 1 / 4 differs from i * 1 / 4 at i = 3 alone. The address list must not be empty, as it is
  // indexed modulo its size.
  for (int i = 0; i < options.idle + options.tricklers; ++i) {
    Abuser abuser;
    abuser.from = options.abuserAddresses[static_cast<std::size_t>(i) % options.abuserAddresses.size()];
    // Spread evenly, so that both kinds are among the connections a full server holds.
    abuser.trickles = (i + 1) * options.tricklers / (options.idle + options.tricklers) !=
                      i * options.tricklers / (options.idle + options.tricklers);
    abusers.push_back(abuser);
  }

  std::atomic<bool> stop{false};
  // This thread and the loop below write different fields of `report`, so no lock is needed,
  // provided the phone is joined before its results are used.
  std::thread phone([&] {
    LoopbackHttp http(options.port, options.phoneAddress);
    // `next` moves by a fixed step, so polls that a slow answer has delayed follow without a
    // pause.
    for (auto next = Clock::now(); !stop; next += options.phoneEvery) {
      std::this_thread::sleep_until(next);
      auto answer = http.get("/api/state", {"X-Pin: " + options.pin}, 10s);
      ++report.phonePolls;
      if (answer.status == 200) {
        report.phoneMs.push_back(answer.latency.count() / 1000.0);
      } else {
        report.phoneRefusals.push_back(answer.status ? "status " + std::to_string(answer.status) : answer.error);
      }
    }
  });

  auto end = Clock::now() + options.length;
  auto nextByte = Clock::now() + 1s;
  while (Clock::now() < end) {
    auto now = Clock::now();
    for (auto& abuser : abusers) {
      if (abuser.fd < 0 && now >= abuser.reopenAt) {
        abuser.fd = startConnect(abuser.from, options.port);
        ++report.connectsMade;
        if (abuser.fd < 0) {
          ++report.connectsFailed;
          abuser.reopenAt = now + 1s;
          continue;
        }
        abuser.connecting = true;
        abuser.connectedAt = now;
        abuser.sent = 0;
      }
    }
    // Decided once per pass, so the tricklers share one beat and send at most one byte on it.
    bool trickleNow = now >= nextByte;
    if (trickleNow) nextByte += 1s;

    std::vector<pollfd> fds;
    std::vector<Abuser*> owners;
    for (auto& abuser : abusers) {
      if (abuser.fd < 0) continue;
      // Writability matters while connecting. Asked for later, it would make poll return at once
      // and the loop spin.
      fds.push_back({abuser.fd, static_cast<short>(POLLIN | (abuser.connecting ? POLLOUT : 0)), 0});
      // These pointers stay valid because `abusers` no longer grows.
      owners.push_back(&abuser);
    }
    poll(fds.data(), fds.size(), 20);
    now = Clock::now();
    for (std::size_t i = 0; i < fds.size(); ++i) {
      Abuser& abuser = *owners[i];
      bool closed = false;
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
        char sink[4096];
        ssize_t n = recv(abuser.fd, sink, sizeof sink, 0);
        // Zero bytes mean the server closed; an error counts as closed too, unless there is just
        // nothing to read yet.
        closed = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
      }
      if (!closed && abuser.connecting && (fds[i].revents & POLLOUT)) {
        abuser.connecting = false;
        // Restarts the clock, so that a lifetime leaves out the time spent connecting.
        abuser.connectedAt = now;
      }
      if (!closed && abuser.trickles && !abuser.connecting && trickleNow && abuser.sent < trickledRequest.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a fatal
        // SIGPIPE. An unsent byte is tried again on the next beat.
        if (send(abuser.fd, trickledRequest.data() + abuser.sent, 1, MSG_NOSIGNAL) == 1) ++abuser.sent;
      }
      if (closed) {
        if (abuser.trickles) report.tricklerLifetimes.push_back(seconds(now - abuser.connectedAt));
        close(abuser.fd);
        abuser.fd = -1;
        abuser.reopenAt = now + 1s;
      }
    }
  }
  auto now = Clock::now();
  for (auto& abuser : abusers) {
    if (abuser.fd < 0) continue;
    if (abuser.trickles && !abuser.connecting) {
      // The server did not end these, so they count towards the longest life but not among
      // `tricklerLifetimes`.
      report.longestTrickler = std::max(report.longestTrickler, seconds(now - abuser.connectedAt));
    }
    close(abuser.fd);
  }
  for (double lifetime : report.tricklerLifetimes) report.longestTrickler = std::max(report.longestTrickler, lifetime);
  stop = true;
  phone.join();

  // The program lets go of the closed connections. Hundreds of threads end
  // one by one (and connections still queued to be accepted are taken and
  // ended first), which under a sanitizer on a busy machine takes longer
  // than any fixed wait one would pick: so the wait lasts while the count
  // still falls, and ends once it is back or has stood still for 3 s.
  long lowest = threadCount(options.program);
  auto lastFall = Clock::now();
  for (auto until = Clock::now() + 60s; Clock::now() < until;) {
    std::this_thread::sleep_for(250ms);
    const long threads = threadCount(options.program);
    report.threadsLettingGo.push_back(threads);
    if (threads <= report.threadsBefore) break;
    if (threads < lowest) {
      lowest = threads;
      lastFall = Clock::now();
    } else if (Clock::now() - lastFall > 3s) {
      break;
    }
  }
  // Stopped after the wait, so the peaks cover the letting go as well.
  watcher.stopNow();
  report.memoryPeakKiB = watcher.memoryPeak();
  report.threadsPeak = watcher.threadsPeak();
  report.memoryAfterKiB = anonymousKiB(options.program);
  report.threadsAfter = threadCount(options.program);
  return report;
}
