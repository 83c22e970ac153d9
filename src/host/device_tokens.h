#pragma once
// The phones that asked for a device token with the right PIN. Each gets a
// random token that it keeps and sends beside the PIN; a known token lets a
// request with the right PIN pass while strangers have spent the shared
// budget of wrong PINs, on later starts and from new addresses too. A token
// never replaces the PIN.
//
// Only a digest of the PIN and token together is kept, so the file gives no
// token away and every token is void once the PIN changes. The 16 most
// recently used are kept, in a file of their own (mode 0600, replaced whole).
//
// Not thread-safe: the PIN guard calls it under its lock, and writes the file
// with `save` after letting go of it.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

class DeviceTokens {
 public:
  static constexpr std::size_t kept = 16;

  // The file's content after a change, numbered so that a writer that comes
  // late never puts an older list over a newer one.
  struct Snapshot {
    std::uint64_t number = 0;
    std::string content;
  };

  // Replaces the file whole; false on failure.
  using Writer = std::function<bool(const std::string& path, const std::string& content)>;

  // Reads the tokens kept in `path`; an empty path keeps them in memory only.
  // `write` puts a snapshot in the file (by default atomically, mode 0600).
  explicit DeviceTokens(std::string path = {}, Writer write = {});

  // A new token for a device that showed `pin`; the least recently used is
  // dropped when there are more than `kept`. The file is not written here.
  std::string issue(std::string_view pin);
  // True when `token` was issued under `pin` and is still kept.
  bool knows(std::string_view pin, std::string_view token) const;
  // The token has just let a request in: the last to be dropped.
  void used(std::string_view pin, std::string_view token);

  // What the file should hold now (taken after `issue`).
  Snapshot snapshot() const;
  // Writes `snapshot` to the file. Touches nothing that changes, so it may
  // run outside the caller's lock; the caller keeps writes in order.
  void write(const Snapshot& snapshot) const;

 private:
  std::string path_;
  Writer write_;
  std::deque<std::string> digests_;  // least recently used first
  std::uint64_t changes_ = 0;
};
