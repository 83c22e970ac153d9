#include "client/discovery.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "common/child_process.h"
#include "common/real_capture.h"
#include "platform/platform.h"

namespace client {
// Failures show the port and password instead of the object's bytes.
void PrintTo(const Credentials& found, std::ostream* out) {
  *out << "port " << found.port << ", password " << found.password;
}
}  // namespace client

namespace {

using namespace std::chrono_literals;
using client::Credentials;
using client::Discovery;

// Candidate folders in a temporary folder, with counters on every file read
// and process listing, and a clock that moves only when told.
class FakeMachine {
 public:
  FakeMachine() {
    for (const char* name : {"lolpath", "c", "d", "programfiles"}) {
      std::filesystem::create_directories(folder(name));
    }
  }

  std::string folder(const std::string& name) const { return temp_.file(name); }
  void writeLockfile(const std::string& folderName, const std::string& content) const {
    ASSERT_TRUE(platform::writeFile(platform::joinPath(folder(folderName), "lockfile"), content, 0644));
  }

  client::DiscoverySources sources() {
    return client::DiscoverySources{
        .leagueFolder = [this] { return env.count("LOL_PATH") ? env.at("LOL_PATH") : std::string(); },
        .installFolders = [this] { return std::vector<std::string>{folder("c"), folder("d"), folder("programfiles")}; },
        .readFile =
            [this](const std::string& path) {
              ++fileReads;
              return platform::readFile(path);
            },
        .clientCommandLines =
            [this]() -> std::optional<std::string> {
              ++processRuns;
              now += processTakes;
              return commandLines;
            },
        .now = [this] { return now; },
    };
  }

  std::map<std::string, std::string> env;
  std::optional<std::string> commandLines;
  std::chrono::steady_clock::duration processTakes{};
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point{} + 1000h;
  int fileReads = 0;
  int processRuns = 0;

 private:
  TempDir temp_;
};

TEST(FromLockfile, PicksTheFirstUsableCandidate) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> lockfiles;  // folder -> content
    bool setLolPath;
    std::optional<Credentials> expected;
  };
  const Case cases[] = {
      {"LOL_PATH wins over the default folders",
       {{"lolpath", "LeagueClient:1:1111:custom:https"}, {"c", "LeagueClient:2:2222:default:https"}},
       true,
       Credentials{"1111", "custom"}},
      {"LOL_PATH without a lockfile falls back to the defaults",
       {{"c", "LeagueClient:2:2222:default:https"}},
       true,
       Credentials{"2222", "default"}},
      {"LOL_PATH unset reads the defaults only",
       {{"lolpath", "LeagueClient:1:1111:custom:https"}, {"d", "LeagueClient:2:2222:default:https"}},
       false,
       Credentials{"2222", "default"}},
      {"four fields are skipped for the next candidate",
       {{"c", "LeagueClient:2:2222:short"}, {"d", "LeagueClient:3:3333:next:https"}},
       false,
       Credentials{"3333", "next"}},
      {"six fields are accepted",
       {{"c", "LeagueClient:2:2222:six:https:extra"}},
       false,
       Credentials{"2222", "six"}},
      {"a trailing line break is trimmed",
       {{"c", "LeagueClient:11616:50123:Y_L2o7ZRXvBekSDA6c8PEg:https\n"}},
       false,
       Credentials{"50123", "Y_L2o7ZRXvBekSDA6c8PEg"}},
      {"surrounding white space and CRLF are trimmed",
       {{"c", "  \tLeagueClient:1:50123:pw:https\r\n\r\n"}},
       false,
       Credentials{"50123", "pw"}},
      {"the password is taken exactly as written, the port as its number",
       {{"c", "LeagueClient:1:0050123:a b/c+=:http"}},
       false,
       Credentials{"50123", "a b/c+="}},
      {"a port that is no number is skipped for the next candidate",
       {{"c", "LeagueClient:1:443@attacker.example:pw:https"}, {"d", "LeagueClient:3:3333:next:https"}},
       false,
       Credentials{"3333", "next"}},
      {"empty fields are kept and counted",
       {{"c", "::50123::"}},
       false,
       Credentials{"50123", ""}},
      {"the last default folder is read too",
       {{"programfiles", "LeagueClient:1:4444:last:https"}},
       false,
       Credentials{"4444", "last"}},
      {"no usable lockfile anywhere", {{"c", "LeagueClient:1:2"}, {"d", ""}}, true, std::nullopt},
  };
  for (const auto& c : cases) {
    FakeMachine machine;
    for (const auto& [folderName, content] : c.lockfiles) machine.writeLockfile(folderName, content);
    if (c.setLolPath) machine.env["LOL_PATH"] = machine.folder("lolpath");
    EXPECT_EQ(client::fromLockfile(machine.sources()), c.expected) << c.name;
  }
}

