#pragma once
// The state answer while the live model answers: built once per change of
// what it shows and handed out again until the next, with only the draft's
// time left counted down, so a phone's poll costs a copy rather than a
// summary of the session. Over REST nothing is kept: each poll asks the
// client, as the client alone knows what changed.
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "support/answer.h"

// Threads: every poll's connection thread and the state push's builds, at
// once. Guard: `mu_`, not held while an answer is built.
class StateCache {
 public:
  using Clock = std::chrono::steady_clock;

  // Everything the answer shows that can change without the model changing.
  struct Inputs {
    std::uint64_t changes = 0;     // the model's changes and what POSTs changed
    std::uint64_t armedView = 0;   // the armed record, its note's lifetime included
    bool autoAccept = false;
    Answer update;                 // the update notice
    std::uint64_t planView = 0;    // the plan record
    bool operator==(const Inputs&) const = default;
  };

  // A kept answer is built again after this long even with nothing changed:
  // a safety net for what the answer reads beside the model (the champion
  // lists, which the client announces no change of).
  static constexpr std::chrono::seconds maxAge{1};

  // The kept answer when `inputs` match it and it is young enough, else
  // `build()`'s, kept for the next call. Ready checks are never kept: their
  // timer counts up from the client's event, not from the build.
  Answer answer(const Inputs& inputs, Clock::time_point now, const std::function<Answer()>& build);

 private:
  std::mutex mu_;
  std::optional<Inputs> inputs_;
  Answer kept_;
  Clock::time_point builtAt_{};
};
