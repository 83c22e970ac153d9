#pragma once
// Which connections the server holds and for whom, so that no one address can
// take every slot: each address has a cap well below the total, some room is
// kept for an address that holds none, and when the server is full the
// connection idle the longest is closed to make room for the new one.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

struct ConnectionLimits {
  std::size_t total = 512;
  // A browser opens up to six connections to a host; the benchmarks open 16.
  std::size_t perAddress = 32;
  // Slots that only an address holding no connection may take.
  std::size_t keptForNewAddresses = 32;
};

// The limits scaled down to what `openFiles` descriptors allow (0: no such
// limit). Each connection holds four on Linux (its socket, and the poll set,
// wake-up and timer of its own event loop); the rest of the program keeps 64
// for itself (the listening socket, the League client's connections, files).
// A server allowed more connections than it has descriptors for stops
// accepting when they run out, and connections left waiting in the queue
// are never timed out.
ConnectionLimits fitToOpenFiles(ConnectionLimits limits, std::size_t openFiles);

class ConnectionTable {
 public:
  using Id = std::uint64_t;
  // Ends a connection from any thread. Called under the table's lock, so it
  // must only hand the work to the connection's own thread.
  using Closer = std::function<void()>;

  explicit ConnectionTable(ConnectionLimits limits) : limits_(limits) {}

  // A new connection from `host` (an address without port). It starts idle.
  // Nothing when it is refused; may close an idle connection to make room.
  std::optional<Id> admit(const std::string& host, Closer close);
  // The connection waits for its next request, so it may be closed for room.
  void idle(Id id);
  // A request has arrived on it; false when it was already closed for room
  // (or the server is stopping), and then it must end without serving it.
  bool busy(Id id);
  // The connection has ended.
  void remove(Id id);
  // Closes every connection and admits no more: the server is stopping.
  void closeAll();

  std::size_t size() const;
  std::size_t heldBy(const std::string& host) const;

 private:
  struct Entry {
    std::string host;
    Closer close;
    bool idle = true;
    std::uint64_t idleSince = 0;  // a sequence number: smaller is longer idle
  };
  bool makeRoom();

  const ConnectionLimits limits_;
  mutable std::mutex mu_;
  std::map<Id, Entry> entries_;
  std::map<std::string, std::size_t> perHost_;
  Id nextId_ = 1;
  std::uint64_t clock_ = 0;
  bool closed_ = false;
};
