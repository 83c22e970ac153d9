#include "common/wine.h"

#include <unistd.h>

#include <filesystem>

std::string wineCommand() {
  const char* wine = "/usr/bin/wine";
  return access(wine, X_OK) == 0 ? wine : "";
}

std::string windowsBuildFile(const std::string& name) { return std::string(PKW_SOURCE_DIR) + "/build/windows/" + name; }

bool canRunUnderWine(const std::string& windowsProgram) {
  return !wineCommand().empty() && std::filesystem::exists(windowsBuildFile(windowsProgram));
}

std::string asWindowsPath(const std::string& path) {
  std::string out = "Z:" + path;
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

std::map<std::string, std::string> wineEnvironment(std::map<std::string, std::string> extra) {
  extra.emplace("WINEDEBUG", "-all");
  return extra;
}
