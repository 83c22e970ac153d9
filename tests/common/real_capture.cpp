/*
 * Loads a named fixture from the source checkout, as raw bytes or as JSON parsed from those bytes;
 * they are read in binary mode, so nothing is converted.
 */
#include "common/real_capture.h"

#include "common/test_paths.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

std::string realCaptureText(const std::string& name) {
  const std::string folder = std::string(test_paths::sourceDir()) + "/tests/fixtures/real";
  std::ifstream in(folder + "/" + name, std::ios::binary);
  if (!in) throw std::runtime_error("no real capture " + name + " in " + folder);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

nlohmann::json realCapture(const std::string& name) { return nlohmann::json::parse(realCaptureText(name)); }
