/*
 * Turns the session's timer snapshot into a time left that holds now, editing the session JSON in
 * place. ClockedApi::lcu passes a fetched session through rebaseTimer, which ages the time left
 * and restamps it; countDownTimer can then move both fields on without another read. Doubt about a
 * stamp travels inside the JSON, where timeLeftTrusted finds it.
 */
#include "league/timer_clock.h"

#include <algorithm>

#include "league/paths.h"
#include "support/json_read.h"

namespace league {
using namespace json_read;
using nlohmann::json;

std::int64_t systemWallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

namespace {
// How far ahead of the PC a stamp may be before it is taken for a different clock.
constexpr std::int64_t aheadAllowedMs = 1000;
// How much older than its phase's whole length a snapshot may be.
constexpr std::int64_t staleAfterPhaseMs = 60000;

// The pointer leads into `session` itself, so writes through it change the caller's JSON.
json* timerIn(json& session) {
  if (!session.is_object()) return nullptr;
  auto timer = session.find("timer");
  if (timer == session.end() || !timer->is_object()) return nullptr;
  auto left = timer->find("adjustedTimeLeftInPhase");
  if (left == timer->end() || !left->is_number()) return nullptr;
  return &*timer;
}
}  // namespace

bool rebaseTimer(json& session, std::int64_t nowMs) {
  json* timer = timerIn(session);
  if (!timer) return true;
  const std::int64_t left = toInt(*timer, "adjustedTimeLeftInPhase");
  auto stamp = timer->find("internalNowInEpochMs");
  const bool stamped = stamp != timer->end() && stamp->is_number();
  const std::int64_t age = stamped ? nowMs - toInt(*timer, "internalNowInEpochMs") : 0;
  // With a total of 30000, ages from -1000 to 90000 are believed; 20000 left at age 5000 becomes
  // 15000, while age -400 leaves 20000.
  const bool believed = stamped && age >= -aheadAllowedMs &&
                        age <= std::max<std::int64_t>(0, toInt(*timer, "totalTimeInPhase")) + staleAfterPhaseMs;
  if (believed && !flag(*timer, "isInfinite")) {
    (*timer)["adjustedTimeLeftInPhase"] = std::max<std::int64_t>(0, left - std::max<std::int64_t>(0, age));
  }
  (*timer)["internalNowInEpochMs"] = nowMs;
  if (!believed) (*timer)[stampDoubted] = true;
  return believed;
}

bool timeLeftTrusted(const json& session) {
  const auto& timer = objectAt(session, "timer");
  return member(timer, "adjustedTimeLeftInPhase").is_number() && !flag(timer, "isInfinite") &&
         !flag(timer, stampDoubted);
}

void countDownTimer(json& session, std::chrono::milliseconds elapsed) {
  json* timer = timerIn(session);
  if (!timer) return;
  if (!flag(*timer, "isInfinite")) {
    (*timer)["adjustedTimeLeftInPhase"] = msLeftAfter(toInt(*timer, "adjustedTimeLeftInPhase"), elapsed);
  }
  // Moving the stamp too keeps a later rebaseTimer from subtracting `elapsed` twice.
  if (auto stamp = timer->find("internalNowInEpochMs"); stamp != timer->end() && stamp->is_number()) {
    *stamp = toInt(*timer, "internalNowInEpochMs") + elapsed.count();
  }
}

std::int64_t msLeftAfter(std::int64_t msLeft, std::chrono::milliseconds elapsed) {
  return std::max<std::int64_t>(0, msLeft - elapsed.count());
}

Reply ClockedApi::lcu(const std::string& method, const std::string& path, const std::optional<json>& body) {
  Reply reply = client_.lcu(method, path, body);
  // The clock is read after the reply arrives, so the request's own duration counts towards the
  // age. The result can be dropped because the doubt is flagged in the JSON.
  if (method == "GET" && path == paths::session && reply.status == 200) rebaseTimer(reply.value, wall_());
  return reply;
}

}  // namespace league
