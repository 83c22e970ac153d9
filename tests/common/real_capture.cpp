#include "common/real_capture.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

std::string realCaptureText(const std::string& name) {
  std::ifstream in(std::string(PKW_REAL_FIXTURES) + "/" + name, std::ios::binary);
  if (!in) throw std::runtime_error("no real capture " + name + " in " PKW_REAL_FIXTURES);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

nlohmann::json realCapture(const std::string& name) { return nlohmann::json::parse(realCaptureText(name)); }
