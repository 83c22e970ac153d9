#pragma once
// Accepting a found match: by hand from the phone, or by itself while the
// auto-accept switch is on.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

#include "league/api.h"
#include "support/answer.h"

namespace champselect {


// POST "/api/accept": accepts the open ready check; 400 when none waits.
Answer apiAccept(league::Api& league);

// A decline from the phone against the auto-accept loop. The loop may have
// read the check just before the decline, or read a model the decline's
// event has not reached yet; either way it must not accept after it. So a
// decline and the loop's accept are sent one at a time (the one lock here
// that is held while the client answers, for at most one call), and a
// declined check is not accepted until a reading shows it over, or a ready
// check's longest life has passed.
class ReadyCheckAnswers {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  explicit ReadyCheckAnswers(Clock clock = [] { return std::chrono::steady_clock::now(); })
      : clock_(std::move(clock)) {}
  ReadyCheckAnswers(const ReadyCheckAnswers&) = delete;
  ReadyCheckAnswers& operator=(const ReadyCheckAnswers&) = delete;

  // Longer than any ready check stays open.
  static constexpr std::chrono::seconds declineHolds{20};

 private:
  friend Answer apiDecline(league::Api& league, ReadyCheckAnswers& answers);
  friend Answer apiAuto(std::atomic<bool>& autoAcceptOn, ReadyCheckAnswers& answers, bool enabled);
  friend void autoAcceptPass(league::Api& league, const std::atomic<bool>& autoAcceptOn, ReadyCheckAnswers& answers);
  const Clock clock_;
  std::mutex sending_;  // held across a decline or the loop's accept
  std::optional<std::chrono::steady_clock::time_point> declinedAt_;
};

// POST "/api/auto": stores the switch and answers {"ok", "autoAccept"} as
// read back. Switching it on is the player's word that the next check is
// the loop's: an earlier decline no longer holds it back.
Answer apiAuto(std::atomic<bool>& autoAcceptOn, ReadyCheckAnswers& answers, bool enabled);

// POST "/api/decline": declines the open ready check; 400 when none waits.
Answer apiDecline(league::Api& league, ReadyCheckAnswers& answers);

// One pass of the auto-accept loop: while the switch is on, accepts a ready
// check that is in progress, that the player has not answered and that the
// phone has not declined. Throws what the client link throws.
void autoAcceptPass(league::Api& league, const std::atomic<bool>& autoAcceptOn, ReadyCheckAnswers& answers);

}  // namespace champselect
