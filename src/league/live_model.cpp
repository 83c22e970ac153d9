/*
 * Holds the last known answer of each kept path and serves it while live_ is set. A seed thread
 * fills the entries by REST as events write to the same ones, and live_ is set once it has gone
 * through all paths. mu_ guards the entries, epoch_ and version_, and is released for every REST
 * call; afterwards epoch_ and the entry's generation show whether the reply is still wanted.
 * Changes to a live model end in changed(), which wakes waiters and runs the listeners.
 */
#include "league/live_model.h"

#include <algorithm>

#include "league/paths.h"
#include "support/json_read.h"

namespace league {

LiveModel::LiveModel(Clock clock, WallClock wall) : clock_(std::move(clock)), wall_(std::move(wall)) {
  // Creates the entries up front; apply() and missed() only look entries up, so an event for
  // another path is dropped.
  for (const auto& path : keptPaths()) resources_[path];
}

LiveModel::~LiveModel() {
  // Raises the epoch first, so a running seed gives up at its next check and the join waits for
  // one REST read at most.
  closed();
  joinSeed();
}

const std::vector<std::string>& LiveModel::keptPaths() {
  static const std::vector<std::string> paths{paths::gameflowPhase, paths::gameflowSession, paths::readyCheck,
                                              paths::matchmakingSearch, paths::session};
  return paths;
}

bool LiveModel::keeps(std::string_view uri) {
  const auto& paths = keptPaths();
  return std::find(paths.begin(), paths.end(), uri) != paths.end();
}

void LiveModel::joinSeed() {
  if (seeder_.joinable()) seeder_.join();
}

void LiveModel::opened(Api& rest) {
  // Assigning to a std::thread that is still joinable ends the program. The join comes before mu_
  // is taken because the seed needs that lock to finish.
  joinSeed();
  std::uint64_t epoch;
  {
    std::lock_guard lock(mu_);
    epoch = ++epoch_;
    live_ = false;
    for (auto& [path, resource] : resources_) resource.corrected = false;
  }
  seeder_ = std::thread([this, &rest, epoch] { seed(rest, epoch); });
}

void LiveModel::seed(Api& rest, std::uint64_t epoch) {
  for (const auto& path : keptPaths()) {
    std::uint64_t generation;
    {
      std::lock_guard lock(mu_);
      if (epoch != epoch_) return;
      // Noted before the read: if it is 4 here and 5 afterwards, an event came in between and the
      // reply is dropped in favour of the event.
      generation = resources_[path].generation;
    }
    Reply reply;
    try {
      reply = rest.lcu("GET", path);
    } catch (const std::exception&) {
      return;  // the client went away; the stream closes too, and the next opening seeds again
    }
    std::lock_guard lock(mu_);
    if (epoch != epoch_) return;
    Resource& resource = resources_[path];
    if (resource.generation != generation) continue;  // an event came during the read: newer, or as new
    resource.known = true;
    resource.status = reply.status;
    resource.value = std::make_shared<const nlohmann::json>(std::move(reply.value));
    resource.at = clock_();
  }
  {
    std::lock_guard lock(mu_);
    if (epoch != epoch_) return;
    live_ = true;
  }
  // Called with mu_ released, since changed() locks it again and std::mutex is not recursive.
  changed("");
}

namespace {
// What a resource says once the client's own clocks are taken out: the
// session's timer snapshot, the ready check's and the search's seconds.
nlohmann::json withoutTime(const std::string& path, const nlohmann::json& value) {
  // Lets check() compare content alone: two ready checks that differ only in "timer", say 3 and 5,
  // come out equal and cause no correction.
  if (!value.is_object()) return value;
  nlohmann::json copy = value;
  if (path == paths::session) {
    if (auto timer = copy.find("timer"); timer != copy.end() && timer->is_object()) {
      timer->erase("adjustedTimeLeftInPhase");
      timer->erase("internalNowInEpochMs");
      timer->erase(stampDoubted);
    }
  } else if (path == paths::readyCheck) {
    copy.erase("timer");
  } else if (path == paths::matchmakingSearch) {
    copy.erase("timeInQueue");
  }
  return copy;
}
}  // namespace

// Works in three steps: read and compare every path, wait once for late events, then store what
// still differs. Nothing is written before the last read, so an exception from `rest` leaves the
// model as it was.
std::vector<std::string> LiveModel::check(Api& rest, std::chrono::milliseconds grace) {
  struct Difference {
    std::string path;
    std::uint64_t generation;
    Reply reply;
    std::chrono::steady_clock::time_point readAt;
  };
  std::vector<Difference> differences;
  std::uint64_t epoch;
  {
    std::lock_guard lock(mu_);
    if (!live_) return {};
    epoch = epoch_;
  }
  for (const auto& path : keptPaths()) {
    std::uint64_t generation;
    {
      std::lock_guard lock(mu_);
      if (epoch != epoch_ || !live_) return {};
      generation = resources_[path].generation;
    }
    Reply reply = rest.lcu("GET", path);
    const auto readAt = clock_();
    std::lock_guard lock(mu_);
    if (epoch != epoch_ || !live_) return {};
    const Resource& resource = resources_[path];
    // An event during the read is as new as the read, or newer.
    if (resource.generation != generation) continue;
    // Only a success has a body to compare: a 404 reads as an error body
    // over REST and as null from a Delete event.
    const bool same = resource.known && resource.status == reply.status &&
                      (reply.status != 200 || withoutTime(path, *resource.value) == withoutTime(path, reply.value));
    if (!same) differences.push_back({path, generation, std::move(reply), readAt});
  }
  if (differences.empty()) return {};
  // A change the read caught may have its event still on the way: give it
  // the moment it takes to arrive before calling the resource quiet.
  std::this_thread::sleep_for(grace);
  std::vector<std::string> firstCorrections;
  for (auto& difference : differences) {
    {
      std::lock_guard lock(mu_);
      // Corrections already stored stay in place, so their paths are still returned.
      if (epoch != epoch_ || !live_) return firstCorrections;
      Resource& resource = resources_[difference.path];
      if (resource.generation != difference.generation) continue;
      // Only the report is limited to the first time; later corrections of the same path are still
      // stored and announced, until opened() clears the flag.
      if (!resource.corrected) firstCorrections.push_back(difference.path);
      resource.corrected = true;
      resource.known = true;
      resource.status = difference.reply.status;
      resource.value = std::make_shared<const nlohmann::json>(std::move(difference.reply.value));
      // The time of the read, not of this store: with a grace of 250 ms, aged() then counts those
      // 250 ms too.
      resource.at = difference.readAt;
    }
    changed(difference.path);
  }
  return firstCorrections;
}

void LiveModel::apply(client::wamp::Event&& event) {
  {
    std::lock_guard lock(mu_);
    auto found = resources_.find(event.uri);
    if (found == resources_.end()) return;
    Resource& resource = found->second;
    // Raised even while not live, because this is how a seed in the middle of its read learns that
    // the event is newer.
    ++resource.generation;
    resource.known = true;
    if (event.type == "Delete") {
      resource.status = 404;
      // A JSON null rather than a null pointer, as answer() dereferences the value of any known
      // resource.
      resource.value = std::make_shared<const nlohmann::json>(nullptr);
    } else {
      resource.status = 200;
      // An event carries the session's timer as the client stamped it.
      if (event.uri == paths::session) rebaseTimer(event.data, wall_());
      resource.value = std::make_shared<const nlohmann::json>(std::move(event.data));
    }
    resource.at = clock_();
    // Before going live the data is stored silently; the seed announces everything at once when it
    // is done.
    if (!live_) return;
  }
  changed(event.uri);
}

void LiveModel::missed(const std::string& uri) {
  {
    std::lock_guard lock(mu_);
    auto found = resources_.find(uri);
    if (found == resources_.end()) return;
    // Makes a seed or check() drop a reply it was reading when the event was lost. The entry stays
    // unknown until an event or a correction by check(), which counts unknown as different.
    ++found->second.generation;
    found->second.known = false;
    if (!live_) return;
  }
  changed(uri);
}

void LiveModel::closed() {
  {
    std::lock_guard lock(mu_);
    // Raised even when not live, to stop a seed that has not finished. The early return below
    // keeps a second close from being announced.
    ++epoch_;
    for (auto& [path, resource] : resources_) resource.known = false;
    if (!live_) return;
    live_ = false;
  }
  changed("");
}

bool LiveModel::live() const {
  std::lock_guard lock(mu_);
  return live_;
}

std::optional<Reply> LiveModel::answer(const std::string& path) const {
  std::shared_ptr<const nlohmann::json> value;
  Reply reply;
  std::chrono::steady_clock::time_point at;
  {
    std::lock_guard lock(mu_);
    if (!live_) return std::nullopt;
    auto found = resources_.find(path);
    if (found == resources_.end() || !found->second.known) return std::nullopt;
    reply.status = found->second.status;
    // Sharing the pointer keeps the lock short, and the aging runs after it. Stored JSON is const
    // and gets replaced, not altered, so a reader may keep it while new events arrive.
    value = found->second.value;
    at = found->second.at;
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock_() - at);
  reply.value = aged(path, *value, elapsed);
  return reply;
}

std::shared_ptr<const nlohmann::json> LiveModel::snapshot(const std::string& path) const {
  std::lock_guard lock(mu_);
  if (!live_) return nullptr;
  auto found = resources_.find(path);
  if (found == resources_.end() || !found->second.known) return nullptr;
  return found->second.value;
}

std::uint64_t LiveModel::version() const {
  std::lock_guard lock(mu_);
  return version_;
}

std::uint64_t LiveModel::awaitChange(std::uint64_t seen, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mu_);
  // The condition is tested before waiting, so a change made between the caller's version() and
  // this call returns at once. A result equal to `seen` means the limit passed.
  changedCv_.wait_for(lock, limit, [&] { return version_ != seen; });
  return version_;
}

