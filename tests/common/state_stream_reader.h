#pragma once
// Follows the program's pushed state (GET /api/stream) on a thread of its
// own, as the phone does: every "data:" line decoded, every byte counted.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

class StateStreamReader {
 public:
  StateStreamReader(const std::string& url, const std::string& pin);
  // Ends the stream.
  ~StateStreamReader();
  StateStreamReader(const StateStreamReader&) = delete;
  StateStreamReader& operator=(const StateStreamReader&) = delete;

  // Waits for a state, among those not yet looked at, that `matches`; the
  // states before it are passed over.
  bool awaitState(const std::function<bool(const nlohmann::json& state)>& matches, std::chrono::milliseconds limit);
  std::size_t bytes() const { return bytes_; }
  std::size_t states() const;

 private:
  void received(const char* data, std::size_t size);

  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::string pending_;
  std::vector<nlohmann::json> states_;
  std::size_t looked_ = 0;
  std::atomic<std::size_t> bytes_{0};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};
