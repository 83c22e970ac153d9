// The settings file reader, over any bytes found in "settings.json": what it
// reads is saved back as the same settings, a file that is not one JSON
// object changes nothing, and no read can touch a field its key does not name.
#include "alerts/settings.h"
#include "check.h"
#include "support/text.h"

#include <nlohmann/json.hpp>

namespace {
// Defaults unlike the program's, so a field the file does not set shows up.
settingsT before() { return settingsT{"pickwire-0123456789abcdef", false, true, false}; }

bool named(const nlohmann::json& document, const char* key) {
  if (!document.is_object()) return false;
  for (const auto& [name, value] : document.items()) {
    if (equalsIgnoringCase(name, key)) return true;
  }
  return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto bytes = fuzz::bytes(data, size);
  settingsT read = before();
  decodeSettings(bytes, read);

  const auto document = nlohmann::json::parse(bytes, nullptr, false);
  if (!document.is_object()) FUZZ_CHECK(read == before());
  const settingsT untouched = before();
  FUZZ_CHECK(read.NtfyTopic == untouched.NtfyTopic || named(document, "ntfyTopic"));
  FUZZ_CHECK(read.NotifyMatch == untouched.NotifyMatch || named(document, "notifyMatch"));
  FUZZ_CHECK(read.NotifyBan == untouched.NotifyBan || named(document, "notifyBan"));
  FUZZ_CHECK(read.NotifyPick == untouched.NotifyPick || named(document, "notifyPick"));

  // Saved and read again over other defaults, the settings come back whole.
  settingsT again{"other", !read.NotifyMatch, !read.NotifyBan, !read.NotifyPick};
  decodeSettings(encodeSettings(read), again);
  FUZZ_CHECK(again == read);
  return 0;
}
