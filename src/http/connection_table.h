#pragma once
// Which connections the server holds and for whom, so that no one address can
// take every slot: each address has a cap well below the total, some room is
// kept for an address that holds none, and when the server is full a
// connection is closed to make room for the new one: first one whose peer
// does not read its answers, then the one idle the longest, those that never
// asked anything before those that did.
//
// A connection's slot stays counted until its thread has let go of
// everything it holds, also when the table closed it to make room, so the
// connections alive at once never hold more descriptors than were budgeted.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

// What a connection writes: nothing, an answer (or the head of a stream, or a
// refusal), or a piece of a stream, which a phone's push stream writes now
// and then for as long as it lasts.
enum class Writing { nothing, answer, piece };

struct ConnectionLimits {
  std::size_t total = 512;
  // A browser opens up to six connections to a host; the benchmarks open 16.
  std::size_t perAddress = 32;
  // Slots that only an address holding no connection may take.
  std::size_t keptForNewAddresses = 32;
  // Connections closed to make room that may still be on their way out,
  // beyond `total`. While this many are, a newcomer to a full server waits
  // for one of them to end, up to `waitForClosing`, and is refused after.
  std::size_t closing = 8;
  std::chrono::milliseconds waitForClosing{500};
  // A connection that has owed its peer answers this long (see writing())
  // has a peer that does not read them (a phone on the LAN takes a whole page
  // in far less), and one idle this long has no request on its way: either
  // makes room before one that has only just begun owing or waiting.
  std::chrono::milliseconds settled{250};
};

// The limits scaled down to what `openFiles` descriptors allow (0: no such
// limit). Each connection holds four on Linux (its socket, and the poll set,
// wake-up and timer of its own event loop), closing ones included; the rest
// of the program keeps 64 for itself (the listening socket, the connection
// being accepted, the League client's connections, files). A server allowed
// more connections than it has descriptors for fails to create the next one.
ConnectionLimits fitToOpenFiles(ConnectionLimits limits, std::size_t openFiles);

class ConnectionTable {
 public:
  using Id = std::uint64_t;
  using Clock = std::chrono::steady_clock;
  // Ends a connection from any thread. Called under the table's lock, so it
  // must only hand the work to the connection's own thread.
  using Closer = std::function<void()>;

  explicit ConnectionTable(ConnectionLimits limits, std::function<Clock::time_point()> now = Clock::now)
      : limits_(limits), now_(std::move(now)) {}

  // A new connection from `host` (an address without port). It starts idle.
  // Nothing when it is refused; may close another connection to make room,
  // and wait for connections closed earlier to end.
  std::optional<Id> admit(const std::string& host, Closer close);
  // The connection waits for its next request, so it may be closed for room.
  // With `nextRequestIn`, the peer has already sent it without reading the
  // last answer (a pipeline): it owes answers, as while it writes.
  void idle(Id id, bool nextRequestIn = false);
  // A request has arrived on it; false when it was already closed for room
  // (or the server is stopping), and then it must end without serving it.
  bool busy(Id id);
  // What it writes now. While it owes answers, its address makes no room for
  // itself: a client that does not read its answers cannot push out one that
  // does. A piece of a stream counts only once it has taken `settled`: till
  // then the stream keeps its place like any connection that is busy.
  void writing(Id id, Writing what);
  // Its thread lets go of the connection: from now on it is not closed from
  // elsewhere, but its slot stays taken until remove().
  void ending(Id id);
  // The connection's thread has closed everything it held.
  void remove(Id id);
  // Closes every connection and admits no more: the server is stopping.
  void closeAll();

  // Connections that hold a slot, not counting those closed for room.
  std::size_t size() const;
  // Connections closed for room whose threads have not yet let go.
  std::size_t closing() const;
  std::size_t heldBy(const std::string& host) const;

 private:
  // Owing: writing an answer, or serving a request of a pipeline.
  enum class State { idle, busy, owing, ending, closing };
  struct Entry {
    std::string host;
    Closer close;
    State state = State::idle;
    std::uint64_t idleOrder = 0;  // smaller is longer idle
    Clock::time_point since;      // when it began to be idle, or to owe
    bool pipelined = false;       // serves a request sent before the last answer was read
    bool piece = false;           // owes a piece of a stream
    bool asked = false;           // a request has come in on it
  };
  bool closable(const Entry& entry, Clock::time_point now) const;
  std::map<Id, Entry>::iterator toClose(const std::string& host);
  void close(std::map<Id, Entry>::iterator it);

  const ConnectionLimits limits_;
  const std::function<Clock::time_point()> now_;
  mutable std::mutex mu_;
  std::condition_variable ended_;  // a connection was removed, or all closed
  std::map<Id, Entry> entries_;  // closing ones too, until they are removed
  std::map<std::string, std::size_t> perHost_;  // not counting closing ones
  std::size_t closing_ = 0;
  Id nextId_ = 1;
  std::uint64_t clock_ = 0;
  bool closed_ = false;
};
