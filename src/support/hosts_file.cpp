#include "support/hosts_file.h"

#include <vector>

#include "support/text.h"

namespace {
std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (true) {
    at = line.find_first_not_of(" \t\r", at);
    if (at == std::string_view::npos) return words;
    std::size_t end = line.find_first_of(" \t\r", at);
    words.push_back(line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) return words;
    at = end;
  }
}
}  // namespace

std::string fullNameInHostsFile(std::string_view content, std::string_view hostName) {
  const std::string_view shortName = hostName.substr(0, hostName.find('.'));
  if (shortName.empty()) return {};
  while (!content.empty()) {
    std::size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
    line = line.substr(0, line.find('#'));
    std::vector<std::string_view> words = wordsOf(line);
    if (words.size() < 2) continue;
    bool lists = false;
    for (std::size_t i = 1; i < words.size() && !lists; ++i) {
      lists = equalsIgnoringCase(words[i], hostName) || equalsIgnoringCase(words[i], shortName);
    }
    if (!lists) continue;
    // As the resolver does: the first line naming the host decides, and its
    // first name is the canonical one. Only a longer form of the host's own
    // name is taken: "localhost.localdomain" on the same line is not the PC's.
    std::string_view canonical = words[1];
    if (canonical.size() > shortName.size() + 1 && canonical[shortName.size()] == '.' &&
        equalsIgnoringCase(canonical.substr(0, shortName.size()), shortName)) {
      return std::string(canonical);
    }
    return {};
  }
  return {};
}
