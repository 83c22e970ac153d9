#pragma once
// The rules for the fields of an API request body. Failures throw ApiError
// with status 400, so the route adapters stay one line each.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

using Fields = nlohmann::json;  // always an object

// The request's fields: the first JSON value of the body when it is an
// object; an empty object in every other case.
Fields readFields(std::string_view body);

// Present and a JSON number, truncated toward zero; else "Missing <key>".
std::int64_t requiredNumber(const Fields& fields, std::string_view key);
// A JSON number truncated toward zero; anything else is 0.
std::int64_t optionalNumber(const Fields& fields, std::string_view key);
// True only for the JSON literal true.
bool optionalFlag(const Fields& fields, std::string_view key);
// Every element must be a number ("Bad rune list." otherwise); a missing or
// non-list member is the empty list.
std::vector<std::int64_t> numberList(const Fields& fields, std::string_view key);
