/*
 * Holds one arming and the latest note behind a single mutex, with the clock supplied from
 * outside. A pass of the loop takes copy(), decides without the lock, then hands the copy's
 * generation back to the method that ends, moves or notes the arming. Readers test the note's age
 * as they read, so no timer has to remove it.
 */
#include "champselect/armed_record.h"

#include "support/json_read.h"

namespace champselect {

ArmedRecord::ArmedRecord(Clock clock) : clock_(std::move(clock)) {}

void ArmedRecord::arm(std::int64_t actionId, std::int64_t championId) {
  std::lock_guard lock(armedMu);
  active_ = true;
  actionId_ = actionId;
  championId_ = championId;
  ++generation_;
  ++changes_;
}

void ArmedRecord::disarm() {
  std::lock_guard lock(armedMu);
  active_ = false;
  ++generation_;
  ++changes_;
}

ArmedRecord::Copy ArmedRecord::copy() const {
  std::lock_guard lock(armedMu);
  return Copy{active_, actionId_, championId_, generation_};
}

void ArmedRecord::clearIfUnchanged(std::uint64_t generation) {
  std::lock_guard lock(armedMu);
  if (generation_ == generation) active_ = false;
  ++changes_;
}

void ArmedRecord::writeNote(const std::string& text, std::chrono::steady_clock::time_point now) {
  attemptAction_.reset();  // a note of anything else is not an attempt's
  ++noteSeq_;
  noteText_ = text;
  noteTime_ = now;
  ++changes_;
}

void ArmedRecord::noteAttempt(std::uint64_t generation, const std::string& text,
                              std::optional<std::int64_t> actionId, bool locked) {
  auto now = clock_();
  std::lock_guard lock(armedMu);
  if (generation_ == generation) active_ = false;
  writeNote(text, now);
  // Set only after writeNote, which clears attemptAction_; the other way round forAction could not
  // find the attempt.
  attemptAction_ = actionId;
  attemptLocked_ = locked;
}

ArmedRecord::ForAction ArmedRecord::forAction(std::int64_t actionId) const {
  auto now = clock_();
  std::lock_guard lock(armedMu);
  if (active_ && actionId_ == actionId) return ForAction::armed;
  // A note written between the clock reading and the lock gives a negative age, which still counts
  // as shown.
  if (attemptAction_ == actionId && !noteText_.empty() && now - noteTime_ < noteShown) {
    return attemptLocked_ ? ForAction::locked : ForAction::refused;
  }
  return ForAction::none;
}

bool ArmedRecord::moveIfUnchanged(std::uint64_t generation, std::int64_t actionId, const std::string& text) {
  auto now = clock_();
  std::lock_guard lock(armedMu);
  if (generation_ != generation || !active_) return false;
  // The generation stays as it is, so the pass that moved the arming can still end it through
  // noteAttempt with the same copy.
  actionId_ = actionId;
  writeNote(text, now);
  return true;
}

void ArmedRecord::endIfUnchanged(std::uint64_t generation, const std::string& text) {
  auto now = clock_();
  std::lock_guard lock(armedMu);
  if (generation_ != generation || !active_) return;
  active_ = false;
  writeNote(text, now);
}

std::uint64_t ArmedRecord::viewVersion() const {
  auto now = clock_();
  std::lock_guard lock(armedMu);
  const bool showing = !noteText_.empty() && now - noteTime_ < noteShown;
  // The low bit tells whether the note shows: with changes_ at 5 the answer is 11, then 10 once
  // the note is 12 seconds old, and 12 or 13 after the next change.
  return changes_ * 2 + (showing ? 1 : 0);
}

nlohmann::json ArmedRecord::armedView(const nlohmann::json& action) const {
  auto now = clock_();
  nlohmann::json view = nlohmann::json::object();
  std::lock_guard lock(armedMu);
  if (active_ && action.is_object() && json_read::toInt(action, "id") == actionId_) {
    view["championId"] = championId_;
  }
  if (!noteText_.empty() && now - noteTime_ < noteShown) {
    view["note"] = {{"seq", noteSeq_}, {"text", noteText_}};
  }
  if (view.empty()) return nullptr;
  return view;
}

}  // namespace champselect
