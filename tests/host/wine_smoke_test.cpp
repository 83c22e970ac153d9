// The Windows build, run under Wine, answering over the network like the Linux one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "common/child_process.h"
#include "common/http_client.h"
#include "platform/platform.h"

namespace {

using namespace std::chrono_literals;

std::string windowsExe() { return std::string(PKW_SOURCE_DIR) + "/build/windows/pickwire.exe"; }

std::string wineProgram() {
  for (const char* candidate : {"/usr/bin/wine", "/usr/lib/wine/wine64"}) {
    if (access(candidate, X_OK) == 0) return candidate;
  }
  return {};
}

// Wine shows the Linux root as drive Z:.
std::string asWindowsPath(const std::string& path) {
  std::string out = "Z:" + path;
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

TEST(WindowsBuild, ServesTheBannerAddressAndGuardsTheApiUnderWine) {
  if (wineProgram().empty() || !std::filesystem::exists(windowsExe())) GTEST_SKIP() << "no Wine or no Windows build";
  TempDir temp;
  std::string port = std::to_string(20000 + getpid() % 20000);
  ChildProcess pickwire(wineProgram(), {windowsExe()},
                        {{"PKW_PORT", port}, {"PKW_DATA", asWindowsPath(temp.file("data"))}, {"PKW_NO_BROWSER", "1"},
                         {"WINEDEBUG", "-all"}, {"LOL_PATH", asWindowsPath(temp.file("none"))}});
  std::string out = pickwire.readUntil("Inc.", 150s);
  std::smatch pin;
  ASSERT_TRUE(std::regex_search(out, pin, std::regex("Your PIN:  (\\d{6})"))) << out;
  EXPECT_NE(out.find(":" + port + "\n"), std::string::npos) << out;

  TestHttp http;
  auto notFound = http.get("http://127.0.0.1:" + port + "/nope");
  EXPECT_EQ(notFound.status, 404);
  EXPECT_EQ(notFound.body, R"({"error":"Not found"})");
  auto refused = http.get("http://127.0.0.1:" + port + "/api/state");
  EXPECT_EQ(refused.status, 401);
  EXPECT_EQ(refused.body, R"({"error":"Wrong PIN"})");
  EXPECT_EQ(platform::readFile(temp.file("data/pin.txt")).value_or(""), pin[1].str());
}

}  // namespace
