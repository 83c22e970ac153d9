#include "common/qr_reader.h"

#include <cstdio>

#include "common/child_process.h"
#include "platform/platform.h"

std::optional<std::string> readQrCode(std::string_view png) {
  TempDir temp;
  std::string path = temp.file("code.png");
  if (!platform::writeFile(path, std::string(png), 0600)) return std::nullopt;
  std::string command = "zbarimg --raw -q -Sdisable -Sqrcode.enable '" + path + "' 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  int status = pclose(pipe);
  if (status != 0 || out.empty()) return std::nullopt;
  if (out.back() == '\n') out.pop_back();  // zbarimg ends each code with a line break
  return out;
}
