#pragma once
// How often one address may open a new connection: a bucket per address,
// `burst` deep, refilled at `perSecond`. A phone keeps its connections alive
// and a browser opens at most six to a host at once; the test suite polls
// through fresh connections from one loopback address every 10 ms at the
// most (100 a second per poller). A peer that opens connections faster is
// closed at the door, before it costs an event loop or a thread.
#include <chrono>
#include <functional>
#include <map>
#include <string>

struct ConnectionRateLimits {
  double burst = 500;
  double perSecond = 250;
  // Addresses remembered at once; a full table forgets those whose bucket
  // has refilled (they tell nothing), and lets a newcomer in unmetered
  // rather than refuse it when even that frees no room.
  std::size_t addresses = 4096;
};

class ConnectionRate {
 public:
  using Clock = std::chrono::steady_clock;
  explicit ConnectionRate(ConnectionRateLimits limits = {}, std::function<Clock::time_point()> now = Clock::now)
      : limits_(limits), now_(std::move(now)) {}

  // True, and one connection counted, when `host` may open one now. Called
  // by the accept thread alone.
  bool allow(const std::string& host);
  std::size_t remembered() const { return buckets_.size(); }

 private:
  struct Bucket {
    double tokens;
    Clock::time_point at;
  };
  double refilled(const Bucket& bucket, Clock::time_point now) const;

  const ConnectionRateLimits limits_;
  const std::function<Clock::time_point()> now_;
  std::map<std::string, Bucket, std::less<>> buckets_;
};
