/*
 * Turns a request body into fields and reads single members by key, either strictly, throwing
 * ApiError, or leniently, falling back to 0, false or an empty list.
 */
#include "host/fields.h"

#include <string>

#include "support/errors.h"
#include "support/json_read.h"

Fields readFields(std::string_view body) {
  nlohmann::json value = json_read::decodeFirst(body);
  // The readers below can then count on an object, even when the body holds a list such as [1].
  return value.is_object() ? value : Fields::object();
}

std::int64_t requiredNumber(const Fields& fields, std::string_view key) {
  const auto& value = json_read::member(fields, key);
  // A value of 0 passes here, whereas optionalNumber gives 0 for a missing member too.
  if (!value.is_number()) throw ApiError("Missing " + std::string(key));
  return json_read::toInt(value);
}

std::int64_t optionalNumber(const Fields& fields, std::string_view key) {
  return json_read::toInt(fields, key);
}

bool optionalFlag(const Fields& fields, std::string_view key) { return json_read::flag(fields, key); }

std::vector<std::int64_t> numberList(const Fields& fields, std::string_view key) {
  std::vector<std::int64_t> numbers;
  const auto& value = json_read::member(fields, key);
  if (!value.is_array()) return numbers;
  for (const auto& element : value) {
    // One bad element refuses the whole list: [3, "x"] throws instead of giving 3.
    if (!element.is_number()) throw ApiError("Bad rune list.");
    numbers.push_back(json_read::toInt(element));
  }
  return numbers;
}
