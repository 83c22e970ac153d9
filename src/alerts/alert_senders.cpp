#include "alerts/alert_senders.h"

#include <thread>

AlertSenders::AlertSenders() : count_(std::make_shared<Count>()) {}

AlertSenders::~AlertSenders() { waitUntilIdle(); }

bool AlertSenders::start(std::function<void()> send) {
  {
    std::lock_guard lock(count_->mu);
    if (count_->running >= mostAtOnce) return false;
    ++count_->running;
  }
  try {
    std::thread([count = count_, send = std::move(send)]() mutable {
      try {
        send();
      } catch (...) {
        // A lost alert is not retried and not reported.
      }
      // Let go of what the alert holds before counting out, so nothing of it outlives the wait.
      send = nullptr;
      std::lock_guard lock(count->mu);
      if (--count->running == 0) count->idle.notify_all();
    }).detach();
  } catch (...) {
    // No thread to be had: the alert is dropped.
    std::lock_guard lock(count_->mu);
    if (--count_->running == 0) count_->idle.notify_all();
    return false;
  }
  return true;
}

int AlertSenders::running() const {
  std::lock_guard lock(count_->mu);
  return count_->running;
}

void AlertSenders::waitUntilIdle() const {
  std::unique_lock lock(count_->mu);
  count_->idle.wait(lock, [this] { return count_->running == 0; });
}
