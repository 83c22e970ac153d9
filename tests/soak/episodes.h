#pragma once
// The soak's script: a phase of a match, a fault while in it, and back.
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/http_client.h"
#include "league.h"
#include "phone.h"
#include "timeline.h"

namespace soak {

// The program under test, for the calls the player makes besides the poll.
class Program {
 public:
  Program(unsigned short port, std::string pin) : base_("http://127.0.0.1:" + std::to_string(port)), pin_(std::move(pin)) {}
  TestResponse post(const std::string& path, const std::string& body) {
    if (!http_) http_ = std::make_unique<TestHttp>();
    return http_->post(base_ + path, body, {"X-Pin: " + pin_, "Content-Type: application/json"});
  }
  // Closes the kept connection, so that only the phone's stays open.
  void hangUp() { http_.reset(); }

 private:
  std::string base_, pin_;
  std::unique_ptr<TestHttp> http_;
};

class Episodes {
 public:
  // The faults take turns from a random one on, so that short runs differ.
  Episodes(League& league, Program& program, Phone& phone, std::mt19937& random);

  // Phases of a match without faults, until `until`.
  void calm(Clock::time_point until);
  // One phase and one fault in it: a restart after SIGKILL or SIGTERM, a
  // stall, bad answers, or dropped connections, in turn.
  void next();
  // Clears every fault and waits until the phone is served whole again.
  void settle();

  // Seconds from each restarted client's start until the program's first request to it.
  const std::vector<double>& rediscoveries() const { return found_; }
  std::size_t restarts() const { return restarts_; }
  std::string summary() const;

 private:
  void enterPhase(const std::string& phase);
  void restart(int signal, std::chrono::milliseconds down);
  std::vector<std::string> somePathsOfPhase();

  League& league_;
  Program& program_;
  Phone& phone_;
  std::mt19937& random_;
  int turn_;
  std::size_t restarts_ = 0;
  std::vector<double> found_;
  std::map<std::string, int> done_;
};

}  // namespace soak
