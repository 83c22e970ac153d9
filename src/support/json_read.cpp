#include "support/json_read.h"

#include <cmath>
#include <limits>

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

namespace {

// nlohmann's own document builder, refusing documents nested deeper than
// maxDepth: copying or printing a value recurses once per level, so a body of
// a few hundred kilobytes of "[" would otherwise overflow a thread's stack.
class DepthLimitedBuilder {
 public:
  explicit DepthLimitedBuilder(json& result) : dom_(result, false) {}

  bool null() { return dom_.null(); }
  bool boolean(bool value) { return dom_.boolean(value); }
  bool number_integer(json::number_integer_t value) { return dom_.number_integer(value); }
  bool number_unsigned(json::number_unsigned_t value) { return dom_.number_unsigned(value); }
  bool number_float(json::number_float_t value, const json::string_t& text) { return dom_.number_float(value, text); }
  bool string(json::string_t& value) { return dom_.string(value); }
  bool binary(json::binary_t& value) { return dom_.binary(value); }
  bool start_object(std::size_t size) { return ++depth_ <= maxDepth && dom_.start_object(size); }
  bool key(json::string_t& value) { return dom_.key(value); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t size) { return ++depth_ <= maxDepth && dom_.start_array(size); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error) {
    return dom_.parse_error(position, token, error);
  }

 private:
  nlohmann::detail::json_sax_dom_parser<json> dom_;
  std::size_t depth_ = 0;
};

// The document, or null when it is not JSON or nests too deeply. `whole`:
// nothing but white space may follow the value.
json decode(std::string_view bytes, bool whole) {
  json value;
  DepthLimitedBuilder builder(value);
  if (!json::sax_parse(bytes.begin(), bytes.end(), &builder, nlohmann::detail::input_format_t::json, whole)) {
    return json();
  }
  return value;
}

}  // namespace

json decodeWhole(std::string_view bytes) { return decode(bytes, true); }

json decodeFirst(std::string_view bytes) { return decode(bytes, false); }

}  // namespace json_read
