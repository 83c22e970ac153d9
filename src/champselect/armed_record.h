#pragma once
// The armed lock-in: one champion to lock in by itself when the player's turn
// starts, and the note the lock-in loop leaves after it tried.
//
// Requests arm and disarm while the loop works from a copy it took at the
// start of its pass, so every arm and disarm raises a generation number. The
// loop's writes carry the generation of its copy: ending the arming applies
// only if no request has armed or disarmed since, so a newer request always
// wins over a pass that decided from an older copy.
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace champselect {

// Threads: the arm and disarm routes on connection threads, the armed
// lock-in and alerts loops, and the state build. Guard: `armedMu`; the loop
// works from a copy, never under the lock.
class ArmedRecord {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // How long the phone sees a note after the loop wrote it.
  static constexpr std::chrono::seconds noteShown{12};

  explicit ArmedRecord(Clock clock = [] { return std::chrono::steady_clock::now(); });

  struct Copy {
    bool active = false;
    std::int64_t actionId = 0;
    std::int64_t championId = 0;
    std::uint64_t generation = 0;
  };

  // Replaces any earlier arming; the note stays as it is.
  void arm(std::int64_t actionId, std::int64_t championId);
  void disarm();
  Copy copy() const;

  // The loop found the armed action gone: ends the arming, without a note,
  // unless a request armed or disarmed after `generation` was copied.
  void clearIfUnchanged(std::uint64_t generation);
  // The loop tried to lock in. The note is written in every case, since the
  // attempt reached the client whatever happened to the record meanwhile;
  // the arming ends only under the rule of clearIfUnchanged. `actionId` and
  // `locked` say what the attempt was for and whether it went through.
  void noteAttempt(std::uint64_t generation, const std::string& text,
                   std::optional<std::int64_t> actionId = std::nullopt, bool locked = true);

  // What the arming did for one action, for the turn's alert: armed for it,
  // or its attempt locked or was refused while that note is shown (action
  // ids repeat from one game to the next, so an old attempt says nothing).
  enum class ForAction { none, armed, locked, refused };
  ForAction forAction(std::int64_t actionId) const;
  // The draft moved the armed action: the arming follows it to `actionId`,
  // with a note; both only if no request armed or disarmed since (false then).
  bool moveIfUnchanged(std::uint64_t generation, std::int64_t actionId, const std::string& text);
  // The draft made the arming impossible: it ends, with a note saying why;
  // both only if no request armed or disarmed since.
  void endIfUnchanged(std::uint64_t generation, const std::string& text);

  // What the champion-select summary shows under "armed" for its current
  // action (a summary "action" record, or null): null, or an object with
  // "championId" while armed for exactly that action and "note" {"seq",
  // "text"} for a while after an attempt.
  nlohmann::json armedView(const nlohmann::json& action) const;
  // Moves whenever armedView could answer differently: at every change, and
  // when the note goes out of sight. Whoever keeps a view compares it.
  std::uint64_t viewVersion() const;

 private:
  Clock clock_;
  mutable std::mutex armedMu;
  bool active_ = false;
  std::int64_t actionId_ = 0;
  std::int64_t championId_ = 0;
  std::uint64_t generation_ = 0;
  std::uint64_t changes_ = 0;
  std::int64_t noteSeq_ = 0;
  std::string noteText_;
  std::chrono::steady_clock::time_point noteTime_{};
  std::optional<std::int64_t> attemptAction_;  // the action of the note's attempt
  bool attemptLocked_ = false;

  // Writes the note; the caller holds armedMu.
  void writeNote(const std::string& text, std::chrono::steady_clock::time_point now);
};

}  // namespace champselect
