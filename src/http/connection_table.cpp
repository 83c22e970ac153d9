#include "http/connection_table.h"

#include <algorithm>

ConnectionLimits fitToOpenFiles(ConnectionLimits limits, std::size_t openFiles) {
  constexpr std::size_t perConnection = 4, keptForTheRest = 64;
  if (openFiles == 0) return limits;
  std::size_t fit = openFiles > keptForTheRest + perConnection ? (openFiles - keptForTheRest) / perConnection : 1;
  if (fit >= limits.total) return limits;
  limits.total = fit;
  limits.perAddress = std::min(limits.perAddress, std::max<std::size_t>(1, fit / 4));
  limits.keptForNewAddresses = std::min(limits.keptForNewAddresses, fit / 8);
  return limits;
}

std::optional<ConnectionTable::Id> ConnectionTable::admit(const std::string& host, Closer close) {
  std::lock_guard lock(mu_);
  if (closed_) return std::nullopt;
  auto held = perHost_.find(host);
  std::size_t fromHost = held == perHost_.end() ? 0 : held->second;
  if (fromHost >= limits_.perAddress) return std::nullopt;
  std::size_t room = fromHost == 0 ? limits_.total : limits_.total - std::min(limits_.total, limits_.keptForNewAddresses);
  if (entries_.size() >= room && !makeRoom()) return std::nullopt;
  Id id = nextId_++;
  entries_.emplace(id, Entry{host, std::move(close), true, clock_++});
  ++perHost_[host];
  return id;
}

// Closes the connection idle the longest; false when every one is busy.
bool ConnectionTable::makeRoom() {
  auto oldest = entries_.end();
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->second.idle && (oldest == entries_.end() || it->second.idleSince < oldest->second.idleSince)) oldest = it;
  }
  if (oldest == entries_.end()) return false;
  oldest->second.close();
  if (--perHost_[oldest->second.host] == 0) perHost_.erase(oldest->second.host);
  entries_.erase(oldest);
  return true;
}

void ConnectionTable::idle(Id id) {
  std::lock_guard lock(mu_);
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  it->second.idle = true;
  it->second.idleSince = clock_++;
}

bool ConnectionTable::busy(Id id) {
  std::lock_guard lock(mu_);
  auto it = entries_.find(id);
  if (it == entries_.end() || closed_) return false;
  it->second.idle = false;
  return true;
}

void ConnectionTable::remove(Id id) {
  std::lock_guard lock(mu_);
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  if (--perHost_[it->second.host] == 0) perHost_.erase(it->second.host);
  entries_.erase(it);
}

void ConnectionTable::closeAll() {
  std::lock_guard lock(mu_);
  closed_ = true;
  for (auto& [id, entry] : entries_) entry.close();
}

std::size_t ConnectionTable::size() const {
  std::lock_guard lock(mu_);
  return entries_.size();
}

std::size_t ConnectionTable::heldBy(const std::string& host) const {
  std::lock_guard lock(mu_);
  auto it = perHost_.find(host);
  return it == perHost_.end() ? 0 : it->second;
}
