// The Host rule as a phone on the LAN meets it: Pickwire runs in a network
// namespace the test makes (lan_peer.sh), and is asked from the other end of
// a veth pair, an address that is not loopback. Nothing leaves the machine.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>

#include "common/child_process.h"
#include "common/test_paths.h"
#include "host/network.h"
#include "platform/platform.h"

namespace {

using namespace std::chrono_literals;

bool namespacesWork() {
  ChildProcess probe("/usr/bin/unshare", {"-rn", "true"});
  return probe.wait(10s) == 0;
}

TEST(LanPeer, ANameOtherThanThePcsIsRefusedFromTheLanToo) {
  if (!namespacesWork()) GTEST_SKIP() << "this machine lets no process make a network namespace";
  TempDir data;
  ASSERT_TRUE(platform::writeFile(data.file("pin.txt"), "482913", 0600));
  const std::string name = thisPcName();
  ASSERT_FALSE(name.empty());

  ChildProcess run("/usr/bin/unshare", {"-rn", "bash", std::string(test_paths::sourceDir()) + "/tests/host/lan_peer.sh",
                                        buildPath("pickwire"), data.path(), "482913", name});
  std::string out = run.readUntil("\n403 Open Pickwire at the address the PC shows.\n", 30s);
  ASSERT_EQ(run.wait(10s), 0) << out;

  std::vector<std::string> lines;
  std::istringstream stream(out);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 6u) << out;
  EXPECT_EQ(lines[0], R"(403 {"error":"Open Pickwire at the address the PC shows."})") << "a rebinding name";
  EXPECT_EQ(lines[1], R"(403 {"error":"Open Pickwire at the address the PC shows."})")
      << "a rebinding name that starts with the PC's";
  EXPECT_TRUE(lines[2].starts_with(R"(200 {"autoAccept":false,"connected":false,"live":false,"phase":"Offline")")) << "the address";
  EXPECT_TRUE(lines[3].starts_with(R"(200 {"autoAccept")")) << "the PC's name: " << lines[3];
  EXPECT_EQ(lines[4], "403 Open this page on the PC that is running Pickwire.") << "the connect page is the PC's";
  EXPECT_EQ(lines[5], "403 Open Pickwire at the address the PC shows.");
}

}  // namespace
