/*
 * Builds subscription frames and reads event frames of the League client's stream. uriFromTail is
 * a cheap filter that looks only at a frame's end, and parseEvent decodes the whole frame. Both
 * answer nothing, without throwing, for a shape they don't accept.
 */
#include "client/wamp.h"

#include "support/json_read.h"

namespace client::wamp {

namespace {
std::string frame(int code, std::string_view topic) {
  return nlohmann::json::array({code, std::string(topic)}).dump();
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

std::string subscribe(std::string_view topic) { return frame(5, topic); }
std::string unsubscribe(std::string_view topic) { return frame(6, topic); }

std::optional<std::string> uriFromTail(std::string_view frame) {
  // ... "uri": "<path>" } ]  with any white space between the tokens.
  std::size_t end = frame.size();
  // Steps over white space and then one expected character, moving end back. After a success, end
  // is the index of that character.
  auto skipBack = [&](char expected) {
    while (end > 0 && isSpace(frame[end - 1])) --end;
    if (end == 0 || frame[end - 1] != expected) return false;
    --end;
    return true;
  };
  if (!skipBack(']') || !skipBack('}') || !skipBack('"')) return std::nullopt;
  const std::size_t close = end;
  // A path has no quotes or escapes; anything else goes the slow way.
  std::size_t open = frame.rfind('"', close == 0 ? 0 : close - 1);
  // When the closing quote is at index 0, rfind finds that same quote, so open equals close and
  // the frame is rejected.
  if (open == std::string_view::npos || open >= close) return std::nullopt;
  std::string_view uri = frame.substr(open + 1, close - open - 1);
  if (uri.find('\\') != std::string_view::npos) return std::nullopt;
  end = open;
  if (!skipBack(':') || !skipBack('"')) return std::nullopt;
  // By now end is just past the i of "uri", so the four characters before it must be the opening
  // quote and the name. The quote keeps a longer key such as "xuri" from matching.
  if (end < 4 || frame.substr(end - 4, 4) != "\"uri") return std::nullopt;
  return std::string(uri);
}

std::optional<Event> parseEvent(std::string_view frame) {
  nlohmann::json value = json_read::decodeWhole(frame);
  if (!value.is_array() || value.size() < 3 || !value[0].is_number_integer() || value[0].get<long long>() != 8) {
    return std::nullopt;
  }
  nlohmann::json& body = value[2];
  if (!body.is_object()) return std::nullopt;
  auto uri = body.find("uri");
  if (uri == body.end() || !uri->is_string()) return std::nullopt;
  Event event;
  event.uri = uri->get<std::string>();
  event.type = json_read::text(body, "eventType");
  if (auto data = body.find("data"); data != body.end()) event.data = std::move(*data);
  // An event without "data" keeps the default null there.
  return event;
}

}  // namespace client::wamp
