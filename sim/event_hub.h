#pragma once
// The League client's event stream as a publisher: the open streams and what
// each subscribed to, events routed to them as WAMP 1 frames, and the test
// controls (refuse upgrades, hold events back, the trickle's rate).
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "json_util.h"
#include "stream_peer.h"

namespace sim {

struct TrickleSettings {
  double perSecond = 4;  // the real client sends a few a second while idle, hundreds in a queue or a draft
  std::int64_t bytes = 0;  // approximate size of each event; 0 for the usual mix, a large one now and then
  // A flooding client: with a uri, the trickle is Update events of that
  // resource instead, their data taken in turn from `floodData` (JSON texts).
  std::string floodUri;
  std::vector<std::string> floodData;
};

class EventHub {
 public:
  EventHub() = default;
  EventHub(const EventHub&) = delete;
  EventHub& operator=(const EventHub&) = delete;

  // For the socket layer: streams opening, subscribing, closing.
  StreamHandlers handlers();

  // Sends `[8, topic, {"data", "eventType", "uri"}]` to every stream subscribed to
  // "OnJsonApiEvent" or to the resource's own topic, one frame per matching
  // subscription; held back while `hold` is on. `data` is JSON text.
  void publish(const std::string& uri, const char* eventType, const std::string& data);
  // False when an event published now would reach nobody, now or after a hold.
  bool listening();

  // An upgrade request: true to accept it; counts refusals.
  bool admitUpgrade();
  void countRefusal();

  // The controls: POST /sim/stream members "refuse", "hold", "trickle", "trickleBytes"
  // (already checked), GET /sim/stream, POST /sim/stream/drop.
  void configure(const json& settings);
  json stats();
  void dropStreams();
  TrickleSettings trickle();
  // Back to the start: settings, counters, held events; open streams stay.
  void reset();

 private:
  struct Event {
    std::string uri;
    const char* eventType;
    std::shared_ptr<const std::string> data;
  };
  struct Subscriber {
    std::shared_ptr<StreamPeer> peer;
    std::set<std::string> topics;
  };

  void route(const Event& event);  // with mu_ held
  void opened(const std::shared_ptr<StreamPeer>& peer);
  void received(StreamPeer& peer, const std::string& text);
  void closed(StreamPeer& peer);

  std::mutex mu_;
  std::map<StreamPeer*, Subscriber> streams_;
  bool refuse_ = false;
  bool hold_ = false;
  std::deque<Event> held_;
  std::size_t heldBytes_ = 0;
  TrickleSettings trickle_;
  long upgrades_ = 0;
  long refused_ = 0;
  std::atomic<long> sent_{0};
};

}  // namespace sim
