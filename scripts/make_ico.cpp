// Build step of the Windows program: writes its icon file, the app icon at
// the sizes Explorer and the taskbar ask for, each stored as PNG inside the
// .ico (which Windows reads since Vista).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/icon.h"

namespace {

void put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>(value >> 8 & 0xff);
}

void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xffff);
  put16(out, value >> 16);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_ico OUTPUT.ico\n");
    return 2;
  }
  const int sizes[] = {16, 20, 24, 32, 40, 48, 64, 256};
  std::vector<std::string> images;
  for (int size : sizes) images.push_back(makeIcon(size));

  std::string file;
  put16(file, 0);  // reserved
  put16(file, 1);  // an icon, not a cursor
  put16(file, static_cast<unsigned>(images.size()));
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    unsigned side = sizes[i] >= 256 ? 0 : static_cast<unsigned>(sizes[i]);  // 0 stands for 256
    file += static_cast<char>(side);
    file += static_cast<char>(side);
    file += '\0';  // no palette
    file += '\0';
    put16(file, 1);   // colour planes
    put16(file, 32);  // bits per pixel
    put32(file, static_cast<std::uint32_t>(images[i].size()));
    put32(file, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const auto& image : images) file += image;

  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  if (std::fclose(out) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
