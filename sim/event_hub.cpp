/*
 * Keeps the open event streams with their topics and sends each published event to the streams
 * that subscribed to it. A stream enters through opened, changes its topics through received and
 * leaves through closed; publish passes an event to route, or sets it aside while a hold is on.
 * One mutex guards the streams, the held events and the settings, so a release of held events and
 * a new publish cannot mix.
 */
#include "event_hub.h"

#include <sys/random.h>

#include <atomic>

#include "event_topics.h"

namespace sim {
namespace {

// Events held back beyond this are dropped, so a hold left on cannot use up the memory.
constexpr std::size_t heldLimitBytes = 256 * 1024 * 1024;

// Message codes of WAMP 1.0, sent as the first element of each JSON array.
constexpr int welcomeCode = 0;
constexpr int subscribeCode = 5;
constexpr int unsubscribeCode = 6;
constexpr int eventCode = 8;

// A session id in the shape of the client's: a random UUID.
std::string sessionId() {
  unsigned char random[16] = {};
  // If the system gives no full set of random bytes, a counter in the first byte keeps ids apart
  // until it wraps after 256.
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    static std::atomic<unsigned> fallback{0};
    random[0] = static_cast<unsigned char>(++fallback);
  }
  // Sets the version and variant bits of a version 4 UUID and keeps the other bits: 0xab becomes
  // 0x4b here, and 0xff becomes 0xbf on the next line.
  random[6] = (random[6] & 0x0f) | 0x40;
  random[8] = (random[8] & 0x3f) | 0x80;
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (int index = 0; index < 16; ++index) {
    if (index == 4 || index == 6 || index == 8 || index == 10) text += '-';
    text += digits[random[index] >> 4];
    text += digits[random[index] & 15];
  }
  return text;
}

// The members in the client's order: "uri" comes last, where a reader looks for it first.
std::string eventFrame(const std::string& topic, const std::string& uri, const char* eventType,
                       const std::string& data) {
  // Joined as text, which fixes the member order and spares parsing `data` again; `data` must
  // therefore already be valid JSON.
  std::string frame = "[" + std::to_string(eventCode) + "," + json(topic).dump() + ",{\"data\":";
  frame += data;
  frame += ",\"eventType\":\"";
  frame += eventType;
  frame += "\",\"uri\":" + encode(uri) + "}]";
  return frame;
}

}  // namespace

// The handlers capture this hub by pointer, so it has to outlive whatever calls them.
StreamHandlers EventHub::handlers() {
  return {[this](const std::shared_ptr<StreamPeer>& peer) { opened(peer); },
          [this](StreamPeer& peer, const std::string& text) { received(peer, text); },
          [this] { ++sent_; },
          [this](StreamPeer& peer) { closed(peer); }};
}

// The welcome is sent under the lock that route also runs under, so no event can be sent to the
// peer ahead of it.
void EventHub::opened(const std::shared_ptr<StreamPeer>& peer) {
  std::lock_guard lock(mu_);
  ++upgrades_;
  streams_[peer.get()] = Subscriber{peer, {}};
  json welcome = {welcomeCode, sessionId(), 1, "pickwire-lcu-sim"};
  peer->send(std::make_shared<const std::string>(welcome.dump()));
}

void EventHub::received(StreamPeer& peer, const std::string& text) {
  // Anything but a subscribe or an unsubscribe with a topic is ignored, as the client does.
  json message = json::parse(text, nullptr, false);
  // Text that is not JSON parses to a discarded value, which is no array and so ends here too.
  if (!message.is_array() || message.size() < 2 || !message[0].is_number_integer() || !message[1].is_string()) return;
  int code = message[0].get<int>();
  std::string topic = message[1].get<std::string>();
  std::lock_guard lock(mu_);
  auto found = streams_.find(&peer);
  if (found == streams_.end()) return;
  if (code == subscribeCode) found->second.topics.insert(topic);
  if (code == unsubscribeCode) found->second.topics.erase(topic);
}

void EventHub::closed(StreamPeer& peer) {
  // Declared before the lock because locals are destroyed in reverse order.
  std::shared_ptr<StreamPeer> last;  // released after the lock
  std::lock_guard lock(mu_);
  auto found = streams_.find(&peer);
  if (found == streams_.end()) return;
  last = std::move(found->second.peer);
  streams_.erase(found);
}

