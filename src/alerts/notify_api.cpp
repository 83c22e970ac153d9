/*
 * Carries out the alerts endpoints: changes go through the settings store's update call, and the
 * answer is the alerts view taken afterwards.
 */
#include "alerts/notify_api.h"

#include "alerts/alert_table.h"

#include "support/errors.h"
#include "support/json_read.h"

Answer apiNotifyGet(const Ntfy& ntfy) { return ntfy.notifyView(); }

Answer apiNotifySet(const Ntfy& ntfy, const nlohmann::json& fields) {
  ntfy.settings().updateSettings([&fields](settingsT& settings) {
    const auto& body = json_read::asObject(fields);
    // Present with any other value than true (a string, a number, null) switches it off.
    auto set = [&body](const char* key, bool& field) {
      if (body.contains(key)) field = json_read::flag(body, key);
    };
    set("match", settings.NotifyMatch);
    set("ban", settings.NotifyBan);
    set("pick", settings.NotifyPick);
  });
  return ntfy.notifyView();
}

Answer apiNotifyReset(const Ntfy& ntfy) {
  // Made before the update, so if this throws the settings are not touched.
  std::string topic = newTopic();
  ntfy.settings().updateSettings([&topic](settingsT& settings) { settings.NtfyTopic = topic; });
  return ntfy.notifyView();
}

Answer apiNotifyTest(const Ntfy& ntfy) {
  try {
    const AlertWords& words = wordsOf(Alert::test);
    // Sent directly on the request's thread, past the switches and the rate cap that the alerts
    // loop applies, so a test works with every switch off.
    ntfy.sendNtfy(alertTitle, words.message, words.priority);
  } catch (const std::exception&) {
    throw ApiError("Could not reach the notification server. Check the PC's internet connection.", 400);
  }
  return {{"ok", true}};
}
