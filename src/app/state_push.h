#pragma once
// GET "/api/stream": the state pushed to the phone whenever it changes, as
// server-sent events read with fetch (the PIN travels in a header, as for
// every API request). Each "data:" line holds what GET "/api/state" would
// answer at that moment; a comment line every few seconds lets both ends
// see a dead network. A phone holds one stream: a newer one from the same
// phone ends the older.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "app/app.h"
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
};

class StatePush {
 public:
  explicit StatePush(App& app, PushTimes times = {}) : app_(app), times_(times) {}

  // The streamed answer for a request of the phone that `phoneKey` names.
  Response open(const std::string& phoneKey);

 private:
  void run(const std::string& phoneKey, std::uint64_t ticket, const ChunkWriter& write);
  bool superseded(const std::string& phoneKey, std::uint64_t ticket);

  App& app_;
  const PushTimes times_;
  std::mutex mu_;
  std::map<std::string, std::uint64_t> newest_;  // the newest stream's ticket of each phone
  std::uint64_t tickets_ = 0;
};

// The state as the stream compares it: without what moves with time alone
// (the draft's and the ready check's clocks), which the phone counts itself.
std::string comparable(const Answer& state);
