#pragma once
// The champion-select timer on the client's clock. The client's timer is a
// snapshot: "adjustedTimeLeftInPhase" is the time left as of
// "internalNowInEpochMs" (the client's wall clock, in ms since the epoch),
// and every read returns that same snapshot until the session changes, often
// for many seconds. The client runs on this PC, so this PC's wall clock tells
// how old a snapshot is. Every reader of the session gets it through these,
// so the phone, the loops and the alerts count from one time left.
#include <chrono>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "league/api.h"

namespace league {

// Milliseconds since the epoch as the PC's wall clock reads now; tests set it.
using WallClock = std::function<std::int64_t()>;
std::int64_t systemWallMs();

// Rewrites the session's timer as the snapshot it is at `nowMs`: the time
// left then is "adjustedTimeLeftInPhase" less the snapshot's age (floored at
// 0), and the stamp becomes `nowMs`. A stamp that is missing, more than a
// second ahead of `nowMs` or older than the phase could last (its total plus
// a minute) is not believed: the time left is taken as of `nowMs`, as read.
// An infinite timer keeps its time left. Anything but a session with a timer
// is left alone. Returns false when the stamp was not believed; the timer
// then carries "pickwireStampDoubted": true, so readers know its time left is
// only a guess (timeLeftTrusted).
bool rebaseTimer(nlohmann::json& session, std::int64_t nowMs);
inline constexpr const char* stampDoubted = "pickwireStampDoubted";

// True when a rebased session's time left can be counted on to the second:
// the timer is finite and its stamp was believed. Whoever acts at a given
// time left acts at once when it is not.
bool timeLeftTrusted(const nlohmann::json& session);

// A rebased session's timer after `elapsed` more on the steady clock:
// counted down (floored at 0) unless infinite, the stamp moved on with it.
void countDownTimer(nlohmann::json& session, std::chrono::milliseconds elapsed);

// A time left in ms after `elapsed`, floored at 0.
std::int64_t msLeftAfter(std::int64_t msLeft, std::chrono::milliseconds elapsed);

// The League client as every reader gets it over REST: a champion-select
// session comes with its timer rebased to the moment it arrived.
class ClockedApi final : public Api {
 public:
  ClockedApi(Api& client, WallClock wall) : client_(client), wall_(std::move(wall)) {}
  Reply lcu(const std::string& method, const std::string& path,
            const std::optional<nlohmann::json>& body = std::nullopt) override;

 private:
  Api& client_;
  const WallClock wall_;
};

}  // namespace league
