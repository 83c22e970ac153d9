#pragma once
// Every alert Pickwire publishes, in one table: its fixed words (nothing from
// the game, no champion or player name, ever goes to the ntfy server) and its
// priority. The alerts loop and the test endpoint send only what is here.
#include <chrono>
#include <cstdint>
#include <functional>

enum class Alert {
  matchFound,
  matchFoundAutoAccept,
  banTurn,
  pickTurn,
  // The turn started with an action armed for the player: Pickwire acts for them.
  banTurnArmed,
  pickTurnArmed,
  // That armed action was refused: the one second alert a turn can have.
  banArmedFailed,
  pickArmedFailed,
  test,
};

struct AlertWords {
  Alert alert;
  const char* message;
  const char* priority;
};

inline constexpr const char* alertTitle = "Pickwire";

inline constexpr AlertWords alertTable[] = {
    {Alert::matchFound, "Match found. Open Pickwire to accept.", "high"},
    {Alert::matchFoundAutoAccept, "Match found. Auto-accept is on.", "high"},
    {Alert::banTurn, "Your turn to ban.", "high"},
    {Alert::pickTurn, "Your turn to pick.", "high"},
    {Alert::banTurnArmed, "Your turn to ban. Pickwire is banning for you.", "high"},
    {Alert::pickTurnArmed, "Your turn to pick. Pickwire is locking in for you.", "high"},
    {Alert::banArmedFailed, "Could not ban for you: your turn to ban.", "high"},
    {Alert::pickArmedFailed, "Could not lock in for you: your turn to pick.", "high"},
    {Alert::test, "Test alert. Notifications are working.", "default"},
};

const AlertWords& wordsOf(Alert alert);

// What the alerts loop knows of an arming for one action of the player's,
// told by whoever keeps the armings (the alerts never see them).
enum class TurnArming { none, armed, lockedIn, failed };
using ArmingOf = std::function<TurnArming(std::int64_t actionId)>;

// The cap on automatic alerts, over every key: a burst of `burst`, then one
// every `every`. A client that opens ready checks or turns without end cannot
// make the player's phone buzz more than about ten times a minute.
class AlertRate {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr int burst = 10;
  static constexpr std::chrono::seconds every{6};

  explicit AlertRate(Clock clock = [] { return std::chrono::steady_clock::now(); });
  // True, and one alert counted, when the cap allows one now.
  bool take();

 private:
  Clock clock_;
  double tokens_ = burst;
  std::chrono::steady_clock::time_point last_;
};
