#pragma once
// Small JSON helpers shared by the simulator's files. The simulator reads
// request bodies leniently, like the real client: a value of the wrong kind
// counts as absent.
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace sim {
using json = nlohmann::json;

// A JSON number truncated toward zero (saturated); anything else is 0.
inline std::int64_t intOf(const json& value) {
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    auto big = value.get<std::uint64_t>();
    return big > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : static_cast<std::int64_t>(big);
  }
  if (value.is_number_float()) {
    double number = std::trunc(value.get<double>());
    if (std::isnan(number)) return 0;
    if (number >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (number <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(number);
  }
  return 0;
}

inline std::int64_t intAt(const json& object, std::string_view key) {
  if (!object.is_object()) return 0;
  auto found = object.find(key);
  return found == object.end() ? 0 : intOf(*found);
}

inline std::string textAt(const json& object, std::string_view key) {
  if (!object.is_object()) return "";
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

inline bool flagAt(const json& object, std::string_view key) {
  if (!object.is_object()) return false;
  auto found = object.find(key);
  return found != object.end() && found->is_boolean() && found->get<bool>();
}

// The text as one JSON document; nothing when it is empty or not JSON.
inline std::optional<json> parseJson(std::string_view text) {
  json value = json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

// The body as JSON; null when it is empty or not one JSON document.
inline json parseOrNull(std::string_view body) { return parseJson(body).value_or(json()); }

// The error body the League client sends with a refusal.
inline json rpcError(int status, const std::string& message, const std::string& code = "RPC_ERROR") {
  return {{"errorCode", code}, {"httpStatus", status}, {"implementationDetails", json::object()}, {"message", message}};
}

inline std::string encode(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }
}  // namespace sim
