// The program as a player starts it: banner, port failure, browser.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "common/child_process.h"
#include "common/http_client.h"
#include "common/qr_reader.h"
#include "host/banner.h"
#include "host/icon.h"
#include "host/network.h"
#include "platform/platform.h"

namespace {

using namespace std::chrono_literals;

// Holds a loopback port for the length of a test.
class HeldPort {
 public:
  // Binds the zeroed address, the IPv6 wildcard with port 0, so the system picks a free port;
  // getsockname then reads back which one it was.
  HeldPort() {
    fd_ = socket(AF_INET6, SOCK_STREAM, 0);
    int off = 0;
    // Has to come before bind. With the option off the socket covers IPv4 too, so the port counts
    // as taken for a program that binds either family.
    setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd_, 1);
    socklen_t size = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    // The socket address keeps the port in network byte order.
    port_ = ntohs(address.sin6_port);
  }
  ~HeldPort() { release(); }
  // Safe to call before the destructor does: the -1 makes a second call do nothing. port_ is kept,
  // so port() still answers after the release.
  void release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  std::string port() const { return std::to_string(port_); }

 private:
  int fd_ = -1;
  unsigned short port_ = 0;
};

// Gives each test its own temporary folder, so PINs and settings saved by one run never reach
// another test.
class Startup : public testing::Test {
 protected:
  TempDir temp;
  std::map<std::string, std::string> env(const std::string& port) {
    // An empty value counts as off: BrowserStart clears PKW_NO_BROWSER the same way and then
    // expects a browser. The League folder is a path no test creates, and the version address
    // stays on this PC. The map is returned by value, so a caller can change entries for its own
    // run.
    return {{"PKW_PORT", port}, {"PKW_DATA", temp.file("data")}, {"PKW_NO_BROWSER", "1"}, {"PKW_MOCK", ""},
            {"LOL_PATH", temp.file("no-league")}, {"PKW_VERSION_URL", "http://127.0.0.1:9/version.json"}};
  }
};

TEST_F(Startup, PortInUsePrintsTheThreeLinesAndExitsWithOneOnEnter) {
  // Stays in scope to the end, so the port is taken for the whole life of the program.
  HeldPort held;
  ChildProcess pickwire(buildPath("pickwire"), {}, env(held.port()));
  std::string out = pickwire.readUntil("Press Enter to close.", 10s);
  // The failure text itself ends with the marker, so the output up to it must equal the whole
  // text, with nothing printed before.
  EXPECT_EQ(out, portFailureText(held.port()));
  // An empty result means the program has not exited within the 300 ms.
  EXPECT_FALSE(pickwire.wait(300ms)) << "it waits for Enter";
  // End of input stands in for the Enter key and lets the program finish.
  pickwire.closeStdin();
  EXPECT_EQ(pickwire.wait(5s), 1);
}

// No port is held here: the text fails by itself, and the message must repeat it as it was given.
TEST_F(Startup, UnusablePortTextTakesTheSamePath) {
  ChildProcess pickwire(buildPath("pickwire"), {}, env("not-a-port"));
  EXPECT_EQ(pickwire.readUntil("Press Enter to close.", 10s), portFailureText("not-a-port"));
  pickwire.closeStdin();
  EXPECT_EQ(pickwire.wait(5s), 1);
}

TEST_F(Startup, BannerShowsTheAddressAndTheStoredPinThenServes) {
  HeldPort free;
  std::string port = free.port();
  // Held only to learn a free port number. It must be let go before the program starts, or the
  // start would end in the port failure tested above.
  free.release();
  ChildProcess pickwire(buildPath("pickwire"), {}, env(port));
  std::string out = pickwire.readUntil(std::string(56, '=') + "\n", 10s);
  // The rule of 56 signs alone does not mark the end of the banner; the one after the line ending
  // in "Inc." does. This second result replaces the first and is the one compared.
  out = pickwire.readUntil("Inc.\n" + std::string(56, '=') + "\n", 5s);
  std::string pin = platform::readFile(temp.file("data/pin.txt")).value_or("");
  // A missing file reads as an empty text, so it stops the test here with 0 against 6 instead of
  // in a confusing banner mismatch.
  ASSERT_EQ(pin.size(), 6u);
  EXPECT_EQ(out, bannerText(lanIP(), port, pin, false));

  TestHttp http;
  auto notFound = http.get("http://127.0.0.1:" + port + "/nope");
  EXPECT_EQ(notFound.status, 404);
  EXPECT_EQ(notFound.body, R"({"error":"Not found"})");
  // The same request without a PIN gets 404 on an unknown path but 401 on an API path.
  EXPECT_EQ(http.get("http://127.0.0.1:" + port + "/api/state").status, 401);
}

