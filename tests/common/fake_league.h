#pragma once
// A scripted League client for handler and loop tests: canned replies per
// "METHOD path", a record of every call, and a switch that makes every call
// fail as if the client were gone.
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "client/lcu.h"
#include "support/errors.h"

struct FakeCall {
  std::string method;
  std::string path;
  std::optional<nlohmann::json> body;
  std::string key() const { return method + " " + path; }
};

class FakeLeague : public client::LeagueApi {
 public:
  // Answers every later call of "METHOD path" with this reply.
  void reply(const std::string& key, int status, nlohmann::json value = nullptr) {
    std::lock_guard lock(mu_);
    steady_[key] = client::LcuReply{status, std::move(value)};
  }
  // Answers the next call of "METHOD path" with this reply, before the steady one.
  void replyOnce(const std::string& key, int status, nlohmann::json value = nullptr) {
    std::lock_guard lock(mu_);
    once_[key].push_back(client::LcuReply{status, std::move(value)});
  }
  // Calls of "METHOD path" throw LeagueNotRunning.
  void unreachable(const std::string& key) {
    std::lock_guard lock(mu_);
    down_[key] = true;
  }
  void setDown(bool down) {
    std::lock_guard lock(mu_);
    allDown_ = down;
  }
  // Runs before each call is answered, outside the fake's lock.
  std::function<void(const FakeCall&)> onCall;

  client::LcuReply lcu(const std::string& method, const std::string& path,
                       const std::optional<nlohmann::json>& body) override {
    FakeCall call{method, path, body && !body->is_null() ? body : std::nullopt};
    if (onCall) onCall(call);
    std::lock_guard lock(mu_);
    calls_.push_back(call);
    if (allDown_ || down_.contains(call.key())) throw LeagueNotRunning();
    if (auto queued = once_.find(call.key()); queued != once_.end() && !queued->second.empty()) {
      auto answer = queued->second.front();
      queued->second.pop_front();
      return answer;
    }
    if (auto canned = steady_.find(call.key()); canned != steady_.end()) return canned->second;
    return client::LcuReply{404, nlohmann::json{{"errorCode", "RPC_ERROR"}, {"httpStatus", 404}}};
  }

  std::vector<FakeCall> calls() const {
    std::lock_guard lock(mu_);
    return calls_;
  }
  std::vector<std::string> callKeys() const {
    std::vector<std::string> keys;
    for (const auto& call : calls()) keys.push_back(call.key());
    return keys;
  }
  // The calls other than reads.
  std::vector<FakeCall> writes() const {
    std::vector<FakeCall> found;
    for (const auto& call : calls()) {
      if (call.method != "GET") found.push_back(call);
    }
    return found;
  }
  void forgetCalls() {
    std::lock_guard lock(mu_);
    calls_.clear();
  }

 private:
  mutable std::mutex mu_;
  std::map<std::string, client::LcuReply> steady_;
  std::map<std::string, std::deque<client::LcuReply>> once_;
  std::map<std::string, bool> down_;
  bool allDown_ = false;
  std::vector<FakeCall> calls_;
};

// A clock that tests move by hand.
struct ManualClock {
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1000);
  std::function<std::chrono::steady_clock::time_point()> function() {
    return [this] { return now; };
  }
};

// "<status> <message>" of the ApiError that `call` throws, or "no error".
template <class Call>
std::string refusal(Call&& call) {
  try {
    call();
  } catch (const ApiError& error) {
    return std::to_string(error.status) + " " + error.what();
  }
  return "no error";
}
