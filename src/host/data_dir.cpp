/*
 * Finds or prepares the data folder and keeps the PIN in it. loadPin goes through dataDir first,
 * so a PIN left in the old folder is copied over before a new one would be made.
 */
#include "host/data_dir.h"

#include "platform/platform.h"

namespace {
constexpr unsigned folderMode = 0755;
// The PIN unlocks the API, so its file is readable by its owner only.
constexpr unsigned pinFileMode = 0600;
}  // namespace

std::string trimmed(const std::string& text) {
  const char* space = " \t\n\r\f\v";
  std::size_t first = text.find_first_not_of(space);
  if (first == std::string::npos) return {};
  // The last search cannot fail, since at least one character that is not a space was found above.
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::string dataDir() {
  std::string configured = platform::envVar("PKW_DATA");
  if (!configured.empty()) {
    platform::createFolders(configured, folderMode);
    return configured;
  }
  std::string base = platform::dataFolderBase();
  std::string folder = platform::joinPath(base, "Pickwire");
  std::string pinPath = platform::joinPath(folder, "pin.txt");
  // An existing pin.txt is never overwritten by the old one, which is why the copy happens at most
  // once.
  if (!platform::readFile(pinPath)) {
    if (auto legacy = platform::readFile(platform::joinPath(platform::joinPath(base, "Benchcall"), "pin.txt"))) {
      platform::createFolders(folder, folderMode);
      platform::writeFile(pinPath, *legacy, pinFileMode);
    }
  }
  platform::createFolders(folder, folderMode);
  return folder;
}

std::string newPin() {
  std::string pin;
  // A byte of 137 gives the digit 7, while 250 to 255 add nothing and the loop draws again.
  while (pin.size() < 6) {
    unsigned char byte = 0;
    platform::secureRandomBytes(&byte, 1);
    // 250 is the largest multiple of 10 that fits a byte; rejecting the rest keeps digits uniform.
    if (byte < 250) pin += static_cast<char>('0' + byte % 10);
  }
  return pin;
}

std::string loadPin() {
  std::string path = platform::joinPath(dataDir(), "pin.txt");
  if (auto content = platform::readFile(path)) {
    std::string pin = trimmed(*content);
    // A file with only white space counts as missing, and a new PIN replaces it.
    if (!pin.empty()) return pin;
  }
  std::string pin = newPin();
  platform::writeFile(path, pin, pinFileMode);
  return pin;
}
