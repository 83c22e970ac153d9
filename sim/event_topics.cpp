/*
 * Turns a resource path into its event topic name and checks that name against the built-in list,
 * which is parsed once, on first use, and kept for the life of the program.
 */
#include "event_topics.h"

#include <unordered_set>

// The client's list of per-resource topics (event_topics.txt), built into the program.
std::string_view simEventTopics();

namespace sim {
namespace {

const std::unordered_set<std::string_view>& registeredTopics() {
  static const std::unordered_set<std::string_view> topics = [] {
    std::unordered_set<std::string_view> names;
    std::string_view text = simEventTopics();
    while (!text.empty()) {
      auto end = text.find('\n');
      std::string_view line = text.substr(0, end);
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
      // The set holds views into the list's text, not copies, so that text must outlive it; blank
      // lines and # lines are skipped.
      if (!line.empty() && line.front() != '#') names.insert(line);
    }
    return names;
  }();
  return topics;
}

}  // namespace

std::string resourceTopicName(std::string_view uri) {
  std::string topic(allEventsTopic);
  topic += '_';
  // /lol-gameflow/v1/session becomes OnJsonApiEvent_lol-gameflow_v1_session.
  for (char c : uri.substr(uri.starts_with('/') ? 1 : 0)) topic += c == '/' ? '_' : c;
  return topic;
}

std::string registeredTopicOf(std::string_view uri) {
  std::string topic = resourceTopicName(uri);
  return registeredTopics().count(topic) ? topic : std::string();
}

}  // namespace sim
