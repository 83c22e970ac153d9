// The event stream's socket on Linux against a loopback WebSocket server that
// plays a hostile client: each message must cost a bounded number of frames,
// bytes and time, and a message over its budget closes the socket.
#include <gtest/gtest.h>

#include <chrono>

#include "client/event_socket.h"
#include "websocket_test_server.h"

namespace {
using namespace std::chrono_literals;
using Transport = WebSocketServer::Transport;

struct BudgetCase {
  const char* name;
  std::string message;
  std::size_t frameSize;  // 0: one frame
};
void PrintTo(const BudgetCase& c, std::ostream* out) { *out << c.name; }

class MessageBudget : public testing::TestWithParam<BudgetCase> {
 protected:
  static client::EventSocketOptions options() {
    client::EventSocketOptions options;
    options.messageLimit = 64 * 1024;
    options.tailKept = 1024;
    options.piecesPerMessage = 1000;
    options.bytesPerMessage = 1024 * 1024;
    return options;
  }
};

// Every case is over one of the budgets; a message within them all comes
// first and arrives as it was sent, the last still after.
TEST_P(MessageBudget, AMessageOverItsBudgetClosesTheSocket) {
  const BudgetCase& c = GetParam();
  const std::string fine(200 * 1024, 'a');  // over the message limit: its tail kept, in many frames
  WebSocketServer server(Transport::tls, [&](WebSocketServer::Peer& peer) {
    if (!peer.readText()) return;
    peer.sendText("first", 1);
    peer.sendText(fine, 512);
    peer.sendText(c.message, c.frameSize);
    peer.sendText("after");
    peer.untilClientLeaves();
  });
  auto socket = client::openEventSocket({server.url(), "Basic cmlvdDpzZWNyZXQ="}, options());
  socket->send("subscribe");
  EXPECT_EQ(socket->receive().text, "first");
  client::SocketMessage tail = socket->receive();
  EXPECT_EQ(tail.size, fine.size());
  EXPECT_TRUE(tail.cut());
  EXPECT_THROW(socket->receive(), client::StreamClosed);
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, MessageBudget,
    testing::Values(BudgetCase{"OneByteFrames", std::string(5000, 'x'), 1},
                    BudgetCase{"EndlessInLargeFrames", std::string(2 * 1024 * 1024, 'x'), 256 * 1024},
                    BudgetCase{"EndlessInOneFrame", std::string(2 * 1024 * 1024, 'x'), 0}));

}  // namespace
