#pragma once
// The League client's event stream, kept open for the life of the process:
// one socket at a time, subscribed once to every event, reopened with a
// growing delay whenever it closes. Only the events of resources the
// listener wants are decoded; the rest cost a look at their last bytes.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "client/event_socket.h"
#include "client/wamp.h"

namespace client {

// What the stream tells; every call comes from the stream's own thread.
struct EventListener {
  // Whether the program reads the resource at `uri`; asked for every event.
  std::function<bool(std::string_view uri)> wants;
  // The socket is open and subscribed; events follow.
  std::function<void()> opened;
  std::function<void(wamp::Event&& event)> event;
  // An event of a wanted resource was too large to take: what is known of
  // that resource is out of date until its next event.
  std::function<void(const std::string& uri)> missed;
  // The socket closed after `opened`; events stop until the next `opened`.
  std::function<void()> closed;
};

// Opens a socket to the client as discovery finds it now; throws StreamClosed.
using SocketOpener = std::function<std::unique_ptr<EventSocket>()>;

// The delays between attempts to open the stream: `first` after a failure,
// doubling up to `longest`; back to `first` once a socket stayed open.
struct ReopenDelays {
  std::chrono::milliseconds first{250};
  std::chrono::milliseconds longest{8000};
};

class EventStream {
 public:
  EventStream(SocketOpener open, EventListener listener, ReopenDelays delays = {});
  // Closes the socket and waits for the stream's thread.
  ~EventStream();
  EventStream(const EventStream&) = delete;
  EventStream& operator=(const EventStream&) = delete;

 private:
  void run();
  // Reads the open socket until it closes.
  void follow(EventSocket& socket);
  // Sleeps `length` or until stopping; false when stopping.
  bool pause(std::chrono::milliseconds length);

  const SocketOpener open_;
  const EventListener listener_;
  const ReopenDelays delays_;
  std::mutex mu_;
  std::condition_variable stopCv_;
  bool stopping_ = false;
  EventSocket* socket_ = nullptr;  // the open one, for the destructor to close
  std::thread thread_;
};

// The opener of the client that `discovery` has found for the REST calls:
// the same port, password and certificate rule.
SocketOpener leagueSocketOpener(std::shared_ptr<Discovery> discovery, EventSocketOptions options = {});

}  // namespace client
