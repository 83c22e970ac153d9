/*
 * Feeds client::EventStream from scripted sockets and compares the listener calls it makes with an
 * expected list. A test pushes messages into a ScriptedSocket, the stream takes them through
 * receive until a nullopt entry or close ends the socket, and listenerFor turns each callback into
 * a line in Heard. The stream works while the test body waits, so both the socket and Heard keep
 * their state behind a mutex, and a test awaits a number of lines before it compares.
 */
#include "client/event_stream.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace {
using namespace std::chrono_literals;
using client::EventSocket;
using client::SocketMessage;
using client::StreamClosed;

// A socket the test feeds: receive waits for the next scripted message, and
// an empty script entry (nullopt) ends the socket as a failure would.
class ScriptedSocket final : public EventSocket {
 public:
  void push(std::optional<SocketMessage> message) {
    {
      std::lock_guard lock(mu_);
      script_.push_back(std::move(message));
    }
    cv_.notify_all();
  }
  SocketMessage receive() override {
    std::unique_lock lock(mu_);
    // Closing wins over messages still queued: once closed_ is set, receive throws even if script_
    // has entries left.
    cv_.wait(lock, [this] { return closed_ || !script_.empty(); });
    if (closed_) throw StreamClosed("closed");
    auto next = std::move(script_.front());
    script_.pop_front();
    // The nullopt entry is already popped and closed_ stays false, so the failure is reported for
    // this one call only.
    if (!next) throw StreamClosed("failed");
    return std::move(*next);
  }
  void send(const std::string& text) override {
    std::lock_guard lock(mu_);
    sent.push_back(text);
  }
  void close() override {
    {
      std::lock_guard lock(mu_);
      closed_ = true;
    }
    cv_.notify_all();
  }
  // Read by the test without the lock, which holds because it looks only after the stream has been
  // destroyed.
  std::vector<std::string> sent;

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::optional<SocketMessage>> script_;
  bool closed_ = false;
};

// The stream owns the socket it is given; the test keeps the socket itself.
std::unique_ptr<EventSocket> viewOf(std::shared_ptr<ScriptedSocket> socket) {
  // Forwards each call to the shared socket, so destroying the stream destroys only the view and
  // the test can still read what was sent.
  struct View final : EventSocket {
    std::shared_ptr<ScriptedSocket> s;
    SocketMessage receive() override { return s->receive(); }
    void send(const std::string& text) override { s->send(text); }
    void close() override { s->close(); }
  };
  auto view = std::make_unique<View>();
  view->s = std::move(socket);
  return view;
}

SocketMessage whole(std::string text) {
  SocketMessage message{std::move(text), 0};
  // Set in a second step because text has been moved from by now. A size equal to the kept text
  // means nothing was cut; the cut messages below state 50,000,000 instead.
  message.size = message.text.size();
  return message;
}

// Puts the uri last, the order whose end can be recognised without decoding the frame; data is
// pasted in as raw JSON, so "3" becomes a number.
std::string frame(const std::string& uri, const std::string& data = "1") {
  return R"([8,"OnJsonApiEvent",{"data":)" + data + R"(,"eventType":"Update","uri":")" + uri + R"("}])";
}

// What the listener heard, in order, as one line each.
struct Heard {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> lines;
  void add(std::string line) {
    {
      std::lock_guard lock(mu);
      lines.push_back(std::move(line));
    }
    cv.notify_all();
  }
  // Gives up after five seconds and returns false, so a missing line fails the test instead of
  // hanging it. More lines than count also satisfy it.
  bool await(std::size_t count) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, 5s, [&] { return lines.size() >= count; });
  }
  std::vector<std::string> copy() {
    std::lock_guard lock(mu);
    return lines;
  }
};

// The callbacks hold heard by reference, so it has to be declared before the stream and outlive
// it.
client::EventListener listenerFor(Heard& heard) {
  client::EventListener listener;
  listener.wants = [](std::string_view uri) { return uri.starts_with("/lol-champ-select/"); };
  listener.opened = [&heard] { heard.add("opened"); };
  listener.event = [&heard](client::wamp::Event&& event) { heard.add("event " + event.uri + " " + event.data.dump()); };
  listener.missed = [&heard](const std::string& uri) { heard.add("missed " + uri); };
  listener.closed = [&heard] { heard.add("closed"); };
  return listener;
}

