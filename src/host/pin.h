#pragma once
// The PIN that unlocks the API, the lock-out after five wrong PINs from one
// address, and the budget of wrong PINs from all addresses together.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "host/guess_budget.h"
#include "http/types.h"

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

// The trimmed content of pin.txt in `dataFolder`, or a new random PIN
// written there (replaced whole, so a crash never leaves it empty).
std::string loadPin(const std::string& dataFolder);

class PinGuard {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit PinGuard(std::string serverPin, Clock clock = [] { return std::chrono::steady_clock::now(); });

  // Counts a wrong PIN against the client's host; five lock it out for five
  // minutes. While the budget of wrong PINs is spent, a host that has not
  // shown the right PIN in this run is refused as locked without its PIN
  // being compared; hosts that have (the player's phone) are checked as always.
  PinCheck checkPin(const std::string& remoteAddress, std::string_view given);

  const std::string& serverPin() const { return serverPin_; }
  std::size_t recordCount() const;
  // PINs compared with the server's PIN since start.
  std::uint64_t comparedCount() const;

  static constexpr std::size_t pruneAbove = 1000;
  static constexpr int strikes = 5;
  static constexpr std::chrono::minutes lockOut{5};
  // 50 wrong PINs per 5 minutes from everyone: at that rate half of the
  // million PINs takes about 35 days, while a player who mistypes a few
  // times never meets the limit.
  static constexpr int guessBudget = 50;
  static constexpr std::chrono::minutes guessRefill{5};

 private:
  const std::string serverPin_;
  Clock clock_;
  mutable std::mutex pinMu;
  std::map<std::string, failRec> failTable;
  GuessBudget budget_{guessBudget, guessRefill};
  // Hosts that have shown the right PIN; only someone who knows it can grow this.
  std::set<std::string, std::less<>> signedIn_;
  std::uint64_t compared_ = 0;
};

// True when `given` equals `expected`; equal lengths compare in time that
// does not depend on the content.
bool samePin(std::string_view given, std::string_view expected);

// The 401 or 429 answer.
Response denyPin(bool locked);

// Checks the request's X-Pin. On refusal fills `refusal` and returns false.
bool authed(PinGuard& guard, const Request& request, Response& refusal);
