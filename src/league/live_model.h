#pragma once
// What the program knows of the League client from its event stream: the
// resources the features read, seeded by one REST read of each whenever the
// stream opens and then kept by the client's own events. While it is not
// live (no stream, or the seed not done), it answers nothing and every
// reader calls the client as before.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "client/wamp.h"
#include "league/api.h"
#include "league/timer_clock.h"

namespace league {

class LiveModel {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // `wall` is the PC's wall clock, against which the champion-select
  // session's timer snapshot in each event is aged as it arrives.
  explicit LiveModel(Clock clock = [] { return std::chrono::steady_clock::now(); }, WallClock wall = systemWallMs);
  // Waits for a seed still running.
  ~LiveModel();
  LiveModel(const LiveModel&) = delete;
  LiveModel& operator=(const LiveModel&) = delete;

  // The paths kept: the game-flow phase and session, the ready check, the
  // queue search and the champion-select session.
  static const std::vector<std::string>& keptPaths();
  static bool keeps(std::string_view uri);

  // ---- What the event stream tells ----
  // The stream opened: reads every kept resource from `rest` on a thread of
  // its own while events go on arriving, and goes live once all are read. A
  // resource whose event arrived during its read keeps the event's data.
  // `rest` answers the session with its timer already rebased (ClockedApi).
  void opened(Api& rest);
  void apply(client::wamp::Event&& event);
  // An event of `uri` was lost: that resource is read from the client again
  // until its next event.
  void missed(const std::string& uri);
  void closed();

  // ---- What the client says over REST while the stream is live ----
  // A resource can go quiet on the stream while the socket stays up (the
  // real client stopped sending one's events after an update). Reads every
  // kept resource from `rest` and takes any answer that differs from the
  // model beyond the time that passed, unless an event came during the read.
  // A difference is taken only if no event came within `grace` after the
  // read, since a change the read caught may have its event on the way.
  // Returns the paths it corrected for the first time since the stream
  // opened, for the log. Nothing while not live.
  std::vector<std::string> check(Api& rest, std::chrono::milliseconds grace = std::chrono::milliseconds(250));

  // ---- What readers ask ----
  bool live() const;
  // The resource as the client would answer a GET of `path` now, the time
  // that passed since its event taken into account (the champion-select
  // timer counts down, the ready check's counts up); nothing when not live,
  // not kept or not known.
  std::optional<Reply> answer(const std::string& path) const;
  // The resource as its event left it, shared rather than copied and not
  // aged; nothing when not live or not known, null for a 404.
  std::shared_ptr<const nlohmann::json> snapshot(const std::string& path) const;

  // Grows with every change of what the model answers, going live and
  // leaving it included.
  std::uint64_t version() const;
  // Waits until version() differs from `seen` or `limit` passes.
  std::uint64_t awaitChange(std::uint64_t seen, std::chrono::milliseconds limit) const;
  // Calls `listener` after each change, outside the model's lock, with the
  // path that changed (empty when everything did: the model went live or
  // stopped), until the listener is removed by its number.
  int onChange(std::function<void(const std::string& path)> listener);
  // Once this returns, the listener is not running and never runs again.
  void removeListener(int number);

 private:
  struct Resource {
    bool known = false;
    int status = 404;
    std::shared_ptr<const nlohmann::json> value;
    std::chrono::steady_clock::time_point at{};
    std::uint64_t generation = 0;  // events taken so far, for the seed's race
    bool corrected = false;        // by check() since the stream opened
  };

  void seed(Api& rest, std::uint64_t epoch);
  void changed(const std::string& path);
  void joinSeed();

  const Clock clock_;
  const WallClock wall_;
  mutable std::mutex mu_;
  mutable std::condition_variable changedCv_;
  std::map<std::string, Resource, std::less<>> resources_;
  bool live_ = false;
  std::uint64_t epoch_ = 0;  // one per opening of the stream
  std::uint64_t version_ = 0;
  // Listeners are called under a lock of their own, so removing one waits
  // for a call in progress.
  std::mutex listenersMu_;
  std::map<int, std::function<void(const std::string&)>> listeners_;
  int nextListener_ = 0;
  std::thread seeder_;
};

// How a kept resource reads after `elapsed` since its snapshot: the
// champion-select session's time left counts down, the ready check's timer
// (whole seconds since it opened) and the search's time in queue count up.
// Other resources are unchanged.
nlohmann::json aged(const std::string& path, const nlohmann::json& value, std::chrono::milliseconds elapsed);

}  // namespace league
