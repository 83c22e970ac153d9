#include "host/pin.h"

#include "host/envelope.h"
#include "host/network.h"
#include "platform/data_folder.h"
#include "platform/platform.h"
#include "support/text.h"

std::string newPin() {
  std::string pin;
  while (pin.size() < 6) {
    unsigned char byte = 0;
    platform::secureRandomBytes(&byte, 1);
    // 250 is the largest multiple of 10 that fits a byte; rejecting the rest keeps digits uniform.
    if (byte < 250) pin += static_cast<char>('0' + byte % 10);
  }
  return pin;
}

std::string loadPin(const std::string& dataFolder) {
  std::string path = platform::joinPath(dataFolder, "pin.txt");
  if (auto content = platform::readFile(path)) {
    std::string pin(trimmed(*content));
    if (!pin.empty()) return pin;
  }
  std::string pin = newPin();
  platform::replaceFile(path, pin, platform::pinFileMode);
  return pin;
}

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
  // Someone is guessing from many addresses: only known hosts get their PIN compared.
  if (!budget_.available(now) && !signedIn_.contains(client)) return {false, true};

  ++compared_;
  if (samePin(given, serverPin_)) {
    if (record != failTable.end()) failTable.erase(record);
    signedIn_.insert(client);
    return {true, false};
  }
  budget_.spend(now);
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

std::uint64_t PinGuard::comparedCount() const {
  std::lock_guard lock(pinMu);
  return compared_;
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
