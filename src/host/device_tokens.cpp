/*
 * Keeps a short list of digests, one for each device token, ordered from least to most recently
 * used. issue adds to the back, used moves an entry there, and trimming takes from the front. The
 * constructor reads the same format that snapshot produces, one digest to a line, so the order
 * survives a restart.
 */
#include "host/device_tokens.h"

#include <algorithm>

#include "platform/data_folder.h"
#include "platform/platform.h"
#include "support/sha256.h"
#include "support/text.h"

namespace {

constexpr std::size_t tokenBytes = 16;  // 128 bits

std::string digestOf(std::string_view pin, std::string_view token) {
  // The PIN is part of the hashed text, so a token checked under another PIN gives a digest that
  // is not in the list.
  return sha256::hex(sha256::of(std::string(pin) + "\n" + std::string(token)));
}

bool isDigest(std::string_view line) {
  return line.size() == 64 && line.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

DeviceTokens::DeviceTokens(std::string path, Writer write) : path_(std::move(path)), write_(std::move(write)) {
  if (!write_) {
    write_ = [](const std::string& file, const std::string& content) {
      return platform::replaceFile(file, content, platform::pinFileMode);
    };
  }
  if (path_.empty()) return;
  auto content = platform::readFile(path_);
  if (!content) return;
  std::string_view rest = *content;
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = trimmed(rest.substr(0, end));
    // Blank or damaged lines are skipped, and the remaining digests still load.
    if (isDigest(line)) digests_.emplace_back(line);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  while (digests_.size() > kept) digests_.pop_front();
}

std::string DeviceTokens::issue(std::string_view pin) {
  unsigned char bytes[tokenBytes];
  platform::secureRandomBytes(bytes, sizeof bytes);
  static constexpr char digits[] = "0123456789abcdef";
  std::string token;
  for (unsigned char byte : bytes) {
    // Each byte becomes two hex digits, high half first: 0xA7 gives "a7". The 16 bytes make a
    // token of 32 characters, the length that knows and used insist on.
    token += digits[byte >> 4];
    token += digits[byte & 15];
  }
  digests_.push_back(digestOf(pin, token));
  while (digests_.size() > kept) digests_.pop_front();
  // Only issue raises the number. A reordering by used leaves it alone, so two snapshots with one
  // number may differ in order.
  ++changes_;
  return token;
}

bool DeviceTokens::knows(std::string_view pin, std::string_view token) const {
  if (token.size() != 2 * tokenBytes) return false;
  return std::find(digests_.begin(), digests_.end(), digestOf(pin, token)) != digests_.end();
}

void DeviceTokens::used(std::string_view pin, std::string_view token) {
  if (token.size() != 2 * tokenBytes) return;
  auto found = std::find(digests_.begin(), digests_.end(), digestOf(pin, token));
  // An unknown token, or one already at the back, needs no move.
  if (found == digests_.end() || found + 1 == digests_.end()) return;
  std::string digest = std::move(*found);
  // The text is moved out first, because erasing destroys the element and makes the iterator
  // invalid.
  digests_.erase(found);
  digests_.push_back(std::move(digest));
  // The file learns the new order with the next change; writing it on every
  // request would cost a disk write per poll.
}

DeviceTokens::Snapshot DeviceTokens::snapshot() const {
  Snapshot snapshot{changes_, {}};
  for (const std::string& digest : digests_) snapshot.content += digest + "\n";
  return snapshot;
}

void DeviceTokens::write(const Snapshot& snapshot) const {
  // A failed write costs only the tokens' life past this run.
  if (!path_.empty()) write_(path_, snapshot.content);
}
