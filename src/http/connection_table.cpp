#include "http/connection_table.h"

#include <algorithm>

ConnectionLimits fitToOpenFiles(ConnectionLimits limits, std::size_t openFiles) {
  constexpr std::size_t perConnection = 4, keptForTheRest = 64;
  if (openFiles == 0) return limits;
  std::size_t fit = openFiles > keptForTheRest + perConnection ? (openFiles - keptForTheRest) / perConnection : 1;
  if (fit >= limits.total + limits.closing) return limits;
  limits.closing = std::min(limits.closing, std::max<std::size_t>(1, fit / 16));
  limits.total = std::max<std::size_t>(1, fit - limits.closing);
  limits.perAddress = std::min(limits.perAddress, std::max<std::size_t>(1, limits.total / 4));
  limits.keptForNewAddresses = std::min(limits.keptForNewAddresses, limits.total / 8);
  return limits;
}

std::optional<ConnectionTable::Id> ConnectionTable::admit(const std::string& host, Closer close) {
  std::unique_lock lock(mu_);
  if (closed_) return std::nullopt;
  auto held = perHost_.find(host);
  std::size_t fromHost = held == perHost_.end() ? 0 : held->second;
  if (fromHost >= limits_.perAddress) return std::nullopt;
  std::size_t room = fromHost == 0 ? limits_.total : limits_.total - std::min(limits_.total, limits_.keptForNewAddresses);
  auto open = [&] { return entries_.size() - closing_; };
  if (open() >= room) {
    if (toClose(host) == entries_.end()) return std::nullopt;
    // Closing one more now would pass the descriptors budgeted: wait a
    // moment for one of those on their way out.
    if (closing_ >= limits_.closing &&
        !ended_.wait_for(lock, limits_.waitForClosing, [&] { return closed_ || closing_ < limits_.closing; })) {
      return std::nullopt;
    }
    if (closed_) return std::nullopt;
    if (open() >= room) {
      auto chosen = toClose(host);
      if (chosen == entries_.end()) return std::nullopt;
      this->close(chosen);
    }
  }
  Id id = nextId_++;
  entries_.emplace(id, Entry{host, std::move(close), State::idle, clock_++, now_()});
  ++perHost_[host];
  return id;
}

// The longest at it, in this order: owing answers for `settled` or longer;
// idle for that long without ever having asked anything; owing; idle without
// having asked anything; idle after asking. A client that has asked and read
// its answers (a phone between polls) outlasts connections that never asked,
// however fast they come. None when every one is busy, or when `host` owes
// answers itself.
std::map<ConnectionTable::Id, ConnectionTable::Entry>::iterator ConnectionTable::toClose(const std::string& host) {
  const auto now = now_();
  const auto none = entries_.end();
  auto stalled = none, silentLong = none, owing = none, silent = none, served = none;
  for (auto it = entries_.begin(); it != none; ++it) {
    const Entry& entry = it->second;
    if (!closable(entry, now)) continue;
    bool settled = now - entry.since >= limits_.settled;
    if (entry.state == State::owing) {
      if (entry.host == host) return none;
      auto& longest = settled ? stalled : owing;
      if (longest == none || entry.since < longest->second.since) longest = it;
    } else {
      auto& longest = entry.asked ? served : settled ? silentLong : silent;
      if (longest == none || entry.idleOrder < longest->second.idleOrder) longest = it;
    }
  }
  for (auto chosen : {stalled, silentLong, owing, silent, served}) {
    if (chosen != none) return chosen;
  }
  return none;
}

// Idle, or owing answers; a piece of a stream only once it has taken long.
bool ConnectionTable::closable(const Entry& entry, Clock::time_point now) const {
  if (entry.state == State::idle) return true;
  return entry.state == State::owing && (!entry.piece || now - entry.since >= limits_.settled);
}

void ConnectionTable::close(std::map<Id, Entry>::iterator it) {
  it->second.close();
  it->second.state = State::closing;
  if (--perHost_[it->second.host] == 0) perHost_.erase(it->second.host);
  ++closing_;
}

void ConnectionTable::idle(Id id, bool nextRequestIn) {
  std::lock_guard lock(mu_);
  auto it = entries_.find(id);
  if (it == entries_.end() || it->second.state == State::closing || it->second.state == State::ending) return;
  Entry& entry = it->second;
  entry.pipelined = nextRequestIn;
  if (nextRequestIn) {
    // Asked for before the last answer was read: owed like an answer being written.
    if (entry.state != State::owing) entry.since = now_();
    entry.state = State::owing;
    return;
  }
  entry.state = State::idle;
  entry.idleOrder = clock_++;
  entry.since = now_();
}

bool ConnectionTable::busy(Id id) {
  std::lock_guard lock(mu_);
  auto it = entries_.find(id);
  if (it == entries_.end() || closed_ || it->second.state == State::closing || it->second.state == State::ending) {
    return false;
  }
  if (it->second.state != State::owing) it->second.state = State::busy;
  it->second.asked = true;
  return true;
}

void ConnectionTable::writing(Id id, Writing what) {
  std::lock_guard lock(mu_);
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  Entry& entry = it->second;
  if (entry.state != State::busy && entry.state != State::owing) return;
  entry.piece = what == Writing::piece;
  if (what == Writing::nothing) {
    entry.state = entry.pipelined ? State::owing : State::busy;
    return;
  }
  if (entry.state != State::owing) entry.since = now_();
  entry.state = State::owing;
}

void ConnectionTable::ending(Id id) {
  std::lock_guard lock(mu_);
  auto it = entries_.find(id);
  if (it == entries_.end() || it->second.state == State::closing) return;
  it->second.state = State::ending;
  it->second.close = nullptr;
}

void ConnectionTable::remove(Id id) {
  std::lock_guard lock(mu_);
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  if (it->second.state == State::closing) {
    --closing_;
  } else if (--perHost_[it->second.host] == 0) {
    perHost_.erase(it->second.host);
  }
  entries_.erase(it);
  ended_.notify_all();
}

void ConnectionTable::closeAll() {
  std::lock_guard lock(mu_);
  closed_ = true;
  ended_.notify_all();
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    // An ending connection's thread finishes on its own.
    if (it->second.state != State::closing && it->second.state != State::ending) close(it);
  }
}

std::size_t ConnectionTable::size() const {
  std::lock_guard lock(mu_);
  return entries_.size() - closing_;
}

std::size_t ConnectionTable::closing() const {
  std::lock_guard lock(mu_);
  return closing_;
}

std::size_t ConnectionTable::heldBy(const std::string& host) const {
  std::lock_guard lock(mu_);
  auto it = perHost_.find(host);
  return it == perHost_.end() ? 0 : it->second;
}
