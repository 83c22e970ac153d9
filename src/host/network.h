#pragma once
// Addresses: the PC's LAN address, and what a request's remote address says.
#include <optional>
#include <string>

struct HostPort {
  std::string host;  // IPv6 without brackets
  std::string port;
};

// Splits "host:port" or "[v6host]:port"; nothing when it is not of that form.
std::optional<HostPort> splitHostPort(const std::string& address);

// True for 127.0.0.0/8, ::1 and IPv4 loopback written in IPv6-mapped form.
bool isLoopbackAddress(const std::string& remoteAddress);

// True when a Host header names this PC without a host name: an IP address
// literal (IPv6 in brackets) or "localhost", with or without a port. A page
// that made its own name resolve to 127.0.0.1 still sends that name.
bool isAddressHost(const std::string& hostHeader);

// This PC's host name without its domain ("pc" of "pc.fritz.box"), or ""
// when the system cannot tell.
std::string thisPcName();

// This PC's fully qualified name as the system holds it locally, or "".
std::string thisPcFullName();

// The local address the system would use to reach the LAN, or "127.0.0.1".
std::string lanIP();
