/*
 * Settles where the program keeps its data and prepares each folder once per run, remembering the
 * prepared ones in a set shared by all callers.
 */
#include "platform/data_folder.h"

#include <mutex>
#include <set>

#include "platform/platform.h"

namespace platform {
namespace {
constexpr unsigned folderMode = 0755;

// The player's pin.txt from the time the program had another name.
void adoptLegacyPin(const std::string& base, const std::string& folder) {
  std::string pinPath = joinPath(folder, "pin.txt");
  if (readFile(pinPath)) return;
  if (auto legacy = readFile(joinPath(joinPath(base, "Benchcall"), "pin.txt"))) {
    // replaceFile writes its temporary file inside this folder, so the folder must exist first.
    createFolders(folder, folderMode);
    replaceFile(pinPath, *legacy, pinFileMode);
  }
}
}  // namespace

std::string dataFolder(const std::string& configured) {
  static std::mutex mu;
  static std::set<std::string> prepared;
  std::string base;
  std::string folder = configured;
  if (folder.empty()) {
    base = dataFolderBase();
    folder = joinPath(base, "Pickwire");
  }
  // Held through the preparation, so a concurrent caller cannot get the folder's name before that
  // work is over.
  std::lock_guard lock(mu);
  if (prepared.contains(folder)) return folder;
  if (configured.empty()) adoptLegacyPin(base, folder);
  createFolders(folder, folderMode);
  prepared.insert(folder);
  return folder;
}

}  // namespace platform
