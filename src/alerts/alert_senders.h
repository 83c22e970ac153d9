#pragma once
// The short tasks that send automatic alerts, so a slow ntfy server never
// holds up the alerts loop. At most four run at once; an alert beyond that is
// dropped, as a failed one is.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class AlertSenders {
 public:
  static constexpr int mostAtOnce = 4;

  AlertSenders();
  // Waits for the senders still running, which end by their own deadline.
  ~AlertSenders();
  AlertSenders(const AlertSenders&) = delete;
  AlertSenders& operator=(const AlertSenders&) = delete;

  // Runs `send` on a thread of its own, its failure ignored. False, and
  // nothing run, when four senders are already running.
  bool start(std::function<void()> send);

  int running() const;
  // Returns once no sender is running.
  void waitUntilIdle() const;

 private:
  struct Count {
    mutable std::mutex mu;
    std::condition_variable idle;
    int running = 0;
  };
  // Shared with the sender threads, which may still be leaving after the last one is counted out.
  std::shared_ptr<Count> count_;
};
