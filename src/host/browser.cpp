/*
 * Opens the URL from a detached thread with its own copy of it, so callers never wait.
 */
#include "host/browser.h"

#include <chrono>
#include <thread>

#include "platform/platform.h"

void openBrowser(const Config& config, const std::string& url) {
  if (!config.browserWanted()) return;
  std::thread([url] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    platform::openUrl(url);
  }).detach();
}
