// The phone app that pickwire.exe serves under Wine is the Linux build's, byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "common/child_process.h"
#include "common/free_port.h"
#include "common/http_client.h"

namespace {

using namespace std::chrono_literals;

std::string windowsExe() { return std::string(PKW_SOURCE_DIR) + "/build/windows/pickwire.exe"; }

std::string wineProgram() {
  for (const char* candidate : {"/usr/bin/wine", "/usr/lib/wine/wine64"}) {
    if (access(candidate, X_OK) == 0) return candidate;
  }
  return {};
}

std::string asWindowsPath(const std::string& path) {
  std::string out = "Z:" + path;
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

TEST(WindowsBuild, ServesThePhoneAppOfTheLinuxBuildUnderWine) {
  if (wineProgram().empty() || !std::filesystem::exists(windowsExe())) GTEST_SKIP() << "no Wine or no Windows build";
  TempDir temp;
  // Nothing here reaches the League client or the maker's site.
  std::map<std::string, std::string> env = {{"PKW_NO_BROWSER", "1"}, {"WINEDEBUG", "-all"},
                                            {"LOL_PATH", temp.file("none")},
                                            {"PKW_VERSION_URL", "http://127.0.0.1:9/version.json"}};
  std::string linuxPort = std::to_string(freeLoopbackPort());
  env["PKW_PORT"] = linuxPort;
  env["PKW_DATA"] = temp.file("linux");
  ChildProcess linuxBuild(buildPath("pickwire"), {}, env);
  ASSERT_NE(linuxBuild.readUntil("Inc.", 20s).find("Your PIN:"), std::string::npos);

  std::string windowsPort = std::to_string(freeLoopbackPort());
  env["PKW_PORT"] = windowsPort;
  env["PKW_DATA"] = asWindowsPath(temp.file("windows"));
  env["LOL_PATH"] = asWindowsPath(temp.file("none"));
  ChildProcess windowsBuild(wineProgram(), {windowsExe()}, env);
  ASSERT_NE(windowsBuild.readUntil("Inc.", 150s).find("Your PIN:"), std::string::npos) << windowsBuild.output();

  TestHttp http;
  auto fromLinux = http.get("http://127.0.0.1:" + linuxPort + "/");
  auto fromWindows = http.get("http://127.0.0.1:" + windowsPort + "/");
  ASSERT_EQ(fromLinux.status, 200);
  ASSERT_EQ(fromWindows.status, 200);
  EXPECT_EQ(fromWindows.headers["content-type"], "text/html; charset=utf-8");
  EXPECT_EQ(fromLinux.headers["content-type"], "text/html; charset=utf-8");
  EXPECT_GT(fromLinux.body.size(), 10000u);
  EXPECT_TRUE(fromWindows.body == fromLinux.body) << "sizes " << fromWindows.body.size() << " and "
                                                  << fromLinux.body.size();
}

}  // namespace
