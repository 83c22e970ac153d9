#include "host/pin.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class PinLockOut : public testing::Test {
 protected:
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point{} + 1000h;
  PinGuard guard{"012345", [this] { return now; }};
  const std::string phone = "192.168.1.30:50000";

  PinCheck attempt(const std::string& pin, const std::string& from = "") {
    return guard.checkPin(from.empty() ? phone : from, pin);
  }
};

TEST_F(PinLockOut, RightPinPasses) {
  auto check = attempt("012345");
  EXPECT_TRUE(check.ok);
  EXPECT_FALSE(check.locked);
}

TEST_F(PinLockOut, FourWrongThenRightResetsTheCount) {
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(attempt("000000").ok);
  EXPECT_TRUE(attempt("012345").ok);
  // The count starts over: four more wrong PINs do not lock the client out.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(attempt("000000").locked);
  EXPECT_TRUE(attempt("012345").ok);
}

TEST_F(PinLockOut, FifthWrongPinLocksFromTheNextRequestForFiveMinutes) {
  for (int i = 0; i < 5; ++i) {
    auto check = attempt("000000");
    EXPECT_FALSE(check.ok);
    EXPECT_FALSE(check.locked) << "attempt " << i + 1 << " is still a plain wrong PIN";
  }
  auto locked = attempt("012345");
  EXPECT_FALSE(locked.ok);
  EXPECT_TRUE(locked.locked);

  now += 299s;
  EXPECT_TRUE(attempt("012345").locked) << "attempts during the lock-out neither count nor extend it";
  now += 1s;
  EXPECT_TRUE(attempt("012345").ok);
}

TEST_F(PinLockOut, AfterALockOutFiveMoreWrongPinsAreNeeded) {
  for (int i = 0; i < 5; ++i) attempt("000000");
  now += 5min;
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(attempt("000000").locked);
  EXPECT_FALSE(attempt("000000").locked);
  EXPECT_TRUE(attempt("000000").locked);
}

TEST_F(PinLockOut, ClientsAreKeyedByHostAlone) {
  for (int i = 0; i < 5; ++i) attempt("000000", "192.168.1.30:" + std::to_string(40000 + i));
  EXPECT_TRUE(attempt("012345", "192.168.1.30:1").locked) << "another port of the same host is the same client";
  EXPECT_TRUE(attempt("012345", "192.168.1.31:1").ok);
  EXPECT_TRUE(attempt("012345", "127.0.0.1:1").ok);
}

TEST_F(PinLockOut, LoopbackClientsFaceTheSameCheck) {
  for (int i = 0; i < 5; ++i) attempt("", "[::1]:1");
  EXPECT_TRUE(attempt("012345", "[::1]:2").locked);
}

