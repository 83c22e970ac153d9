#pragma once
// The background loops, each on a thread of its own, started in their fixed
// order. Each sleeps first, then works; a failed pass is dropped and the next
// one tries again.
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "app/app.h"

class Loops {
 public:
  enum Loop { autoAccept, alerts, armedLockIn, updateCheck, loopCount };

  explicit Loops(App& app);
  // Wakes every loop from its sleep and waits until each has ended its pass.
  // The program itself never gets here: it leaves with the loops running.
  ~Loops();
  Loops(const Loops&) = delete;
  Loops& operator=(const Loops&) = delete;

  // Waits until the loop has ended `count` more passes than it had at the
  // call, so at least `count` - 1 of them began after it; false when `limit`
  // passes first. What a test checks after this, the loop has seen.
  bool awaitPasses(Loop loop, std::uint64_t count, std::chrono::milliseconds limit) const;

 private:
  void start(Loop loop, std::chrono::milliseconds first, std::chrono::milliseconds period,
             std::function<void()> pass);
  // Sleeps for `period` or until stopping; false when stopping.
  bool sleep(std::chrono::milliseconds period);

  mutable std::mutex mu_;
  std::condition_variable wake_;
  mutable std::condition_variable passed_;
  bool stopping_ = false;
  std::array<std::uint64_t, loopCount> passes_{};
  std::vector<std::thread> threads_;
};