void EventHub::publish(const std::string& uri, const char* eventType, const std::string& data) {
  // The payload is copied before the lock is taken, so a large one does not hold up other threads.
  Event event{uri, eventType, std::make_shared<const std::string>(data)};
  std::lock_guard lock(mu_);
  if (hold_) {
    // Only payload bytes count towards the limit. Events that no longer fit are lost, though a
    // smaller one later may still be kept.
    if (heldBytes_ + data.size() > heldLimitBytes) return;
    heldBytes_ += data.size();
    held_.push_back(std::move(event));
    return;
  }
  route(event);
}

// The caller must hold mu_. A stream subscribed to both the general topic and the event's own gets
// two frames, one under each name.
void EventHub::route(const Event& event) {
  const std::string all(allEventsTopic);
  const std::string own = registeredTopicOf(event.uri);
  // Each frame is made once, for the first subscriber that needs it.
  std::shared_ptr<const std::string> allFrame, ownFrame;
  auto frame = [&](std::shared_ptr<const std::string>& made, const std::string& topic) {
    if (!made) made = std::make_shared<const std::string>(eventFrame(topic, event.uri, event.eventType, *event.data));
    return made;
  };
  for (auto& [key, stream] : streams_) {
    if (stream.topics.count(all)) stream.peer->send(frame(allFrame, all));
    if (!own.empty() && stream.topics.count(own)) stream.peer->send(frame(ownFrame, own));
  }
}

// A hold counts as listening even without subscribers, since its events go to whoever is
// subscribed at the release.
bool EventHub::listening() {
  std::lock_guard lock(mu_);
  if (hold_) return true;
  for (const auto& [key, stream] : streams_) {
    if (!stream.topics.empty()) return true;
  }
  return false;
}

bool EventHub::admitUpgrade() {
  std::lock_guard lock(mu_);
  if (refuse_) ++refused_;
  return !refuse_;
}

void EventHub::countRefusal() {
  std::lock_guard lock(mu_);
  ++refused_;
}

// Only the keys present are changed. All of them are applied under one lock, so no publish sees
// half of the new settings.
void EventHub::configure(const json& settings) {
  std::lock_guard lock(mu_);
  if (settings.contains("refuse")) refuse_ = settings["refuse"].get<bool>();
  if (settings.contains("trickle")) trickle_.perSecond = settings["trickle"].get<double>();
  if (settings.contains("trickleBytes")) trickle_.bytes = intOf(settings["trickleBytes"]);
  if (settings.contains("flood")) {
    const json& flood = settings["flood"];
    // Anything but an object, such as null, empties the address and the data, which stats reports
    // as no flood.
    trickle_.floodUri = flood.is_object() ? flood["uri"].get<std::string>() : "";
    trickle_.floodData.clear();
    if (flood.is_object()) {
      for (const auto& value : flood["data"]) trickle_.floodData.push_back(value.dump());
    }
  }
  if (settings.contains("hold")) {
    hold_ = settings["hold"].get<bool>();
    if (!hold_) {
      // Released in the order they happened, before anything newer.
      for (const auto& event : held_) route(event);
      held_.clear();
      heldBytes_ = 0;
    }
  }
}

json EventHub::stats() {
  std::lock_guard lock(mu_);
  std::size_t subscriptions = 0;
  for (const auto& [key, stream] : streams_) subscriptions += stream.topics.size();
  return {{"streams", streams_.size()}, {"upgrades", upgrades_},       {"refused", refused_},
          {"sent", sent_.load()},              {"subscriptions", subscriptions}, {"refuse", refuse_},
          {"hold", hold_},              {"held", held_.size()},        {"trickle", trickle_.perSecond},
          {"trickleBytes", trickle_.bytes},
          {"flood", trickle_.floodUri.empty() ? json(nullptr) : json(trickle_.floodUri)}};
}

// Entries stay in streams_ here; closed is what removes them.
void EventHub::dropStreams() {
  std::lock_guard lock(mu_);
  for (auto& [key, stream] : streams_) stream.peer->abort();
}

TrickleSettings EventHub::trickle() {
  std::lock_guard lock(mu_);
  return trickle_;
}

// Drops held events without sending them and clears settings and counts, but open streams keep
// their subscriptions.
void EventHub::reset() {
  std::lock_guard lock(mu_);
  refuse_ = false;
  hold_ = false;
  held_.clear();
  heldBytes_ = 0;
  trickle_ = TrickleSettings{};
  upgrades_ = 0;
  refused_ = 0;
  sent_ = 0;
}

}  // namespace sim
