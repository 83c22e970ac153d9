#include "host/network.h"

#include "platform/platform.h"
#include "support/text.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/host_name.hpp>
#include <boost/asio/ip/udp.hpp>

namespace asio = boost::asio;

std::optional<HostPort> splitHostPort(const std::string& address) {
  // The last colon separates the port: "[::1]:80" gives "::1" and "80". For "[::1]" without a port
  // the cut falls inside the brackets, and the check for "]" refuses it. The port text itself is
  // not checked.
  std::size_t colon = address.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  std::string host = address.substr(0, colon);
  std::string port = address.substr(colon + 1);
  if (!host.empty() && host.front() == '[') {
    if (host.back() != ']') return std::nullopt;
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string::npos) {
    return std::nullopt;  // an IPv6 host must be in brackets
  }
  if (host.find_first_of("[]") != std::string::npos) return std::nullopt;
  return HostPort{host, port};
}

bool isLoopbackAddress(const std::string& remoteAddress) {
  auto parts = splitHostPort(remoteAddress);
  if (!parts) return false;
  boost::system::error_code error;
  auto address = asio::ip::make_address(parts->host, error);
  if (error) return false;
  if (address.is_v4()) return address.to_v4().is_loopback();
  auto v6 = address.to_v6();
  if (v6.is_loopback()) return true;
  return v6.is_v4_mapped() && asio::ip::make_address_v4(asio::ip::v4_mapped, v6).is_loopback();
}

bool isAddressHost(const std::string& hostHeader) {
  std::string host = hostHeader;
  // A missing "]" makes find return npos, and adding 1 wraps it to 0. For "[::1]:80" the result is
  // 5, the colon after the bracket.
  std::size_t portAt = host.starts_with('[') ? host.find(']') + 1 : host.find(':');
  if (portAt == 0) return false;  // "[" without its "]"
  // npos or the end of the text means that no port was given.
  if (portAt != std::string::npos && portAt < host.size()) {
    if (host[portAt] != ':') return false;
    std::string port = host.substr(portAt + 1);
    if (port.find_first_not_of("0123456789") != std::string::npos) return false;
    host.resize(portAt);
  }
  boost::system::error_code error;
  if (host.starts_with('[')) {
    asio::ip::make_address_v6(host.substr(1, host.size() - 2), error);
    return !error;
  }
  if (equalsIgnoringCase(host, "localhost")) return true;
  asio::ip::make_address_v4(host, error);
  return !error;
}

namespace {
std::string systemHostName() {
  boost::system::error_code error;
  std::string name = asio::ip::host_name(error);
  return error ? std::string() : name;
}
}  // namespace

std::string thisPcName() {
  std::string name = systemHostName();
  // Without a dot find gives npos and the whole name is kept; an empty name stays empty.
  return name.substr(0, name.find('.'));
}

std::string thisPcFullName() {
  std::string name = systemHostName();
  return name.empty() ? std::string() : platform::localFullName(name);
}

std::string lanIP() {
  // Connecting a UDP socket sends nothing; it only picks the route and the
  // local address that would be used.
  asio::io_context context;
  asio::ip::udp::socket socket(context);
  boost::system::error_code error;
  socket.open(asio::ip::udp::v4(), error);
  if (error) return "127.0.0.1";
  // Needs only a route, not an answering host; with no route connect fails and the loopback
  // address is returned.
  socket.connect({asio::ip::make_address_v4("10.255.255.255"), 1}, error);
  if (error) return "127.0.0.1";
  auto local = socket.local_endpoint(error);
  if (error) return "127.0.0.1";
  return local.address().to_string();
}
