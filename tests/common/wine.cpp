/*
 * Finds Wine and the Windows build, translates paths, and manages a private prefix. WinePrefix
 * runs its child processes with its own environment(), which adds the folder to what
 * wineEnvironment supplies, so they all act on the same prefix.
 */
#include "common/wine.h"
#include "common/test_paths.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>

std::string wineCommand() {
  const char* wine = "/usr/bin/wine";
  return access(wine, X_OK) == 0 ? wine : "";
}

std::string windowsBuildFile(const std::string& name) { return std::string(test_paths::sourceDir()) + "/build/windows/" + name; }

bool canRunUnderWine(const std::string& windowsProgram) {
  return !wineCommand().empty() && std::filesystem::exists(windowsBuildFile(windowsProgram));
}

std::string asWindowsPath(const std::string& path) {
  // Expects an absolute path: "/tmp/a" becomes "Z:\tmp\a".
  std::string out = "Z:" + path;
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

std::map<std::string, std::string> wineEnvironment(std::map<std::string, std::string> extra) {
  // emplace keeps an existing entry, so a caller can turn Wine's messages on by passing its own
  // WINEDEBUG.
  extra.emplace("WINEDEBUG", "-all");
  return extra;
}

namespace {
// Wine's wineserver beside its wine command.
const char* const wineserver = "/usr/bin/wineserver";
}  // namespace

WinePrefix::WinePrefix() {
  if (wineCommand().empty()) return;
  using namespace std::chrono_literals;
  ChildProcess boot(wineCommand(), {"wineboot", "--init"}, environment());
  auto status = boot.wait(300s);
  bootOutput_ = boot.output();
  if (status != 0) return;
  // wineboot leaves work to processes that end after it; wait for them all.
  ChildProcess settle(wineserver, {"-w"}, environment());
  // The prefix counts as ready only when both the boot and this wait end with status 0.
  ready_ = settle.wait(300s) == 0;
}

WinePrefix::~WinePrefix() {
  if (wineCommand().empty()) return;
  // Ends this prefix's remaining processes before folder_, destroyed after this body, goes away.
  ChildProcess stop(wineserver, {"-k"}, environment());
  stop.wait(std::chrono::seconds(30));
}

std::string WinePrefix::system32(const std::string& relative) const {
  return folder_.path() + "/drive_c/windows/system32/" + relative;
}

std::map<std::string, std::string> WinePrefix::environment(std::map<std::string, std::string> extra) const {
  // Assigned, not emplaced: a WINEPREFIX in `extra` is overwritten, while a caller's
  // WINEDLLOVERRIDES below is kept.
  extra["WINEPREFIX"] = folder_.path();
  // No offer to install Mono and Gecko while the prefix is made.
  extra.emplace("WINEDLLOVERRIDES", "mscoree,mshtml=");
  return wineEnvironment(std::move(extra));
}
