/*
 * Checks the address helpers on fixed text: which peers count as loopback and how host and port
 * are split. The LAN address differs by machine, so only its shape is tested.
 */
#include "host/network.h"

#include <gtest/gtest.h>

namespace {

struct LoopbackCase {
  const char* address;
  bool loopback;
};

class IsLoopback : public testing::TestWithParam<LoopbackCase> {};

TEST_P(IsLoopback, Decides) { EXPECT_EQ(isLoopbackAddress(GetParam().address), GetParam().loopback) << GetParam().address; }

INSTANTIATE_TEST_SUITE_P(Addresses, IsLoopback,
                         testing::Values(LoopbackCase{"127.0.0.1:5000", true}, LoopbackCase{"127.255.3.4:1", true},
                                         LoopbackCase{"[::1]:5000", true}, LoopbackCase{"[::ffff:127.0.0.1]:80", true},
                                         LoopbackCase{"[::ffff:127.9.9.9]:80", true},
                                         LoopbackCase{"192.168.1.20:5000", false}, LoopbackCase{"[::2]:1", false},
                                         LoopbackCase{"[::ffff:192.168.1.2]:80", false},
                                         LoopbackCase{"128.0.0.1:1", false}, LoopbackCase{"127.0.0.1", false},
                                         LoopbackCase{"::1", false}, LoopbackCase{"localhost:80", false},
                                         LoopbackCase{"", false}, LoopbackCase{"[::1:80", false}));

TEST(SplitHostPort, TakesBracketedIPv6AndRefusesBareOnes) {
  auto v6 = splitHostPort("[fe80::1]:443");
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->host, "fe80::1");
  EXPECT_EQ(v6->port, "443");
  // Without brackets the last colon could belong to the address or start the port, so no value
  // comes back.
  EXPECT_FALSE(splitHostPort("fe80::1:443"));
  EXPECT_FALSE(splitHostPort("nocolon"));
}

TEST(LanIP, IsAnIPv4AddressText) {
  std::string address = lanIP();
  EXPECT_EQ(std::count(address.begin(), address.end(), '.'), 3) << address;
}

}  // namespace
