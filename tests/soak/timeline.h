#pragma once
// What the soak did to the simulated League client, and what the phone saw,
// on one clock; afterwards each poll is judged against what was true while
// it ran.
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace soak {

using Clock = std::chrono::steady_clock;

enum class Event {
  phaseSet,        // the client's phase is now `detail`
  clientDown,      // killed or stopped
  clientUp,        // restarted (its phase is "None" until set)
  stallOn,         // answers on `detail` hang past the deadline
  badAnswersOn,    // answers on `detail` are garbage, 500s or cut off
  drops,           // every client connection is being dropped now and then
  faultsCleared,   // every stall, bad answer and drop is over
};

struct Mark {
  Clock::time_point at;
  Event event;
  std::string detail;
};

struct Poll {
  Clock::time_point start, end;
  int status = 0;
  bool connected = false;
  std::string phase;
  bool hasReadyCheck = false, hasChampSelect = false;
  std::string error;
};

// How long the program may take to be right again after the client's
// transport trouble ends: an exchange still waiting for its 4 s deadline,
// the 3 s between discovery attempts, a second for the next caller, and the
// phone's 1.5 s period.
inline constexpr auto recoveryAllowance = std::chrono::milliseconds(9500);
// How far the program's view of the client may trail the client: the time
// an event takes to reach it, on a busy machine.
inline constexpr auto eventLag = std::chrono::milliseconds(500);

// The longest a state poll may take: each League client call of the phase
// is bounded by the 4 s deadline; a second for the rest.
std::chrono::milliseconds pollBound(const std::set<std::string>& phases);

class Timeline {
 public:
  void mark(Event event, std::string detail = "");
  void record(Poll poll);

  struct Verdict {
    int polls = 0, offline = 0, steady = 0;
    std::chrono::milliseconds longestPoll{0};
    std::vector<std::string> problems;
  };
  // Judges every poll that started at or after `from`.
  Verdict judge(Clock::time_point from) const;
  Clock::time_point origin() const { return origin_; }

 private:
  struct Truth;
  Truth truthDuring(Clock::time_point start, Clock::time_point end) const;

  const Clock::time_point origin_ = Clock::now();
  mutable std::mutex mu_;
  std::vector<Mark> marks_;
  std::vector<Poll> polls_;
};

}  // namespace soak
