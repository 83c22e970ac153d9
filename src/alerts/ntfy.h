#pragma once
// Phone alerts through an ntfy server: publishing one alert to the player's
// topic, and the alerts view the phone app shows.
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "alerts/settings.h"
#include "client/http_client.h"

class Ntfy {
 public:
  static constexpr std::chrono::seconds sendDeadline{8};

  // `baseURL` is the ntfy server without a trailing "/".
  Ntfy(std::shared_ptr<client::HttpClient> http, std::string baseURL, SettingsStore& settings,
       std::chrono::milliseconds deadline = sendDeadline);

  // POSTs `message` to the base URL, "/" and the current topic (percent-encoded) with the
  // "Title", "Priority" and "Tags" headers. Throws what the HTTP client throws
  // (the request could not be built, the exchange failed or timed out), and
  // "ntfy status N" for a status of 300 or more.
  void sendNtfy(const std::string& title, const std::string& message, const std::string& priority) const;

  // {"topic", "server", "link", "match", "ban", "pick"}; the link holds the topic percent-encoded.
  nlohmann::json notifyView() const;

  SettingsStore& settings() const { return *settings_; }

 private:
  std::shared_ptr<client::HttpClient> http_;
  std::string baseURL_;
  SettingsStore* settings_;
  std::chrono::milliseconds deadline_;
};

// The base URL without a leading "https://" and then without a leading "http://".
std::string ntfyServerName(const std::string& baseURL);
