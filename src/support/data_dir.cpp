#include "support/data_dir.h"

#include "platform/platform.h"

namespace {
constexpr unsigned folderMode = 0755;
// The PIN unlocks the API, so its file is readable by its owner only.
constexpr unsigned pinFileMode = 0600;
}  // namespace

std::string dataDir() {
  std::string configured = platform::envVar("PKW_DATA");
  if (!configured.empty()) {
    platform::createFolders(configured, folderMode);
    return configured;
  }
  std::string base = platform::dataFolderBase();
  std::string folder = platform::joinPath(base, "Pickwire");
  std::string pinPath = platform::joinPath(folder, "pin.txt");
  if (!platform::readFile(pinPath)) {
    if (auto legacy = platform::readFile(platform::joinPath(platform::joinPath(base, "Benchcall"), "pin.txt"))) {
      platform::createFolders(folder, folderMode);
      platform::replaceFile(pinPath, *legacy, pinFileMode);
    }
  }
  platform::createFolders(folder, folderMode);
  return folder;
}