constexpr client::ReopenDelays quick{1ms, 4ms};

TEST(EventStream, SubscribesOnceAndPassesOnOnlyWantedEvents) {
  Heard heard;
  auto socket = std::make_shared<ScriptedSocket>();
  socket->push(whole(R"([0,"session",1,"server"])"));
  socket->push(whole(frame("/lol-chat/v1/me")));
  socket->push(whole(frame("/lol-champ-select/v1/session", R"({"a":2})")));
  // A huge event is cut to its tail: a wanted one is reported missed, another passed over.
  socket->push(SocketMessage{R"(,"uri":"/lol-loot/v1/player-loot-map"}])", 50'000'000});
  socket->push(SocketMessage{R"(,"eventType":"Update","uri":"/lol-champ-select/v1/session"}])", 50'000'000});
  // A frame whose end is not the usual one is decoded and judged by its uri.
  socket->push(whole(R"([8,"OnJsonApiEvent",{"uri":"/lol-champ-select/v1/session","data":3,"eventType":"Update"}])"));
  socket->push(whole(R"([8,"OnJsonApiEvent",{"uri":"/lol-chat/v1/me","data":4,"eventType":"Update"}])"));
  // Lets the opener succeed once; later attempts throw and add no line of their own.
  bool handedOut = false;
  {
    client::EventStream stream(
        [&]() -> std::unique_ptr<EventSocket> {
          if (handedOut) throw StreamClosed("no second socket in this test");
          handedOut = true;
          return viewOf(socket);
        },
        listenerFor(heard), quick);
    // Four lines are opened, an event, a missed and an event. The fifth, closed, comes when the
    // stream goes out of scope, which is why the comparison stands after the block.
    ASSERT_TRUE(heard.await(4));
  }
  EXPECT_EQ(socket->sent, std::vector<std::string>{R"([5,"OnJsonApiEvent"])"});
  EXPECT_EQ(heard.copy(), (std::vector<std::string>{"opened", R"(event /lol-champ-select/v1/session {"a":2})",
                                                    "missed /lol-champ-select/v1/session",
                                                    "event /lol-champ-select/v1/session 3", "closed"}));
}

TEST(EventStream, ReopensAfterAFailureAndAfterOpeningsThatFail) {
  Heard heard;
  // Declared before the stream, like attempts and sockets, because the opener may still use them
  // until the stream is destroyed.
  std::mutex mu;
  int attempts = 0;
  std::vector<std::shared_ptr<ScriptedSocket>> sockets;
  client::EventStream stream(
      [&]() -> std::unique_ptr<EventSocket> {
        std::lock_guard lock(mu);
        ++attempts;
        // The client refuses twice, then each socket carries one event and fails.
        if (attempts <= 2) throw StreamClosed("refused");
        auto socket = std::make_shared<ScriptedSocket>();
        // The attempt number is the event's data, so the sockets of attempts 3 and 4 can be told
        // apart in the lines.
        socket->push(whole(frame("/lol-champ-select/v1/session", std::to_string(attempts))));
        socket->push(std::nullopt);
        sockets.push_back(socket);
        return viewOf(socket);
      },
      listenerFor(heard), quick);
  ASSERT_TRUE(heard.await(6));
  auto lines = heard.copy();
  // The stream is still reopening here and may have added lines for attempt 5, so only the first
  // six are compared. The two refused attempts leave no line.
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6),
            (std::vector<std::string>{"opened", "event /lol-champ-select/v1/session 3", "closed", "opened",
                                      "event /lol-champ-select/v1/session 4", "closed"}));
}

TEST(EventStream, EndingTheStreamEndsAReceiveThatWaits) {
  Heard heard;
  // Its script stays empty, so receive can return only through close.
  auto socket = std::make_shared<ScriptedSocket>();
  {
    client::EventStream stream(
        [&]() -> std::unique_ptr<EventSocket> {
          return viewOf(socket);
        },
        listenerFor(heard), quick);
    ASSERT_TRUE(heard.await(1));
  }  // would hang here if the waiting receive were not ended
  EXPECT_EQ(heard.copy(), (std::vector<std::string>{"opened", "closed"}));
}

}  // namespace