// The port ends up in "https://127.0.0.1:<port>", where anything but a
// number would change where the password goes.
TEST(ParseLockfile, ThePortIsANumberFrom1To65535InDigitsAlone) {
  const std::pair<const char*, std::optional<const char*>> cases[] = {
      {"50123", "50123"},
      {"1", "1"},
      {"65535", "65535"},
      {"000443", "443"},
      {"0", std::nullopt},
      {"00000", std::nullopt},
      {"65536", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"443@attacker.example", std::nullopt},
      {"443/", std::nullopt},
      {"+443", std::nullopt},
      {"-1", std::nullopt},
      {" 443", std::nullopt},
      {"4 43", std::nullopt},
      {"0x1bb", std::nullopt},
      {"\xd9\xa1", std::nullopt},  // a digit outside ASCII
  };
  for (const auto& [port, expected] : cases) {
    auto found = client::parseLockfile(std::string("LeagueClient:7:") + port + ":pw:https");
    if (expected) {
      EXPECT_EQ(found, (Credentials{*expected, "pw"})) << port;
    } else {
      EXPECT_EQ(found, std::nullopt) << port;
    }
  }
}

TEST(FromLockfile, ReadsLolPathOnEveryCall) {
  FakeMachine machine;
  machine.writeLockfile("lolpath", "LeagueClient:1:1111:custom:https");
  machine.writeLockfile("c", "LeagueClient:2:2222:default:https");
  auto sources = machine.sources();
  EXPECT_EQ(client::fromLockfile(sources), (Credentials{"2222", "default"}));
  machine.env["LOL_PATH"] = machine.folder("lolpath");
  EXPECT_EQ(client::fromLockfile(sources), (Credentials{"1111", "custom"}));
}

