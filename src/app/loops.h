#pragma once
// The background loops, each on a thread of its own, started in their fixed
// order. Each sleeps first, then works; a failed pass is dropped and the next
// one tries again. A loop that watches the League client also works as soon
// as the live model reports a change of what it watches, reading the model;
// its timed passes read the client over REST, a safety net that does not
// depend on the event stream.
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/loop_context.h"
#include "league/api.h"

class Loops {
 public:
  enum Loop { autoAccept, alerts, armedLockIn, updateCheck, modelCheck, loopCount };

  explicit Loops(LoopContext& app);
  // Wakes every loop from its sleep and waits until each has ended the pass
  // it is in; a sleeping loop ends at once. Whatever owns the loops' context
  // ends them first.
  ~Loops();
  Loops(const Loops&) = delete;
  Loops& operator=(const Loops&) = delete;

  // Waits until the loop has ended `count` more passes than it had at the
  // call, so at least `count` - 1 of them began after it; false when `limit`
  // passes first. What a test checks after this, the loop has seen.
  bool awaitPasses(Loop loop, std::uint64_t count, std::chrono::milliseconds limit) const;

 private:
  // A pass may ask for the next one sooner than its period (a lock due at a
  // set time left): the loop then wakes at that moment, whatever else wakes it.
  using Pass = std::function<std::optional<std::chrono::milliseconds>(league::Api& league)>;
  void start(Loop loop, std::chrono::milliseconds first, std::chrono::milliseconds period, Pass pass);
  // A pass that never asks for an earlier next one.
  template <class Work>
  static Pass plain(Work work) {
    return [work = std::move(work)](league::Api& league) -> std::optional<std::chrono::milliseconds> {
      work(league);
      return std::nullopt;
    };
  }
  void wake(Loop loop);
  // Wakes the loops that watch `path` (every watching loop for "").
  void changed(const std::string& path);

  LoopContext& app_;
  mutable std::mutex mu_;
  std::condition_variable wake_;
  mutable std::condition_variable passed_;
  bool stopping_ = false;
  std::array<std::uint64_t, loopCount> passes_{};
  std::array<bool, loopCount> woken_{};
  std::vector<std::thread> threads_;
  int listener_ = -1;
};
