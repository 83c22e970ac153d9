// The Windows event socket (WinHTTP's WebSocket), run under Wine through
// tests/windows/stream_probe.cpp against WebSocket servers of this test's
// own, each playing one way the League client's stream can behave.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/wine.h"
#include "platform/platform.h"
#include "websocket_test_server.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using Transport = WebSocketServer::Transport;

// Tests the Windows event socket by giving a probe under Wine one plan with seven steps, one per
// server or address. The server scripts decide what the client receives, the probe prints what it
// made of it, and the checks set those results beside the servers' own record of the visits.
// Servers and texts are set up first, then the plan from the servers' URLs, then a single probe
// run; the checks follow.
const std::string streamProbe = windowsBuildFile("pickwire-stream-probe.exe");
const std::string authorization = "Basic cmlvdDpzZWNyZXQ=";

// The probe's result lines by step name.
std::map<std::string, json> runProbe(const json& steps, std::string& output) {
  // Declared before the child process and so destroyed after it: the probe is ended before the
  // folder with its plan goes.
  TempDir dir;
  std::string planPath = dir.file("plan.json");
  platform::writeFile(planPath, json{{"steps", steps}}.dump(), 0644);
  ChildProcess process(wineCommand(), {streamProbe, asWindowsPath(planPath)}, wineEnvironment());
  output = process.readUntil("probe done", 120s);
  std::map<std::string, json> results;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    json result = json::parse(line, nullptr, false);
    // Lines that did not parse, such as the closing "probe done", are no objects and drop out
    // here.
    if (result.is_object() && result.contains("name")) results[result["name"].get<std::string>()] = result;
  }
  return results;
}

// An event frame of about `size` bytes, its "uri" last as the client sends it.
// The filler has two-byte characters, so fragments split some of them.
std::string eventFrame(const std::string& uri, std::size_t size) {
  // One piece is 12 bytes, as é takes two in UTF-8, so the filler ends up to 11 bytes over `size`:
  // 200 * 1024 = 204,800 becomes 17,067 pieces or 204,804 bytes. The JSON around it comes on top.
  std::string filler;
  while (filler.size() < size) filler += "champion é ";
  return R"([8,"OnJsonApiEvent",{"data":{"filler":")" + filler + R"("},"eventType":"Update","uri":")" + uri + R"("}])";
}

// A port where the kernel completes the TCP handshake and nobody ever answers.
class SilentListener {
 public:
  // The zeroed address leaves the port at 0, so the kernel picks a free one at bind and
  // getsockname reads it back. Nothing calls accept: a client connects through the backlog and
  // then waits in vain for the TLS answer.
  SilentListener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd_, 4);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() { close(fd_); }
  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  unsigned short port_ = 0;
};

