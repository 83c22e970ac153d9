#pragma once
// The phones that have shown the right PIN. Each gets a random token that it
// keeps and sends beside the PIN; a known token lets a request with the right
// PIN pass while strangers have spent the shared budget of wrong PINs, on
// later starts and from new addresses too. A token never replaces the PIN.
//
// Only a digest of the PIN and token together is kept, so the file gives no
// token away and every token is void once the PIN changes. The newest 16
// are kept, in a file of their own (mode 0600, replaced whole).
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

class DeviceTokens {
 public:
  static constexpr std::size_t kept = 16;

  // Reads the tokens kept in `path`; an empty path keeps them in memory only.
  explicit DeviceTokens(std::string path = {});

  // A new token for a device that showed `pin`; the oldest is dropped when
  // there are more than `kept`.
  std::string issue(std::string_view pin);
  // True when `token` was issued under `pin` and is still kept.
  bool knows(std::string_view pin, std::string_view token) const;

 private:
  void save() const;

  std::string path_;
  std::deque<std::string> digests_;  // oldest first
};
