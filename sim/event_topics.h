#pragma once
// The topics of the League client's event stream. "OnJsonApiEvent" carries
// every event; a resource has a topic of its own only when the client
// registers one (the ready check, for one, has none).
#include <string>
#include <string_view>

namespace sim {

inline constexpr std::string_view allEventsTopic = "OnJsonApiEvent";

// "OnJsonApiEvent_" + the path without its leading "/", each "/" made "_".
std::string resourceTopicName(std::string_view uri);
// The resource's own topic when the client registers it; empty otherwise.
std::string registeredTopicOf(std::string_view uri);

}  // namespace sim
