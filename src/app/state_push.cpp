#include "app/state_push.h"

#include <algorithm>
#include <future>
#include <thread>

#include "app/state.h"
#include "host/envelope.h"

namespace {
using Clock = std::chrono::steady_clock;

std::string encoded(const Answer& value) {
  return value.dump(-1, ' ', false, Answer::error_handler_t::replace);
}
}  // namespace

std::string comparable(const Answer& state) {
  Answer copy = state;
  if (auto select = copy.find("champSelect"); select != copy.end() && select->is_object()) {
    if (auto timer = select->find("timer"); timer != select->end() && timer->is_object()) timer->erase("msLeft");
    // Counts down with the timer; a stage that ends early changes the session too.
    select->erase("myTurnWithinMs");
  }
  if (auto check = copy.find("readyCheck"); check != copy.end() && check->is_object()) check->erase("timer");
  return encoded(copy);
}

// A stream's place in the bookkeeping, given back when the answer is gone,
// whether its body ran to its end or was never written.
struct StatePush::Slot {
  StatePush& push;
  std::string phoneKey;
  std::uint64_t ticket;
  bool knownDevice;
  ~Slot() { push.release(phoneKey, ticket, knownDevice); }
};

Response StatePush::open(const std::string& phoneKey, bool knownDevice) {
  std::uint64_t ticket;
  {
    std::lock_guard lock(mu_);
    auto held = open_.find(phoneKey);
    if (!knownDevice) {
      // An address that holds a stream swaps it for the new one; the count stays.
      if (held == open_.end() && withoutDevice_ >= withoutDevice) {
        return writeJSON(503, Answer{{"error", "Too many streams"}});
      }
      if (held == open_.end()) ++withoutDevice_;
    }
    std::deque<std::uint64_t>& live = open_[phoneKey];
    ticket = ++tickets_;
    live.push_back(ticket);
    // The streams dropped here see it at their next pass and end.
    while (live.size() > (knownDevice ? perDevice : 1)) live.pop_front();
  }
  std::shared_ptr<Slot> slot(new Slot{*this, phoneKey, ticket, knownDevice});
  Response response;
  response.contentType = "text/event-stream";
  response.stream = [this, slot](const ChunkWriter& write) { run(slot->phoneKey, slot->ticket, write); };
  return response;
}

bool StatePush::superseded(const std::string& phoneKey, std::uint64_t ticket) {
  std::lock_guard lock(mu_);
  if (stopping_) return true;
  auto held = open_.find(phoneKey);
  return held == open_.end() || std::find(held->second.begin(), held->second.end(), ticket) == held->second.end();
}

void StatePush::release(const std::string& phoneKey, std::uint64_t ticket, bool knownDevice) {
  std::lock_guard lock(mu_);
  auto held = open_.find(phoneKey);
  if (held == open_.end()) return;
  std::erase(held->second, ticket);
  if (!held->second.empty()) return;
  open_.erase(held);
  if (!knownDevice) --withoutDevice_;
}

void StatePush::stop() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  // A stream waits for the signal to move; it then sees the stop.
  app_.stateChanged().bump();
}

std::size_t StatePush::phones() {
  std::lock_guard lock(mu_);
  return open_.size();
}

void StatePush::run(const std::string& phoneKey, std::uint64_t ticket, const ChunkWriter& write) {
  std::string lastSent;
  auto lastWrite = Clock::now();
  auto lastState = Clock::time_point{};
  std::uint64_t seen = app_.stateChanged().version();
  while (!superseded(phoneKey, ticket)) {
    // Whatever changes meanwhile is in the state built after the pause, so
    // the latest state always goes out. Far shorter than the heartbeat.
    if (const auto early = lastState + times_.fewestBetween - Clock::now(); early > Clock::duration::zero()) {
      std::this_thread::sleep_for(early);
    }
    const bool live = app_.live();
    // A slow League client may take seconds to answer: the state is built
    // beside the stream, which keeps its heartbeat meanwhile, so that a
    // slow client never reads on the phone as a PC that is gone.
    auto building = std::async(std::launch::async, [this] { return app_.state(); });
    while (building.wait_until(lastWrite + times_.heartbeat) == std::future_status::timeout) {
      if (!write(":\n\n")) return;  // the build's future waits for it to end
      lastWrite = Clock::now();
    }
    Answer state = building.get();
    std::string key = comparable(state);
    const auto now = Clock::now();
    if (key != lastSent) {
      if (!write("data: " + encoded(state) + "\n\n")) return;
      lastSent = std::move(key);
      lastWrite = lastState = now;
    } else if (now - lastWrite >= times_.heartbeat) {
      if (!write(":\n\n")) return;
      lastWrite = now;
    }
    const auto untilHeartbeat =
        std::chrono::duration_cast<std::chrono::milliseconds>(lastWrite + times_.heartbeat - Clock::now());
    const auto refresh = live ? times_.refreshLive : times_.refreshPolled;
    seen = app_.stateChanged().await(seen, std::max(std::chrono::milliseconds(1), std::min(refresh, untilHeartbeat)));
  }
}
