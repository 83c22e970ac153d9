#pragma once
// The alert settings: the player's ntfy topic and the three alert switches,
// kept in "settings.json" in the data folder. The one piece of user state the
// program keeps besides the PIN.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

struct settingsT {
  std::string NtfyTopic;
  bool NotifyMatch = true;
  bool NotifyBan = true;
  bool NotifyPick = true;

  bool operator==(const settingsT&) const = default;
};

// "pickwire-" and 16 lowercase hexadecimal digits from the system's random source.
std::string newTopic();

// The file's bytes: the four keys in order, two spaces of indentation, no final line break.
std::string encodeSettings(const settingsT& settings);

// Reads a settings file over the defaults in `settings`. Text that is not one
// JSON document, or not an object, changes nothing; keys match without regard
// to case; a member that is null or of the wrong type keeps its field as it was.
void decodeSettings(std::string_view bytes, settingsT& settings);

// Threads: the alert routes and the connect page on connection threads, and
// the alerts loop. Guard: `settingsMu`, held across a load or save.
class SettingsStore {
 public:
  // `dataFolder` names the folder of "settings.json"; it is asked on every
  // load and save, and may create the folder.
  explicit SettingsStore(std::function<std::string()> dataFolder);

  std::string settingsPath() const;

  // A copy of the settings. The first call loads the file (defaults where it
  // has nothing usable) and saves a fresh topic when there is none. Never fails.
  settingsT getSettings();

  // Runs `edit` on the stored record under the lock, saves the whole record
  // whether or not it changed, and returns a copy. `edit` must not call back
  // into the store.
  settingsT updateSettings(const std::function<void(settingsT&)>& edit);

 private:
  void saveSettingsLocked();

  std::function<std::string()> dataFolder_;
  std::mutex settingsMu;
  bool loaded_ = false;
  settingsT settings_;
};
