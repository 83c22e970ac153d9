#include "http/connection_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A small table: 6 slots, 3 per address, 2 of them kept for addresses that hold none.
class Connections : public testing::Test {
 protected:
  ConnectionTable table{ConnectionLimits{6, 3, 2}};
  std::vector<ConnectionTable::Id> closed;

  std::optional<ConnectionTable::Id> connect(const std::string& host) {
    auto id = std::make_shared<ConnectionTable::Id>(0);
    auto admitted = table.admit(host, [this, id] { closed.push_back(*id); });
    if (admitted) *id = *admitted;
    return admitted;
  }
};

TEST_F(Connections, OneAddressGetsNoMoreThanItsShare) {
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(connect("10.0.0.1")) << i;
  EXPECT_FALSE(connect("10.0.0.1"));
  EXPECT_EQ(table.heldBy("10.0.0.1"), 3u);
  EXPECT_TRUE(closed.empty()) << "a refused connection takes no one's slot";
  EXPECT_TRUE(connect("10.0.0.2"));
}

TEST_F(Connections, FullServerClosesTheLongestIdleForANewAddress) {
  auto first = connect("10.0.0.1");
  auto second = connect("10.0.0.1");
  for (const char* host : {"10.0.0.3", "10.0.0.3", "10.0.0.4", "10.0.0.5"}) ASSERT_TRUE(connect(host)) << host;
  // The first connection served a request since, so the second has waited longest.
  ASSERT_TRUE(table.busy(*first));
  table.idle(*first);

  EXPECT_TRUE(connect("10.0.0.2"));
  EXPECT_EQ(closed, std::vector<ConnectionTable::Id>{*second});
  EXPECT_EQ(table.size(), 6u);
  EXPECT_EQ(table.heldBy("10.0.0.1"), 1u);
  EXPECT_FALSE(table.busy(*second)) << "a request that comes in on it now is not served";
  table.remove(*second);
  EXPECT_EQ(table.size(), 6u) << "its end was already counted";
}

TEST_F(Connections, BusyConnectionsStayAndRoomIsKeptForAnAddressThatHoldsNone) {
  std::vector<ConnectionTable::Id> ids;
  for (const char* host : {"10.0.0.1", "10.0.0.1", "10.0.0.3", "10.0.0.3"}) ids.push_back(*connect(host));
  for (auto id : ids) ASSERT_TRUE(table.busy(id));

  EXPECT_FALSE(connect("10.0.0.1")) << "the last two slots are kept for new addresses";
  for (const char* host : {"10.0.0.5", "10.0.0.6"}) {
    auto id = connect(host);
    ASSERT_TRUE(id) << host;
    ASSERT_TRUE(table.busy(*id));
  }
  EXPECT_FALSE(connect("10.0.0.7")) << "every slot is busy";
  EXPECT_TRUE(closed.empty());
  // Once one is idle again, it makes room.
  table.idle(ids[0]);
  EXPECT_TRUE(connect("10.0.0.7"));
  EXPECT_EQ(closed, std::vector<ConnectionTable::Id>{ids[0]});
}

TEST_F(Connections, EndedConnectionsFreeTheirSlots) {
  auto a = connect("10.0.0.1");
  ASSERT_TRUE(a);
  table.remove(*a);
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.heldBy("10.0.0.1"), 0u);
  table.remove(*a);  // twice is harmless
  EXPECT_EQ(table.size(), 0u);
}

TEST_F(Connections, ClosingAllEndsEveryOneAndAdmitsNoMore) {
  auto idle = connect("10.0.0.1");
  auto busy = connect("10.0.0.2");
  ASSERT_TRUE(table.busy(*busy));
  table.closeAll();
  EXPECT_EQ(closed.size(), 2u);
  EXPECT_FALSE(table.busy(*idle));
  EXPECT_FALSE(connect("10.0.0.3"));
}

}  // namespace

namespace {

struct FitCase {
  const char* name;
  std::size_t openFiles;
  std::size_t total, perAddress, kept;
};

class FitToOpenFiles : public testing::TestWithParam<FitCase> {};

TEST_P(FitToOpenFiles, LeavesDescriptorsForEveryConnectionItAdmits) {
  const auto& c = GetParam();
  auto fitted = fitToOpenFiles(ConnectionLimits{512, 32, 32}, c.openFiles);
  EXPECT_EQ(fitted.total, c.total);
  EXPECT_EQ(fitted.perAddress, c.perAddress);
  EXPECT_EQ(fitted.keptForNewAddresses, c.kept);
}

INSTANTIATE_TEST_SUITE_P(Cases, FitToOpenFiles,
                         testing::Values(FitCase{"NoLimit", 0, 512, 32, 32},
                                         FitCase{"Plenty", 65536, 512, 32, 32},
                                         FitCase{"JustEnough", 512 * 4 + 64, 512, 32, 32},
                                         FitCase{"LinuxDefault", 1024, 240, 32, 30},
                                         FitCase{"Small", 256, 48, 12, 6},
                                         FitCase{"Tiny", 20, 1, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
