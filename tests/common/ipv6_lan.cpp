#include "common/ipv6_lan.h"

#include <sched.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

std::string lanPeerAddress(int n) {
  char text[32];
  std::snprintf(text, sizeof text, "fd00:5::a:%x", n);
  return text;
}

namespace {

// Gives the namespace its links and addresses with one `ip -batch`, which
// runs in this thread's namespace as every child started from it does.
std::string buildLinks(int peers) {
  std::string commands =
      "link set lo up\n"
      "link add v0 type veth peer name v1\n"
      "link set v0 up\n"
      "link set v1 up\n";
  commands += "addr add " + std::string(lanPcAddress) + "/64 dev v0 nodad\n";
  for (int n = 1; n <= peers; ++n) commands += "addr add " + lanPeerAddress(n) + "/64 dev v1 nodad\n";
  FILE* ip = popen("ip -batch - >/dev/null 2>&1", "w");
  if (!ip) return std::string("cannot start ip: ") + std::strerror(errno);
  bool written = std::fwrite(commands.data(), 1, commands.size(), ip) == commands.size();
  int status = pclose(ip);
  if (!written || status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return "ip could not build the veth pair and its addresses (is the ip command there, and veth?)";
  }
  return "";
}

}  // namespace

std::string runOnIpv6Lan(int peers, const std::function<void()>& body) {
  std::string why;
  // A thread of its own: the namespace it enters is its alone, and goes when
  // the thread and every socket made in it have.
  std::thread lan([&] {
    if (unshare(CLONE_NEWNET) != 0) {
      why = std::string("cannot make a network namespace (needs root): ") + std::strerror(errno);
      return;
    }
    why = buildLinks(peers);
    if (why.empty()) body();
  });
  lan.join();
  return why;
}
