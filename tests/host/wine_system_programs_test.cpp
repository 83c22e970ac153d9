// pickwire.exe under Wine, in a prefix of this test's own, with stand-ins
// (tests/windows/system_standin.cpp) in place of the system folder's
// PowerShell and rundll32, and copies of the stand-in planted beside the
// program as in a download folder. No lockfile exists anywhere, so the
// program can only find the simulated client through the command line that
// the stand-in PowerShell prints.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "common/free_port.h"
#include "common/real_capture.h"
#include "common/sim_process.h"
#include "common/wine.h"
#include "platform/platform.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

// The JSON lines a stand-in wrote about the runs it saw.
std::vector<json> callsOf(const std::string& standin) {
  std::vector<json> calls;
  std::ifstream in(standin + ".calls");
  for (std::string line; std::getline(in, line);) calls.push_back(json::parse(line, nullptr, false));
  return calls;
}

// The real client command line as PowerShell prints it (without the dump
// tool's brackets), moved to `port`.
std::string realCommandLineOn(const std::string& port) {
  std::string line = realCaptureText("leagueclientux-cmdline-windows-euw-2021.txt");
  line = line.substr(line.find('[') + 1, line.rfind(']') - line.find('[') - 1);
  const std::string realPort = "--app-port=44909";
  line.replace(line.find(realPort), realPort.size(), "--app-port=" + port);
  return line + "\r\n";
}

TEST(WindowsSystemPrograms, DiscoveryRunsTheSystemPowerShellAndTheBrowserOpenerShowsUnderWine) {
  for (const char* exe : {"pickwire.exe", "pickwire-system-standin.exe"}) {
    if (!canRunUnderWine(exe)) GTEST_SKIP() << "no Wine or no " << exe;
  }
  WinePrefix prefix;
  ASSERT_TRUE(prefix.ready()) << prefix.bootOutput();

  const std::string standin = windowsBuildFile("pickwire-system-standin.exe");
  const std::string systemPowerShell = prefix.system32("WindowsPowerShell/v1.0/powershell.exe");
  const std::string systemRundll = prefix.system32("rundll32.exe");
  for (const auto& target : {systemPowerShell, systemRundll}) {
    fs::copy_file(standin, target, fs::copy_options::overwrite_existing);
  }
  TempDir downloads;
  fs::copy_file(windowsBuildFile("pickwire.exe"), downloads.file("pickwire.exe"));
  for (const char* planted : {"powershell.exe", "rundll32.exe"}) fs::copy_file(standin, downloads.file(planted));

  // The real client's own token as the password; only the port is the simulator's.
  TempDir league;
  SimProcess sim(league.path(), {"--password", "OvkO1Pdlt2NcTCRrW18zPg"});
  ASSERT_TRUE(sim.ready()) << sim.readyLine();
  sim.post("/sim/phase", {{"phase", "Lobby"}});
  ASSERT_TRUE(platform::writeFile(prefix.system32("WindowsPowerShell/v1.0/standin-output.txt"),
                                  realCommandLineOn(sim.port()), 0644));

  const std::string port = std::to_string(freeLoopbackPort());
  // Wine would run its own build of a system program it ships, not the file in its place.
  auto env = prefix.environment({{"WINEDLLOVERRIDES", "mscoree,mshtml=;powershell.exe,rundll32.exe=n"}});
  env.insert({{"PKW_PORT", port},
              {"PKW_DATA", asWindowsPath(downloads.file("data"))},
              {"PKW_VERSION_URL", "http://127.0.0.1:9/version.json"},
              {"PKW_NTFY_URL", "http://127.0.0.1:9"},
              {"PKW_DDRAGON", "http://127.0.0.1:9"},
              {"LOL_PATH", ""},
              {"PKW_MOCK", ""},
              {"PKW_NO_BROWSER", ""}});
  ChildProcess pickwire(wineCommand(), {asWindowsPath(downloads.file("pickwire.exe"))}, env);
  std::string out = pickwire.readUntil("Inc.", 150s);
  std::smatch pin;
  ASSERT_TRUE(std::regex_search(out, pin, std::regex("Your PIN:  (\\d{6})"))) << out;

  TestHttp http;
  json state;
  for (auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;) {
    state = http.get("http://127.0.0.1:" + port + "/api/state", {"X-Pin: " + pin[1].str()}).json();
    if (state.value("connected", false)) break;
    std::this_thread::sleep_for(250ms);
  }
  EXPECT_EQ(state.value("connected", false), true) << state;
  EXPECT_EQ(state.value("phase", ""), "Lobby") << state;

  EXPECT_TRUE(callsOf(downloads.file("powershell.exe")).empty())
      << "ran the powershell.exe planted beside it: " << json(callsOf(downloads.file("powershell.exe")));
  auto powershellCalls = callsOf(systemPowerShell);
  EXPECT_FALSE(powershellCalls.empty()) << "the system folder's PowerShell never ran";
  for (const auto& call : powershellCalls) {
    EXPECT_EQ(call["args"], json({"-NoProfile", "-Command",
                                  "(Get-CimInstance Win32_Process -Filter \"name='LeagueClientUx.exe'\").CommandLine"}));
    EXPECT_EQ(call["hidden"], true);
    EXPECT_EQ(call["path"], R"(C:\windows\system32\WindowsPowerShell\v1.0\powershell.exe)");
  }

  // The connect page opens 1.2 seconds after the banner.
  const std::string plantedRundll = downloads.file("rundll32.exe");
  for (auto deadline = std::chrono::steady_clock::now() + 30s;
       std::chrono::steady_clock::now() < deadline && callsOf(systemRundll).empty() && callsOf(plantedRundll).empty();) {
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(callsOf(plantedRundll).empty())
      << "ran the rundll32.exe planted beside it: " << json(callsOf(plantedRundll));
  auto rundllCalls = callsOf(systemRundll);
  ASSERT_EQ(rundllCalls.size(), 1u) << "the system folder's rundll32 should open the connect page once";
  EXPECT_EQ(rundllCalls[0]["args"], json({"url.dll,FileProtocolHandler", "http://127.0.0.1:" + port + "/connect"}));
  EXPECT_EQ(rundllCalls[0]["hidden"], false) << "the browser would inherit a hidden window";
}

}  // namespace