TEST_F(PinLockOut, PruningAboveAThousandRecordsDropsAllButCurrentLockOuts) {
  // Each wrong PIN 6 s after the last, so the budget across addresses never runs out.
  auto wrongPin = [this](const std::string& from) {
    now += 6s;
    attempt("000000", from);
  };
  for (int i = 0; i < 996; ++i) wrongPin("10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250) + ":1");
  for (int i = 0; i < 5; ++i) wrongPin("10.0.0.1:1");  // locked out
  for (int i = 0; i < 4; ++i) wrongPin("10.3.0." + std::to_string(i) + ":1");
  EXPECT_EQ(guard.recordCount(), 1001u);
  wrongPin("10.2.0.0:1");  // prunes first, then adds its own record
  EXPECT_EQ(guard.recordCount(), 2u);
  EXPECT_TRUE(attempt("012345", "10.0.0.1:1").locked);
}

// Wrong PINs from many addresses, each below its own lock-out.
class PinGuessing : public PinLockOut {
 protected:
  static std::string address(int i) { return "10.9." + std::to_string(i / 200) + "." + std::to_string(i % 200) + ":1"; }

  // One wrong PIN from each of `count` fresh addresses, starting at `first`.
  void guessFromFreshAddresses(int first, int count) {
    for (int i = first; i < first + count; ++i) attempt("999999", address(i));
  }
};

TEST_F(PinGuessing, SpentBudgetRefusesUnknownHostsWithoutComparing) {
  EXPECT_TRUE(attempt("012345").ok) << "the phone signs in before the guessing starts";
  guessFromFreshAddresses(0, PinGuard::guessBudget);
  auto compared = guard.comparedCount();
  EXPECT_EQ(compared, 1u + PinGuard::guessBudget);

  auto stranger = attempt("012345", "10.8.0.1:1");
  EXPECT_FALSE(stranger.ok) << "even the right PIN waits while the budget is spent";
  EXPECT_TRUE(stranger.locked);
  EXPECT_EQ(denyPin(stranger.locked).status, 429);
  guessFromFreshAddresses(1000, 500);
  EXPECT_EQ(guard.comparedCount(), compared) << "no PIN of an unknown host is compared";

  EXPECT_TRUE(attempt("012345").ok) << "the phone's host is served as before";
  EXPECT_TRUE(attempt("012345", "192.168.1.30:61000").ok) << "from any of its ports";
  auto typo = attempt("000000");
  EXPECT_FALSE(typo.ok);
  EXPECT_FALSE(typo.locked) << "the phone's wrong PIN is compared and counted as always";
}

TEST_F(PinGuessing, BudgetRefillsOneWrongPinEverySixSeconds) {
  guessFromFreshAddresses(0, PinGuard::guessBudget);
  EXPECT_TRUE(attempt("012345", "10.8.0.1:1").locked);
  now += 5999ms;
  EXPECT_TRUE(attempt("012345", "10.8.0.1:1").locked);
  now += 1ms;
  attempt("999999", address(300));  // takes the one wrong PIN given back
  EXPECT_TRUE(attempt("012345", "10.8.0.1:1").locked);

  now += 5min;
  auto before = guard.comparedCount();
  guessFromFreshAddresses(400, 2 * PinGuard::guessBudget);
  EXPECT_EQ(guard.comparedCount() - before, static_cast<std::uint64_t>(PinGuard::guessBudget))
      << "refilling stops at the budget's size";
  now += 6s;
  EXPECT_TRUE(attempt("012345", "10.8.0.1:1").ok) << "a new host signs in once guessing stops";
}

TEST_F(PinGuessing, PerAddressLockOutStillHoldsForKnownHosts) {
  EXPECT_TRUE(attempt("012345").ok);
  guessFromFreshAddresses(0, PinGuard::guessBudget);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(attempt("000000").locked);
  EXPECT_TRUE(attempt("012345").locked) << "five wrong PINs lock the phone's host out as before";
  now += 5min;
  EXPECT_TRUE(attempt("012345").ok);
}

TEST_F(PinGuessing, RefusalsWithoutComparingDoNotCountAgainstTheAddress) {
  guessFromFreshAddresses(0, PinGuard::guessBudget);
  for (int i = 0; i < 10; ++i) attempt("999999", "10.8.0.1:1");
  now += 5min;
  EXPECT_TRUE(attempt("012345", "10.8.0.1:1").ok);
}

struct BudgetCase {
  const char* name;
  int spend;                    // wrong PINs taken at the start, all at once
  std::chrono::milliseconds after;
  int left;
};

class GuessBudgetRefill : public testing::TestWithParam<BudgetCase> {};

TEST_P(GuessBudgetRefill, GivesBackOnePerIntervalUpToItsSize) {
  const auto& c = GetParam();
  auto start = std::chrono::steady_clock::time_point{} + 1000h;
  GuessBudget budget(50, 300s);
  for (int i = 0; i < c.spend; ++i) budget.spend(start);
  EXPECT_EQ(budget.left(start + c.after), c.left);
  EXPECT_EQ(budget.available(start + c.after), c.left > 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, GuessBudgetRefill,
                         testing::Values(BudgetCase{"Full", 0, 0ms, 50}, BudgetCase{"Spent", 50, 0ms, 0},
                                         BudgetCase{"AlmostOneBack", 50, 5999ms, 0},
                                         BudgetCase{"OneBack", 50, 6s, 1}, BudgetCase{"TenBack", 50, 61s, 10},
                                         BudgetCase{"CappedAtSize", 10, 1h, 50},
                                         BudgetCase{"Overspent", 80, 0ms, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GuessBudget, PartIntervalsAddUpWithoutDrift) {
  auto t = std::chrono::steady_clock::time_point{} + 1000h;
  GuessBudget budget(50, 300s);
  for (int i = 0; i < 50; ++i) budget.spend(t);
  // Looking every 4 s must not lose the part of an interval already served.
  for (int i = 0; i < 15; ++i) {
    t += 4s;
    budget.available(t);
  }
  EXPECT_EQ(budget.left(t), 10);  // 60 s
}

TEST(SamePin, ComparesLengthAndEveryByte) {
  EXPECT_TRUE(samePin("012345", "012345"));
  EXPECT_FALSE(samePin("12345", "012345"));
  EXPECT_FALSE(samePin("012346", "012345"));
  EXPECT_FALSE(samePin("", "012345"));
  EXPECT_FALSE(samePin(std::string("01234\0", 6), "012345"));
}

TEST(DenyPin, AnswersTheTwoRefusals) {
  auto wrong = denyPin(false);
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(wrong.body, R"({"error":"Wrong PIN"})");
  auto locked = denyPin(true);
  EXPECT_EQ(locked.status, 429);
  EXPECT_EQ(locked.body, R"({"error":"Too many wrong PINs. Wait 5 minutes and try again."})");
}

}  // namespace
