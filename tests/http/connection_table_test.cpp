#include "http/connection_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A table whose clock moves only when the test moves it.
class TableTest : public testing::Test {
 protected:
  explicit TableTest(ConnectionLimits limits) : table(limits, [this] { return now; }) {}

  ConnectionTable::Clock::time_point now{};
  ConnectionTable table;
  std::vector<ConnectionTable::Id> closed;

  std::optional<ConnectionTable::Id> connect(const std::string& host) {
    auto id = std::make_shared<ConnectionTable::Id>(0);
    auto admitted = table.admit(host, [this, id] { closed.push_back(*id); });
    if (admitted) *id = *admitted;
    return admitted;
  }
};

// A small table: 6 slots, 3 per address, 2 of them kept for addresses that hold none.
class Connections : public TableTest {
 protected:
  Connections() : TableTest(ConnectionLimits{6, 3, 2}) {}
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
  EXPECT_EQ(table.closing(), 1u) << "it holds what it holds until its thread lets go";
  EXPECT_EQ(table.heldBy("10.0.0.1"), 1u);
  EXPECT_FALSE(table.busy(*second)) << "a request that comes in on it now is not served";
  table.remove(*second);
  EXPECT_EQ(table.size(), 6u) << "its end was already counted";
  EXPECT_EQ(table.closing(), 0u);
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
  auto ending = connect("10.0.0.3");
  ASSERT_TRUE(table.busy(*busy));
  table.ending(*ending);
  table.closeAll();
  EXPECT_EQ(closed, (std::vector<ConnectionTable::Id>{*idle, *busy})) << "one that is ending goes on its own";
  EXPECT_FALSE(table.busy(*idle));
  EXPECT_FALSE(connect("10.0.0.4"));
}

// The thread of a connection lets go of it before its slot is given back:
// meanwhile it is neither closed from elsewhere nor counted as free.
TEST_F(Connections, AnEndingConnectionKeepsItsSlotUntilRemoved) {
  std::vector<ConnectionTable::Id> ids;
  for (const char* host : {"10.0.0.1", "10.0.0.1", "10.0.0.3", "10.0.0.3", "10.0.0.5", "10.0.0.6"}) {
    ids.push_back(*connect(host));
  }
  for (auto id : ids) table.ending(id);
  EXPECT_FALSE(connect("10.0.0.7")) << "nothing to close, nothing free";
  EXPECT_TRUE(closed.empty());
  EXPECT_FALSE(table.busy(ids[0]));
  table.remove(ids[0]);
  EXPECT_TRUE(connect("10.0.0.7"));
}

// Connections closed for room hold their descriptors until their threads
// have let go: no more than `closing` of them at once.
ConnectionLimits oneClosingAtATime(std::chrono::milliseconds wait) {
  ConnectionLimits limits{2, 2, 0};
  limits.closing = 1;
  limits.waitForClosing = wait;
  return limits;
}

class FewClosing : public TableTest {
 protected:
  FewClosing() : TableTest(oneClosingAtATime(0ms)) {}
};

TEST_F(FewClosing, ANewcomerIsRefusedWhileTooManyAreOnTheirWayOut) {
  auto a = connect("10.0.0.1");
  auto b = connect("10.0.0.2");
  ASSERT_TRUE(connect("10.0.0.3"));
  ASSERT_EQ(closed, std::vector<ConnectionTable::Id>{*a});
  EXPECT_FALSE(connect("10.0.0.4")) << "a has not let go yet";
  EXPECT_EQ(closed.size(), 1u) << "and no one is closed for nothing";
  table.remove(*a);
  EXPECT_TRUE(connect("10.0.0.4"));
  EXPECT_EQ(closed, (std::vector<ConnectionTable::Id>{*a, *b}));
}

class WaitForClosing : public TableTest {
 protected:
  WaitForClosing() : TableTest(oneClosingAtATime(10s)) {}
};