TEST(ParseCommandLines, FindsThePortAndTokenAnywhereInTheOutput) {
  struct Case {
    const char* name;
    std::string output;
    std::optional<Credentials> expected;
  };
  const Case cases[] = {
      {"quoted arguments, with look-alike riotclient flags before the real ones",
       R"("C:/Riot Games/League of Legends/LeagueClientUx.exe" "--riotclient-auth-token=xyz" )"
       R"("--riotclient-app-port=36419" "--remoting-auth-token=Tok3n_a-Z" "--app-port=44909" "--app-pid=4432")",
       Credentials{"44909", "Tok3n_a-Z"}},
      {"the token ends at the first character outside letters, digits, _ and -",
       "--app-port=1 --remoting-auth-token=abc.def", Credentials{"1", "abc"}},
      {"a quote ends the token", "\"--remoting-auth-token=abc\"\"--app-port=2\"", Credentials{"2", "abc"}},
      {"the port is the digits only", "--app-port=123abc --remoting-auth-token=t", Credentials{"123", "t"}},
      {"a port flag without digits is passed over for a later one",
       "--app-port= --app-port=77 --remoting-auth-token=t", Credentials{"77", "t"}},
      {"two clients: the first match of each pattern wins, even from different lines",
       "LeagueClientUx.exe --remoting-auth-token=first\nLeagueClientUx.exe --app-port=2 --remoting-auth-token=second\n",
       Credentials{"2", "first"}},
      {"a token but no --app-port=", "LeagueClientUx.exe --remoting-auth-token=abc --riotclient-app-port=5",
       std::nullopt},
      {"a port but no token", "LeagueClientUx.exe --app-port=5 --riotclient-auth-token=abc", std::nullopt},
      {"an empty token", "--app-port=5 --remoting-auth-token= x", std::nullopt},
      {"no output at all", "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(client::parseCommandLines(c.output), c.expected) << c.name;
}

// The capture of a real client's command line, as a process dump printed it.
TEST(ParseCommandLines, ReadsARealClientCommandLine) {
  EXPECT_EQ(client::parseCommandLines(realCaptureText("leagueclientux-cmdline-windows-euw-2021.txt")),
            (Credentials{"44909", "OvkO1Pdlt2NcTCRrW18zPg"}));
}

// Runs `work` on a thread with a 1 MiB stack, the size Windows gives a thread.
void onSmallStack(const std::function<void()>& work) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 1 << 20);
  pthread_t thread;
  auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

TEST(ParseCommandLines, LongValuesNeedNoDeepStack) {
  const std::string token(64 * 1024, 'k');
  const std::string port(64 * 1024, '7');
  const std::string listing = "\"--app-port=" + port + "\" \"--remoting-auth-token=" + token + "\" " +
                              std::string(64 * 1024, 'x') + " --app-port=";
  std::optional<Credentials> found;
  onSmallStack([&] { found = client::parseCommandLines(listing); });
  EXPECT_EQ(found, (Credentials{port, token}));
}

TEST(FromProcess, AFailedRunFindsNothing) {
  FakeMachine machine;
  machine.commandLines = std::nullopt;
  EXPECT_EQ(client::fromProcess(machine.sources()), std::nullopt);
  machine.commandLines = "--app-port=9 --remoting-auth-token=ok";
  EXPECT_EQ(client::fromProcess(machine.sources()), (Credentials{"9", "ok"}));
}

// The real process listing on Linux: programs named like the client, run
// directly or through a Wine loader, are listed with their arguments. The
// stand-ins are copies of `yes`, which take no options once POSIXLY_CORRECT
// is set and then block writing to the pipe nobody reads.
TEST(LeagueClientCommandLines, ListsProcessesRunningTheClientProgram) {
  TempDir dir;
  struct Case {
    const char* program;
    const char* firstArg;
    const char* token;
    bool listed;
  };
  const Case cases[] = {
      {"LeagueClientUx.exe", "x", "direct_1", true},
      {"leagueclientux.exe", "x", "lowercase_2", true},
      {"wine64-preloader", R"(C:\Riot Games\League of Legends\LeagueClientUx.exe)", "wineloader_3", true},
      {"LeagueClient.exe", "x", "otherprogram_4", false},
  };
  std::vector<std::unique_ptr<ChildProcess>> running;
  for (const auto& c : cases) {
    std::string program = dir.file(c.program);
    std::filesystem::copy_file("/usr/bin/yes", program);
    running.push_back(std::make_unique<ChildProcess>(
        program,
        std::vector<std::string>{c.firstArg, "--app-port=43117", std::string("--remoting-auth-token=") + c.token},
        std::map<std::string, std::string>{{"POSIXLY_CORRECT", "1"}}));
  }
  for (auto& child : running) ASSERT_FALSE(child->wait(100ms)) << "a stand-in ended early";

  std::string listing = platform::leagueClientCommandLines().value_or("");
  for (const auto& c : cases) {
    EXPECT_EQ(listing.find(std::string("--remoting-auth-token=") + c.token) != std::string::npos, c.listed)
        << c.program << " in:\n" << listing;
  }
  EXPECT_NE(listing.find(" x --app-port=43117 --remoting-auth-token=direct_1\n"), std::string::npos)
      << "one line per process, arguments separated by spaces:\n" << listing;
}

TEST(GetConn, BuildsTheBaseURLAndAuthorizationFromTheLockfile) {
  FakeMachine machine;
  // The protocol field says http, but the client always serves HTTPS.
  machine.writeLockfile("c", "LeagueClient:11616:50123:Y_L2o7ZRXvBekSDA6c8PEg:http\n");
  machine.commandLines = "--app-port=9 --remoting-auth-token=fromprocess";
  Discovery discovery("", machine.sources());
  auto conn = discovery.getConn();
  ASSERT_TRUE(conn);
  EXPECT_EQ(conn->baseURL, "https://127.0.0.1:50123");
  EXPECT_EQ(conn->authorization, "Basic cmlvdDpZX0wybzdaUlh2QmVrU0RBNmM4UEVn");
  EXPECT_EQ(machine.processRuns, 0) << "the process route is only for when no lockfile is usable";
}

TEST(GetConn, FallsBackToTheProcessWhenNoLockfileIsUsable) {
  FakeMachine machine;
  machine.writeLockfile("c", "LeagueClient:1:2:three");
  machine.commandLines = "LeagueClientUx.exe --app-port=44909 --remoting-auth-token=pw-1";
  Discovery discovery("", machine.sources());
  auto conn = discovery.getConn();
  ASSERT_TRUE(conn);
  EXPECT_EQ(conn->baseURL, "https://127.0.0.1:44909");
  EXPECT_EQ(conn->authorization, "Basic cmlvdDpwdy0x");
  EXPECT_EQ(machine.processRuns, 1);
}

TEST(GetConn, KeepsTheConnectionWithoutLookingAgain) {
  FakeMachine machine;
  machine.writeLockfile("c", "LeagueClient:1:1111:first:https");
  Discovery discovery("", machine.sources());
  ASSERT_TRUE(discovery.getConn());
  int readsAfterDiscovery = machine.fileReads;
  machine.writeLockfile("c", "LeagueClient:1:2222:second:https");
  machine.now += 1h;
  auto conn = discovery.getConn();
  ASSERT_TRUE(conn);
  EXPECT_EQ(conn->baseURL, "https://127.0.0.1:1111");
  EXPECT_EQ(machine.fileReads, readsAfterDiscovery);
}

TEST(GetConn, LooksForAnAbsentClientAtMostEveryThreeSeconds) {
  FakeMachine machine;
  Discovery discovery("", machine.sources());
  EXPECT_FALSE(discovery.getConn());
  EXPECT_EQ(machine.processRuns, 1);
  int reads = machine.fileReads;
  EXPECT_GT(reads, 0);

  // The client starts now, but the next look is not due yet.
  machine.writeLockfile("c", "LeagueClient:1:1111:pw:https");
  machine.now += 2999ms;
  EXPECT_FALSE(discovery.getConn());
  EXPECT_EQ(machine.fileReads, reads) << "a throttled call reads no file";
  EXPECT_EQ(machine.processRuns, 1) << "a throttled call starts no process";

  machine.now += 1ms;
  auto conn = discovery.getConn();
  ASSERT_TRUE(conn);
  EXPECT_EQ(conn->baseURL, "https://127.0.0.1:1111");
}

TEST(GetConn, MeasuresTheSpacingFromTheStartOfTheLastAttempt) {
  FakeMachine machine;
  machine.processTakes = 2s;  // a slow PowerShell
  Discovery discovery("", machine.sources());
  auto start = machine.now;
  EXPECT_FALSE(discovery.getConn());
  machine.now = start + 3s;  // only 1 s after the attempt ended
  EXPECT_FALSE(discovery.getConn());
  EXPECT_EQ(machine.processRuns, 2);
}

TEST(GetConn, ResetConnForgetsTheConnectionButKeepsTheThrottle) {
  FakeMachine machine;
  machine.writeLockfile("c", "LeagueClient:1:1111:pw:https");
  Discovery discovery("", machine.sources());
  ASSERT_TRUE(discovery.getConn());

  // The client restarted on another port while the old one was cached.
  machine.writeLockfile("c", "LeagueClient:1:2222:pw2:https");
  machine.now += 1s;
  discovery.resetConn();
  EXPECT_FALSE(discovery.getConn()) << "the last attempt is only 1 s old";

  machine.now += 9s;  // the last attempt is now 10 s back
  auto conn = discovery.getConn();
  ASSERT_TRUE(conn);
  EXPECT_EQ(conn->baseURL, "https://127.0.0.1:2222");
  EXPECT_EQ(conn->authorization, client::basicAuthorization("pw2"));
}

TEST(GetConn, MockModeUsesTheGivenURLWithoutDiscovery) {
  FakeMachine machine;
  machine.writeLockfile("c", "LeagueClient:1:1111:pw:https");
  machine.commandLines = "--app-port=9 --remoting-auth-token=t";
  Discovery discovery("http://127.0.0.1:8999", machine.sources());
  for (int i = 0; i < 2; ++i) {
    auto conn = discovery.getConn();
    ASSERT_TRUE(conn);
    EXPECT_EQ(conn->baseURL, "http://127.0.0.1:8999");
    EXPECT_EQ(conn->authorization, client::basicAuthorization(Discovery::mockPassword));
    discovery.resetConn();
  }
  EXPECT_EQ(machine.fileReads, 0);
  EXPECT_EQ(machine.processRuns, 0);
}

TEST(GetConn, CallersArrivingDuringDiscoveryWaitForItsResult) {
  FakeMachine machine;
  machine.commandLines = "--app-port=9 --remoting-auth-token=t";
  std::atomic<int> running{0}, overlapped{0};
  auto sources = machine.sources();
  sources.clientCommandLines = [&]() -> std::optional<std::string> {
    if (running.fetch_add(1) > 0) ++overlapped;
    ++machine.processRuns;
    std::this_thread::sleep_for(100ms);  // long enough for the others to arrive
    --running;
    return machine.commandLines;
  };
  Discovery discovery("", sources);
  std::atomic<int> found{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < 6; ++i) {
    callers.emplace_back([&] {
      if (discovery.getConn()) ++found;
    });
  }
  for (auto& t : callers) t.join();
  EXPECT_EQ(machine.processRuns, 1);
  EXPECT_EQ(overlapped, 0);
  EXPECT_EQ(found, 6) << "a caller that arrived during discovery must see its result, not the throttle";
}

}  // namespace
