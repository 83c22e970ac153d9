// Drives the Windows event socket from a plan, so a Linux test can run it
// under Wine against a WebSocket server of its own and check both ends.
//
//   pickwire-stream-probe.exe PLAN.json
//
// The plan is {"steps": [...]}; each step opens one socket:
//   {"name", "url": base URL ("https://127.0.0.1:<port>"), "authorization",
//    "messageLimit", "tailKept", "quietLimitMs", "openDeadlineMs" (the
//    socket's defaults when absent),
//    "closeAfterMs": N (another thread calls close() N ms after the open),
//    "replies": {"<text received>": "<text to send back>"}}
// subscribes to every event, receives until the socket ends, and prints one
// JSON line per step:
//   {"name", "opened", "messages": [{"size", "cut", "text"}],
//    "error": "StreamClosed" | "other", "message",
//    "openMs", "endMs" (from the open to the end), "closeToEndMs"}
#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "client/event_socket.h"
#include "client/wamp.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

json runStep(const json& step) {
  client::EventSocketOptions options;
  options.messageLimit = step.value("messageLimit", options.messageLimit);
  options.tailKept = step.value("tailKept", options.tailKept);
  options.quietLimit = std::chrono::milliseconds(step.value("quietLimitMs", options.quietLimit.count()));
  options.openDeadline = std::chrono::milliseconds(step.value("openDeadlineMs", options.openDeadline.count()));
  client::LeagueConn conn;
  conn.baseURL = step.value("url", "");
  conn.authorization = step.value("authorization", "");
  const json replies = step.value("replies", json::object());

  json result{{"name", step.value("name", "")}, {"opened", false}, {"messages", json::array()}};
  const auto start = Clock::now();
  std::unique_ptr<client::EventSocket> socket;
  try {
    socket = client::openEventSocket(conn, options);
  } catch (const client::StreamClosed& e) {
    result["error"] = "StreamClosed";
    result["message"] = e.what();
    result["openMs"] = msSince(start);
    return result;
  }
  result["opened"] = true;
  result["openMs"] = msSince(start);

  const auto opened = Clock::now();
  std::atomic<long long> closedAt{-1};
  std::thread closer;
  if (step.contains("closeAfterMs")) {
    closer = std::thread([&, wait = std::chrono::milliseconds(step["closeAfterMs"].get<int>())] {
      std::this_thread::sleep_for(wait);
      closedAt = msSince(opened);
      socket->close();
    });
  }
  try {
    socket->send(client::wamp::subscribe(client::wamp::allEvents));
    while (true) {
      client::SocketMessage message = socket->receive();
      result["messages"].push_back({{"size", message.size}, {"cut", message.cut()}, {"text", message.text}});
      if (replies.contains(message.text)) socket->send(replies[message.text].get<std::string>());
    }
  } catch (const client::StreamClosed& e) {
    result["error"] = "StreamClosed";
    result["message"] = e.what();
  } catch (const std::exception& e) {
    result["error"] = "other";
    result["message"] = e.what();
  }
  const long long end = msSince(opened);
  result["endMs"] = end;
  if (closer.joinable()) closer.join();
  if (closedAt >= 0) result["closeToEndMs"] = end - closedAt;
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: pickwire-stream-probe PLAN.json\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  json plan = json::parse(text.str(), nullptr, false);
  if (!in || plan.is_discarded()) {
    std::cerr << "cannot read the plan " << argv[1] << "\n";
    return 2;
  }
  for (const json& step : plan.value("steps", json::array())) {
    std::cout << runStep(step).dump(-1, ' ', false, json::error_handler_t::replace) << std::endl;
  }
  std::cout << "probe done" << std::endl;
  return 0;
}
