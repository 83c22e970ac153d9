#pragma once
// GET "/api/stream": the state pushed to the phone whenever it changes, as
// server-sent events read with fetch (the PIN travels in a header, as for
// every API request). Each "data:" line holds what GET "/api/state" would
// answer at that moment; a comment line every few seconds lets both ends
// see a dead network. A phone with a device token holds a few streams: a
// newer one ends its oldest, so a phone whose Wi-Fi blipped is never locked
// out by its own dead streams. Without a token, one stream an address and a
// few in all: streams must never take the connections a phone with its
// token needs.
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "app/route_context.h"
#include "http/types.h"

struct PushTimes {
  using ms = std::chrono::milliseconds;
  // The longest the phone goes without hearing from the PC.
  ms heartbeat{2000};
  // How often the state is made afresh while nothing signals a change: the
  // client over REST when the model is not live, the clocks of the armed
  // note and the update notice otherwise.
  ms refreshLive{1000};
  ms refreshPolled{1500};
  // The shortest time between two states: changes that come faster (a
  // client flooding its events) make one state, the latest.
  ms fewestBetween{50};
};

// Threads: each stream runs on its connection's thread, its state built on
// a thread beside it; `mu_` guards the bookkeeping of open streams.
class StatePush {
 public:
  explicit StatePush(RouteContext& app, PushTimes times = {}) : app_(app), times_(times) {}

  static constexpr std::size_t perDevice = 3;
  static constexpr std::size_t withoutDevice = 8;

  // The streamed answer for a request of the phone that `phoneKey` names
  // (`knownDevice`: by its kept device token, else by its address), or 503
  // when the streams without a token are all taken.
  Response open(const std::string& phoneKey, bool knownDevice);
  // Phones holding streams now.
  std::size_t phones();
  // Ends every stream at its next step, waking those that wait for a change,
  // and every later one as soon as it starts: for the way out, so that the
  // server's connections end without waiting for a heartbeat.
  void stop();

 private:
  struct Slot;
  void run(const std::string& phoneKey, std::uint64_t ticket, const ChunkWriter& write);
  // True also once the push has stopped.
  bool superseded(const std::string& phoneKey, std::uint64_t ticket);
  void release(const std::string& phoneKey, std::uint64_t ticket, bool knownDevice);

  RouteContext& app_;
  const PushTimes times_;
  std::mutex mu_;
  // Each phone's open streams by ticket, oldest first; a phone goes with its last stream.
  std::map<std::string, std::deque<std::uint64_t>> open_;
  std::size_t withoutDevice_ = 0;  // open streams keyed by address
  std::uint64_t tickets_ = 0;
  bool stopping_ = false;
};

// The state as the stream compares it: without what moves with time alone
// (the draft's and the ready check's clocks), which the phone counts itself.
std::string comparable(const Answer& state);
