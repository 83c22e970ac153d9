// The program asked to stop (SIGTERM, SIGINT) while it serves with everything
// running: the loops, the event stream to the client, a phone's state stream
// and a connection kept alive. It stops the server, the stream and the loops,
// lets its state go and leaves with status 0. Built with the sanitizers, the
// leak check at exit and the thread checks run over the whole way out.
// Before it serves, a request ends it at once, as it ends any program.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "common/child_process.h"
#include "common/free_port.h"
#include "common/http_client.h"
#include "common/pickwire_process.h"
#include "common/sim_process.h"
#include "common/state_stream_reader.h"
#include "common/wait.h"

namespace {
using namespace std::chrono_literals;

struct StopCase {
  const char* name;
  int signal;
};
void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class StopRequest : public testing::TestWithParam<StopCase> {};

TEST_P(StopRequest, EndsEveryThreadAndLeavesWithStatusZero) {
  SimProcess sim;
  sim.requireReady();
  sim.post("/sim/phase", {{"phase", "Lobby"}});
  TempDir data;
  const unsigned short port = freeLoopbackPort();
  ChildProcess program(buildPath("pickwire"), {}, pickwireEnvironment(port, data.path(), sim.folder(), sim.webURL()));
  const std::string pin = pinFromBanner(program.readUntil("Keep this window open", 20s));
  ASSERT_FALSE(pin.empty()) << program.output();

  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  ASSERT_TRUE(waitUntil([&] { return sim.control("GET", "/sim/stream")["streams"] == 1; }, 20s))
      << "the program follows the client's events";
  StateStreamReader phone(base + "/api/stream", pin);
  ASSERT_TRUE(phone.awaitState([](const nlohmann::json& state) { return state["phase"] == "Lobby"; }, 20s));
  TestHttp keptAlive;
  ASSERT_EQ(keptAlive.get(base + "/api/state", {"X-Pin: " + pin}).status, 200);

  const auto asked = std::chrono::steady_clock::now();
  ASSERT_EQ(kill(program.pid(), GetParam().signal), 0);
  // A limit only a hang reaches; the time it took is printed for the record.
  auto status = program.wait(60s);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
  ASSERT_TRUE(status.has_value()) << "still running a minute after the request: " << program.output();
  EXPECT_EQ(*status, 0) << program.output();
  EXPECT_TRUE(program.output().ends_with("Server stopped: server closed\n")) << program.output();
  std::printf("stopped %lld ms after the request\n", static_cast<long long>(took.count()));
}

// The program waits for Enter after it found its port taken; the signal must
// still end it there rather than wait in a thread that nobody asks to stop.
TEST_P(StopRequest, BeforeTheServerRunsEndsTheProcessAtOnce) {
  const unsigned short port = freeLoopbackPort();
  const int holder = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(holder, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(holder, 1), 0);

  TempDir data;
  ChildProcess program(buildPath("pickwire"), {}, pickwireEnvironment(port, data.path(), "", ""));
  ASSERT_NE(program.readUntil("Press Enter to close.", 20s).find("is already in use"), std::string::npos)
      << program.output();
  ASSERT_EQ(kill(program.pid(), GetParam().signal), 0);
  auto status = program.wait(60s);
  close(holder);
  ASSERT_TRUE(status.has_value()) << "still waiting for Enter after the request: " << program.output();
  EXPECT_EQ(*status, 128 + GetParam().signal);
}

INSTANTIATE_TEST_SUITE_P(Program, StopRequest,
                         testing::Values(StopCase{"Terminate", SIGTERM}, StopCase{"Interrupt", SIGINT}),
                         [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

}  // namespace
