// The field rules of an API request body, for every field name the routes read.
#include <string>

#include "check.h"
#include "host/fields.h"
#include "support/errors.h"
#include "support/json_read.h"

namespace {
const char* const routeFields[] = {"championId", "lock",    "enabled", "skinId",    "spell1Id", "spell2Id",
                                   "primary",    "sub",     "perks",   "replaceId", "pageId"};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Called outside any try, so bytes that are not a JSON object must still come back as an object;
  // an exception here would end the run as a crash.
  Fields fields = readFields(fuzz::bytes(data, size));
  FUZZ_CHECK(fields.is_object());
  // What the server decoded it re-encodes and reads back unchanged.
  FUZZ_CHECK(json_read::decodeWhole(json_read::encode(fields)) == fields);

  for (const char* key : routeFields) {
    const auto& value = json_read::member(fields, key);
    auto optional = optionalNumber(fields, key);
    try {
      FUZZ_CHECK(requiredNumber(fields, key) == optional);
      FUZZ_CHECK(value.is_number());
    } catch (const ApiError& error) {
      // A missing field and one of another type are refused alike: {"skinId":"7"} must give 0 from
      // optionalNumber and "Missing skinId" from requiredNumber.
      FUZZ_CHECK(!value.is_number() && optional == 0);
      FUZZ_CHECK(error.status == 400 && error.what() == "Missing " + std::string(key));
    }
    FUZZ_CHECK(optionalFlag(fields, key) == (value.is_boolean() && value.get<bool>()));
    try {
      auto numbers = numberList(fields, key);
      // A value that is not a list must read as an empty list without an error; only a list itself
      // may be refused.
      FUZZ_CHECK(numbers.size() == (value.is_array() ? value.size() : 0));
    } catch (const ApiError& error) {
      FUZZ_CHECK(value.is_array() && error.status == 400 && std::string(error.what()) == "Bad rune list.");
    }
  }
  return 0;
}
