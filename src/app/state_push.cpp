#include "app/state_push.h"

#include <algorithm>

#include "app/state.h"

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
  }
  if (auto check = copy.find("readyCheck"); check != copy.end() && check->is_object()) check->erase("timer");
  return encoded(copy);
}

Response StatePush::open(const std::string& phoneKey) {
  std::uint64_t ticket;
  {
    std::lock_guard lock(mu_);
    ticket = ++tickets_;
    newest_[phoneKey] = ticket;
  }
  Response response;
  response.contentType = "text/event-stream";
  response.stream = [this, phoneKey, ticket](const ChunkWriter& write) { run(phoneKey, ticket, write); };
  return response;
}

bool StatePush::superseded(const std::string& phoneKey, std::uint64_t ticket) {
  std::lock_guard lock(mu_);
  return newest_[phoneKey] != ticket;
}

void StatePush::run(const std::string& phoneKey, std::uint64_t ticket, const ChunkWriter& write) {
  std::string lastSent;
  auto lastWrite = Clock::now();
  std::uint64_t seen = app_.stateChanged.version();
  while (!superseded(phoneKey, ticket)) {
    const bool live = app_.model.live();
    Answer state = app_.state();
    std::string key = comparable(state);
    const auto now = Clock::now();
    if (key != lastSent) {
      if (!write("data: " + encoded(state) + "\n\n")) return;
      lastSent = std::move(key);
      lastWrite = now;
    } else if (now - lastWrite >= times_.heartbeat) {
      if (!write(":\n\n")) return;
      lastWrite = now;
    }
    const auto untilHeartbeat =
        std::chrono::duration_cast<std::chrono::milliseconds>(lastWrite + times_.heartbeat - Clock::now());
    const auto refresh = live ? times_.refreshLive : times_.refreshPolled;
    seen = app_.stateChanged.await(seen, std::max(std::chrono::milliseconds(1), std::min(refresh, untilHeartbeat)));
  }
}
