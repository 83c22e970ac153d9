#pragma once
// The background loops, each on a thread of its own, started in their fixed
// order. Each sleeps first, then works; a failed pass is dropped and the next
// one tries again.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "app/app.h"

class Loops {
 public:
  explicit Loops(App& app);
  // Wakes every loop from its sleep and waits until each has ended its pass.
  // The program itself never gets here: it leaves with the loops running.
  ~Loops();
  Loops(const Loops&) = delete;
  Loops& operator=(const Loops&) = delete;

 private:
  void start(std::chrono::milliseconds first, std::chrono::milliseconds period, std::function<void()> pass);
  // Sleeps for `period` or until stopping; false when stopping.
  bool sleep(std::chrono::milliseconds period);

  std::mutex mu_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};