int LiveModel::onChange(std::function<void(const std::string& path)> listener) {
  std::lock_guard lock(listenersMu_);
  listeners_[nextListener_] = std::move(listener);
  // Numbers are not reused, so removing an old one cannot hit a newer listener.
  return nextListener_++;
}

void LiveModel::removeListener(int number) {
  std::lock_guard lock(listenersMu_);
  listeners_.erase(number);
}

// The caller must not hold mu_. The version grows before anyone is told, so a listener that asks
// sees the new one. Listeners may query the model, but must not call onChange() or
// removeListener(), which take the lock held around them.
void LiveModel::changed(const std::string& path) {
  {
    std::lock_guard lock(mu_);
    ++version_;
  }
  changedCv_.notify_all();
  std::lock_guard lock(listenersMu_);
  for (const auto& [number, listener] : listeners_) listener(path);
}

namespace {
// A count of seconds that the client raises once a second while `stateKey`
// reads `running`: raised by the whole seconds since its event.
nlohmann::json countedUp(const nlohmann::json& value, const char* member, const char* stateKey, const char* running,
                         std::chrono::milliseconds elapsed) {
  if (!value.is_object()) return value;
  auto seconds = value.find(member);
  if (seconds == value.end() || !seconds->is_number() || json_read::text(value, stateKey) != running) return value;
  nlohmann::json copy = value;
  // Whole seconds only: a count of 3 after 2700 ms becomes 3 + 2 = 5, stored as a double.
  copy[member] = seconds->get<double>() + static_cast<double>(elapsed.count() / 1000);
  return copy;
}
}  // namespace

nlohmann::json aged(const std::string& path, const nlohmann::json& value, std::chrono::milliseconds elapsed) {
  if (path == paths::session && value.is_object() && value.contains("timer")) {
    // countDownTimer() changes its argument, and `value` may be a snapshot shared with other
    // readers.
    nlohmann::json copy = value;
    countDownTimer(copy, elapsed);
    return copy;
  }
  if (path == paths::readyCheck) return countedUp(value, "timer", "state", "InProgress", elapsed);
  if (path == paths::matchmakingSearch) return countedUp(value, "timeInQueue", "searchState", "Searching", elapsed);
  return value;
}

}  // namespace league
