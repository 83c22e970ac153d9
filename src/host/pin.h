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

#include "host/device_tokens.h"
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
  std::string newDeviceToken;  // given to a device that asked for one with the right PIN
};

// What a request shows the PIN check.
struct PinAttempt {
  std::string_view pin;
  std::string_view deviceToken;  // empty: none
  bool wantsToken = false;       // a token is issued only to requests that may carry it back
};

// True for a PIN the phone app can send: 1 to 64 printable ASCII characters
// (a header carries nothing else safely).
bool phoneCanSend(std::string_view pin);

// Six random decimal digits from the system's cryptographic source.
std::string newPin();

// The trimmed content of pin.txt in `dataFolder`, or a new random PIN
// written there (replaced whole, so a crash never leaves it empty).
std::string loadPin(const std::string& dataFolder);

class PinGuard {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit PinGuard(std::string serverPin, Clock clock = [] { return std::chrono::steady_clock::now(); },
                    DeviceTokens devices = DeviceTokens());

  // An empty PIN is refused and counts for nothing: a page of another site
  // can make the browser send requests, but never with an X-Pin header.
  // Otherwise a wrong PIN counts against the client's host; five lock it
  // out for five minutes. While the budget of wrong PINs is spent, a host
  // that is not known is refused as locked without its PIN being compared.
  // Known are the hosts that showed the right PIN in this run (an IPv6 host
  // by its /64, as its address changes within it) and the devices whose
  // token is kept; they are checked as always.
  PinCheck checkPin(const std::string& remoteAddress, const PinAttempt& attempt);
  PinCheck checkPin(const std::string& remoteAddress, std::string_view given) {
    return checkPin(remoteAddress, PinAttempt{given, {}, false});
  }

  // Called once each time the budget runs out, to warn the player.
  void onBudgetSpent(std::function<void()> alarm);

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
  DeviceTokens devices_;
  std::function<void()> alarm_;
  bool alarmed_ = false;
  std::uint64_t compared_ = 0;
};

// True when `given` equals `expected`; equal lengths compare in time that
// does not depend on the content.
bool samePin(std::string_view given, std::string_view expected);

// The 401 or 429 answer.
Response denyPin(bool locked);

// The request headers of a device's token: the phone sends it with
// `deviceHeader`, and finds a new one in `newDeviceHeader` of an answer.
inline constexpr const char* deviceHeader = "X-Device";
inline constexpr const char* newDeviceHeader = "X-Device-Token";

// Checks the request's X-Pin (and device token). On refusal fills `refusal`
// and returns false. A token issued to the request is put in `newToken`.
bool authed(PinGuard& guard, const Request& request, bool wantsToken, Response& refusal, std::string& newToken);