TEST_F(WaitForClosing, ANewcomerWaitsForOneOnItsWayOut) {
  auto a = connect("10.0.0.1");
  auto b = connect("10.0.0.2");
  ASSERT_TRUE(connect("10.0.0.3"));
  std::thread letGo([&] {
    std::this_thread::sleep_for(50ms);
    table.remove(*a);
  });
  EXPECT_TRUE(connect("10.0.0.4"));
  letGo.join();
  EXPECT_EQ(closed, (std::vector<ConnectionTable::Id>{*a, *b}));
}

// Which connection a full server closes for a newcomer. Each row sets up the
// connections (the address, what each is doing and for how long), then admits
// one more.
// Pipelining: it wrote an answer, and the next request was in before that was read.
// Served: idle again after answering a request.
enum class Doing { idle, busy, writing, pipelining, streaming, served };
struct Held {
  const char* host;
  Doing doing;
  std::chrono::milliseconds forHowLong;
};
struct RoomCase {
  const char* name;
  std::vector<Held> held;
  const char* newcomer;
  int closedIndex;  // -1: refused
};

class WhoMakesRoom : public testing::TestWithParam<RoomCase> {};

TEST_P(WhoMakesRoom, ClosesTheRightOne) {
  const auto& c = GetParam();
  ConnectionTable::Clock::time_point now{};
  ConnectionLimits limits{c.held.size(), c.held.size(), 0};
  ASSERT_EQ(limits.settled, 250ms);
  ConnectionTable table{limits, [&] { return now; }};
  std::vector<ConnectionTable::Id> ids;
  std::vector<int> closed;
  const auto start = now;
  // The longest at it first, so that each begins at its own moment.
  std::vector<std::size_t> order(c.held.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](auto a, auto b) { return c.held[a].forHowLong > c.held[b].forHowLong; });
  const auto longest = c.held[order[0]].forHowLong;
  ids.resize(c.held.size());
  for (auto i : order) {
    now = start + (longest - c.held[i].forHowLong);
    auto id = table.admit(c.held[i].host, [&closed, i] { closed.push_back(static_cast<int>(i)); });
    ASSERT_TRUE(id);
    ids[i] = *id;
    if (c.held[i].doing != Doing::idle) {
      ASSERT_TRUE(table.busy(*id));
    }
    if (c.held[i].doing == Doing::writing) table.writing(*id, Writing::answer);
    if (c.held[i].doing == Doing::streaming) table.writing(*id, Writing::piece);
    if (c.held[i].doing == Doing::served) table.idle(*id);
    if (c.held[i].doing == Doing::pipelining) {
      table.writing(*id, Writing::answer);
      table.writing(*id, Writing::nothing);
      table.idle(*id, true);
      ASSERT_TRUE(table.busy(*id));
    }
  }
  now = start + longest;
  auto admitted = table.admit(c.newcomer, [] {});
  EXPECT_EQ(admitted.has_value(), c.closedIndex >= 0);
  EXPECT_EQ(closed, c.closedIndex >= 0 ? std::vector<int>{c.closedIndex} : std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WhoMakesRoom,
    testing::Values(
        RoomCase{"LongestIdleWhenNoOneWrites", {{"a", Doing::idle, 100ms}, {"b", Doing::idle, 50ms}}, "n", 0},
        RoomCase{"UnreadAnswerBeforeLongIdle", {{"a", Doing::idle, 5s}, {"b", Doing::writing, 300ms}}, "n", 1},
        RoomCase{"APipelineBeforeLongIdle", {{"a", Doing::idle, 5s}, {"b", Doing::pipelining, 300ms}}, "n", 1},
        RoomCase{"LongestUnreadFirst", {{"a", Doing::writing, 400ms}, {"b", Doing::writing, 900ms}}, "n", 1},
        RoomCase{"LongIdleBeforeAnAnswerJustBegun", {{"a", Doing::writing, 10ms}, {"b", Doing::idle, 300ms}}, "n", 1},
        // A request may be on its way on a connection only just idle.
        RoomCase{"AnAnswerJustBegunBeforeAJustIdle", {{"a", Doing::idle, 20ms}, {"b", Doing::writing, 10ms}}, "n", 1},
        RoomCase{"BusyOnesStay", {{"a", Doing::busy, 5s}, {"b", Doing::busy, 5s}}, "n", -1},
        // A push stream writing its next piece keeps its place, and its
        // address may make room, until the piece has taken long.
        RoomCase{"AStreamJustWritingAPieceStays", {{"a", Doing::busy, 5s}, {"s", Doing::streaming, 10ms}}, "n", -1},
        RoomCase{"AStreamWritingAPieceMakesRoom",
                 {{"a", Doing::idle, 100ms}, {"n", Doing::streaming, 10ms}, {"n", Doing::idle, 5s}}, "n", 2},
        RoomCase{"AStalledStreamBeforeLongIdle", {{"a", Doing::idle, 5s}, {"s", Doing::streaming, 300ms}}, "n", 1},
        // A client that asked and read its answers (a phone between polls)
        // outlasts connections that never asked anything, however new.
        RoomCase{"SilentBeforeServed", {{"p", Doing::served, 5s}, {"a", Doing::idle, 10ms}}, "n", 1},
        RoomCase{"AnAnswerJustBegunBeforeServed", {{"p", Doing::served, 5s}, {"a", Doing::writing, 10ms}}, "n", 1},
        RoomCase{"LongestServedWhenNoneElse", {{"p", Doing::served, 100ms}, {"q", Doing::served, 5s}}, "n", 1},
        // Not even its own idle one: a client that leaves its answers unread
        // does not get to push out one that reads them.
        RoomCase{"NoRoomForAnAddressThatIsWriting",
                 {{"a", Doing::idle, 5s}, {"n", Doing::writing, 10ms}, {"n", Doing::idle, 5s}}, "n", -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Connections, AnAnswerWrittenLeavesTheConnectionBusy) {
  auto reader = connect("10.0.0.1");
  ASSERT_TRUE(table.busy(*reader));
  table.writing(*reader, Writing::answer);
  now += 5s;
  table.writing(*reader, Writing::nothing);
  for (const char* host : {"10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5", "10.0.0.6"}) {
    auto id = connect(host);
    ASSERT_TRUE(id);
    ASSERT_TRUE(table.busy(*id));
  }
  EXPECT_FALSE(connect("10.0.0.7"));
  EXPECT_TRUE(closed.empty()) << "it wrote for long, but it wrote it all";
}

}  // namespace

namespace {

struct FitCase {
  const char* name;
  std::size_t openFiles;
  std::size_t total, perAddress, kept, closing;
};

class FitToOpenFiles : public testing::TestWithParam<FitCase> {};

TEST_P(FitToOpenFiles, LeavesDescriptorsForEveryConnectionItAdmits) {
  const auto& c = GetParam();
  auto fitted = fitToOpenFiles(ConnectionLimits{512, 32, 32}, c.openFiles);
  EXPECT_EQ(fitted.total, c.total);
  EXPECT_EQ(fitted.perAddress, c.perAddress);
  EXPECT_EQ(fitted.keptForNewAddresses, c.kept);
  EXPECT_EQ(fitted.closing, c.closing);
}

// Four descriptors for each connection, those on their way out included, and
// 64 for the rest of the program.
INSTANTIATE_TEST_SUITE_P(Cases, FitToOpenFiles,
                         testing::Values(FitCase{"NoLimit", 0, 512, 32, 32, 8},
                                         FitCase{"Plenty", 65536, 512, 32, 32, 8},
                                         FitCase{"JustEnough", (512 + 8) * 4 + 64, 512, 32, 32, 8},
                                         FitCase{"LinuxDefault", 1024, 232, 32, 29, 8},
                                         FitCase{"Small", 256, 45, 11, 5, 3},
                                         FitCase{"TwoHundred", 200, 32, 8, 4, 2},
                                         FitCase{"Tiny", 20, 1, 1, 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
