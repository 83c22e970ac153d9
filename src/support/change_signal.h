#pragma once
// A counter of changes that threads can wait on: whoever changes something
// others watch bumps it, and a watcher waits for it to move past the value
// it last saw.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class ChangeSignal {
 public:
  void bump() {
    {
      std::lock_guard lock(mu_);
      ++version_;
    }
    cv_.notify_all();
  }
  std::uint64_t version() const {
    std::lock_guard lock(mu_);
    return version_;
  }
  // The version once it differs from `seen`, or when `limit` has passed.
  std::uint64_t await(std::uint64_t seen, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mu_);
    cv_.wait_for(lock, limit, [&] { return version_ != seen; });
    return version_;
  }

 private:
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::uint64_t version_ = 0;
};
