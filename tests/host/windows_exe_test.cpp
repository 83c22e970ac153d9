// The Windows program's resources, read from the PE file with icoutils' wrestool.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "common/wine.h"
#include "host/icon.h"
#include "support/product.h"

namespace {

std::string windowsExe() { return windowsBuildFile("pickwire.exe"); }

// Both the Windows build and the tool are optional on a test machine; without either, the tests
// skip instead of failing.
bool canRead() { return std::filesystem::exists(windowsExe()) && access("/usr/bin/wrestool", X_OK) == 0; }

// One resource as wrestool extracts it.
std::string resource(const std::string& options) {
  // Error output is dropped, so a resource that is not there comes back as an empty string for the
  // caller to check.
  std::string command = "wrestool -x " + options + " '" + windowsExe() + "' 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  if (!pipe) return out;
  char chunk[4096];
  // Appends by count, not as a C string, because resources are full of zero bytes.
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  pclose(pipe);
  return out;
}

// Little-endian, as PE and .ico files store numbers. The casts stop a byte of 0x80 or more from
// turning negative: 0x80 0x01 gives 0x0180, or 384. The caller makes sure that at + 1 is inside
// the bytes.
unsigned read16(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

std::uint32_t read32(const std::string& bytes, std::size_t at) { return read16(bytes, at) | read16(bytes, at + 2) << 16; }

TEST(WindowsExe, CarriesTheAppIconAtTheSizesWindowsShows) {
  if (!canRead()) GTEST_SKIP() << "no Windows build or no wrestool";
  std::string ico = resource("--type=14");  // the icon group, rebuilt as an .ico file
  ASSERT_GE(ico.size(), 6u);
  ASSERT_EQ(read16(ico, 2), 1u) << "an icon";
  unsigned count = read16(ico, 4);
  std::vector<int> sides;
  for (unsigned i = 0; i < count; ++i) {
    // A 6-byte header, then 16 bytes per entry: the third entry starts at 38.
    std::size_t entry = 6 + 16 * i;
    ASSERT_LE(entry + 16, ico.size());
    int side = static_cast<unsigned char>(ico[entry]);
    // The side is stored in one byte, which cannot hold 256, so the format writes it as 0.
    if (side == 0) side = 256;
    sides.push_back(side);
    // An entry keeps its image's length at byte 8 and its offset from the start of the file at
    // byte 12.
    std::string image = ico.substr(read32(ico, entry + 12), read32(ico, entry + 8));
    EXPECT_EQ(image, makeIcon(side)) << side << " pixels";
  }
  // More sizes may be present, but each must have matched makeIcon above.
  for (int wanted : {16, 32, 48, 256}) {
    EXPECT_NE(std::find(sides.begin(), sides.end(), wanted), sides.end()) << wanted;
  }
}

TEST(WindowsExe, CarriesTheProductNameAndVersion) {
  if (!canRead()) GTEST_SKIP() << "no Windows build or no wrestool";
  std::string info = resource("--raw --type=16");
  // Keys and values are UTF-16; their ASCII reads as every other byte.
  std::string text;
  // One character per UTF-16 unit, with '?' for those outside ASCII. Zeros are kept, since the
  // lookup below relies on them to tell where a text ends.
  for (std::size_t i = 0; i + 1 < info.size(); i += 2) text += static_cast<char>(read16(info, i) < 128 ? info[i] : '?');
  auto value = [&](const std::string& key) {
    // The zero after the key makes the match end where the key ends. The search then skips that
    // terminator and any padding, and reads up to the next zero.
    std::size_t at = text.find(key + '\0');
    if (at == std::string::npos) return std::string("(missing)");
    at = text.find_first_not_of('\0', at + key.size());
    return text.substr(at, text.find('\0', at) - at);
  };
  EXPECT_EQ(value("ProductName"), "Pickwire");
  EXPECT_EQ(value("FileDescription"), "Pickwire");
  EXPECT_EQ(value("ProductVersion"), appVersion);
  EXPECT_EQ(value("FileVersion"), appVersion);

  // The numeric version after the fixed-information signature: 1.2.3 is 0x00010002, 0x00030000.
  std::size_t fixed = info.find("\xbd\x04\xef\xfe");
  // Searched in the raw bytes, as text holds only every other one.
  ASSERT_NE(fixed, std::string::npos);
  unsigned major = 0, minor = 0, patch = 0;
  ASSERT_EQ(std::sscanf(appVersion, "%u.%u.%u", &major, &minor, &patch), 3);
  // The file version sits 8 bytes after the start of the signature, as two 32-bit halves.
  EXPECT_EQ(read32(info, fixed + 8), major << 16 | minor);
  // The low 16 bits are the fourth part of a Windows version, which must be 0 here.
  EXPECT_EQ(read32(info, fixed + 12), patch << 16);
}

}  // namespace
