/*
 * Sends one alert as an HTTP POST and builds the alerts view for the phone. Both take a fresh copy
 * of the settings on every call, so a changed topic counts from the next call on, and both
 * percent-encode the topic where it becomes part of an address.
 */
#include "alerts/ntfy.h"

#include <stdexcept>
#include <string_view>

#include "support/percent.h"

namespace {
// ntfy answers with the published message, which it keeps under 4 KB; only
// the answer's status matters.
constexpr std::size_t answerLimit = 64 * 1024;
}  // namespace

Ntfy::Ntfy(std::shared_ptr<client::HttpClient> http, std::string baseURL, SettingsStore& settings,
           std::chrono::milliseconds deadline)
    : http_(std::move(http)), baseURL_(std::move(baseURL)), settings_(&settings), deadline_(deadline) {}

void Ntfy::sendNtfy(const std::string& title, const std::string& message, const std::string& priority) const {
  settingsT settings = settings_->getSettings();
  client::HttpHeaders headers = {{"Title", title}, {"Priority", priority}, {"Tags", "video_game"}};
  // A topic edited by hand may hold "/", "?" or "#", which would publish elsewhere.
  auto reply =
      http_->send("POST", baseURL_ + "/" + percentEncoded(settings.NtfyTopic), headers, message, deadline_, answerLimit);
  // A redirect answer that reaches this line counts as a failure too: 299 passes, 300 throws.
  if (reply.status >= 300) throw std::runtime_error("ntfy status " + std::to_string(reply.status));
}

std::string ntfyServerName(const std::string& baseURL) {
  std::string_view server = baseURL;
  for (std::string_view scheme : {"https://", "http://"}) {
    if (server.starts_with(scheme)) server.remove_prefix(scheme.size());
  }
  return std::string(server);
}

nlohmann::json Ntfy::notifyView() const {
  settingsT settings = settings_->getSettings();
  std::string server = ntfyServerName(baseURL_);
  return {{"topic", settings.NtfyTopic},
          {"server", server},
          {"link", "ntfy://" + server + "/" + percentEncoded(settings.NtfyTopic)},
          {"match", settings.NotifyMatch},
          {"ban", settings.NotifyBan},
          {"pick", settings.NotifyPick}};
}
