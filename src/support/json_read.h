#pragma once
// The reading rules for JSON from the League client and from request bodies:
// a value of the wrong kind reads as the zero value of the expected kind, and
// no JSON number can make a reading overflow.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace json_read {
using nlohmann::json;

// A JSON number truncated toward zero, saturated at the signed 64-bit limits;
// anything else is 0.
std::int64_t toInt(const json& value);
// The text of a JSON string; anything else is the empty string.
std::string text(const json& value);
// True only for the JSON boolean true.
bool flag(const json& value);

// The member `key` of an object; null when `object` is no object or lacks it.
const json& member(const json& object, std::string_view key);
// The member as a list or object; an empty one when it is of another kind.
const json& listAt(const json& object, std::string_view key);
const json& objectAt(const json& object, std::string_view key);
// `value` itself when it is an object, else an empty object.
const json& asObject(const json& value);
const json& asList(const json& value);

inline std::int64_t toInt(const json& object, std::string_view key) { return toInt(member(object, key)); }
inline std::string text(const json& object, std::string_view key) { return text(member(object, key)); }
inline bool flag(const json& object, std::string_view key) { return flag(member(object, key)); }

// Compact JSON; invalid UTF-8 in strings is replaced rather than failing.
std::string encode(const json& value);
// Lists and objects nest at most this deep in a decoded document; a deeper
// one reads as no document at all.
inline constexpr std::size_t maxDepth = 256;

// One whole JSON document; null when the text is blank or is not exactly one
// JSON value.
json decodeWhole(std::string_view bytes);
// The first JSON value of the text, ignoring whatever follows it; null when
// there is none.
json decodeFirst(std::string_view bytes);
}  // namespace json_read