TEST(WinHttpStreamUnderWine, ReceivesSendsAndEndsAsTheSocketPromises) {
  if (!canRunUnderWine("pickwire-stream-probe.exe")) GTEST_SKIP() << "no Wine or no Windows build";
  if (!std::filesystem::exists(streamProbe)) GTEST_SKIP() << streamProbe << " is not built (cmake --preset windows)";

  // 262,144 bytes, between the two big events: `joined` stays below it at about 205,000 bytes,
  // `over` exceeds it at about 614,000.
  const std::size_t limit = 256 * 1024;
  const std::size_t tailKept = 1024;
  // These texts stand before the servers because the scripts use them by reference from the
  // servers' connection threads.
  const std::string welcome = R"([0,"session-1",1,"test"])";
  const std::string joined = eventFrame("/lol-champ-select/v1/session", 200 * 1024);  // under the limit
  const std::string over = eventFrame("/lol-hovercard/v1/friend-info", 600 * 1024);   // over it, in one frame
  const std::string last = eventFrame("/lol-gameflow/v1/gameflow-phase", 10);

  // The client's stream: welcome, a ping, events of every shape, then the close.
  WebSocketServer events(Transport::tls, [&](WebSocketServer::Peer& peer) {
    if (!peer.readText()) return;  // the subscription
    peer.sendText(welcome);
    peer.ping();
    peer.sendText("ping-sent");
    if (!peer.readText()) return;  // the probe's reply, after the pong
    // At 16 KiB a frame this event takes 13 frames, which the client has to put back together into
    // one message.
    peer.sendText(joined, 16 * 1024);
    // Sent between two text messages, so skipping it must not disturb the one before or after.
    peer.sendBinary(std::string(3000, '\x01'));
    peer.sendText(over);
    peer.sendText(last);
    peer.close();
  });
  WebSocketServer plain(Transport::plain, [&](WebSocketServer::Peer& peer) {
    peer.readText();
    peer.sendText(last);
    peer.close();
  });
  // Silent servers, until the client leaves.
  auto silent = [](WebSocketServer::Peer& peer) { peer.untilClientLeaves(); };
  WebSocketServer closedByUs(Transport::tls, silent);
  WebSocketServer quiet(Transport::tls, silent);
  WebSocketServer refused(Transport::tls, silent, 404);
  SilentListener unanswered;

  auto step = [&](const std::string& name, const std::string& url) {
    // 20 s of allowed silence is far beyond the steps' normal length, so a step ends for the
    // reason it tests; "quiet" lowers the value for itself.
    return json{{"name", name}, {"url", url}, {"authorization", authorization}, {"quietLimitMs", 20000}};
  };
  json eventsStep = step("events", events.url());
  eventsStep["messageLimit"] = limit;
  eventsStep["tailKept"] = tailKept;
  // When "ping-sent" arrives the probe is to send "after-ping", which the server script waits for
  // before it goes on.
  eventsStep["replies"] = {{"ping-sent", "after-ping"}};
  json closeStep = step("closed-from-another-thread", closedByUs.url());
  closeStep["closeAfterMs"] = 300;
  json quietStep = step("quiet", quiet.url());
  // Below the silence allowed, so a limit of WinHTTP's own from the open would show.
  quietStep["openDeadlineMs"] = 300;
  quietStep["quietLimitMs"] = 800;
  json unansweredStep = step("unanswered", unanswered.url());
  unansweredStep["openDeadlineMs"] = 800;
  json steps = json::array({eventsStep, step("plain", plain.url()), closeStep, quietStep,
                            step("refused", refused.url()), unansweredStep,
                            step("no-server", "https://127.0.0.1:1")});

  std::string output;
  auto results = runProbe(steps, output);
  // A missing name would be added to the map as null by the lookups below, so the count is checked
  // first.
  ASSERT_EQ(results.size(), steps.size()) << output;

  {
    SCOPED_TRACE("events");
    json result = results["events"];
    EXPECT_EQ(result["opened"], true) << result.value("message", "");
    EXPECT_EQ(result["error"], "StreamClosed") << "the server's close ends the receive";
    // The binary message is skipped; the large one arrives whole, the one over the limit as its tail.
    struct Expected {
      std::string text;
      std::size_t size;
    };
    // The tail of `over` is 63 bytes of closing JSON with the uri, then 961 of filler before them:
    // 80 whole pieces and one space. The cut thus falls between characters; a different uri length
    // or `tailKept` can put it inside an é.
    std::vector<Expected> expected{{welcome, welcome.size()},
                                   {"ping-sent", 9},
                                   {joined, joined.size()},
                                   {over.substr(over.size() - tailKept), over.size()},
                                   {last, last.size()}};
    const json& messages = result["messages"];
    ASSERT_EQ(messages.size(), expected.size()) << output.substr(0, 2000);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE("message " + std::to_string(i));
      EXPECT_EQ(messages[i]["size"], expected[i].size);
      // The text is shorter than the stated size for `over` alone, 1024 bytes against some
      // 614,000, so it is the one message expected as cut.
      EXPECT_EQ(messages[i]["cut"], expected[i].text.size() < expected[i].size);
      // A plain EXPECT_EQ would print both texts in full, hundreds of kilobytes, when they differ.
      EXPECT_TRUE(messages[i]["text"] == expected[i].text) << messages[i]["text"].get<std::string>().substr(0, 200);
    }

    // A visit is listed once its connection has ended, so this waits for the server's thread
    // instead of racing it.
    auto visits = events.visits(1, 10s);
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_EQ(visits[0].target, "/");
    EXPECT_EQ(visits[0].authorization, authorization);
    EXPECT_EQ(visits[0].protocol, "wamp");
    EXPECT_EQ(visits[0].received, (std::vector<std::string>{R"([5,"OnJsonApiEvent"])", "after-ping"}));
    EXPECT_TRUE(visits[0].pong) << "WinHTTP answers the server's ping";
  }

  {
    SCOPED_TRACE("plain");
    EXPECT_EQ(results["plain"]["opened"], true) << results["plain"];
    ASSERT_EQ(results["plain"]["messages"].size(), 1u) << results["plain"];
    EXPECT_EQ(results["plain"]["messages"][0]["text"], last);
    EXPECT_EQ(results["plain"]["error"], "StreamClosed");
  }

  {
    SCOPED_TRACE("closed from another thread");
    json result = results["closed-from-another-thread"];
    EXPECT_EQ(result["opened"], true) << result;
    EXPECT_EQ(result["error"], "StreamClosed") << result;
    // The fallback of 99999 makes a result without this field fail. 1500 ms is far below the 20 s
    // quiet limit, so silence cannot have ended the receive.
    EXPECT_LT(result.value("closeToEndMs", 99999), 1500) << "close() ends the waiting receive: " << result;
    auto visits = closedByUs.visits(1, 10s);
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_TRUE(visits[0].closeFrame) << "a close frame says goodbye";
  }

  {
    SCOPED_TRACE("quiet");
    json result = results["quiet"];
    EXPECT_EQ(result["opened"], true) << result;
    EXPECT_EQ(result["error"], "StreamClosed") << result;
    // Twice 800 is 1600 ms, with 50 ms allowed for timers. An end at the 300 ms open deadline, or
    // after a single quiet limit, would fail.
    EXPECT_GE(result["endMs"].get<int>(), 1550) << "silent for twice the quiet limit (800 ms): " << result;
    EXPECT_LT(result["endMs"].get<int>(), 5000) << result;
  }

  {
    SCOPED_TRACE("refused upgrade");
    json result = results["refused"];
    EXPECT_EQ(result["opened"], false) << result;
    EXPECT_EQ(result["error"], "StreamClosed") << result;
    EXPECT_NE(result.value("message", "").find("404"), std::string::npos) << result;
    auto visits = refused.visits(1, 10s);
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_EQ(visits[0].authorization, authorization);
  }

  for (const char* name : {"unanswered", "no-server"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(results[name]["opened"], false) << results[name];
    EXPECT_EQ(results[name]["error"], "StreamClosed") << results[name];
  }
  // The deadline for this step is 800 ms. "no-server" gets no such bounds, as a refused connection
  // may end at once.
  EXPECT_GE(results["unanswered"]["openMs"].get<int>(), 700) << "the open waits for its deadline";
  EXPECT_LT(results["unanswered"]["openMs"].get<int>(), 3000) << "and no longer";
}

}  // namespace
