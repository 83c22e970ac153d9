#include "host/pin.h"

#include "host/envelope.h"
#include "host/network.h"
#include "platform/data_folder.h"
#include "platform/platform.h"
#include "support/text.h"

#include <algorithm>

bool phoneCanSend(std::string_view pin) {
  if (pin.empty() || pin.size() > 64) return false;
  return std::all_of(pin.begin(), pin.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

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

PinGuard::PinGuard(std::string serverPin, Clock clock, DeviceTokens devices)
    : serverPin_(std::move(serverPin)), clock_(std::move(clock)), devices_(std::move(devices)) {}

void PinGuard::onBudgetSpent(std::function<void()> alarm) {
  std::lock_guard lock(pinMu);
  alarm_ = std::move(alarm);
}

bool samePin(std::string_view given, std::string_view expected) {
  if (given.size() != expected.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < given.size(); ++i) {
    difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
  }
  return difference == 0;
}

PinCheck PinGuard::checkPin(const std::string& remoteAddress, const PinAttempt& attempt) {
  if (attempt.pin.empty()) return {false, false, {}};
  std::string client = splitHostPort(remoteAddress).value_or(HostPort{}).host;
  std::optional<DeviceTokens::Snapshot> toSave;
  PinCheck check;
  {
    std::lock_guard lock(pinMu);
    check = decide(client, attempt, toSave);
  }
  if (toSave) save(*toSave);
  return check;
}

PinCheck PinGuard::decide(const std::string& client, const PinAttempt& attempt,
                          std::optional<DeviceTokens::Snapshot>& toSave) {
  const PinCheck locked{false, true, {}};
  auto now = clock_();
  auto record = failTable.find(client);
  if (record != failTable.end() && now < record->second.until) return locked;
  // Whole again: the guessing has stopped, and running out again is news.
  if (budget_.left(now) == guessBudget) alarmed_ = false;
  // Someone is guessing from many addresses: only phones with a kept token get their PIN compared.
  const bool tokenKnown = devices_.knows(serverPin_, attempt.deviceToken);
  if (!budget_.available(now) && !tokenKnown) return locked;
  // A new host's wrong PIN needs a record; without room for one its guess
  // could not count against it.
  const bool roomForRecord = record != failTable.end() || failTable.size() < maxRecords || holdsLockOut();
  if (!roomForRecord && !tokenKnown) return locked;

  ++compared_;
  if (samePin(attempt.pin, serverPin_)) {
    if (record != failTable.end()) failTable.erase(record);
    PinCheck passed{true, false, {}, tokenKnown};
    if (tokenKnown) {
      devices_.used(serverPin_, attempt.deviceToken);
    } else if (attempt.wantsToken) {
      passed.newDeviceToken = devices_.issue(serverPin_);
      toSave = devices_.snapshot();
    }
    return passed;
  }
  budget_.spend(now);
  if (!budget_.available(now) && !alarmed_) {
    alarmed_ = true;
    if (alarm_) alarm_();
  }
  if (!roomForRecord) return {false, false, {}};  // a token holder's wrong PIN in a full table: the budget's alone
  if (record == failTable.end() && failTable.size() >= maxRecords) makeRoom(now);
  failRec& fails = failTable[client];
  if (++fails.n >= strikes) {
    fails.n = 0;
    fails.until = now + lockOut;
  }
  return {false, false, {}};
}

bool PinGuard::holdsLockOut() const {
  return std::any_of(failTable.begin(), failTable.end(), [](const auto& entry) { return entry.second.n == 0; });
}

void PinGuard::makeRoom(std::chrono::steady_clock::time_point now) {
  // A record with no count is a lock-out (a count starts at one and is reset
  // only by locking out); one whose time is over holds nothing worth keeping.
  std::erase_if(failTable, [now](const auto& entry) { return entry.second.n == 0 && entry.second.until <= now; });
  if (failTable.size() < maxRecords) return;
  auto oldest = failTable.end();
  for (auto entry = failTable.begin(); entry != failTable.end(); ++entry) {
    if (entry->second.n == 0 && (oldest == failTable.end() || entry->second.until < oldest->second.until)) {
      oldest = entry;
    }
  }
  if (oldest != failTable.end()) failTable.erase(oldest);
}

void PinGuard::save(const DeviceTokens::Snapshot& snapshot) {
  std::lock_guard lock(saveMu_);
  if (snapshot.number <= saved_) return;  // a newer list is already in the file
  devices_.write(snapshot);
  saved_ = snapshot.number;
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

bool authed(PinGuard& guard, const Request& request, bool wantsToken, Response& refusal, PinCheck& check) {
  std::string pin = request.header("X-Pin");
  std::string token = request.header(deviceHeader);
  check = guard.checkPin(request.remoteAddress, PinAttempt{pin, token, wantsToken});
  if (!check.ok) refusal = denyPin(check.locked);
  return check.ok;
}
