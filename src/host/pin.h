#pragma once
// The PIN that unlocks the API, the lock-out after five wrong PINs from one
// address, and the budget of wrong PINs from all addresses together.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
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
  bool knownDevice = false;    // passed with the right PIN and a kept device token
};

// What a request shows the PIN check.
struct PinAttempt {
  std::string_view pin;
  std::string_view deviceToken;  // empty: none
  bool wantsToken = false;       // the app asked for a token (on a request that may carry it back)
};

// True for a PIN the phone app can send: 1 to 64 printable ASCII characters
// (a header carries nothing else safely).
bool phoneCanSend(std::string_view pin);

// Six random decimal digits from the system's cryptographic source.
std::string newPin();

// The trimmed content of pin.txt in `dataFolder`, or a new random PIN
// written there (replaced whole, so a crash never leaves it empty).
std::string loadPin(const std::string& dataFolder);

// Threads: every request's connection thread. Guards: `pinMu` over the
// failure table and the device tokens, `saveMu_` over writing their file.
class PinGuard {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit PinGuard(std::string serverPin, Clock clock = [] { return std::chrono::steady_clock::now(); },
                    DeviceTokens devices = DeviceTokens());

  // An empty PIN is refused and counts for nothing: a page of another site
  // can make the browser send requests, but never with an X-Pin header.
  // Otherwise a wrong PIN counts against the client's host; five lock it
  // out for five minutes. While the budget of wrong PINs is spent, a request
  // without a kept device token is refused as locked without its PIN being
  // compared. Having shown the right PIN earlier exempts no address: an IPv6
  // host picks new addresses at will. A token never replaces the PIN: a
  // wrong PIN beside it counts like any other.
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

  // The failure table's bound. At it, a wrong PIN from a new host makes room
  // by dropping lock-outs, those over first, then the oldest; counts still
  // adding up are never dropped (that would give their hosts new guesses).
  // With no room left, a new host without a kept token is refused as locked.
  static constexpr std::size_t maxRecords = 1000;
  static constexpr int strikes = 5;
  static constexpr std::chrono::minutes lockOut{5};
  // 50 wrong PINs per 5 minutes from everyone: at that rate half of the
  // million PINs takes about 35 days, while a player who mistypes a few
  // times never meets the limit.
  static constexpr int guessBudget = 50;
  static constexpr std::chrono::minutes guessRefill{5};

 private:
  PinCheck decide(const std::string& client, const PinAttempt& attempt,
                  std::optional<DeviceTokens::Snapshot>& toSave);
  bool holdsLockOut() const;
  // Drops lock-outs to make room for one more record.
  void makeRoom(std::chrono::steady_clock::time_point now);
  void save(const DeviceTokens::Snapshot& snapshot);

  const std::string serverPin_;
  Clock clock_;
  mutable std::mutex pinMu;
  std::map<std::string, failRec> failTable;
  GuessBudget budget_{guessBudget, guessRefill};
  DeviceTokens devices_;
  std::function<void()> alarm_;
  bool alarmed_ = false;
  std::uint64_t compared_ = 0;
  // Token file writes, outside pinMu: a disk that takes its time holds up
  // only the request that got a new token.
  std::mutex saveMu_;
  std::uint64_t saved_ = 0;
};

// True when `given` equals `expected`; equal lengths compare in time that
// does not depend on the content.
bool samePin(std::string_view given, std::string_view expected);

// The 401 or 429 answer.
Response denyPin(bool locked);

// The headers of a device's token: the phone sends it with `deviceHeader`,
// asks for one with `wantDeviceHeader`, and finds a new one in
// `newDeviceHeader` of an answer. Only the phone app asks: a script that
// polls with the PIN mints no tokens that would push the phone's out.
inline constexpr const char* deviceHeader = "X-Device";
inline constexpr const char* wantDeviceHeader = "X-Device-Wanted";
inline constexpr const char* newDeviceHeader = "X-Device-Token";

// Checks the request's X-Pin (and device token). On refusal fills `refusal`
// and returns false. What the check found is left in `check`.
bool authed(PinGuard& guard, const Request& request, bool wantsToken, Response& refusal, PinCheck& check);
