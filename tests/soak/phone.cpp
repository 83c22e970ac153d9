#include "phone.h"

#include <nlohmann/json.hpp>

#include "common/loopback_http.h"

namespace soak {

Phone::Phone(unsigned short port, std::string pin, Timeline& timeline)
    : timeline_(timeline), thread_([this, port, pin] { run(port, pin); }) {}

Phone::~Phone() {
  stop_ = true;
  thread_.join();
}

std::string Phone::lastPhase() const {
  std::lock_guard lock(mu_);
  return lastPhase_;
}

void Phone::run(unsigned short port, const std::string& pin) {
  LoopbackHttp http(port, "127.0.0.1");
  auto next = Clock::now();
  while (!stop_) {
    std::this_thread::sleep_until(next);
    Poll poll;
    poll.start = Clock::now();
    // Far longer than any poll may take, so a slow one is measured, not cut short.
    auto answer = http.get("/api/state", {"X-Pin: " + pin}, std::chrono::seconds(60));
    poll.end = Clock::now();
    poll.status = answer.status;
    poll.error = answer.error;
    auto state = nlohmann::json::parse(answer.body, nullptr, false);
    if (state.is_object()) {
      poll.connected = state.value("connected", false);
      poll.phase = state.value("phase", "");
      poll.hasReadyCheck = state.contains("readyCheck");
      poll.hasChampSelect = state.contains("champSelect");
    }
    if (poll.connected) {
      std::lock_guard lock(mu_);
      lastPhase_ = poll.phase;
    }
    lastAt_ = poll.end.time_since_epoch().count();
    timeline_.record(poll);
    // Every 1.5 s, or at once after a poll that took longer.
    next = std::max(next + std::chrono::milliseconds(1500), poll.end);
  }
}

}  // namespace soak
