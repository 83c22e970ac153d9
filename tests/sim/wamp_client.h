#pragma once
// A client of the League client's event stream for tests: a WebSocket (over
// TLS without certificate checks, or plain) speaking the WAMP 1 subset the
// client uses. It reads on a thread of its own and keeps every message.
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// One event frame: [8, topic, {"data", "eventType", "uri"}].
struct WampEvent {
  std::string topic;
  std::string eventType;
  std::string uri;
  nlohmann::json data;
  std::string frame;  // the message as it came
};

class WampClient {
 public:
  struct Options {
    std::string authorization;         // the Authorization header; none when empty
    std::string subprotocol = "wamp";  // asked for; none when empty
    std::string target = "/";
    bool read = true;  // false: never reads, like a peer that has stalled
  };

  // Connects to `url` ("https://127.0.0.1:PORT" or "http://...") and asks for
  // the upgrade; open() says whether it was accepted.
  WampClient(const std::string& url, Options options);
  ~WampClient();
  WampClient(const WampClient&) = delete;
  WampClient& operator=(const WampClient&) = delete;

  bool open() const { return status_ == 101; }
  int status() const { return status_; }  // 101, the refusal's status, or 0 when there was no answer
  const std::string& refusalBody() const { return refusalBody_; }
  const std::string& subprotocol() const { return subprotocol_; }  // as answered
  const std::string& error() const { return error_; }

  void send(const std::string& text);
  void subscribe(const std::string& topic);
  void unsubscribe(const std::string& topic);
  // Sends a ping; true when its pong came within `limit`.
  bool ping(std::chrono::milliseconds limit = std::chrono::seconds(5));

  // Every text message so far, in order.
  std::vector<std::string> messages();
  // The event frames so far, in order (from the `from`-th one).
  std::vector<WampEvent> events(std::size_t from = 0);
  std::size_t eventCount();
  // Waits until `done` holds for the events so far (it is called under a
  // lock, so it must not call back); false at the deadline or once closed.
  bool waitForEvents(const std::function<bool(const std::vector<WampEvent>&)>& done,
                     std::chrono::milliseconds limit = std::chrono::seconds(5));
  // The first event from the `from`-th one that `match` accepts, waiting up to `limit`.
  std::optional<WampEvent> waitForEvent(const std::function<bool(const WampEvent&)>& match, std::size_t from = 0,
                                        std::chrono::milliseconds limit = std::chrono::seconds(5));
  // Waits for the first message; nothing at the deadline.
  std::optional<std::string> firstMessage(std::chrono::milliseconds limit = std::chrono::seconds(5));

  // Whether the stream has ended, and whether the server said so with a close frame.
  bool waitClosed(std::chrono::milliseconds limit = std::chrono::seconds(5));
  bool closedWithCloseFrame();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  int status_ = 0;
  std::string refusalBody_, subprotocol_, error_;
};

// Reads an event frame; nothing for any other message.
std::optional<WampEvent> parseWampEvent(const std::string& message);
