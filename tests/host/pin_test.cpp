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
  for (int i = 0; i < 5; ++i) attempt("000000", "10.0.0.1:1");  // locked out
  for (int i = 0; i < 1000; ++i) attempt("000000", "10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250) + ":1");
  EXPECT_EQ(guard.recordCount(), 1001u);
  attempt("000000", "10.2.0.0:1");  // prunes first, then adds its own record
  EXPECT_EQ(guard.recordCount(), 2u);
  EXPECT_TRUE(attempt("012345", "10.0.0.1:1").locked);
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
