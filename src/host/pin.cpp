#include "host/pin.h"

#include "host/envelope.h"
#include "host/network.h"

PinGuard::PinGuard(std::string serverPin, Clock clock) : serverPin_(std::move(serverPin)), clock_(std::move(clock)) {}

bool samePin(std::string_view given, std::string_view expected) {
  if (given.size() != expected.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < given.size(); ++i) {
    difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
  }
  return difference == 0;
}

PinCheck PinGuard::checkPin(const std::string& remoteAddress, std::string_view given) {
  std::string client = splitHostPort(remoteAddress).value_or(HostPort{}).host;
  std::lock_guard lock(pinMu);
  auto now = clock_();
  if (failTable.size() > pruneAbove) {
    std::erase_if(failTable, [now](const auto& entry) { return entry.second.until < now; });
  }
  auto record = failTable.find(client);
  if (record != failTable.end() && now < record->second.until) return {false, true};

  if (samePin(given, serverPin_)) {
    if (record != failTable.end()) failTable.erase(record);
    return {true, false};
  }
  failRec& fails = failTable[client];
  if (++fails.n >= strikes) {
    fails.n = 0;
    fails.until = now + lockOut;
  }
  return {false, false};
}

std::size_t PinGuard::recordCount() const {
  std::lock_guard lock(pinMu);
  return failTable.size();
}

Response denyPin(bool locked) {
  if (locked) return writeJSON(429, Answer{{"error", "Too many wrong PINs. Wait 5 minutes and try again."}});
  return writeJSON(401, Answer{{"error", "Wrong PIN"}});
}

bool authed(PinGuard& guard, const Request& request, Response& refusal) {
  PinCheck check = guard.checkPin(request.remoteAddress, request.header("X-Pin"));
  if (!check.ok) refusal = denyPin(check.locked);
  return check.ok;
}
