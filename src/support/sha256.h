#pragma once
// SHA-256 (FIPS 180-4), for the content policy's script hashes and for
// keeping device tokens only as digests.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace sha256 {

using Digest = std::array<std::uint8_t, 32>;

Digest of(std::string_view bytes);

// The digest as 64 lowercase hex digits.
std::string hex(const Digest& digest);

}  // namespace sha256
