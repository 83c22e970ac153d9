/*
 * Keeps the budget as a bucket that each public call first refills for the time passed, so no
 * timer runs.
 */
#include "host/guess_budget.h"

#include <algorithm>

GuessBudget::GuessBudget(int size, std::chrono::seconds refillTime)
    : size_(size), oneBack_(std::chrono::duration_cast<std::chrono::steady_clock::duration>(refillTime) / size),
      left_(size) {}

void GuessBudget::refill(TimePoint now) {
  // A full bucket saves up no time: its clock restarts at every call until something is spent.
  if (!started_ || left_ >= size_) {
    started_ = true;
    refilledAt_ = now;
    return;
  }
  if (now < refilledAt_) return;
  // With size 10 and 600 s, one guess returns per 60 s; after 150 s two are back and 30 s stay
  // counted.
  auto back = (now - refilledAt_) / oneBack_;
  if (back <= 0) return;
  left_ = static_cast<int>(std::min<decltype(back)>(size_, left_ + back));
  // Keep the part of an interval already served, so refilling never drifts.
  refilledAt_ = left_ >= size_ ? now : refilledAt_ + back * oneBack_;
}

bool GuessBudget::available(TimePoint now) {
  refill(now);
  return left_ > 0;
}

void GuessBudget::spend(TimePoint now) {
  refill(now);
  if (left_ > 0) --left_;
}

int GuessBudget::left(TimePoint now) {
  refill(now);
  return left_;
}