TEST_F(Startup, ServesTheConnectPageAndIconToThisPcByAddressOnly) {
  HeldPort free;
  std::string port = free.port();
  free.release();
  ChildProcess pickwire(buildPath("pickwire"), {}, env(port));
  // The banner is the sign that the PIN file is written and the port is answering.
  pickwire.readUntil("Inc.\n" + std::string(56, '=') + "\n", 10s);
  std::string pin = platform::readFile(temp.file("data/pin.txt")).value_or("");
  ASSERT_EQ(pin.size(), 6u);
  std::string base = "http://127.0.0.1:" + port;

  TestHttp http;
  auto page = http.get(base + "/connect");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.headers["content-type"], "text/html; charset=utf-8");
  EXPECT_EQ(page.headers["cache-control"], "no-store");
  EXPECT_NE(page.body.find("<code>http://" + lanIP() + ":" + port + "</code>"), std::string::npos);
  // The PIN travels in the fragment, which a browser does not send to the server. A page without a
  // readable code compares as "(no code)" and fails with a clear message.
  EXPECT_EQ(readQrCode(qrPngOnPage(page.body).value_or("")).value_or("(no code)"), "http://" + lanIP() + ":" + port + "/#pin=" + pin);

  for (const char* method : {"GET", "POST"}) {
    auto icon = http.request(method, base + "/icon.png");
    EXPECT_EQ(icon.status, 200) << method;
    EXPECT_EQ(icon.headers["content-type"], "image/png");
    // Compared byte for byte, so makeIcon must give the same PNG for the same size on every call.
    EXPECT_EQ(icon.body, makeIcon(180));
  }

  // Named in Host, as a rebinding page in this PC's browser would be: refused
  // before the PIN is looked at, so six refusals lock nobody out.
  const std::string named = "Host: pickwire.attacker.example:" + port;
  auto refused = http.get(base + "/connect", {named});
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.body, "Open Pickwire at the address the PC shows.");
  for (int i = 0; i < 6; ++i) {
    auto api = http.get(base + "/api/state", {named, "X-Pin: 000000"});
    EXPECT_EQ(api.status, 403);
    EXPECT_EQ(api.body, R"({"error":"Open Pickwire at the address the PC shows."})");
  }
  // The right PIN still works after the six wrong ones above, and localhost is a name the program
  // accepts in Host.
  EXPECT_EQ(http.get(base + "/api/state", {"Host: localhost:" + port, "X-Pin: " + pin}).status, 200);
}

// A stand-in for xdg-open that records when and with what it was started.
class BrowserStart : public Startup {
 protected:
  // The base class is built first, so temp already exists when this path is made.
  std::string record = temp.file("opened");
  std::map<std::string, std::string> browserEnv(const std::string& port) {
    std::filesystem::create_directories(temp.file("bin"));
    // The shell appends one line per start: nanoseconds since the epoch, a space, then the
    // address. The record path is filled in here, while $1 is left to the shell. The temporary
    // stream closes at the end of the statement, so the script is complete before it can be run.
    std::ofstream(temp.file("bin/xdg-open")) << "#!/bin/sh\necho \"$(date +%s%N) $1\" >> " << record << "\n";
    // Without the execute bit the script could not be started as a program.
    std::filesystem::permissions(temp.file("bin/xdg-open"), std::filesystem::perms::owner_all);
    auto e = env(port);
    e["PKW_NO_BROWSER"] = "";
    e["PATH"] = temp.file("bin") + ":" + platform::envVar("PATH");
    return e;
  }
};

TEST_F(BrowserStart, OpensTheLoopbackConnectPageNoSoonerThan1200Milliseconds) {
  HeldPort free;
  std::string port = free.port();
  free.release();
  ChildProcess pickwire(buildPath("pickwire"), {}, browserEnv(port));
  pickwire.readUntil("Inc.\n" + std::string(56, '=') + "\n", 10s);
  // The system clock, because the script's date reads the same one; the deadline below uses the
  // steady clock, which a time change cannot move.
  auto bannerAt = std::chrono::system_clock::now();
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!std::filesystem::exists(record) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
  // The shell creates the file before echo writes to it, so its existence does not yet mean that
  // the line is there.
  std::this_thread::sleep_for(100ms);
  std::string line = platform::readFile(record).value_or("");
  ASSERT_FALSE(line.empty()) << "the browser was never started";
  long long startedNs = std::stoll(line.substr(0, line.find(' ')));
  auto bannerNs = std::chrono::duration_cast<std::chrono::nanoseconds>(bannerAt.time_since_epoch()).count();
  // bannerAt is taken after the banner was printed, which makes the measured gap shorter than the
  // real one: a banner read 40 ms late and a start at 1200 ms measure as 1160 ms.
  EXPECT_GE(startedNs - bannerNs, 1'100'000'000LL) << "allowing 0.1 s for reading the banner";
  EXPECT_EQ(line.substr(line.find(' ') + 1), "http://127.0.0.1:" + port + "/connect\n");
}

TEST_F(BrowserStart, NoBrowserWithTheSwitchOrInMockMode) {
  for (auto [name, value] : {std::pair{"PKW_NO_BROWSER", "yes"}, {"PKW_MOCK", "http://127.0.0.1:9"}}) {
    HeldPort free;
    std::string port = free.port();
    free.release();
    auto e = browserEnv(port);
    // browserEnv leaves both switches empty, so each round sets one of them and shows that it is
    // enough alone.
    e[name] = value;
    ChildProcess pickwire(buildPath("pickwire"), {}, e);
    std::string out = pickwire.readUntil("Inc.\n" + std::string(56, '=') + "\n", 10s);
    EXPECT_EQ(out.find("just opened"), std::string::npos) << name;
    EXPECT_NE(out.find("open this page in a browser on this PC:\n      http://127.0.0.1:" + port + "/connect\n"),
              std::string::npos)
        << out;
    // Outlasts the 1.2 second delay, so a browser start that was only late would still be caught.
    std::this_thread::sleep_for(1800ms);
    EXPECT_FALSE(std::filesystem::exists(record)) << name;
  }
}

}  // namespace
