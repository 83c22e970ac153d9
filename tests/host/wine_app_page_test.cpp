// The phone app that pickwire.exe serves under Wine is the Linux build's, byte for byte.
#include <gtest/gtest.h>

#include "common/child_process.h"
#include "common/free_port.h"
#include "common/http_client.h"
#include "common/wine.h"

namespace {

using namespace std::chrono_literals;

TEST(WindowsBuild, ServesThePhoneAppOfTheLinuxBuildUnderWine) {
  if (!canRunUnderWine("pickwire.exe")) GTEST_SKIP() << "no Wine or no Windows build";
  TempDir temp;
  // Neither reaches a League client or the maker's site.
  std::string linuxPort = std::to_string(freeLoopbackPort());
  // Each build gets its own port and data folder, so both can run side by side.
  ChildProcess linuxBuild(buildPath("pickwire"), {},
                          {{"PKW_PORT", linuxPort}, {"PKW_DATA", temp.file("linux")}, {"PKW_NO_BROWSER", "1"},
                           {"LOL_PATH", temp.file("none")}, {"PKW_VERSION_URL", "http://127.0.0.1:9/version.json"}});
  // A start that failed would not print a PIN, so this tells a real banner from other output and
  // shows what came instead.
  ASSERT_NE(linuxBuild.readUntil("Inc.", 20s).find("Your PIN:"), std::string::npos) << linuxBuild.output();

  std::string windowsPort = std::to_string(freeLoopbackPort());
  // Paths in the environment are translated, because the program under Wine reads them as Windows
  // paths.
  ChildProcess windowsBuild(wineCommand(), {windowsBuildFile("pickwire.exe")},
                            wineEnvironment({{"PKW_PORT", windowsPort},
                                             {"PKW_DATA", asWindowsPath(temp.file("windows"))},
                                             {"PKW_NO_BROWSER", "1"},
                                             {"LOL_PATH", asWindowsPath(temp.file("none"))},
                                             {"PKW_VERSION_URL", "http://127.0.0.1:9/version.json"}}));
  // Wine may have to start up first, hence the far longer wait than for the Linux build.
  ASSERT_NE(windowsBuild.readUntil("Inc.", 150s).find("Your PIN:"), std::string::npos) << windowsBuild.output();

  TestHttp http;
  auto fromLinux = http.get("http://127.0.0.1:" + linuxPort + "/");
  auto fromWindows = http.get("http://127.0.0.1:" + windowsPort + "/");
  ASSERT_EQ(fromLinux.status, 200);
  ASSERT_EQ(fromWindows.status, 200);
  EXPECT_EQ(fromLinux.headers["content-type"], "text/html; charset=utf-8");
  EXPECT_EQ(fromWindows.headers["content-type"], "text/html; charset=utf-8");
  // Equality alone would also hold for two pages that are both nearly empty.
  EXPECT_GT(fromLinux.body.size(), 10000u);
  // A plain comparison, so that a failure prints the two sizes and not two whole pages.
  EXPECT_TRUE(fromWindows.body == fromLinux.body)
      << "sizes " << fromWindows.body.size() << " and " << fromLinux.body.size();
}

}  // namespace
