#include "alerts/settings.h"

#include <nlohmann/json.hpp>

#include "platform/platform.h"
#include "support/json_read.h"
#include "support/text.h"

namespace {
// The topic is the key to the player's alerts, so only its owner may read the file.
constexpr unsigned settingsFileMode = 0600;

void takeFlag(const nlohmann::ordered_json& value, bool& field) {
  if (value.is_boolean()) field = value.get<bool>();
}
}  // namespace

std::string newTopic() {
  unsigned char bytes[8];
  platform::secureRandomBytes(bytes, sizeof bytes);
  static const char digits[] = "0123456789abcdef";
  std::string topic = "pickwire-";
  for (unsigned char byte : bytes) {
    topic += digits[byte >> 4];
    topic += digits[byte & 0xf];
  }
  return topic;
}

std::string encodeSettings(const settingsT& settings) {
  nlohmann::ordered_json record = {{"ntfyTopic", settings.NtfyTopic},
                                   {"notifyMatch", settings.NotifyMatch},
                                   {"notifyBan", settings.NotifyBan},
                                   {"notifyPick", settings.NotifyPick}};
  return record.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void decodeSettings(std::string_view bytes, settingsT& settings) {
  // In file order, so of two spellings of one key the later wins.
  auto document = nlohmann::ordered_json::parse(bytes, nullptr, false);
  if (!document.is_object()) return;
  for (const auto& [key, value] : document.items()) {
    if (equalsIgnoringCase(key, "ntfyTopic")) {
      if (value.is_string()) settings.NtfyTopic = value.get<std::string>();
    } else if (equalsIgnoringCase(key, "notifyMatch")) {
      takeFlag(value, settings.NotifyMatch);
    } else if (equalsIgnoringCase(key, "notifyBan")) {
      takeFlag(value, settings.NotifyBan);
    } else if (equalsIgnoringCase(key, "notifyPick")) {
      takeFlag(value, settings.NotifyPick);
    }
  }
}

SettingsStore::SettingsStore(std::function<std::string()> dataFolder) : dataFolder_(std::move(dataFolder)) {}

std::string SettingsStore::settingsPath() const { return platform::joinPath(dataFolder_(), "settings.json"); }

settingsT SettingsStore::getSettings() {
  std::lock_guard lock(settingsMu);
  if (!loaded_) {
    settings_ = settingsT{};
    if (auto content = platform::readFile(settingsPath())) decodeSettings(*content, settings_);
    if (settings_.NtfyTopic.empty()) {
      settings_.NtfyTopic = newTopic();
      saveSettingsLocked();
    }
    loaded_ = true;
  }
  return settings_;
}

settingsT SettingsStore::updateSettings(const std::function<void(settingsT&)>& edit) {
  getSettings();
  std::lock_guard lock(settingsMu);
  edit(settings_);
  saveSettingsLocked();
  return settings_;
}

void SettingsStore::saveSettingsLocked() {
  // Written whole beside the old file and renamed over it, so a crash while
  // saving never costs the player their topic. A failed write is dropped:
  // the record in memory stays in force.
  platform::replaceFile(settingsPath(), encodeSettings(settings_), settingsFileMode);
}
