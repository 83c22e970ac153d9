#pragma once
// The player's phone: polls the state every 1.5 s on a keep-alive
// connection, as the app does, and records every answer on the timeline.
#include <atomic>
#include <string>
#include <thread>

#include "timeline.h"

namespace soak {

class Phone {
 public:
  Phone(unsigned short port, std::string pin, Timeline& timeline);
  ~Phone();
  Phone(const Phone&) = delete;
  Phone& operator=(const Phone&) = delete;

  // The phase of the last answer that was connected, and when it came.
  std::string lastPhase() const;
  Clock::time_point lastAnswerAt() const { return Clock::time_point(Clock::duration(lastAt_.load())); }

 private:
  void run(unsigned short port, const std::string& pin);

  Timeline& timeline_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mu_;
  std::string lastPhase_;
  std::atomic<Clock::duration::rep> lastAt_{0};
  std::thread thread_;
};

}  // namespace soak
