#pragma once
// What every fuzz target shares: the input as text, and a property check that
// aborts, so libFuzzer keeps the input that broke the property as a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#define FUZZ_CHECK(condition) ((condition) ? (void)0 : fuzz::failed(#condition, __FILE__, __LINE__))

namespace fuzz {

[[noreturn]] inline void failed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, condition);
  std::abort();
}

inline std::string_view bytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz
