#include "support/json_read.h"

#include <cmath>
#include <limits>
#include <sstream>

namespace json_read {

std::int64_t toInt(const json& value) {
  constexpr auto maxInt = std::numeric_limits<std::int64_t>::max();
  constexpr auto minInt = std::numeric_limits<std::int64_t>::min();
  switch (value.type()) {
    case json::value_t::number_integer:
      return value.get<std::int64_t>();
    case json::value_t::number_unsigned: {
      auto u = value.get<std::uint64_t>();
      return u > static_cast<std::uint64_t>(maxInt) ? maxInt : static_cast<std::int64_t>(u);
    }
    case json::value_t::number_float: {
      double d = std::trunc(value.get<double>());
      if (std::isnan(d)) return 0;
      // 2^63 is exactly representable; anything at or above it saturates.
      if (d >= 9223372036854775808.0) return maxInt;
      if (d <= -9223372036854775808.0) return minInt;
      return static_cast<std::int64_t>(d);
    }
    default:
      return 0;
  }
}

std::string text(const json& value) { return value.is_string() ? value.get<std::string>() : std::string(); }

bool flag(const json& value) { return value.is_boolean() && value.get<bool>(); }

namespace {
const json nullValue;
const json emptyList = json::array();
const json emptyObject = json::object();
}  // namespace

const json& member(const json& object, std::string_view key) {
  if (!object.is_object()) return nullValue;
  auto it = object.find(key);
  return it == object.end() ? nullValue : *it;
}

const json& asObject(const json& value) { return value.is_object() ? value : emptyObject; }
const json& asList(const json& value) { return value.is_array() ? value : emptyList; }
const json& listAt(const json& object, std::string_view key) { return asList(member(object, key)); }
const json& objectAt(const json& object, std::string_view key) { return asObject(member(object, key)); }

std::string encode(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

json decodeWhole(std::string_view bytes) {
  json value = json::parse(bytes.begin(), bytes.end(), nullptr, false);
  return value.is_discarded() ? json() : value;
}

json decodeFirst(std::string_view bytes) {
  // Stream extraction stops after the first value instead of demanding the end of input.
  std::istringstream in{std::string(bytes)};
  json value;
  try {
    in >> value;
  } catch (const json::exception&) {
    return json();
  }
  return value;
}

}  // namespace json_read
