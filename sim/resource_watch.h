#pragma once
// The League client resources whose changes go out on the event stream, each
// with its REST answer as last published: a change of that answer is an
// event (Create when it starts to answer, Update, Delete when it stops).
#include <map>
#include <optional>
#include <set>
#include <string>

#include "event_hub.h"
#include "game_state.h"
#include "overrides.h"

namespace sim {

class ResourceWatch {
 public:
  // Takes the present answers as known, without events.
  explicit ResourceWatch(GameState& game);
  // Publishes an event for each resource whose answer changed since the last
  // call, in one pass; `timedOnly` looks only at those that time alone
  // changes. A lasting override of a resource's GET is its answer, as for
  // REST. The caller holds the lock that guards `game` and `overrides`.
  void publishChanges(GameState& game, const Overrides& overrides, EventHub& hub, bool timedOnly = false);
  // A silenced resource sends no events while the stream stays open, as one
  // did on the real client after an update; its REST answer goes on as ever.
  void silence(const std::string& uri, bool silent);
  void silenceNone() { silenced_.clear(); }

 private:
  std::set<std::string> silenced_;
  // What each answer was: nothing for a 404.
  std::map<std::string, std::optional<json>> last_;
};

}  // namespace sim
