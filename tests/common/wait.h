#pragma once
// Waiting for a condition in tests: checked every few milliseconds until it
// holds or the limit passes.
#include <chrono>
#include <functional>
#include <thread>

inline bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}
