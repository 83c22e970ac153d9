#pragma once
// The PIN that unlocks the API, and the lock-out after five wrong PINs.
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "host/http_types.h"

// One client's wrong PINs since its last correct PIN or lock-out.
struct failRec {
  int n = 0;
  std::chrono::steady_clock::time_point until{};  // zero: never locked out
};

struct PinCheck {
  bool ok = false;
  bool locked = false;
};

// Six random decimal digits from the system's cryptographic source.
std::string newPin();

// The trimmed content of pin.txt in the data folder, or a new random PIN
// written there (replaced whole, so a crash never leaves it empty).
std::string loadPin();

class PinGuard {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit PinGuard(std::string serverPin, Clock clock = [] { return std::chrono::steady_clock::now(); });

  // Counts a wrong PIN against the client's host; five lock it out for five minutes.
  PinCheck checkPin(const std::string& remoteAddress, std::string_view given);

  const std::string& serverPin() const { return serverPin_; }
  std::size_t recordCount() const;

  static constexpr std::size_t pruneAbove = 1000;
  static constexpr int strikes = 5;
  static constexpr std::chrono::minutes lockOut{5};

 private:
  const std::string serverPin_;
  Clock clock_;
  mutable std::mutex pinMu;
  std::map<std::string, failRec> failTable;
};

// True when `given` equals `expected`; equal lengths compare in time that
// does not depend on the content.
bool samePin(std::string_view given, std::string_view expected);

// The 401 or 429 answer.
Response denyPin(bool locked);

// Checks the request's X-Pin. On refusal fills `refusal` and returns false.
bool authed(PinGuard& guard, const Request& request, Response& refusal);
