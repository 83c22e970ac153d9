#pragma once
// How often one address may open a new connection: a bucket per address,
// `burst` deep, refilled at `perSecond`. A phone opens a few connections a
// minute and a browser page at most six at once; the test suite, polling
// through fresh connections from one loopback address, about a hundred a
// second at its busiest. A peer that opens and drops connections faster is
// refused at the door, before it costs a thread.
#include <chrono>
#include <functional>
#include <map>
#include <string>

struct ConnectionRateLimits {
  double burst = 300;
  double perSecond = 150;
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
  std::map<std::string, Bucket> buckets_;
};
