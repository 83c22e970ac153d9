#pragma once
// The part of WAMP 1 the League client speaks on its event stream: the
// program subscribes to topics, and the client sends an event frame
// [8, "<topic>", {"data", "eventType", "uri"}] after each change of a resource.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace client::wamp {

// The topic that carries every event of every resource. Some resources
// (the ready check among them) have no topic of their own.
inline constexpr const char* allEvents = "OnJsonApiEvent";

std::string subscribe(std::string_view topic);
std::string unsubscribe(std::string_view topic);

struct Event {
  std::string uri;
  std::string type;     // "Create", "Update" or "Delete"
  nlohmann::json data;  // the resource's new JSON; null when deleted
};

// The "uri" of an event frame found from its end alone, where the client
// puts it, so an event of no interest is passed over without decoding its
// data; nothing when the end does not look like that. Works on a frame's
// tail as well as on the whole of it.
std::optional<std::string> uriFromTail(std::string_view frame);

// The event a frame carries; nothing for frames of other codes (the welcome
// among them) and for text that is no event frame.
std::optional<Event> parseEvent(std::string_view frame);

}  // namespace client::wamp
