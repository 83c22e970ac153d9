#pragma once
// Reading a hosts file (one address and its names a line, '#' starts a
// comment), the way the system's resolver finds a host's canonical name in
// it without asking the network.
#include <string>
#include <string_view>

// The fully qualified name the hosts file gives `hostName` (the host's short
// name, or its whole name): the first name of the first line that lists it,
// when that name is `hostName`'s short name followed by more labels. ""
// otherwise.
std::string fullNameInHostsFile(std::string_view content, std::string_view hostName);
