#include "support/hosts_file.h"

#include <gtest/gtest.h>

namespace {

// The resolver's reading: the first line naming the host gives its canonical
// name, which is taken only as a longer form of the host's own name.
TEST(HostsFile, FullNameOfTheHost) {
  const std::string debian =
      "127.0.0.1\tlocalhost\n"
      "127.0.1.1\tvm.home.arpa\tvm\n"
      "\n"
      "# The following lines are desirable for IPv6 capable hosts\n"
      "::1     localhost ip6-localhost ip6-loopback\n";
  struct Case {
    std::string content;
    const char* hostName;
    const char* full;
  };
  const Case cases[] = {
      {debian, "vm", "vm.home.arpa"},
      {debian, "VM", "vm.home.arpa"},
      {debian, "vm.home.arpa", "vm.home.arpa"},
      {debian, "other", ""},
      {"127.0.1.1 vm\n", "vm", ""},                                      // no domain held
      {"127.0.0.1 localhost.localdomain localhost vm\n", "vm", ""},     // not the host's own name
      {"# 10.0.0.1 vm.attacker.example vm\n127.0.1.1 vm.lan vm\n", "vm", "vm.lan"},
      {"127.0.1.1 vm.lan vm # vm.attacker.example\n", "vm", "vm.lan"},
      {"10.0.0.2 vm.first vm\r\n10.0.0.3 vm.second vm\r\n", "vm", "vm.first"},
      {"127.0.1.1 vmware.lan vmware\n", "vm", ""},                      // a longer name, not a longer form
      {"127.0.1.1 vm. vm\n", "vm", ""},
      {"", "vm", ""},
      {debian, "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(fullNameInHostsFile(c.content, c.hostName), c.full) << c.content << c.hostName;
}

}  // namespace
