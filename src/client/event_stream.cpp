#include "client/event_stream.h"

#include <algorithm>

namespace client {

EventStream::EventStream(SocketOpener open, EventListener listener, ReopenDelays delays)
    : open_(std::move(open)), listener_(std::move(listener)), delays_(delays) {
  thread_ = std::thread([this] { run(); });
}

EventStream::~EventStream() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
    if (socket_) socket_->close();
  }
  stopCv_.notify_all();
  thread_.join();
}

void EventStream::run() {
  auto delay = delays_.first;
  while (true) {
    std::unique_ptr<EventSocket> socket;
    try {
      socket = open_();
    } catch (const std::exception&) {
      // No client, or one without the stream: the program polls meanwhile.
    }
    if (socket) {
      {
        std::lock_guard lock(mu_);
        if (stopping_) return;
        socket_ = socket.get();
      }
      const auto openedAt = std::chrono::steady_clock::now();
      follow(*socket);
      {
        std::lock_guard lock(mu_);
        socket_ = nullptr;
      }
      // A stream that stayed up a while was healthy: try again soon.
      if (std::chrono::steady_clock::now() - openedAt > delays_.longest) delay = delays_.first;
    }
    if (!pause(delay)) return;
    delay = std::min(delay * 2, delays_.longest);
  }
}

void EventStream::follow(EventSocket& socket) {
  bool opened = false;
  try {
    socket.send(wamp::subscribe(wamp::allEvents));
    listener_.opened();
    opened = true;
    while (true) {
      SocketMessage message = socket.receive();
      auto uri = wamp::uriFromTail(message.text);
      if (uri && !listener_.wants(*uri)) continue;
      if (message.cut()) {
        if (uri) listener_.missed(*uri);
        continue;
      }
      auto event = wamp::parseEvent(message.text);
      if (event && listener_.wants(event->uri)) listener_.event(std::move(*event));
    }
  } catch (const std::exception&) {
    // Closed, failed, or went quiet: the same to the program.
  }
  if (opened) listener_.closed();
}

bool EventStream::pause(std::chrono::milliseconds length) {
  std::unique_lock lock(mu_);
  return !stopCv_.wait_for(lock, length, [this] { return stopping_; });
}

SocketOpener leagueSocketOpener(std::shared_ptr<Discovery> discovery, EventSocketOptions options) {
  return [discovery = std::move(discovery), options]() -> std::unique_ptr<EventSocket> {
    // The REST calls, which the loops make every second or two, do the
    // looking (on Windows it may start PowerShell); the stream follows what
    // they found.
    auto conn = discovery->knownConn();
    if (!conn) throw StreamClosed("the League client has not been found yet");
    return openEventSocket(*conn, options);
  };
}

}  // namespace client
