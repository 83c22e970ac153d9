#include "app/state_cache.h"

#include "league/timer_clock.h"

namespace {

// The draft's time left and the longest wait for the player's turn, counted
// down by the time since the answer was built.
void countDown(Answer& answer, std::chrono::milliseconds elapsed) {
  auto select = answer.find("champSelect");
  if (select == answer.end() || !select->is_object()) return;
  if (auto wait = select->find("myTurnWithinMs"); wait != select->end() && wait->is_number_integer()) {
    *wait = league::msLeftAfter(wait->get<std::int64_t>(), elapsed);
  }
  auto timer = select->find("timer");
  if (timer == select->end() || !timer->is_object()) return;
  auto left = timer->find("msLeft");
  if (left == timer->end() || !left->is_number_integer() || timer->value("isInfinite", false)) return;
  *left = league::msLeftAfter(left->get<std::int64_t>(), elapsed);
}

// The ready check's timer and the time in queue count up by themselves, so
// those answers are built afresh each time.
bool keepable(const Answer& answer) {
  auto phase = answer.find("phase");
  return phase != answer.end() && *phase != "ReadyCheck" && *phase != "Matchmaking";
}

}  // namespace

Answer StateCache::answer(const Inputs& inputs, Clock::time_point now, const std::function<Answer()>& build) {
  {
    std::lock_guard lock(mu_);
    if (inputs_ && *inputs_ == inputs && now - builtAt_ < maxAge) {
      Answer copy = kept_;
      countDown(copy, std::chrono::duration_cast<std::chrono::milliseconds>(now - builtAt_));
      return copy;
    }
  }
  // Built outside the lock: a poll never waits for another's build. The
  // inputs were read before the build, so a change during it shows as a
  // mismatch at the next call.
  Answer built = build();
  std::lock_guard lock(mu_);
  if (keepable(built)) {
    inputs_ = inputs;
    kept_ = built;
    builtAt_ = now;
  } else {
    inputs_.reset();
  }
  return built;
}
