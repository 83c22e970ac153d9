#pragma once
// Wrong PINs allowed across every client address together. The lock-out per
// address alone lets someone who takes new addresses at will (any IPv6 host
// can, within its /64) guess on without end; this bucket bounds the guesses
// the PIN check compares, whatever address they come from.
#include <chrono>

class GuessBudget {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // Starts full: `size` wrong PINs, refilling evenly over `refillTime`.
  GuessBudget(int size, std::chrono::seconds refillTime);

  // False while every wrong PIN of the budget has been spent.
  bool available(TimePoint now);
  // Takes one wrong PIN from the budget (none left: nothing happens).
  void spend(TimePoint now);
  int left(TimePoint now);

 private:
  void refill(TimePoint now);

  const int size_;
  const std::chrono::steady_clock::duration oneBack_;  // time that gives one wrong PIN back
  int left_;
  TimePoint refilledAt_{};
  bool started_ = false;
};
