// The pages as the app wires them: the icon drawn at start, the connect page
// built afresh for each request from the PIN, the port and the current topic.
#include <gtest/gtest.h>

#include "app/app.h"
#include "test_app.h"
#include "host/icon.h"
#include "host/network.h"

namespace {

TEST(AppPages, ConnectPageReadsTheTopicAgainOnEveryRequest) {
  TestApp made("042917", [](Config& config) { config.listenPort = "8765"; });
  App& app = *made.app;
  app.forRoutes().ntfy().settings().updateSettings([](settingsT& settings) { settings.NtfyTopic = "pickwire-first"; });
  Pages pages = appPages(app.forRoutes());

  std::string first = pages.connect();
  EXPECT_NE(first.find("<code>pickwire-first</code>"), std::string::npos);
  EXPECT_NE(first.find("<code>http://" + lanIP() + ":8765</code>"), std::string::npos);
  EXPECT_NE(first.find("PIN: <code>042917</code>"), std::string::npos);

  app.forRoutes().ntfy().settings().updateSettings([](settingsT& settings) { settings.NtfyTopic = "pickwire-renewed"; });
  std::string reloaded = pages.connect();
  EXPECT_NE(reloaded.find("<code>pickwire-renewed</code>"), std::string::npos);
  EXPECT_EQ(reloaded.find("pickwire-first"), std::string::npos);

  EXPECT_EQ(pages.icon(), makeIcon(180));
}

}  // namespace
