#pragma once
// A home network's IPv6 /64 on this machine alone. A thread moves into a
// network namespace of its own and gives it a veth pair: the PC's address on
// one end, as many addresses of the same /64 as asked on the other (without
// duplicate address detection, so they work at once). Sockets made on that
// thread, and on threads it starts, live in the namespace: no packet leaves
// the machine.
#include <functional>
#include <string>

inline constexpr const char* lanPcAddress = "fd00:5::1";

// The n-th peer address of the /64 (n from 1 to 65535).
std::string lanPeerAddress(int n);

// Runs `body` on a thread inside a new namespace with `peers` peer
// addresses. Returns "" once `body` has run, or why the namespace could not
// be made (then `body` does not run).
std::string runOnIpv6Lan(int peers, const std::function<void()>& body);
