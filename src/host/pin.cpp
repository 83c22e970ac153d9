#include "host/pin.h"

#include "host/envelope.h"
#include "host/network.h"
#include "platform/data_folder.h"
#include "platform/platform.h"
#include "support/text.h"

#include <algorithm>

#include <boost/asio/ip/address.hpp>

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

namespace {
// The key of the hosts known to the shared budget: an IPv6 host changes its
// address within its /64 (a home network is one), so that prefix is the key.
std::string budgetKey(const std::string& host) {
  boost::system::error_code error;
  auto address = boost::asio::ip::make_address(host, error);
  if (error || !address.is_v6() || address.to_v6().is_v4_mapped()) return host;
  auto bytes = address.to_v6().to_bytes();
  std::fill(bytes.begin() + 8, bytes.end(), 0);
  return boost::asio::ip::address_v6(bytes).to_string() + "/64";
}
}  // namespace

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
  std::string known = budgetKey(client);
  std::lock_guard lock(pinMu);
  auto now = clock_();
  if (failTable.size() > pruneAbove) {
    std::erase_if(failTable, [now](const auto& entry) { return entry.second.until < now; });
  }
  auto record = failTable.find(client);
  if (record != failTable.end() && now < record->second.until) return {false, true, {}};
  // Someone is guessing from many addresses: only known hosts get their PIN compared.
  // Whole again: the guessing has stopped, and running out again is news.
  if (budget_.left(now) == guessBudget) alarmed_ = false;
  if (!budget_.available(now) && !signedIn_.contains(known) && !devices_.knows(serverPin_, attempt.deviceToken)) {
    return {false, true, {}};
  }

  ++compared_;
  if (samePin(attempt.pin, serverPin_)) {
    if (record != failTable.end()) failTable.erase(record);
    signedIn_.insert(known);
    PinCheck passed{true, false, {}};
    if (attempt.wantsToken && !devices_.knows(serverPin_, attempt.deviceToken)) {
      passed.newDeviceToken = devices_.issue(serverPin_);
    }
    return passed;
  }
  budget_.spend(now);
  if (!budget_.available(now) && !alarmed_) {
    alarmed_ = true;
    if (alarm_) alarm_();
  }
  failRec& fails = failTable[client];
  if (++fails.n >= strikes) {
    fails.n = 0;
    fails.until = now + lockOut;
  }
  return {false, false, {}};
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

bool authed(PinGuard& guard, const Request& request, bool wantsToken, Response& refusal, std::string& newToken) {
  std::string pin = request.header("X-Pin");
  std::string token = request.header(deviceHeader);
  PinCheck check = guard.checkPin(request.remoteAddress, PinAttempt{pin, token, wantsToken});
  if (!check.ok) refusal = denyPin(check.locked);
  newToken = std::move(check.newDeviceToken);
  return check.ok;
}
